#include "exact/phase_budget.h"

#include "state/shared_state.h"
#include "state/stop_flags.h"

Phase_budget::Phase_budget(double seconds) : end_(seconds_since_start() + seconds) {}

bool Phase_budget::exhausted() const {
    return stop_requested() || !(seconds_since_start() < end_);
}

double Phase_budget::seconds_left() const {
    if (stop_requested()) return 0;
    const double left = end_ - seconds_since_start();
    return left > 0 ? left : 0;
}
