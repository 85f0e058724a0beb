// The search loop: clique bound, reduction or wider sampling, one colouring pass, stop tests.
#pragma once

#include <csignal>
#include <cstdint>

// Set (by a signal handler) to end the search at the end of the current iteration, exactly
// as the time limit would.
extern volatile std::sig_atomic_t search_stop_requested;

// Set once the search holds a colouring to report: from the end of the first colouring pass
// that commits one, and by the driver when the search has returned. Before, a signal handler
// may end the process without changing anything a finished run would report.
extern volatile std::sig_atomic_t search_has_colouring;

// The sample count after an iteration in which the bound did not rise: doubled, or back to
// 1 when the doubled count exceeds the ceiling (both compared as unsigned 64-bit numbers).
uint64_t widened_sample_count(uint64_t count, int64_t bms_ceiling);

// Runs the search on the loaded graph until the incumbent meets the clique bound, the
// reductions have removed every vertex, time_limit processor seconds have passed, or a stop
// was requested (all tested once per iteration, after the pass). An instance without
// vertices needs no search: it ends with the empty colouring of 0 colours. With progress,
// one line goes to standard error whenever the bound rises, a reduction removes vertices or a
// better colouring is committed; it reads no clock of its own.
void run_search(int64_t bms_ceiling, int64_t time_limit, bool progress = false);
