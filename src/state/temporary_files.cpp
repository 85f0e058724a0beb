// The record of temporary files: fixed slots, so that a signal handler can walk them without
// allocating. A slot's path is written before the slot is marked in use, and the mark is
// cleared before the path is reused. The threads of the exact phase keep and forget files at
// the same time (each query's proof files), so taking and freeing a slot goes through
// slot_lock; the handler only reads.
#include "state/temporary_files.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <unistd.h>

// The copy of a stream, a solution file being written, and two proof files for each of the
// queries that the exact phase's threads keep at once.
static constexpr int slot_count = 64;
static std::mutex slot_lock;
static char slot_path[slot_count][PATH_MAX];
static volatile std::sig_atomic_t slot_used[slot_count];

int keep_temporary(const char* path) {
    static const bool registered = std::atexit(remove_temporaries) == 0;
    (void)registered;
    if (std::strlen(path) >= PATH_MAX) return -1;
    const std::lock_guard<std::mutex> held(slot_lock);
    for (int slot = 0; slot < slot_count; ++slot) {
        if (slot_used[slot]) continue;
        std::strcpy(slot_path[slot], path);
        slot_used[slot] = 1;
        return slot;
    }
    return -1;
}

void forget_temporary(int slot) {
    const std::lock_guard<std::mutex> held(slot_lock);
    if (slot >= 0 && slot < slot_count) slot_used[slot] = 0;
}

void remove_temporaries() {
    for (int slot = 0; slot < slot_count; ++slot) {
        if (!slot_used[slot]) continue;
        slot_used[slot] = 0;
        unlink(slot_path[slot]);
    }
}

sigset_t ending_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                    SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT})
        sigaddset(&signals, signal_number);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) sigaddset(&signals, signal_number);
    return signals;
}

void end_by_signal(int signal_number) {
    remove_temporaries();
    std::signal(signal_number, SIG_DFL);
    // The signal is held while its handler runs: raised, it ends the process as the handler
    // returns.
    std::raise(signal_number);
}

void remove_temporaries_on_signals() {
    struct sigaction action = {};
    action.sa_handler = end_by_signal;
    action.sa_mask = ending_signals();
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        struct sigaction before = {};
        if (sigismember(&action.sa_mask, signal_number) != 1 || sigaction(signal_number, nullptr, &before) != 0)
            continue;
        // A signal that the process was started with ignored (SIGHUP under nohup) stays ignored.
        const bool by_default = (before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler == SIG_DFL;
        if (by_default) sigaction(signal_number, &action, nullptr);
    }
}

Signals_held::Signals_held() {
    const sigset_t held = ending_signals();
    sigprocmask(SIG_BLOCK, &held, &before_);
}

Signals_held::~Signals_held() {
    sigprocmask(SIG_SETMASK, &before_, nullptr);
}
