// The core ordering (kcore_decomposition) and the core-order colouring pass
// (sequential_color_kcore).
#include "colouring/colouring.h"
#include "state/shared_state.h"
#include "support/independent_check.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Makes remaining_vertex list exactly these vertices, in this order.
void set_remaining(const std::vector<stored_t>& vec) {
    remaining_vertex.vec = vec;
    std::fill(remaining_vertex.index.begin(), remaining_vertex.index.end(), -1);
    for (std::size_t p = 0; p < vec.size(); ++p) remaining_vertex.index[vec[p]] = static_cast<int64_t>(p);
}

// Core numbers by plain peeling: repeatedly take a vertex of smallest degree among those left;
// its core number is the largest such degree seen so far.
std::vector<int64_t> core_numbers(int64_t n, const Edge_list& edges) {
    std::vector<std::vector<int64_t>> neighbours(n + 1);
    for (const auto& [u, v] : edges) {
        neighbours[u].push_back(v);
        neighbours[v].push_back(u);
    }
    std::vector<int64_t> degree(n + 1), core(n + 1, 0);
    std::vector<bool> left(n + 1, true);
    for (int64_t v = 1; v <= n; ++v) degree[v] = static_cast<int64_t>(neighbours[v].size());
    int64_t k = 0;
    for (int64_t step = 0; step < n; ++step) {
        int64_t best = 0;
        for (int64_t v = 1; v <= n; ++v)
            if (left[v] && (best == 0 || degree[v] < degree[best])) best = v;
        k = std::max(k, degree[best]);
        core[best] = k;
        left[best] = false;
        for (const int64_t w : neighbours[best])
            if (left[w]) --degree[w];
    }
    return core;
}

// Hand-traced orders, each under two labellings: p,q,r,s (and a,b,c,d) as 1,2,3,4 listed in
// that order, and as other numbers listed in the same roles, so that positions in vec and
// vertex numbers differ.
struct Order_case {
    const char* name;
    int64_t n;
    Edge_list edges;
    std::vector<stored_t> vec;
    std::vector<stored_t> expected;
};

const Order_case order_cases[] = {
    // p-r, q-r, q-s: result p, s, r, q.
    {"PathPQRS", 4, {{1, 3}, {2, 3}, {2, 4}}, {1, 2, 3, 4}, {1, 4, 3, 2}},
    {"PathPQRSRelabelled", 4, {{3, 4}, {1, 4}, {1, 2}}, {3, 1, 4, 2}, {3, 2, 4, 1}},
    // Triangle a, b, c and d joined to a: result d, b, c, a.
    {"TriangleWithPendant", 4, {{1, 2}, {2, 3}, {1, 3}, {4, 1}}, {1, 2, 3, 4}, {4, 2, 3, 1}},
    {"TriangleWithPendantRelabelled", 4, {{4, 1}, {1, 3}, {4, 3}, {2, 4}}, {4, 1, 3, 2}, {2, 1, 3, 4}},
    // No edges: every core number 0, the order is vec's.
    {"NoEdgesKeepsVecOrder", 6, {}, {1, 6, 3, 4, 5}, {1, 6, 3, 4, 5}},
    {"OneVertex", 3, {}, {2}, {2}},
    {"NoVertex", 3, {}, {}, {}},
};

class CoreOrdering : public ::testing::TestWithParam<Order_case> {};

TEST_P(CoreOrdering, MatchesTheHandTracedOrder) {
    const Order_case& c = GetParam();
    load_graph(c.n, c.edges);
    set_remaining(c.vec);
    vertex_sorted = {9, 9, 9, 9, 9, 9, 9, 9}; // stale contents are replaced
    const Entry_lists lists = entries_of(adjacency_list);
    kcore_decomposition();
    EXPECT_EQ(vertex_sorted, c.expected);
    EXPECT_EQ(remaining_vertex.vec, c.vec);
    EXPECT_EQ(entries_of(adjacency_list), lists);
}

INSTANTIATE_TEST_SUITE_P(Cases, CoreOrdering, ::testing::ValuesIn(order_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// On random graphs, with vec shuffled: vertex_sorted is a permutation of vec, core numbers never
// decrease along it, and no vertex has more neighbours after it in the order than its core
// number.
TEST(CoreOrdering, IsADegeneracyOrderOnRandomGraphs) {
    std::mt19937 rng(7031);
    for (int trial = 0; trial < 300; ++trial) {
        const int64_t n = std::uniform_int_distribution<int64_t>(1, 60)(rng);
        const double density = std::uniform_real_distribution<double>(0.0, 0.5)(rng);
        const Edge_list edges = random_edges(n, density, rng);
        SCOPED_TRACE(instance_text(n, edges));
        load_graph(n, edges);
        std::vector<stored_t> vec(n);
        for (int64_t x = 0; x < n; ++x) vec[x] = x + 1;
        std::shuffle(vec.begin(), vec.end(), rng);
        set_remaining(vec);
        kcore_decomposition();

        std::vector<stored_t> sorted = vertex_sorted;
        std::sort(sorted.begin(), sorted.end());
        std::vector<stored_t> all = vec;
        std::sort(all.begin(), all.end());
        ASSERT_EQ(sorted, all);

        const std::vector<int64_t> core = core_numbers(n, edges);
        std::vector<stored_t> place(n + 1);
        for (int64_t i = 0; i < n; ++i) place[vertex_sorted[i]] = i;
        for (int64_t i = 0; i + 1 < n; ++i)
            EXPECT_LE(core[vertex_sorted[i]], core[vertex_sorted[i + 1]]) << "at entry " << i;
        for (int64_t i = 0; i < n; ++i) {
            const int64_t v = vertex_sorted[i];
            int64_t later = 0;
            for (const int64_t w : adjacency_list[v])
                if (place[w] > i) ++later;
            EXPECT_LE(later, core[v]) << "vertex " << v;
        }
    }
}

// The pass on p, q, r, s (p-r, q-r, q-s): order p, s, r, q, visited q, r, s, p, giving
// q 0, r 1 (q cannot move, there is no colour above 0), s 1, p 0.
struct Pass_case {
    const char* name;
    Edge_list edges;
    std::vector<stored_t> vec;
    std::vector<stored_t> expected; // colour of each vertex 0..4
};

const Pass_case pass_cases[] = {
    {"PathPQRS", {{1, 3}, {2, 3}, {2, 4}}, {1, 2, 3, 4}, {-1, 0, 0, 1, 1}},
    {"PathPQRSRelabelled", {{3, 4}, {1, 4}, {1, 2}}, {3, 1, 4, 2}, {-1, 0, 1, 0, 1}},
};

class CoreOrderPass : public ::testing::TestWithParam<Pass_case> {};

TEST_P(CoreOrderPass, ColoursTheHandTracedExample) {
    const Pass_case& c = GetParam();
    load_graph_for_search(4, c.edges);
    set_remaining(c.vec);
    sequential_color_kcore();
    EXPECT_EQ(color_num, 2u);
    EXPECT_EQ(best_color_num, 2u);
    EXPECT_EQ(best_vertex_color, c.expected);
    EXPECT_EQ(vertex_color, std::vector<stored_t>(5, -1));
}

// With an incumbent of one colour the pass gives up at its first vertex, q, the last entry of
// the order p, s, r, q; it sets back entry 3 alone. The marks on p, r and s (entries 0 to 2,
// never reached) show that nothing else is touched; q opens colour 0 whatever its neighbours
// hold, since no colour is open.
TEST_P(CoreOrderPass, IncumbentOfOneColourStopsAtTheLastEntry) {
    const Pass_case& c = GetParam();
    load_graph_for_search(4, c.edges);
    set_remaining(c.vec);
    best_color_num = 1;
    const stored_t p = c.vec[0], q = c.vec[1], r = c.vec[2], s = c.vec[3];
    vertex_color[p] = 1;
    vertex_color[r] = 2;
    vertex_color[s] = 3;
    sequential_color_kcore();
    EXPECT_EQ(vertex_sorted, (std::vector<stored_t>{p, s, r, q}));
    EXPECT_EQ(vertex_color[q], -1);
    EXPECT_EQ(vertex_color[p], 1);
    EXPECT_EQ(vertex_color[r], 2);
    EXPECT_EQ(vertex_color[s], 3);
    EXPECT_EQ(color_num, 1u);
    EXPECT_TRUE(best_vertex_color.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, CoreOrderPass, ::testing::ValuesIn(pass_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A triangle 1, 2, 3 and isolated vertices 4, 5, which come first in the order (core 0). The
// pass colours the triangle from the back and gives up at the entry that opens the incumbent's
// count of colours; it sets back exactly entries i..4. The isolated vertices are marked with
// colours; they are never reached, so their marks stay.
TEST(CoreOrderPass, GivenUpPassResetsExactlyTheEntriesItColoured) {
    for (const uint64_t incumbent : {2u, 3u}) {
        SCOPED_TRACE(incumbent);
        load_graph_for_search(5, {{1, 2}, {2, 3}, {1, 3}});
        best_color_num = incumbent;
        best_vertex_color = {-1, 0, 1, 2, 0, 0};
        best_time = 4.5;
        vertex_color[4] = 1;
        vertex_color[5] = 2;
        sequential_color_kcore();
        ASSERT_EQ(vertex_sorted.size(), 5u);
        EXPECT_EQ(vertex_sorted[0], 4);
        EXPECT_EQ(vertex_sorted[1], 5);
        EXPECT_EQ(vertex_color, (std::vector<stored_t>{-1, -1, -1, -1, 1, 2}));
        EXPECT_EQ(color_num, incumbent);
        EXPECT_EQ(best_color_num, incumbent);
        EXPECT_EQ(best_vertex_color, (std::vector<stored_t>{-1, 0, 1, 2, 0, 0}));
        EXPECT_EQ(best_time, 4.5);
    }
}

// Every vertex reduced: the order is empty and the pass goes straight to the end steps, where
// the restoration alone colours the graph.
TEST(CoreOrderPass, EmptyOrderGoesStraightToTheEndSteps) {
    load_graph_for_search(3, {});
    set_remaining({});
    all_independent_set = {{1, 2, 3}};
    all_lb = {1};
    all_independent_set_adjacency_list = held_frames({{{}, {}, {}}});
    sequential_color_kcore();
    EXPECT_TRUE(vertex_sorted.empty());
    EXPECT_EQ(color_num, 1u);
    EXPECT_EQ(best_color_num, 1u);
    EXPECT_EQ(best_vertex_color, (std::vector<stored_t>{-1, 0, 0, 0}));
    EXPECT_EQ(vertex_color, std::vector<stored_t>(4, -1));
}

} // namespace
