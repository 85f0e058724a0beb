// The evolutionary search as a method of the exact phase's schedule.
#pragma once

#include "exact/evolutionary_search.h"
#include "exact/exact_phase.h"
#include "exact/tabu_method.h"

#include <cstdint>
#include <optional>
#include <random>

// Looks for a colouring with K = C-1 colours of the K-core of the whole graph, C the
// incumbent's colours, once the tabu method has stalled at K (a round of each of its
// neighbourhoods failed there) and K is at most 200: the population's first member grows from
// the colouring where the tabu search stopped. The population is kept from one attempt to the
// next at the same K and dropped when K changes. A colouring found is coloured back over the peeled vertices and
// committed; the tabu method then goes on with K-1. A core whose population exceeds the memory
// room is left to the other methods, and so is a K whose colouring the check refused.
class Evolution_method : public Phase_method {
  public:
    Evolution_method(uint64_t seed, const Tabu_method& tabu) : random_(seed), tabu_(tabu) {}

    std::optional<int32_t> next_target(const Phase_state& state, double share) const override;
    bool attempt(Phase_state& state, const Phase_budget& budget) override;
    // Its turns come out of the tabu search's: the two split the tabu search's weight, so the
    // SAT queries keep their shares (docs/usage.md).
    const Phase_method* shares_turns_of() const override { return &tabu_; }

  private:
    std::mt19937_64 random_;
    const Tabu_method& tabu_;
    std::optional<int32_t> unfit_;              // the K last left to the other methods
    int32_t current_k_ = 0;                     // the K of search_, 0 when none
    std::optional<Evolutionary_search> search_; // the population at current_k_
    Memory_ticket memory_;                      // on a thread of the phase: the population's room
};
