// The evolutionary search of the exact phase: the partition crossover's child on a worked
// example and on random parents, the search colouring graphs through its children, the same
// result from the same seed, the stops by budget and by signal, and the method's turns only
// where the tabu search has stalled.
#include "exact/evolution_method.h"
#include "exact/evolutionary_search.h"
#include "exact/instance_graph.h"
#include "exact/partition_crossover.h"
#include "exact/tabu_method.h"
#include "state/stop_flags.h"
#include "support/stop_alarm.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

std::vector<int32_t> members_of(const std::vector<int32_t>& colour, int32_t c) {
    std::vector<int32_t> members;
    for (std::size_t v = 0; v < colour.size(); ++v)
        if (colour[v] == c) members.push_back(static_cast<int32_t>(v));
    return members;
}

TEST(PartitionCrossover, TakesTheLargestRemainingClassOfEachParentInTurn) {
    // first's classes {0,1,2,3} {4,5,8} {6,7}; second's {0,8} {1,2,3,4} {5,6,7}. Step 0 takes
    // first's {0,1,2,3}; second's classes keep {8} {4} {5,6,7}, and step 1 takes {5,6,7};
    // first's keep {4,8} and {}, and step 2 takes {4,8}. No ties, no vertex left over.
    const std::vector<int32_t> first = {0, 0, 0, 0, 1, 1, 2, 2, 1};
    const std::vector<int32_t> second = {0, 1, 1, 1, 1, 2, 2, 2, 0};
    std::mt19937_64 random(1);
    EXPECT_EQ(greedy_partition_crossover(first, second, 3, random), (std::vector<int32_t>{0, 0, 0, 0, 2, 1, 1, 1, 2}));
}

TEST(PartitionCrossover, ChildColoursEveryVertexAndStartsFromALargestClassOfTheFirstParent) {
    struct Case {
        int32_t n, k;
        uint64_t seed;
    };
    const Case cases[] = {{1, 1, 1}, {10, 2, 2}, {50, 7, 3}, {200, 13, 4}, {300, 40, 5}, {30, 30, 6}};
    for (const Case& c : cases) {
        std::mt19937_64 draw(c.seed);
        std::uniform_int_distribution<int32_t> colour_of(0, c.k - 1);
        std::vector<int32_t> first(c.n), second(c.n);
        for (int32_t v = 0; v < c.n; ++v) {
            first[v] = colour_of(draw);
            second[v] = colour_of(draw);
        }
        std::mt19937_64 random(c.seed);
        const std::vector<int32_t> child = greedy_partition_crossover(first, second, c.k, random);
        ASSERT_EQ(child.size(), first.size()) << c.n << " vertices";
        EXPECT_TRUE(std::all_of(child.begin(), child.end(), [&c](int32_t x) { return x >= 0 && x < c.k; }))
            << c.n << " vertices";
        std::size_t largest = 0;
        for (int32_t x = 0; x < c.k; ++x) largest = std::max(largest, members_of(first, x).size());
        const std::vector<int32_t> zero = members_of(child, 0);
        bool holds_one = false;
        for (int32_t x = 0; x < c.k; ++x) {
            const std::vector<int32_t> members = members_of(first, x);
            holds_one = holds_one || (members.size() == largest &&
                                      std::includes(zero.begin(), zero.end(), members.begin(), members.end()));
        }
        EXPECT_TRUE(holds_one) << c.n << " vertices, " << c.k << " colours";
        std::mt19937_64 again(c.seed);
        EXPECT_EQ(greedy_partition_crossover(first, second, c.k, again), child) << c.n << " vertices";
    }
}

// A graph on n vertices with a hidden colouring in k colours: each pair of vertices of different
// hidden colours (v mod k) is an edge with the given probability.
Edge_list planted_edges(int64_t n, int64_t k, double density, std::mt19937_64& draw) {
    std::bernoulli_distribution has_edge(density);
    Edge_list edges;
    for (int64_t u = 1; u <= n; ++u)
        for (int64_t w = u + 1; w <= n; ++w)
            if (u % k != w % k && has_edge(draw)) edges.emplace_back(u, w);
    return edges;
}

// Short TabuCol runs, so that the members are not proper and the children do the work.
const Evolution_settings small_settings{6, 40};

std::vector<int32_t> all_in_colour_zero(int64_t n) {
    return std::vector<int32_t>(static_cast<std::size_t>(n), 0);
}

TEST(EvolutionarySearch, ColoursPlantedGraphsThroughItsChildren) {
    struct Case {
        int64_t n, k;
        double density;
        uint64_t seed;
    };
    const Case cases[] = {{150, 3, 0.045, 1}, {200, 4, 0.07, 2}, {120, 8, 0.6, 3}};
    for (const Case& c : cases) {
        std::mt19937_64 draw(c.seed);
        const Core_graph core = core_of(c.n, planted_edges(c.n, c.k, c.density, draw));
        Evolutionary_search search(static_cast<int32_t>(c.k), all_in_colour_zero(c.n), small_settings);
        std::mt19937_64 random(c.seed);
        ASSERT_TRUE(search.run(core, random, Phase_budget(60))) << c.n << " vertices";
        EXPECT_EQ(search.best_conflicts(), 0) << c.n << " vertices";
        EXPECT_TRUE(proper_in(core, search.best(), static_cast<int32_t>(c.k))) << c.n << " vertices";
        EXPECT_GT(search.generations(), 0u) << c.n << " vertices";
    }
}

TEST(EvolutionarySearch, SameSeedSameColouring) {
    std::mt19937_64 draw(1);
    const Core_graph core = core_of(150, planted_edges(150, 3, 0.045, draw));
    std::vector<int32_t> best[2];
    uint64_t generations[2] = {};
    uint64_t iterations[2] = {};
    for (int run = 0; run < 2; ++run) {
        Evolutionary_search search(3, all_in_colour_zero(150), small_settings);
        std::mt19937_64 random(4);
        ASSERT_TRUE(search.run(core, random, Phase_budget(60)));
        best[run] = search.best();
        generations[run] = search.generations();
        iterations[run] = search.iterations();
    }
    EXPECT_EQ(best[0], best[1]);
    EXPECT_EQ(generations[0], generations[1]);
    EXPECT_EQ(iterations[0], iterations[1]);
    EXPECT_GT(generations[0], 0u);
}

TEST(EvolutionarySearch, UsedUpBudgetEndsTheSearchBeforeAnyMove) {
    // Five mutually adjacent vertices have no colouring with 4 colours: only a stop ends it.
    const Core_graph core = core_of(5, clique(5));
    Evolutionary_search search(4, {0, 1, 2, 3, 0}, small_settings);
    std::mt19937_64 random(1);
    EXPECT_FALSE(search.run(core, random, Phase_budget(0)));
    EXPECT_EQ(search.generations(), 0u);
    EXPECT_EQ(search.iterations(), 0u);
    // A later call with time goes on: it fills the population and breeds.
    EXPECT_FALSE(search.run(core, random, Phase_budget(0.05)));
    EXPECT_GT(search.generations(), 0u);
    EXPECT_EQ(search.best_conflicts(), 1);
}

TEST(EvolutionarySearch, SignalEndsTheSearch) {
    const Core_graph core = core_of(5, clique(5));
    Stop_alarm alarm;
    alarm.arm(50000);
    Evolutionary_search search(4, {0, 1, 2, 3, 0}, small_settings);
    std::mt19937_64 random(1);
    EXPECT_FALSE(search.run(core, random, Phase_budget(1e9)));
    EXPECT_GT(search.generations(), 0u);
    EXPECT_EQ(search.best_conflicts(), 1);
    EXPECT_EQ(search_stop_requested, 1);
}

TEST(EvolutionMethod, TakesTurnsOnlyWhereTheTabuSearchHasStalled) {
    // Five mutually adjacent vertices coloured 0..4 with a bound of 2 claimed: no colouring with
    // 4 colours exists, so the tabu search stalls at 4 and nothing may be committed.
    load_graph_for_search(5, clique(5));
    Phase_state state;
    state.graph = whole_graph();
    best_vertex_color = {-1, 0, 1, 2, 3, 4};
    best_color_num = 5;
    state.bound.value = 2;
    state.check = [] { return true; };
    Tabu_method tabu(1, 10);
    Evolution_method evolution(1, tabu);
    EXPECT_FALSE(evolution.next_target(state, 10));
    // The tabu search's first turns are capped at 1 ms per vertex and colour: one round each.
    EXPECT_FALSE(tabu.attempt(state, Phase_budget(10)));
    EXPECT_FALSE(evolution.next_target(state, 10)); // only partial colourings tried so far
    EXPECT_FALSE(tabu.attempt(state, Phase_budget(10)));
    EXPECT_EQ(evolution.next_target(state, 10), 4);
    EXPECT_FALSE(evolution.attempt(state, Phase_budget(0.05)));
    EXPECT_EQ(best_color_num, 5u);
    EXPECT_EQ(best_vertex_color, (std::vector<stored_t>{-1, 0, 1, 2, 3, 4}));
}

} // namespace
