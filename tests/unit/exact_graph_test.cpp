// The exact phase's graphs and its commit: the whole graph read back out of the state that the
// reductions left, the K-core and the colouring of the peeled vertices, and the incumbent replaced
// only by a colouring that passes the check.
#include "driver/report.h"
#include "driver/search_loop.h"
#include "exact/core_peeling.h"
#include "exact/incumbent.h"
#include "exact/instance_graph.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace {

using Edge_set = std::set<std::pair<int64_t, int64_t>>;

// The edges of a compressed-row graph as instance vertex pairs (smaller first), failing the
// test on an entry that its reverse does not match.
Edge_set edges_of(const Core_graph& graph) {
    std::multiset<std::pair<int64_t, int64_t>> directed;
    for (int32_t v = 0; v < graph.size(); ++v)
        for (int64_t p = graph.row_start[v]; p < graph.row_start[v + 1]; ++p)
            directed.emplace(graph.vertex[v], graph.vertex[graph.neighbour[p]]);
    Edge_set edges;
    for (const auto& [u, w] : directed) {
        EXPECT_EQ(directed.count({w, u}), 1u) << u << " " << w;
        EXPECT_NE(u, w);
        edges.emplace(std::min(u, w), std::max(u, w));
    }
    EXPECT_EQ(directed.size(), 2 * edges.size()) << "an edge listed twice";
    return edges;
}

Edge_set edge_set(const Edge_list& edges) {
    Edge_set set;
    for (const auto& [u, w] : edges) set.emplace(std::min(u, w), std::max(u, w));
    return set;
}

// Sparse random graphs with a few dense spots: the search's reductions remove many vertices.
Edge_list sparse_graph(int64_t n, std::mt19937& rng) {
    Edge_list edges = random_edges(n, 3.0 / static_cast<double>(n), rng);
    for (int64_t u = 1; u <= 6; ++u)
        for (int64_t w = u + 1; w <= 6; ++w) edges.emplace_back(u, w);
    return edges;
}

TEST(ExactGraph, WholeGraphIsTheInstanceAfterTheReductions) {
    std::mt19937 rng(5);
    std::size_t frames = 0;
    for (const int64_t n : {6, 30, 200, 1000}) {
        SCOPED_TRACE(n);
        const Edge_list edges = sparse_graph(n, rng);
        load_graph_for_search(n, edges);
        run_search(64, 0);
        frames += all_independent_set.size();
        const Core_graph whole = whole_graph();
        ASSERT_EQ(whole.size(), n);
        for (int32_t v = 0; v < whole.size(); ++v) EXPECT_EQ(whole.vertex[v], v + 1);
        EXPECT_EQ(edges_of(whole), edge_set(edges));
        const Core_graph remaining = remaining_graph();
        EXPECT_EQ(remaining.size(), static_cast<int32_t>(remaining_vertex.vec.size()));
        const Edge_set left = edges_of(remaining);
        EXPECT_EQ(left.size(), remaining_edge_count());
    }
    EXPECT_GT(frames, 0u) << "no graph was reduced: the test shows nothing";
}

// Every peeled vertex gets a colour below k from colour_back, whatever proper colouring the
// core has, and the whole colouring is proper.
TEST(ExactGraph, KCorePeelingAndColouringBack) {
    std::mt19937 rng(11);
    for (const int64_t n : {1, 10, 60, 300}) {
        const Edge_list edges = random_edges(n, 6.0 / static_cast<double>(n), rng);
        load_graph(n, edges);
        const Core_graph whole = whole_graph();
        for (int32_t k = 1; k <= 7; ++k) {
            SCOPED_TRACE(testing::Message() << "n " << n << " k " << k);
            const Peeled_core peeled = k_core(whole, k);
            EXPECT_EQ(peeled.core.size() + static_cast<int32_t>(peeled.peeled.size()), whole.size());
            for (int32_t v = 0; v < peeled.core.size(); ++v) {
                EXPECT_GE(peeled.core.row_start[v + 1] - peeled.core.row_start[v], k);
                EXPECT_EQ(peeled.core.vertex[v], whole.vertex[peeled.origin[v]]);
            }
            const Edge_set core_edges = edges_of(peeled.core);
            for (const auto& [u, w] : core_edges) EXPECT_TRUE(edge_set(edges).contains({u, w}));
            // The core coloured greedily in index order: proper, with any number of colours.
            std::vector<int32_t> core_colour(static_cast<std::size_t>(peeled.core.size()), -1);
            for (int32_t v = 0; v < peeled.core.size(); ++v) {
                std::set<int32_t> taken;
                for (int64_t p = peeled.core.row_start[v]; p < peeled.core.row_start[v + 1]; ++p)
                    taken.insert(core_colour[peeled.core.neighbour[p]]);
                while (taken.contains(++core_colour[v])) {
                }
            }
            const std::vector<int32_t> colour = colour_back(whole, peeled, core_colour);
            for (const int32_t v : peeled.peeled) EXPECT_LT(colour[v], k) << "peeled vertex " << v + 1;
            for (const auto& [u, w] : edge_set(edges)) EXPECT_NE(colour[u - 1], colour[w - 1]) << u << " " << w;
        }
    }
}

// The sizes of every core agree with the cores that peeling gives, from the whole graph up to
// one past the degeneracy (empty), on graphs sparse and dense, with a clique for a deep core.
TEST(ExactGraph, CoreSizesAreThoseOfThePeeledCores) {
    std::mt19937 rng(17);
    for (const double average_degree : {0.0, 2.0, 6.0, 20.0})
        for (const int64_t n : {1, 12, 80, 400}) {
            Edge_list edges = random_edges(n, average_degree / static_cast<double>(n), rng);
            for (int64_t u = 1; u <= std::min<int64_t>(n, 9); ++u)
                for (int64_t w = u + 1; w <= std::min<int64_t>(n, 9); ++w)
                    if (u + w < n) edges.emplace_back(u, w);
            load_graph(n, edges);
            const Core_graph whole = whole_graph();
            const Core_sizes sizes = core_sizes(whole);
            ASSERT_GE(sizes.degeneracy(), 0);
            EXPECT_EQ(sizes.vertices_of(0), whole.size());
            EXPECT_EQ(sizes.edges_of(0), whole.edge_count());
            for (int32_t d = 0; d <= sizes.degeneracy() + 1; ++d) {
                SCOPED_TRACE(testing::Message() << "degree " << average_degree << " n " << n << " d " << d);
                const Core_graph core = k_core(whole, d).core;
                EXPECT_EQ(sizes.vertices_of(d), core.size());
                EXPECT_EQ(sizes.edges_of(d), core.edge_count());
                EXPECT_EQ(core.size() > 0, d <= sizes.degeneracy());
            }
        }
}

TEST(ExactGraph, IncumbentReplacedOnlyByAColouringThatPassesTheCheck) {
    // The path 1-2-3-4-5, with an incumbent of 3 colours.
    load_graph_for_search(5, {{1, 2}, {2, 3}, {3, 4}, {4, 5}});
    best_vertex_color = {-1, 0, 1, 0, 1, 2};
    best_color_num = 3;
    best_time = 7;
    const std::vector<stored_t> incumbent = best_vertex_color;
    int checks = 0;
    const Incumbent_check refuse = [&] { return ++checks, false; };
    const Incumbent_check accept = [&] { return ++checks, true; };
    // Refused by the check: the incumbent stays as it was.
    EXPECT_FALSE(commit_checked_colouring({-1, 0, 1, 0, 1, 1}, refuse));
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(best_vertex_color, incumbent);
    EXPECT_EQ(best_color_num, 3u);
    EXPECT_EQ(best_time, 7);
    // No fewer colours: not even checked.
    EXPECT_FALSE(commit_checked_colouring({-1, 2, 1, 0, 1, 0}, accept));
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(best_vertex_color, incumbent);
    // Fewer colours and checked: the incumbent, its colours counted, its time taken now.
    EXPECT_TRUE(commit_checked_colouring({-1, 1, 0, 1, 0, 1}, [&] {
        ++checks;
        return best_color_num == 2 && best_vertex_color[1] == 1;
    }));
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(best_vertex_color, (std::vector<stored_t>{-1, 1, 0, 1, 0, 1}));
    EXPECT_EQ(best_color_num, 2u);
    EXPECT_NE(best_time, 7);
}

} // namespace
