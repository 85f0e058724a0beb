// The clique search with scripted random numbers: which start and which candidate each draw
// selects, how many draws a call makes, and the bound it returns.
//
// Graphs are built so that the neighbour lists have a known order (the reader appends each edge
// to both lists in file order). With bms_count 1 every pick among two or more candidates is the
// candidate at position rand() % k, so a script fixes the whole search.
#include "bound/clique_bound.h"
#include "state/shared_state.h"
#include "support/scripted_rand.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

bool indicator_clear() {
    for (const bool bit : indicator)
        if (bit) return false;
    return true;
}

// Loads the graph for a search with the given sample count and start proportion.
void load(int64_t n, const Edge_list& edges, uint64_t samples = 1, int32_t starts_per = 100) {
    load_graph_for_search(n, edges);
    bms_count = samples;
    proportion = starts_per;
}

// Runs the search with the script and checks what every call must leave behind: the graph
// untouched, indicator clear, no draw beyond the ones expected.
int64_t search(int64_t lb, std::vector<int> script) {
    const std::vector<stored_t> vec = remaining_vertex.vec;
    const Entry_lists lists = entries_of(adjacency_list);
    script_rand(std::move(script));
    const int64_t bound = find_color_lower_bound2(lb);
    EXPECT_TRUE(indicator_clear());
    EXPECT_EQ(remaining_vertex.vec, vec);
    EXPECT_EQ(entries_of(adjacency_list), lists);
    return bound;
}

// Start vertex 1 with the candidates 2, 3, 4, 5 (a, b, c, d), in this order; b = 3 is adjacent
// to c = 4 and d = 5, a = 2 is not. Picking b leaves the list (d, c).
const Edge_list four_candidates = {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {3, 4}, {3, 5}};

// As above with a fifth candidate e = 6 adjacent to b and d: picking b leaves (e, d, c), and
// the next pick by position tells the order (e or d reach a 4-clique, c only a 3-clique).
const Edge_list five_candidates = {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {3, 4}, {3, 5}, {3, 6}, {5, 6}};

// Candidates 2, 3, 4, 5 of vertex 1 where 3 is adjacent to 4 only: dropping 2 brings the last
// candidate 5, which must be looked at again and dropped too, leaving (4).
const Edge_list replacement_also_dropped = {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {3, 4}};

struct Scripted_start {
    const char* name;
    const Edge_list* edges;
    int64_t n;
    std::vector<int> script; // start draw, then one draw per sampled pick
    int64_t clique;
    std::size_t draws;
};

class CompactionOrder : public testing::TestWithParam<Scripted_start> {};

TEST_P(CompactionOrder, NextPickByPositionFindsTheExpectedClique) {
    const Scripted_start& c = GetParam();
    load(c.n, *c.edges);
    EXPECT_EQ(search(0, c.script), c.clique);
    EXPECT_EQ(max_clique_size, c.clique);
    EXPECT_EQ(rand_calls(), c.draws);
}

INSTANTIATE_TEST_SUITE_P(CliqueBound, CompactionOrder,
                         testing::Values(
                             // Start 1 (draw 0), pick b (1 % 4), then d at position 0 of (d, c): clique {1, 3, 5}.
                             Scripted_start{"FourCandidatesPickB", &four_candidates, 5, {0, 1, 0}, 3, 3},
                             // (e, d, c): positions 0 and 1 reach {1, 3, 5, 6}, position 2 (c) only {1, 3, 4}; the
                             // last pick has one candidate and draws nothing.
                             Scripted_start{"FiveCandidatesPosition0", &five_candidates, 6, {0, 1, 0}, 4, 3},
                             Scripted_start{"FiveCandidatesPosition1", &five_candidates, 6, {0, 1, 1}, 4, 3},
                             Scripted_start{"FiveCandidatesPosition2", &five_candidates, 6, {0, 1, 2}, 3, 3},
                             // After picking 3 (1 % 4) only 4 is left, which is taken without a draw.
                             Scripted_start{"ReplacementLookedAtAgain", &replacement_also_dropped, 5, {0, 1}, 3, 2}),
                         [](const testing::TestParamInfo<Scripted_start>& info) { return info.param.name; });

TEST(CliqueBound, CompleteGraphOfFiveGivesFiveWhateverTheDraws) {
    Edge_list k5;
    for (int64_t u = 1; u <= 5; ++u)
        for (int64_t v = u + 1; v <= 5; ++v) k5.push_back({u, v});
    for (const std::vector<int>& script : {std::vector<int>{0, 0, 0, 0}, {4, 3, 2, 1}, {7, 11, 13, 17}, {2, 1, 1, 0}}) {
        load(5, k5);
        EXPECT_EQ(search(0, script), 5);
        EXPECT_EQ(max_clique_size, 5);
        // One start, then sampled picks among 4, 3 and 2 candidates; the last one is alone.
        EXPECT_EQ(rand_calls(), 4u);
    }
}

TEST(CliqueBound, SkippedStartStillDrawsAndExchanges) {
    // Edge 1-2, vertex 3 isolated, one start per vertex, lb 1. Draw 2 exchanges positions 0 and
    // 2 (order 3, 2, 1) and 3 is skipped; draw 1 then exchanges positions 1 and 2 (order 3, 1, 2)
    // and the start from 1 records 2; the last start (2) is skipped by the raised bound.
    // Without the first exchange, the second start would be 3 and the clique found only last.
    load(3, {{1, 2}}, 1, 1);
    std::vector<stored_t> clique_at_draw;
    on_rand([&] { clique_at_draw.push_back(max_clique_size); });
    const int64_t bound = search(1, {2, 1, 0});
    on_rand(nullptr);
    EXPECT_EQ(bound, 2);
    EXPECT_EQ(rand_calls(), 3u);
    EXPECT_EQ(clique_at_draw, (std::vector<stored_t>{0, 0, 2}));
}

// K5 on 1..5; vertex 6 with the 4 neighbours 7..10 (a star); vertex 11 with the 5 neighbours
// 12..16, of which 12, 13, 14 form a triangle. Two starts: the first from 1 (a 5-clique).
Edge_list five_clique_star_and_fan() {
    Edge_list edges;
    for (int64_t u = 1; u <= 5; ++u)
        for (int64_t v = u + 1; v <= 5; ++v) edges.push_back({u, v});
    for (int64_t v = 7; v <= 10; ++v) edges.push_back({6, v});
    for (int64_t v = 12; v <= 16; ++v) edges.push_back({11, v});
    edges.insert(edges.end(), {{12, 13}, {12, 14}, {13, 14}});
    return edges;
}

TEST(CliqueBound, RunningBoundGovernsTheDegreeTest) {
    load(16, five_clique_star_and_fan(), 1, 8);
    // Start 1, picks among 4, 3, 2; second start at position 1 + 4 is vertex 6: 4 neighbours,
    // fewer than the 5 just recorded, so skipped without a pick.
    EXPECT_EQ(search(0, {0, 0, 0, 0, 4}), 5);
    EXPECT_EQ(rand_calls(), 5u);
    EXPECT_EQ(max_clique_size, 5);
}

TEST(CliqueBound, RunningBoundGovernsTheBoundTest) {
    load(16, five_clique_star_and_fan(), 1, 8);
    // Second start at position 1 + 9 is vertex 11 (5 neighbours, not skipped). Its first pick
    // (12, candidate degree 2) cannot beat 5 (1 + 2 < 5), so the start ends without another
    // draw; against lb 0 it would go on and draw for the pick among 13 and 14.
    EXPECT_EQ(search(0, {0, 0, 0, 0, 9, 0}), 5);
    EXPECT_EQ(rand_calls(), 6u);
    EXPECT_EQ(max_clique_size, 5);
}

TEST(CliqueBound, EveryStartSkippedReturnsLbAndKeepsTheClique) {
    // A path: no vertex has 5 neighbours. One start per vertex, each one draw.
    load(4, {{1, 2}, {2, 3}, {3, 4}}, 1, 1);
    max_clique_size = 3;
    EXPECT_EQ(search(5, {3, 2, 1, 0}), 5);
    EXPECT_EQ(rand_calls(), 4u);
    EXPECT_EQ(max_clique_size, 3);
}

TEST(CliqueBound, ResultNeverBelowLbWhilePrunedStartsStillRaiseTheClique) {
    // K3,3: every vertex has 3 neighbours, no triangle. With lb 3 the start passes the degree
    // test; its first pick has candidate degree 0, 1 + 0 < 3 prunes it, and size 1 is recorded.
    load(6, {{1, 4}, {1, 5}, {1, 6}, {2, 4}, {2, 5}, {2, 6}, {3, 4}, {3, 5}, {3, 6}});
    EXPECT_EQ(search(3, {0, 0}), 3);
    EXPECT_EQ(rand_calls(), 2u);
    EXPECT_EQ(max_clique_size, 1);
}

TEST(CliqueBound, OneSampleTakesThePositionWhateverTheDegrees) {
    // Candidates of 1: (2, 3, 4) with candidate degrees 0, 1, 1 (edge 3-4). The pick is the
    // candidate at draw % 3; after 3 or 4 the other one is alone and taken without a draw.
    struct Case {
        int draw;
        int64_t clique;
    };
    for (const Case& c : {Case{0, 2}, Case{1, 3}, Case{2, 3}, Case{3, 2}, Case{5, 3}}) {
        load(4, {{1, 2}, {1, 3}, {1, 4}, {3, 4}});
        EXPECT_EQ(search(0, {0, c.draw}), c.clique) << "draw " << c.draw;
        EXPECT_EQ(rand_calls(), 2u) << "draw " << c.draw;
    }
}

TEST(CliqueBound, OneCandidateDrawsNothing) {
    load(2, {{1, 2}});
    EXPECT_EQ(search(0, {0}), 2);
    EXPECT_EQ(rand_calls(), 1u);
}

struct Scan_case {
    const char* name;
    Edge_list edges;
    int64_t n;
    uint64_t samples;
    int64_t clique;
};

class FullScan : public testing::TestWithParam<Scan_case> {};

TEST_P(FullScan, TakesTheLargestCandidateDegreeFrontOnTies) {
    const Scan_case& c = GetParam();
    load(c.n, c.edges, c.samples);
    EXPECT_EQ(search(0, {0}), c.clique);
    EXPECT_EQ(rand_calls(), 1u); // the start only
}

INSTANTIATE_TEST_SUITE_P(
    CliqueBound, FullScan,
    testing::Values(
        // Candidates 2..7 of 1: 2 (adjacent to 4, 5), 3 (adjacent to 6, 7, and 6-7) tie at
        // candidate degree 2 with 6 and 7. The front one, 2, leads to {1, 2, 4}; any other
        // would reach {1, 3, 6, 7}. Six candidates, six samples: still the scan.
        Scan_case{"TieGoesToTheFront",
                  {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {2, 4}, {2, 5}, {3, 6}, {3, 7}, {6, 7}},
                  7,
                  6,
                  3},
        Scan_case{"TieGoesToTheFrontManySamples",
                  {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {2, 4}, {2, 5}, {3, 6}, {3, 7}, {6, 7}},
                  7,
                  100,
                  3},
        // Candidates 2..5 of 1: 2 has most neighbours (6..9) but candidate degree 0; 3, 4, 5
        // form a triangle. The scan takes 3 and grows {1, 3, 4, 5}.
        Scan_case{"CandidateDegreeNotDegree",
                  {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}, {2, 7}, {2, 8}, {2, 9}, {3, 4}, {3, 5}, {4, 5}},
                  9,
                  4,
                  4},
        // Candidates 2..5 of 1: only 5 has two candidate neighbours (3 and 4, not adjacent).
        // The scan takes 5, leaving (4, 3); the front, 4, closes {1, 5, 4}.
        Scan_case{"LargestAtTheBack", {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {3, 5}, {4, 5}}, 5, 4, 3}),
    [](const testing::TestParamInfo<Scan_case>& info) { return info.param.name; });

TEST(CliqueBound, SampledPickKeepsTheEarlierSampleUnlessStrictlyLarger) {
    // The graph of TieGoesToTheFront with two samples per pick among its six candidates
    // (2, 3, 4, 5, 6, 7), candidate degrees 2, 2, 1, 1, 2, 2. Taking 3 reaches {1, 3, 7, 6};
    // taking 2, 4 or 5 only a 3-clique. After the first pick at most two candidates are left,
    // so the scan takes over and the call makes exactly three draws.
    struct Case {
        std::vector<int> script;
        int64_t clique;
    };
    for (const Case& c : {Case{{0, 0, 1}, 3},    // 2 then 3: tie, 2 stays
                          Case{{0, 1, 0}, 4},    // 3 then 2: tie, 3 stays
                          Case{{0, 2, 1}, 4},    // 4 then 3: larger, 3 replaces 4
                          Case{{0, 1, 2}, 4},    // 3 then 4: smaller, 3 stays
                          Case{{0, 3, 2}, 3}}) { // 5 then 4: tie, 5 stays
        load(7, {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {2, 4}, {2, 5}, {3, 6}, {3, 7}, {6, 7}}, 2);
        EXPECT_EQ(search(0, c.script), c.clique) << c.script[1] << ", " << c.script[2];
        EXPECT_EQ(rand_calls(), 3u) << c.script[1] << ", " << c.script[2];
    }
}

TEST(CliqueBound, EarlyExitAfterTheFirstStartThatPassesTheDegreeTest) {
    // Path 2-3-4 and the isolated vertex 1; one start per vertex; the incumbent already
    // matches the clique. Start 1 is skipped (no exit after a skipped start); start 2 records
    // {2, 3} and the call returns at once.
    load(4, {{2, 3}, {3, 4}}, 1, 1);
    max_clique_size = 2;
    best_color_num = 2;
    EXPECT_EQ(search(1, {0, 0, 0, 0}), 2);
    EXPECT_EQ(rand_calls(), 2u);
}

TEST(CliqueBound, EarlyExitResultIncludesTheCliqueThatReachedTheIncumbent) {
    // Triangle 1-2-3 plus the path 4-5-6; one start per vertex; incumbent of 3 colours.
    load(6, {{1, 2}, {1, 3}, {2, 3}, {4, 5}, {5, 6}}, 1, 1);
    best_color_num = 3;
    EXPECT_EQ(search(0, {0, 0}), 3);
    EXPECT_EQ(rand_calls(), 2u); // start 1 and one pick among 2 and 3
    EXPECT_EQ(max_clique_size, 3);
}

TEST(CliqueBound, NumberOfStartsIsRemainingOverProportionAtLeastOne) {
    // Without edges each start is one draw: the first records 1, the later ones are skipped.
    struct Case {
        int64_t n;
        int32_t proportion;
        std::size_t starts;
    };
    for (const Case& c : {Case{250, 100, 2}, Case{200, 100, 2}, Case{100, 100, 1}, Case{99, 100, 1}, Case{1, 100, 1},
                          Case{5, 1, 5}, Case{5, 2, 2}, Case{5, -1, 1}}) {
        load(c.n, {}, 1, c.proportion);
        EXPECT_EQ(search(0, {}), 1) << c.n << " / " << c.proportion;
        EXPECT_EQ(rand_calls(), c.starts) << c.n << " / " << c.proportion;
        EXPECT_EQ(max_clique_size, 1);
    }
}

TEST(CliqueBound, StartsCountTheRemainingVerticesOnly) {
    // 4 of 5 vertices removed from the working set by hand (as the reduction leaves them):
    // with proportion 1 the call makes one start per remaining vertex.
    load(5, {}, 1, 1);
    remaining_vertex.remove(1);
    remaining_vertex.remove(4);
    EXPECT_EQ(search(0, {}), 1);
    EXPECT_EQ(rand_calls(), 3u);
}

} // namespace
