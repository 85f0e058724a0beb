// A library preloaded into the executable by end-to-end tests (LD_PRELOAD) to make its processor
// clock a counter: clock() returns 1000 ticks (1 ms) more at every call, from 1000, so that a run
// with a time limit makes the same iterations and prints the same times wherever it runs, and a
// run that called clock() once more than another prints other times.
#include <ctime>

extern "C" std::clock_t clock() noexcept {
    static std::clock_t ticks = 0;
    return ticks += 1000;
}
