// The tabu search as a method of the exact phase's schedule.
#pragma once

#include "exact/exact_phase.h"

#include <cstdint>
#include <random>
#include <vector>

// Looks for a colouring with K = C-1 colours of the K-core of the whole graph, C the
// incumbent's colours, while K is at least the bound L. The search starts from the incumbent
// with one colour class dissolved and runs in rounds that alternate the two neighbourhoods of
// the tabu search, partial colourings first, then colourings with conflicts; each round goes
// on from the colouring that the last one left, and each pair of rounds is twice as long as
// the pair before (1 s, 1 s, 2 s, 2 s, ...). A colouring found is coloured back over the
// peeled vertices and committed, and the search goes on with K-1 within the same attempt.
// An attempt takes at most its slice of the budget, which starts at a tenth of the phase (and
// at most 1 ms per vertex and colour of the graph) and doubles with every attempt, so that the
// SAT queries get their turns early; the next attempt at the same K goes on from where the
// last stopped. A core whose tables exceed the memory room is left to the SAT queries, and its
// K is not tried again; so is a K whose colouring the check refused.
class Tabu_method : public Phase_method {
  public:
    Tabu_method(uint64_t seed, double phase_seconds) : random_(seed), slice_(phase_seconds / 10) {}

    // Any share is worth a turn: the search goes on where it stopped.
    std::optional<int32_t> next_target(const Phase_state& state, double share) const override;
    bool attempt(Phase_state& state, const Phase_budget& budget) override;
    // As much as the SAT query at the lower end: on the dense shared graphs the search then ends
    // with fewer colours than at weight 1 (docs/usage.md), its turns being capped all the same.
    double weight() const override { return 3; }

    // The colouring where the search at k stopped, once a round of each neighbourhood has
    // failed at k; none before, or when the search is at another K.
    const std::vector<int32_t>* stalled_at(int32_t k) const {
        return current_k_ == k && rounds_ >= 2 ? &current_ : nullptr;
    }

  private:
    // Searches for a colouring with k colours of the k-core within budget; true when committed.
    bool reach(Phase_state& state, int32_t k, const Phase_budget& budget);

    std::mt19937_64 random_;
    double slice_;                 // the longest the next attempt may take
    uint64_t attempts_ = 0;        // attempts made
    std::optional<int32_t> unfit_; // the K last left to the SAT queries for want of memory
    int32_t current_k_ = 0;        // the K of current_, 0 when none
    std::vector<int32_t> current_; // the colouring where the search at current_k_ stopped
    uint64_t rounds_ = 0;          // rounds run at current_k_
    uint64_t iterations_ = 0;      // moves made at current_k_
};
