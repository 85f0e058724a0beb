// The exact phase on threads of its own (-j N, N > 1).
#pragma once

#include "exact/exact_phase.h"

#include <string>

// What thread `thread` (0 .. threads-1) of the phase runs, for -v and the documentation:
// "all" (the schedule of the phase on one thread), "lower L+d solver c", "upper solver c" or
// "local" (the tabu and evolutionary searches with the thread's own seed).
std::string thread_role_name(unsigned thread);

// Runs the phase on settings.threads threads, each with a copy of `start` (the whole graph, the
// clique, the bound and the settings) and methods of its own, each stopping within
// settings.seconds of its own processor time; the bounds go through one board. Returns once
// every thread has ended.
Exact_outcome run_parallel_phase(const Phase_state& start, const Phase_settings& settings);
