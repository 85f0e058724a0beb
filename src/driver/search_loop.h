// The search loop: clique bound, reduction or wider sampling, one colouring pass, stop tests.
#pragma once

#include <cstdint>

// The sample count after an iteration in which the bound did not rise: doubled, or back to
// 1 when the doubled count exceeds the ceiling (both compared as unsigned 64-bit numbers).
uint64_t widened_sample_count(uint64_t count, int64_t bms_ceiling);

// Runs the search on the loaded graph until the incumbent meets the clique bound, the
// reductions have removed every vertex, or time_limit processor seconds have passed (tested
// once per iteration, after the pass). An instance without vertices needs no search: it
// ends with the empty colouring of 0 colours.
void run_search(int64_t bms_ceiling, int64_t time_limit);
