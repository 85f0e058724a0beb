// The colour choice shared by both passes (choose_colour), the give-up test and the end of a
// completed pass (finish_pass), driven directly on small graphs with hand-set colourings.
#include "colouring/colouring.h"
#include "reduction/reduction.h"
#include "state/shared_state.h"
#include "support/independent_check.h"
#include "support/saturation_layout.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace {

using Colours = std::vector<std::pair<int64_t, int64_t>>; // (vertex, colour) set before the call

struct Move {
    int64_t u, j, k;
};

// What the recolouring hook saw: its arguments and the colours of u and v at that moment.
struct Hook_call {
    int64_t u, v, j, k, colour_of_u, colour_of_v;
};
std::vector<Hook_call> hook_calls;

void record_hook(stored_t u, stored_t v, stored_t j, stored_t k) {
    hook_calls.push_back({u, v, j, k, vertex_color[u], vertex_color[v]});
}

void load_coloured(int64_t n, const Edge_list& edges, const Colours& colours, uint64_t colours_open) {
    load_graph_for_search(n, edges);
    for (const auto& [x, c] : colours) vertex_color[x] = c;
    color_num = colours_open;
    hook_calls.clear();
}

struct Choice_case {
    const char* name;
    int64_t n;
    Edge_list edges;
    Colours colours;
    uint64_t colours_open;
    int64_t v;
    int64_t expected_colour;
    bool opens;
    std::optional<Move> move;
};

const Choice_case choice_cases[] = {
    {"FirstVertexOpensColourZero", 3, {{1, 2}, {2, 3}}, {}, 0, 2, 0, true, {}},
    {"IsolatedFirstVertexOpensColourZero", 3, {{1, 2}}, {}, 0, 3, 0, true, {}},
    {"IsolatedVertexTakesColourZero", 3, {{1, 2}}, {{1, 0}, {2, 1}}, 2, 3, 0, false, {}},
    {"SmallestFreeColour", 4, {{1, 2}, {1, 3}, {1, 4}}, {{2, 0}, {3, 2}}, 3, 1, 1, false, {}},
    {"UncolouredNeighbourIsPassedOver", 3, {{1, 2}, {1, 3}}, {{3, 1}}, 2, 1, 0, false, {}},
    // Neighbours of colours 0, 1, 2; the one of colour 0 sees colour 2 but not 1.
    {"NeighbourOfClassZeroMovesToOne",
     5,
     {{1, 2}, {1, 3}, {1, 4}, {2, 5}},
     {{2, 0}, {3, 1}, {4, 2}, {5, 2}},
     3,
     1,
     0,
     false,
     Move{2, 0, 1}},
    {"OnlyClassIsTheHighest", 2, {{1, 2}}, {{2, 0}}, 1, 1, 1, true, {}},
    // Class 0 is blocked (its neighbour sees colour 1); class 1 is the highest.
    {"HighestClassNeverMoves", 4, {{1, 2}, {1, 3}, {2, 4}}, {{2, 0}, {3, 1}, {4, 1}}, 2, 1, 2, true, {}},
    // Both neighbours of colour 0 could move to 1, but their class is never tried.
    {"ClassOfTwoIsNeverTried", 4, {{1, 2}, {1, 3}, {1, 4}}, {{2, 0}, {3, 0}, {4, 1}}, 2, 1, 2, true, {}},
    // Classes 0 and 1 hold two neighbours each (all free to move up); the single neighbour of
    // class 2 (vertex 6) is free for colours 0 and 1 but sees 3 and 4, so it stays; class 3's
    // vertex 7 moves to 4.
    {"ColoursBelowTheClassAreNeverTried",
     10,
     {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {6, 9}, {6, 10}},
     {{2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 2}, {7, 3}, {8, 4}, {9, 3}, {10, 4}},
     5,
     1,
     3,
     false,
     Move{7, 3, 4}},
    // Class 0's neighbour is blocked; class 1's is free to move to 2.
    {"NextSingleClassIsTried",
     6,
     {{1, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}},
     {{2, 0}, {3, 1}, {4, 2}, {5, 1}, {6, 2}},
     3,
     1,
     1,
     false,
     Move{3, 1, 2}},
    // Every class could move; vertex 2 (class 0) may go to 3 or 4 and takes 3.
    {"LowestClassAndLowestTargetWin",
     8,
     {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {2, 7}, {2, 8}},
     {{2, 0}, {3, 1}, {4, 2}, {5, 3}, {6, 4}, {7, 1}, {8, 2}},
     5,
     1,
     0,
     false,
     Move{2, 0, 3}},
};

class ChooseColour : public ::testing::TestWithParam<Choice_case> {};

TEST_P(ChooseColour, GivesTheExpectedColourAndMovesOnlyTheExpectedNeighbour) {
    const Choice_case& c = GetParam();
    load_coloured(c.n, c.edges, c.colours, c.colours_open);
    std::vector<stored_t> expected = vertex_color;
    expected[c.v] = c.expected_colour;
    if (c.move) expected[c.move->u] = c.move->k;

    EXPECT_EQ(choose_colour(c.v, record_hook), c.opens);
    EXPECT_EQ(vertex_color, expected);
    EXPECT_EQ(color_num, c.colours_open + (c.opens ? 1 : 0));
    EXPECT_TRUE(colour_scratch_clear());
    if (c.move) {
        ASSERT_EQ(hook_calls.size(), 1u);
        const Hook_call& call = hook_calls[0];
        EXPECT_EQ(call.u, c.move->u);
        EXPECT_EQ(call.v, c.v);
        EXPECT_EQ(call.j, c.move->j);
        EXPECT_EQ(call.k, c.move->k);
        EXPECT_EQ(call.colour_of_u, c.move->j) << "the hook runs before the move";
        EXPECT_EQ(call.colour_of_v, -1) << "the hook runs before the move";
    } else {
        EXPECT_TRUE(hook_calls.empty());
    }
}

TEST_P(ChooseColour, WorksWithoutAHook) {
    const Choice_case& c = GetParam();
    load_coloured(c.n, c.edges, c.colours, c.colours_open);
    EXPECT_EQ(choose_colour(c.v, nullptr), c.opens);
    EXPECT_EQ(vertex_color[c.v], c.expected_colour);
    if (c.move) {
        EXPECT_EQ(vertex_color[c.move->u], c.move->k);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChooseColour, ::testing::ValuesIn(choice_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChooseColour, EmptiedListsKeepTheirStorage) {
    load_coloured(5, {{1, 2}, {1, 3}, {1, 4}, {2, 5}}, {{2, 0}, {3, 1}, {4, 2}, {5, 2}}, 3);
    choose_colour(1, nullptr);
    EXPECT_GE(conflict_vertex_in_color[0].capacity(), 1u);
    EXPECT_GE(conflict_vertex_in_color[1].capacity(), 1u);
    EXPECT_GE(conflict_vertex_in_color[2].capacity(), 1u);
}

// Colouring random graphs vertex by vertex in a random order: after every vertex the scratch
// containers are clear, the partial colouring is proper, and at most one other vertex changed,
// moving to a higher colour below color_num.
TEST(ChooseColour, KeepsScratchClearAndColouringProperOnRandomGraphs) {
    std::mt19937 rng(20240611);
    for (int trial = 0; trial < 200; ++trial) {
        const int64_t n = std::uniform_int_distribution<int64_t>(1, 40)(rng);
        const double density = std::uniform_real_distribution<double>(0.0, 0.6)(rng);
        const Edge_list edges = random_edges(n, density, rng);
        load_coloured(n, edges, {}, 0);
        std::vector<stored_t> order(n);
        for (int64_t x = 0; x < n; ++x) order[x] = x + 1;
        std::shuffle(order.begin(), order.end(), rng);
        SCOPED_TRACE(instance_text(n, edges));
        for (const int64_t v : order) {
            const std::vector<stored_t> before = vertex_color;
            const uint64_t open_before = color_num;
            const bool opened = choose_colour(v, nullptr);
            ASSERT_TRUE(colour_scratch_clear()) << "after vertex " << v;
            ASSERT_EQ(color_num, open_before + (opened ? 1 : 0));
            ASSERT_LT(static_cast<uint64_t>(vertex_color[v]), color_num);
            int changed = 0;
            for (int64_t x = 1; x <= n; ++x) {
                if (x == v || vertex_color[x] == before[x]) continue;
                ++changed;
                EXPECT_NE(before[x], -1);
                EXPECT_GT(vertex_color[x], before[x]);
                EXPECT_LT(static_cast<uint64_t>(vertex_color[x]), color_num);
                EXPECT_EQ(vertex_color[v], before[x]) << "v takes the colour the moved neighbour left";
            }
            ASSERT_LE(changed, 1);
            for (const auto& [a, b] : edges)
                if (vertex_color[a] != -1) {
                    ASSERT_NE(vertex_color[a], vertex_color[b]) << "edge " << a << "-" << b;
                }
        }
        EXPECT_TRUE(is_proper_colouring(n, edges, vertex_color, color_num));
    }
}

TEST(GiveUp, FirstVertexReachesAnIncumbentOfOneColour) {
    load_coloured(3, {{1, 2}, {2, 3}}, {}, 0);
    EXPECT_TRUE(choose_colour(2, nullptr));
    best_color_num = 1;
    EXPECT_TRUE(pass_reached_incumbent());
    best_color_num = 2;
    EXPECT_FALSE(pass_reached_incumbent());
}

// A pass of either kind that reaches the incumbent's colour count: a triangle with a pendant
// vertex needs 3 colours, the incumbent has 2.
using Pass = void (*)();
class GivenUpPass : public ::testing::TestWithParam<Pass> {};

TEST_P(GivenUpPass, LeavesEverySlotBlankAndTheIncumbentAlone) {
    load_graph_for_search(4, {{1, 2}, {2, 3}, {1, 3}, {1, 4}});
    best_color_num = 2;
    best_vertex_color = {-1, 0, 1, 0, 1};
    best_time = 12.5;
    vertex_sorted = {4, 2, 3, 1}; // the core order, as the saturation pass expects it
    GetParam()();
    EXPECT_EQ(vertex_color, std::vector<stored_t>(5, -1));
    EXPECT_EQ(color_num, 2u);
    EXPECT_EQ(best_color_num, 2u);
    EXPECT_EQ(best_vertex_color, (std::vector<stored_t>{-1, 0, 1, 0, 1}));
    EXPECT_EQ(best_time, 12.5);
    EXPECT_TRUE(colour_scratch_clear());
}

INSTANTIATE_TEST_SUITE_P(BothPasses, GivenUpPass,
                         ::testing::Values(&sequential_color_kcore, &sequential_color_pure_saturability),
                         [](const auto& info) { return info.index == 0 ? "CoreOrder" : "Saturation"; });

// finish_pass on a hand-made colouring of the path 1-2-3 (vertex 4 reduced, when the case
// has a frame, with bound 3 and no neighbours).
struct Finish_case {
    const char* name;
    uint64_t colours_open;
    uint64_t incumbent_colours;
    bool with_frame;
    bool commits;
    uint64_t colours_after;
};

const Finish_case finish_cases[] = {
    {"FewerColoursCommits", 2, 3, false, true, 2},
    {"EqualColoursDoesNotCommit", 2, 2, false, false, 2},
    {"RestoredColourCountsTowardsTheCommit", 2, 3, true, false, 3},
    {"RestoredColourStillBelowCommits", 2, 4, true, true, 3},
};

class FinishPass : public ::testing::TestWithParam<Finish_case> {};

TEST_P(FinishPass, CommitsOnlyWhenBetterAndBlanksTheColouring) {
    const Finish_case& c = GetParam();
    load_coloured(4, {{1, 2}, {2, 3}}, {{1, 0}, {2, 1}, {3, 0}}, c.colours_open);
    if (c.with_frame) {
        adjacency_list[4] = {};
        all_independent_set = {{4}};
        all_lb = {3};
        all_independent_set_adjacency_list = held_frames({{{}}});
    }
    best_color_num = c.incumbent_colours;
    const std::vector<stored_t> old_incumbent = {-1, 2, 1, 0, 2};
    best_vertex_color = old_incumbent;
    best_time = -1.0;
    const stored_t* pass_storage = vertex_color.data();

    finish_pass();

    EXPECT_EQ(color_num, c.colours_after);
    EXPECT_EQ(vertex_color, std::vector<stored_t>(5, -1));
    EXPECT_TRUE(colour_scratch_clear());
    if (c.commits) {
        std::vector<stored_t> expected = {-1, 0, 1, 0, -1};
        if (c.with_frame) expected[4] = 2;
        EXPECT_EQ(best_vertex_color, expected);
        EXPECT_EQ(best_vertex_color.data(), pass_storage) << "the colouring changes hands, it is not copied";
        EXPECT_EQ(best_color_num, c.colours_after);
        EXPECT_GE(best_time, 0.0);
    } else {
        EXPECT_EQ(best_vertex_color, old_incumbent);
        EXPECT_EQ(best_color_num, c.incumbent_colours);
        EXPECT_EQ(best_time, -1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FinishPass, ::testing::ValuesIn(finish_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FinishPass, FirstCommitLeavesAFreshBlankColouring) {
    load_coloured(3, {{1, 2}, {2, 3}}, {{1, 0}, {2, 1}, {3, 0}}, 2);
    ASSERT_TRUE(best_vertex_color.empty());
    best_time = -1.0;
    finish_pass();
    EXPECT_EQ(best_color_num, 2u);
    EXPECT_EQ(best_vertex_color, (std::vector<stored_t>{-1, 0, 1, 0}));
    EXPECT_EQ(vertex_color, std::vector<stored_t>(4, -1));
    EXPECT_GE(best_time, 0.0);
}

} // namespace
