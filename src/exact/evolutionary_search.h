// The hybrid evolutionary search of Galinier and Hao (1999) for a colouring of a core with a
// fixed number k of colours: a small population of colourings with conflicts, each improved by
// TabuCol; two parents drawn at random give a child by the greedy partition crossover, the
// child is improved by a TabuCol run of a fixed number of moves and takes the place of the
// worse parent. The crossover keeps whole classes that the parents share, where a single tabu
// search must rebuild them move by move.
#pragma once

#include "exact/core_graph.h"
#include "exact/phase_budget.h"

#include <cstdint>
#include <random>
#include <vector>

// The population's size and the TabuCol moves that improve each member and child.
struct Evolution_settings {
    int32_t population = 10;
    uint64_t moves_per_child = 10000;
};

// Bytes the search holds on a core of this many vertices with k colours: the members, the child
// and the crossover's lists beside one TabuCol run's tables.
uint64_t evolutionary_search_bytes(int32_t size, int32_t k, const Evolution_settings& settings);

// Invariants between two calls of run: every member is a colouring of the core's vertices in
// 0..k-1, conflicts[i] counts the conflicting edges of member i, and best is the index of the
// first member with the fewest. The population is complete once members holds
// settings.population colourings; it is filled by the first calls.
class Evolutionary_search {
  public:
    // A search whose first member grows from start (one colour in 0..k-1 per vertex; k >= 2)
    // and whose other members from random greedy colourings.
    Evolutionary_search(int32_t k, std::vector<int32_t> start, Evolution_settings settings);

    // Fills the population, then breeds children until a member is proper or the budget is
    // exhausted (tested as TabuCol tests it, so a stop ends the run within a fraction of a
    // second). A child cut off by the budget is dropped. All draws come from random; core must
    // be the core of every earlier call. Returns whether best() is proper.
    bool run(const Core_graph& core, std::mt19937_64& random, const Phase_budget& budget);

    // Whether the population has a member yet; best() and best_conflicts() need one.
    bool has_members() const { return !members_.empty(); }
    // The member with the fewest conflicts.
    const std::vector<int32_t>& best() const { return members_[best_]; }
    int64_t best_conflicts() const { return conflicts_[best_]; }
    uint64_t generations() const { return generations_; } // children bred
    uint64_t iterations() const { return iterations_; }   // TabuCol moves made

  private:
    // Improves colour by a TabuCol run; false when the budget cut it off.
    bool improve(const Core_graph& core, std::vector<int32_t>& colour, int64_t& conflicts, std::mt19937_64& random,
                 const Phase_budget& budget);
    void admit(std::size_t at, std::vector<int32_t> colour, int64_t conflicts);

    int32_t k_;
    Evolution_settings settings_;
    std::vector<int32_t> start_;
    std::vector<std::vector<int32_t>> members_;
    std::vector<int64_t> conflicts_;
    std::size_t best_ = 0;
    uint64_t generations_ = 0;
    uint64_t iterations_ = 0;
};
