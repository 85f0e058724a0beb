// The tabu search of the exact phase: colourings that greedy passes miss, the start with one
// class dissolved, the stops by budget and by signal, the same result from the same seed, and
// the tabu method's commit through the check only.
#include "exact/exact_phase.h"
#include "exact/instance_graph.h"
#include "exact/tabu_method.h"
#include "exact/tabu_search.h"
#include "state/shared_state.h"
#include "state/stop_flags.h"
#include "support/independent_check.h"
#include "support/stop_alarm.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using Search = Tabu_outcome (*)(const Core_graph&, int32_t, std::vector<int32_t>&, std::mt19937_64&,
                                const Phase_budget&);

struct Neighbourhood {
    const char* name;
    Search search;
};

const Neighbourhood neighbourhoods[] = {{"colourings with conflicts", tabu_search},
                                        {"partial colourings", partial_colouring_search}};

// The crown graph on 2p vertices: 2i-1 and 2j are joined exactly when i != j (1 <= i, j <= p).
// Two colours suffice, but first fit in the order 1, 2, 3, ... gives the pair 2i-1, 2i colour
// i-1 and needs p colours.
Edge_list crown(int64_t p) {
    Edge_list edges;
    for (int64_t i = 1; i <= p; ++i)
        for (int64_t j = 1; j <= p; ++j)
            if (i != j) edges.emplace_back(2 * i - 1, 2 * j);
    return edges;
}

// First fit in the order of the local vertices.
std::vector<int32_t> first_fit(const Core_graph& core) {
    std::vector<int32_t> colour(static_cast<std::size_t>(core.size()), -1);
    for (int32_t v = 0; v < core.size(); ++v) {
        std::vector<bool> taken(static_cast<std::size_t>(core.size()), false);
        for (int64_t p = core.row_start[v]; p < core.row_start[v + 1]; ++p)
            if (colour[core.neighbour[p]] >= 0) taken[colour[core.neighbour[p]]] = true;
        while (taken[++colour[v]]) {
        }
    }
    return colour;
}

int32_t colours_of(const std::vector<int32_t>& colour) {
    int32_t count = 0;
    for (const int32_t c : colour) count = std::max(count, c + 1);
    return count;
}

TEST(TabuSearch, ColoursTheCrownGraphWithTwoFromFirstFitsColouring) {
    const int64_t p = 12;
    const Core_graph core = core_of(2 * p, crown(p));
    const std::vector<int32_t> greedy = first_fit(core);
    ASSERT_EQ(colours_of(greedy), p);
    for (const Neighbourhood& n : neighbourhoods) {
        std::vector<int32_t> colour = greedy;
        std::mt19937_64 random(1);
        const Phase_budget budget(60);
        for (int32_t k = p - 1; k >= 2; --k) {
            colour = colouring_with_class_dissolved(core, colour, k + 1);
            ASSERT_TRUE(n.search(core, k, colour, random, budget).found) << n.name << ", " << k << " colours";
            ASSERT_TRUE(proper_in(core, colour, k)) << n.name << ", " << k << " colours";
        }
    }
}

TEST(TabuSearch, DissolvedClassGoesWhereItsVerticesMeetFewestNeighbours) {
    // The path 1-2-3-4-5 coloured 0 1 2 0 1: class 2 (vertex 3) is the smallest. Vertex 3 has
    // one neighbour in each remaining colour and takes the lower; nothing else moves.
    const Core_graph core = core_of(5, {{1, 2}, {2, 3}, {3, 4}, {4, 5}});
    EXPECT_EQ(colouring_with_class_dissolved(core, {0, 1, 2, 0, 1}, 3), (std::vector<int32_t>{0, 1, 0, 0, 1}));
    // Colouring 1 0 2 0 1: vertex 3's neighbours both hold 0, so it takes 1.
    EXPECT_EQ(colouring_with_class_dissolved(core, {1, 0, 2, 0, 1}, 3), (std::vector<int32_t>{1, 0, 1, 0, 1}));
    // An empty class is the smallest: dissolving it only renumbers.
    EXPECT_EQ(colouring_with_class_dissolved(core, {0, 2, 0, 2, 0}, 3), (std::vector<int32_t>{0, 1, 0, 1, 0}));
}

TEST(TabuSearch, SameSeedSameColouring) {
    std::mt19937_64 draw(5);
    const Edge_list edges = random_edges(60, 0.5, draw);
    const Core_graph core = core_of(60, edges);
    const std::vector<int32_t> greedy = first_fit(core);
    const int32_t colours = colours_of(greedy);
    for (const Neighbourhood& n : neighbourhoods) {
        std::vector<std::vector<int32_t>> results;
        std::vector<uint64_t> iterations;
        for (int run = 0; run < 2; ++run) {
            std::vector<int32_t> colour = greedy;
            std::mt19937_64 random(7);
            uint64_t moves = 0;
            for (int32_t k = colours - 1; k >= colours - 3; --k) {
                colour = colouring_with_class_dissolved(core, colour, k + 1);
                const Tabu_outcome outcome = n.search(core, k, colour, random, Phase_budget(60));
                ASSERT_TRUE(outcome.found) << n.name << ", " << k << " colours";
                moves += outcome.iterations;
            }
            results.push_back(colour);
            iterations.push_back(moves);
        }
        EXPECT_EQ(results[0], results[1]) << n.name;
        EXPECT_EQ(iterations[0], iterations[1]) << n.name;
        EXPECT_GT(iterations[0], 0u) << n.name;
    }
}

TEST(TabuSearch, UsedUpBudgetEndsTheSearchBeforeAnyMove) {
    // Five mutually adjacent vertices have no colouring with 4 colours: only the budget ends it.
    const Core_graph core = core_of(5, clique(5));
    for (const Neighbourhood& n : neighbourhoods) {
        std::vector<int32_t> colour = {0, 1, 2, 3, 0};
        std::mt19937_64 random(1);
        const Tabu_outcome outcome = n.search(core, 4, colour, random, Phase_budget(0));
        EXPECT_FALSE(outcome.found) << n.name;
        EXPECT_EQ(outcome.iterations, 0u) << n.name;
        EXPECT_EQ(colours_of(colour), 4) << n.name; // a complete colouring to go on from
    }
}

TEST(TabuSearch, SignalEndsTheSearch) {
    const Core_graph core = core_of(5, clique(5));
    Stop_alarm alarm;
    for (const Neighbourhood& n : neighbourhoods) {
        alarm.arm(50000);
        std::vector<int32_t> colour = {0, 1, 2, 3, 0};
        std::mt19937_64 random(1);
        const Tabu_outcome outcome = n.search(core, 4, colour, random, Phase_budget(1e9));
        EXPECT_FALSE(outcome.found) << n.name;
        EXPECT_GT(outcome.iterations, 0u) << n.name;
        EXPECT_EQ(search_stop_requested, 1) << n.name;
    }
}

// The crown graph loaded with first fit's colouring of p colours as the incumbent, and the
// phase's state for it with the clique bound 2.
struct Crown_phase {
    static constexpr int64_t p = 8;
    Edge_list edges = crown(p);
    Phase_state state;

    explicit Crown_phase(const Incumbent_check& check) {
        load_graph_for_search(2 * p, edges);
        state.graph = whole_graph();
        const std::vector<int32_t> greedy = first_fit(state.graph);
        best_vertex_color.assign(2 * p + 1, -1);
        for (int32_t v = 0; v < state.graph.size(); ++v) best_vertex_color[state.graph.vertex[v]] = greedy[v];
        best_color_num = p;
        max_clique_size = 2;
        state.bound.value = 2;
        state.check = check;
    }
};

TEST(TabuMethod, CommitsOnlyColouringsThatPassTheCheck) {
    int checks = 0;
    Crown_phase refused([&checks] {
        ++checks;
        return false;
    });
    const std::vector<stored_t> before = best_vertex_color;
    Tabu_method refusing(1, 10);
    EXPECT_FALSE(refusing.attempt(refused.state, Phase_budget(10)));
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(best_color_num, static_cast<uint64_t>(Crown_phase::p));
    EXPECT_EQ(best_vertex_color, before);

    Crown_phase accepted([] { return true; });
    accepted.state.check = [&accepted] {
        return is_proper_colouring(2 * Crown_phase::p, accepted.edges, best_vertex_color, best_color_num);
    };
    Tabu_method accepting(1, 10);
    EXPECT_TRUE(accepting.attempt(accepted.state, Phase_budget(10)));
    EXPECT_EQ(best_color_num, 2u);
    EXPECT_TRUE(is_proper_colouring(2 * Crown_phase::p, accepted.edges, best_vertex_color, 2));
    EXPECT_FALSE(accepting.next_target(accepted.state, 10)); // settled at the bound
}

} // namespace
