// The flags that signal handlers set and every stage of a run reads: the search loop, the exact
// phase, the driver and the Python module. Each is written by a handler, or by one thread while
// no handler can interfere, and only read elsewhere.
#pragma once

#include <atomic>
#include <csignal>

// Set (by a signal handler) to end the search at the end of the current iteration, exactly as the
// time limit would; the exact phase reads it as the end of its budget, on each of its threads
// (hence an atomic, lock-free and so safe in a handler). Cleared only between runs.
extern std::atomic<std::sig_atomic_t> search_stop_requested;
static_assert(std::atomic<std::sig_atomic_t>::is_always_lock_free);

// Set once the search holds a colouring to report: from the end of the first colouring pass that
// commits one, and by the driver when the search has returned. Before, a signal handler may end
// the process without changing anything a finished run would report.
extern volatile std::sig_atomic_t search_has_colouring;

// Work of a host that runs the search inside its own process (the Python module, whose signal
// handlers run only when it is called), given a turn at every test of stop_requested(); it may
// set search_stop_requested. It calls neither rand nor clock. Null, as in the solver, for none;
// set and cleared by the host around a run.
extern void (*stop_poll)();

// Whether a stop was requested, once stop_poll (when set) had its turn: the test that the search
// makes between iterations and the exact phase at each test of its budget.
bool stop_requested();
