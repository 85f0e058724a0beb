// The search loop with scripted random numbers: which iterations reduce, which colouring pass
// each one runs (only the saturation pass draws numbers besides the clique search), and when
// the sample count widens.
#include "driver/search_loop.h"
#include "state/shared_state.h"
#include "support/independent_check.h"
#include "support/scripted_rand.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

using Vertices = std::vector<stored_t>;
using Lists = std::vector<Vertices>;

// The wheel with hub 1 and rim 2-3-4-5-6 (largest clique 3, needs 4 colours), the complete
// graph on 7..10, and the triangle 11-12-13 with the leaves 14, 15, 16 on 11, 12, 13.
// With one start per clique search, the script below leads the loop through three iterations:
//   1. start 11 (position 10), pick 12: bound 3; the reduction takes the leaves (14, 15, 16);
//      the core-order pass gives 4 colours, above the bound.
//   2. the bound starts again from 0: start 11 (position 10), now with 2 neighbours, pick
//      among 12 and 13: bound 3; the reduction takes (11); core-order pass again.
//   3. start 7 (position 6 of (1..10, 13, 12)), two picks: bound 4 meets the 4 colours of
//      the incumbent, so the clique search stops; the reduction with 4 takes (2, 4, 7, 13) and
//      the loop ends optimal after the core-order pass.
Edge_list wheel_clique_and_triangle() {
    return {{1, 2}, {1, 3},  {1, 4}, {1, 5},  {1, 6},  {2, 3},   {3, 4},   {4, 5},   {5, 6},   {6, 2},   {7, 8},
            {7, 9}, {7, 10}, {8, 9}, {8, 10}, {9, 10}, {11, 12}, {11, 13}, {12, 13}, {11, 14}, {12, 15}, {13, 16}};
}
const std::vector<int> three_iterations = {10, 0, 10, 0, 6, 0, 0};

TEST(SearchLoopDraws, ReductionRestartsTheBoundAndKeepsTheCoreOrderPass) {
    const Edge_list edges = wheel_clique_and_triangle();
    load_graph(16, edges);
    script_rand(three_iterations);
    run_search(64, 60);
    // Seven draws, all by the clique search: no saturation pass ran.
    EXPECT_EQ(rand_calls(), 7u);
    EXPECT_EQ(all_independent_set, (Lists{{14, 15, 16}, {11}, {2, 4, 7, 13}}));
    EXPECT_EQ(all_lb, (std::vector<uint64_t>{3, 3, 4}));
    EXPECT_EQ(max_clique_size, 4);
    EXPECT_EQ(best_color_num, 4u);
    EXPECT_EQ(bms_count, 1u); // every iteration reduced, none widened
    EXPECT_TRUE(is_proper_colouring(16, edges, best_vertex_color, best_color_num));
}

TEST(SearchLoopDraws, TimeLimitZeroStopsAfterTheFirstIteration) {
    load_graph(16, wheel_clique_and_triangle());
    script_rand(three_iterations);
    run_search(64, 0);
    EXPECT_EQ(rand_calls(), 2u); // the start and one pick of the first clique search
    EXPECT_EQ(all_independent_set, (Lists{{14, 15, 16}}));
    EXPECT_EQ(max_clique_size, 3);
    EXPECT_EQ(best_color_num, 4u);
}

TEST(SearchLoopDraws, SampleCountWidensWhileTheBoundStaysPut) {
    // The 5-cycle: bound 2 from the first iteration on, 3 colours, and no vertex of degree
    // below 2, so after the first iteration every one widens the sample count and runs the
    // saturation pass, until the processor second is used up.
    for (const int64_t ceiling : {64, 8}) {
        load_graph(5, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}});
        script_rand({});
        std::set<uint64_t> counts;
        on_rand([&] { counts.insert(bms_count); });
        run_search(ceiling, 1);
        on_rand(nullptr);
        std::set<uint64_t> expected;
        for (uint64_t c = 1; c <= static_cast<uint64_t>(ceiling); c *= 2) expected.insert(c);
        EXPECT_EQ(counts, expected) << "ceiling " << ceiling;
        EXPECT_TRUE(all_independent_set.empty());
        EXPECT_EQ(best_color_num, 3u);
    }
}

} // namespace
