// The SAT queries of the exact phase as methods of its schedule.
#pragma once

#include "exact/colouring_query.h"
#include "exact/core_peeling.h"
#include "exact/exact_phase.h"
#include "exact/proof_files.h"

#include <map>
#include <memory>
#include <set>
#include <string>

// A query cut off by its budget, kept for its K with its core and its proof files, so that the
// next attempt at that K resumes it.
struct Live_query {
    Peeled_core peeled;
    std::unique_ptr<Proof_files> proof;
    std::unique_ptr<Colouring_query> query;
};

// What the queries of one phase share: the live queries by K, and the K whose query does not fit
// in memory (or whose colouring failed the check), which are not asked again.
struct Sat_history {
    std::map<int32_t, Live_query> live;
    std::set<int32_t> unfit;

    // Drops the live queries whose K is no longer between the bound and the colours.
    void drop_stale(int64_t bound, uint64_t colours);
};

// Asks whether the K-core of the whole graph has a K-colouring, for K at one end of the gap
// between the bound L and the incumbent's C colours: the lower end (K = L, while L < C) or the
// upper end (K = C-1, while C-1 > L, so that the two ends never ask the same K). A "no" raises
// the bound to K+1 (and, with -P, keeps the proof files); a "yes" colours the peeled vertices
// back and commits the colouring. A query cut off by its budget is resumed by the next attempt
// at its K, from either end. A query whose estimated memory exceeds the room left (once the other
// live queries are dropped) is skipped, and its K is not tried again.
class Sat_method : public Phase_method {
  public:
    enum class End { lower, upper };
    Sat_method(End end, Sat_history& history) : end_(end), history_(history) {}

    std::optional<int32_t> next_target(const Phase_state& state, double share) const override;
    bool attempt(Phase_state& state, const Phase_budget& budget) override;
    // The lower end weighs three times the upper: on the shared graphs its queries answer more
    // often within the budget (docs/benchmarks.md).
    double weight() const override { return end_ == End::lower ? 3 : 1; }

  private:
    // Marks k as not to be asked again, saying why under -v; returns false.
    bool skipped(const Phase_state& state, int32_t k, const Core_graph& core, const std::string& why);
    // The live query for k, built when there is none; null when it does not fit in memory.
    Live_query* live_query(Phase_state& state, int32_t k);

    End end_;
    Sat_history& history_;
};
