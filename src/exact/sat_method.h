// The SAT queries of the exact phase as a method of its schedule.
#pragma once

#include "exact/exact_phase.h"

// Asks whether the K-core of the whole graph has a K-colouring, for K at one end of the gap
// between the bound L and the incumbent's C colours: the lower end (K = L, while L < C) or the
// upper end (K = C-1, while C-1 > L, so that the two ends never ask the same K). A "no" raises
// the bound to K+1 (and, with -P, keeps the proof files); a "yes" colours the peeled vertices
// back and commits the colouring. A query whose estimated memory exceeds the room left is
// skipped, and its K is not tried again.
class Sat_method : public Phase_method {
  public:
    enum class End { lower, upper };
    explicit Sat_method(End end) : end_(end) {}

    std::optional<int32_t> next_target(const Phase_state& state) const override;
    bool attempt(Phase_state& state, const Phase_budget& budget) override;

  private:
    End end_;
    std::optional<int32_t> unfit_; // the K last skipped for want of memory
};
