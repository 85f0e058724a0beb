// Temporary files of the process that must not outlive it, however it ends: removed at normal
// exit, and removed by a signal handler before the process dies of a signal.
#pragma once

#include <csignal>

// Records path (copied) as a temporary file of this process. Returns the slot that forgets it,
// or -1 when every slot is taken (the file then is not removed for the caller).
int keep_temporary(const char* path);

// The file of the slot is no longer temporary: its owner renamed it into place or removed it.
void forget_temporary(int slot);

// Unlinks every recorded temporary file and forgets it. Async-signal-safe.
void remove_temporaries();

// The signals whose default action ends the process and that come from outside it: SIGHUP,
// SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
// SIGPWR, SIGSTKFLT and the real-time signals. Not in it: SIGKILL, which no process can catch;
// SIGPIPE and SIGXFSZ, which each program treats as it needs (the solver and the converter
// ignore SIGXFSZ, so that a write beyond the file size limit fails); and the signals of
// a fault of the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT).
sigset_t ending_signals();

// Removes the temporary files, then ends the process by the signal's default action, so that
// the parent sees it die of that signal. Async-signal-safe.
void end_by_signal(int signal_number);

// Makes every ending signal that is at its default action run end_by_signal, with the others
// held meanwhile; one that the process was started with ignored (SIGHUP under nohup) stays
// ignored. A caller that treats some of them otherwise installs its own handlers after.
void remove_temporaries_on_signals();

// Holds every ending signal while it lives, so that a temporary file and its record come and
// go together, whenever a signal arrives.
class Signals_held {
  public:
    Signals_held();
    ~Signals_held();
    Signals_held(const Signals_held&) = delete;
    Signals_held& operator=(const Signals_held&) = delete;

  private:
    sigset_t before_;
};
