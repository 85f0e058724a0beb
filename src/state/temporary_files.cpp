// The record of temporary files: a few fixed slots, so that a signal handler can walk them
// without allocating. A slot's path is written before the slot is marked in use, and the
// mark is cleared before the path is reused.
#include "state/temporary_files.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

static constexpr int slot_count = 4;
static char slot_path[slot_count][PATH_MAX];
static volatile std::sig_atomic_t slot_used[slot_count];

int keep_temporary(const char* path) {
    static const bool registered = std::atexit(remove_temporaries) == 0;
    (void)registered;
    if (std::strlen(path) >= PATH_MAX) return -1;
    for (int slot = 0; slot < slot_count; ++slot) {
        if (slot_used[slot]) continue;
        std::strcpy(slot_path[slot], path);
        slot_used[slot] = 1;
        return slot;
    }
    return -1;
}

void forget_temporary(int slot) {
    if (slot >= 0 && slot < slot_count) slot_used[slot] = 0;
}

void remove_temporaries() {
    for (int slot = 0; slot < slot_count; ++slot) {
        if (!slot_used[slot]) continue;
        slot_used[slot] = 0;
        unlink(slot_path[slot]);
    }
}
