// The low-degree independent-set reduction: which vertices a call takes, the frame it pushes,
// and the working graph it leaves.
#include "reduction/reduction.h"
#include "state/shared_state.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace {

using Vertices = std::vector<stored_t>;
using Lists = std::vector<Vertices>;

// Marks in indicator must all be back to false once a call ends, whether or not it took vertices.
// A mark left behind would carry over into the next scan. An empty indicator also counts as clear.
bool indicator_clear() {
    return std::none_of(indicator.begin(), indicator.end(), [](bool bit) { return bit; });
}

// The three stacks are parallel: position k in each belongs to the same frame, holding the set,
// its bound and the saved neighbour lists. They match only after a full remove_independent_set,
// since choosing the set alone pushes the first two.
bool stacks_in_step() {
    return all_independent_set.size() == all_lb.size() && all_lb.size() == all_independent_set_adjacency_list.size();
}

// Degrees along the path are 1, 2, 2, 2, 1, so a bound of 2 admits only the two ends.
const Edge_list path_of_five = {{1, 2}, {2, 3}, {3, 4}, {4, 5}};

TEST(Reduction, PathOfFiveWithBoundTwo) {
    load_graph_for_search(5, path_of_five);
    reduce_time = -1;
    ASSERT_TRUE(remove_independent_set(2));
    EXPECT_EQ(all_independent_set, (Lists{{1, 5}}));
    EXPECT_EQ(all_lb, (std::vector<uint64_t>{2}));
    EXPECT_EQ(entries_of(all_independent_set_adjacency_list), (std::vector<Lists>{{{2}, {4}}}));
    // Removal fills a hole with the last vertex. From (1, 2, 3, 4, 5), taking out 1 gives (5, 2,
    // 3, 4), and taking out 5 gives (4, 2, 3).
    EXPECT_EQ(remaining_vertex.vec, (Vertices{4, 2, 3}));
    // Inverse of vec: 4 sits at position 0, 2 at 1 and 3 at 2. Removed vertices and the unused
    // slot 0 hold -1.
    EXPECT_EQ(remaining_vertex.index, (Vertices{-1, -1, 1, 2, 0, -1}));
    EXPECT_EQ(entries_of(adjacency_list), (Lists{{}, {}, {3}, {2, 4}, {3}, {}}));
    EXPECT_GE(reduce_time, 0.0);
    EXPECT_TRUE(indicator_clear());
}

// Runs the selection step by itself. It pushes the set and its bound, but the saved lists, the
// adjacency lists and the remaining vertices change only in the removal that follows within
// remove_independent_set.
TEST(Reduction, ChoosingTheSetLeavesTheGraphAlone) {
    load_graph_for_search(5, path_of_five);
    const Lists lists = entries_of(adjacency_list);
    ASSERT_TRUE(find_independent_set_sequentially(2));
    EXPECT_EQ(all_independent_set, (Lists{{1, 5}}));
    EXPECT_EQ(all_lb, (std::vector<uint64_t>{2}));
    EXPECT_TRUE(all_independent_set_adjacency_list.empty());
    EXPECT_EQ(entries_of(adjacency_list), lists);
    EXPECT_EQ(remaining_vertex.vec, (Vertices{1, 2, 3, 4, 5}));
    EXPECT_TRUE(indicator_clear());
}

// One graph and bound with the set expected from a scan in vertex order. A vertex is taken if its
// degree is strictly below lb and no neighbour was taken before it. The bound is signed so that
// zero and negative values can be tried.
struct Set_case {
    const char* name;
    int64_t n;
    Edge_list edges;
    int64_t lb;
    Vertices taken; // empty: the call returns false
};

class ReductionChoice : public testing::TestWithParam<Set_case> {};

TEST_P(ReductionChoice, TakesTheGreedySetOfDegreesBelowTheBound) {
    const Set_case& c = GetParam();
    load_graph_for_search(c.n, c.edges);
    // No measured time is negative, so -1 shows afterwards whether the call wrote reduce_time: a
    // call that takes nothing must leave it alone.
    reduce_time = -1;
    const Lists lists = entries_of(adjacency_list);
    const Vertices vec = remaining_vertex.vec;
    const bool removed = remove_independent_set(c.lb);
    EXPECT_EQ(removed, !c.taken.empty());
    EXPECT_TRUE(indicator_clear());
    EXPECT_TRUE(stacks_in_step());
    if (!removed) {
        EXPECT_TRUE(all_independent_set.empty());
        EXPECT_EQ(reduce_time, -1);
        EXPECT_EQ(entries_of(adjacency_list), lists);
        EXPECT_EQ(remaining_vertex.vec, vec);
        return;
    }
    // Fatal on a mismatch, because the lines below index the first frame.
    ASSERT_EQ(all_independent_set.size(), 1u);
    EXPECT_EQ(all_independent_set[0], c.taken);
    EXPECT_EQ(all_lb[0], static_cast<uint64_t>(c.lb));
    EXPECT_EQ(all_independent_set_adjacency_list[0].size(), c.taken.size());
    // The lists copied before the call can serve as the expected ones: members of the set are not
    // adjacent, so removing one never alters the list of another.
    for (std::size_t j = 0; j < c.taken.size(); ++j)
        EXPECT_EQ(entries_of(all_independent_set_adjacency_list[0][j]), lists[c.taken[j]]) << "vertex " << c.taken[j];
}

const Edge_list triangle = {{1, 2}, {1, 3}, {2, 3}};
const Edge_list star_of_three = {{1, 2}, {1, 3}, {1, 4}};

// Negative bounds must take nothing: compared as unsigned, -1 would exceed every degree and admit
// vertices. The star shows the effect of scan order: with bound 4 the centre, of degree 3, comes
// first and blocks its leaves, while with bound 3 it fails the strict comparison and the three
// leaves go instead.
INSTANTIATE_TEST_SUITE_P(
    Reduction, ReductionChoice,
    testing::Values(Set_case{"BoundZero", 5, path_of_five, 0, {}}, Set_case{"BoundNegative", 5, path_of_five, -1, {}},
                    Set_case{"BoundMostNegative", 3, {}, INT64_MIN, {}},
                    Set_case{"BoundOneTakesTheIsolated", 6, {{2, 3}, {5, 6}}, 1, {1, 4}},
                    Set_case{"BoundOneWithoutIsolated", 5, path_of_five, 1, {}},
                    Set_case{"DegreeEqualToBoundStays", 3, {{1, 2}, {1, 3}}, 2, {2, 3}},
                    Set_case{"TriangleAtItsDegree", 3, triangle, 2, {}},
                    Set_case{"TriangleAboveItsDegree", 3, triangle, 3, {1}},
                    Set_case{"StarCentreAtBound", 4, star_of_three, 3, {2, 3, 4}},
                    Set_case{"StarCentreFirst", 4, star_of_three, 4, {1}},
                    Set_case{"LargeBoundTakesAGreedyIndependentSet", 5, path_of_five, 100, {1, 3, 5}}),
    [](const testing::TestParamInfo<Set_case>& info) { return info.param.name; });

TEST(Reduction, NeighbourLosesTheVertexByExchangeWithItsLast) {
    // 1 lists (2, 3, 4, 5); only 3 has degree below 2. Its entry in 1's list is overwritten by
    // the last one, 5.
    load_graph_for_search(5, {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 4}, {4, 5}, {5, 2}});
    ASSERT_TRUE(remove_independent_set(2));
    EXPECT_EQ(all_independent_set, (Lists{{3}}));
    EXPECT_EQ(entries_of(adjacency_list[1]), (Vertices{2, 5, 4}));
    // The same exchange happens in vec: 5 moves from the end into the place of 3.
    EXPECT_EQ(remaining_vertex.vec, (Vertices{1, 2, 5, 4}));
}

TEST(Reduction, SecondFrameScansTheReorderedVertices) {
    // Edges 1-2, 6-7 and the triangle 3-4-5. Bound 2 takes 1 and 6 (2 and 7 are marked), and
    // leaves vec (7, 2, 3, 4, 5): removing 6, the last one, moves nothing. Now 7 and 2 are
    // isolated, and bound 1 takes them in that order.
    load_graph_for_search(7, {{1, 2}, {3, 4}, {4, 5}, {3, 5}, {6, 7}});
    ASSERT_TRUE(remove_independent_set(2));
    EXPECT_EQ(all_independent_set.back(), (Vertices{1, 6}));
    EXPECT_EQ(remaining_vertex.vec, (Vertices{7, 2, 3, 4, 5}));
    ASSERT_TRUE(remove_independent_set(1));
    EXPECT_EQ(all_independent_set, (Lists{{1, 6}, {7, 2}}));
    EXPECT_EQ(all_lb, (std::vector<uint64_t>{2, 1}));
    // The second frame saves empty lists because 7 and 2 lost their only neighbours to the first
    // frame. Saved lists describe the graph as it stood when the frame was pushed, not the input.
    EXPECT_EQ(entries_of(all_independent_set_adjacency_list), (std::vector<Lists>{{{2}, {7}}, {{}, {}}}));
    // Removing 7 from the front brings 5 there, giving (5, 2, 3, 4); removing 2 then brings 4 into
    // its place.
    EXPECT_EQ(remaining_vertex.vec, (Vertices{5, 4, 3}));
    // Only the triangle is left, with every degree 2, so bound 1 finds nothing and no third frame
    // appears.
    EXPECT_FALSE(remove_independent_set(1));
    EXPECT_TRUE(stacks_in_step());
    EXPECT_TRUE(indicator_clear());
}

TEST(Reduction, RemovingEveryVertexEmptiesTheWorkingSet) {
    load_graph_for_search(4, {});
    ASSERT_TRUE(remove_independent_set(1));
    EXPECT_EQ(all_independent_set, (Lists{{1, 2, 3, 4}}));
    EXPECT_TRUE(remaining_vertex.vec.empty());
    // The parentheses matter: this is five entries of -1, whereas braces would make a list of the
    // two values 5 and -1.
    EXPECT_EQ(remaining_vertex.index, (Vertices(5, -1)));
    // With no vertices left, the call reports false and pushes no empty frame.
    EXPECT_FALSE(remove_independent_set(1));
    EXPECT_EQ(all_independent_set.size(), 1u);
}

// Random graphs reduced frame after frame with varying bounds: after every call the working
// graph is the subgraph of the input induced by the remaining vertices, the removed ones are
// gone from every structure, and each frame is an independent set of vertices that had fewer
// than its bound neighbours among the vertices remaining at the time.
TEST(Reduction, InvariantsHoldOnRandomGraphs) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937_64 generator(20240611);
    for (int round = 0; round < 40; ++round) {
        const int64_t n = 5 + static_cast<int64_t>(generator() % 40);
        const double density = 0.05 + 0.3 * static_cast<double>(generator() % 100) / 100.0;
        const Edge_list edges = random_edges(n, density, generator);
        // The neighbour sets and the remaining flags form a separate model of the graph, updated
        // by the test alone, against which the working structures are compared after each call.
        std::vector<std::set<int64_t>> neighbours(n + 1);
        for (const auto& [u, v] : edges) {
            neighbours[u].insert(v);
            neighbours[v].insert(u);
        }
        load_graph_for_search(n, edges);
        std::vector<bool> remaining(n + 1, true);
        remaining[0] = false;
        for (int call = 0; call < 8 && !remaining_vertex.vec.empty(); ++call) {
            // Bounds run from -1 to 5. The cast comes before the subtraction, since in unsigned
            // arithmetic 0 - 1 would wrap.
            const int64_t lb = static_cast<int64_t>(generator() % 7) - 1;
            const std::size_t frames = all_independent_set.size();
            const bool removed = remove_independent_set(lb);
            ASSERT_TRUE(stacks_in_step());
            ASSERT_TRUE(indicator_clear());
            ASSERT_EQ(all_independent_set.size(), frames + (removed ? 1 : 0));
            if (removed) {
                const Vertices& set = all_independent_set.back();
                const std::vector<Neighbour_list>& saved = all_independent_set_adjacency_list.back();
                ASSERT_EQ(saved.size(), set.size());
                ASSERT_EQ(all_lb.back(), static_cast<uint64_t>(lb));
                for (std::size_t j = 0; j < set.size(); ++j) {
                    const int64_t v = set[j];
                    ASSERT_TRUE(remaining[v]);
                    std::set<int64_t> expected;
                    for (const int64_t u : neighbours[v])
                        if (remaining[u]) expected.insert(u);
                    EXPECT_EQ(std::set<int64_t>(saved[j].begin(), saved[j].end()), expected);
                    // Comparing sets hides repeats, so the size is compared too: a neighbour saved
                    // twice would show only here.
                    EXPECT_EQ(saved[j].size(), expected.size());
                    EXPECT_LT(static_cast<int64_t>(expected.size()), lb);
                    // Checking against the earlier members covers every pair of the set once.
                    for (std::size_t i = 0; i < j; ++i) EXPECT_EQ(neighbours[v].count(set[i]), 0u);
                }
                // The flags change only after the whole frame is checked, because the expected
                // lists above need the vertices that remained before this call.
                for (const int64_t v : set) remaining[v] = false;
            } else {
                // Nothing was taken: no remaining vertex had fewer than lb remaining neighbours.
                for (const int64_t v : remaining_vertex.vec)
                    EXPECT_GE(static_cast<int64_t>(adjacency_list[v].size()), lb);
            }
            std::size_t members = 0;
            for (int64_t v = 1; v <= n; ++v) {
                if (!remaining[v]) {
                    EXPECT_TRUE(adjacency_list[v].empty());
                    EXPECT_EQ(remaining_vertex.index[v], -1);
                    continue;
                }
                ++members;
                const int64_t p = remaining_vertex.index[v];
                // The range is asserted first, as the position is then used to index vec.
                ASSERT_GE(p, 0);
                ASSERT_LT(p, static_cast<int64_t>(remaining_vertex.vec.size()));
                EXPECT_EQ(remaining_vertex.vec[p], v);
                std::set<int64_t> expected;
                for (const int64_t u : neighbours[v])
                    if (remaining[u]) expected.insert(u);
                EXPECT_EQ(std::set<int64_t>(adjacency_list[v].begin(), adjacency_list[v].end()), expected);
                EXPECT_EQ(adjacency_list[v].size(), expected.size());
            }
            // Each remaining vertex was found at its own position, so an equal count rules out
            // leftover or repeated entries in vec.
            EXPECT_EQ(remaining_vertex.vec.size(), members);
        }
    }
}

} // namespace
