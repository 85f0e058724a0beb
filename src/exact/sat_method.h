// The SAT queries of the exact phase as methods of its schedule.
#pragma once

#include "exact/exact_phase.h"

#include <map>
#include <set>
#include <string>

// What the queries of one phase have learnt: per K the largest budget in which a query found no
// answer, and the K whose query does not fit in memory.
struct Sat_history {
    std::map<int32_t, double> unanswered;
    std::set<int32_t> unfit;

    // Whether a query for k within share seconds could answer what no earlier one did.
    bool worth(int32_t k, double share) const;
};

// Asks whether the K-core of the whole graph has a K-colouring, for K at one end of the gap
// between the bound L and the incumbent's C colours: the lower end (K = L, while L < C) or the
// upper end (K = C-1, while C-1 > L, so that the two ends never ask the same K). A "no" raises
// the bound to K+1 (and, with -P, keeps the proof files); a "yes" colours the peeled vertices
// back and commits the colouring. A query whose estimated memory exceeds the room left is
// skipped, and its K is not tried again.
class Sat_method : public Phase_method {
  public:
    enum class End { lower, upper };
    Sat_method(End end, Sat_history& history) : end_(end), history_(history) {}

    std::optional<int32_t> next_target(const Phase_state& state, double share) const override;
    bool attempt(Phase_state& state, const Phase_budget& budget) override;
    // The lower end weighs twice the upper: on the shared graphs its queries answer more often
    // within the budget (docs/benchmarks.md).
    double weight() const override { return end_ == End::lower ? 2 : 1; }

  private:
    // Marks k as not to be asked again, saying why under -v; returns false.
    bool skipped(const Phase_state& state, int32_t k, const Core_graph& core, const std::string& why);

    End end_;
    Sat_history& history_;
};
