// Temporary files of the process that must not outlive it, however it ends: removed at normal
// exit, and removed by a signal handler before the process dies of a signal.
#pragma once

// Records path (copied) as a temporary file of this process. Returns the slot that forgets it,
// or -1 when every slot is taken (the file then is not removed for the caller).
int keep_temporary(const char* path);

// The file of the slot is no longer temporary: its owner renamed it into place or removed it.
void forget_temporary(int slot);

// Unlinks every recorded temporary file and forgets it. Async-signal-safe.
void remove_temporaries();
