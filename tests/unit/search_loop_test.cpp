// The search loop: the sample-count rule, the number of iterations the stop tests allow, and
// the incumbent it leaves.
#include "driver/search_loop.h"
#include "state/shared_state.h"
#include "support/independent_check.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Vertices = std::vector<stored_t>;
using Lists = std::vector<Vertices>;

TEST(SearchLoop, SampleCountDoublesUpToTheCeilingThenStartsAgain) {
    struct Case {
        int64_t ceiling;
        std::vector<uint64_t> counts; // after each widening, starting from 1
    };
    for (const Case& c : {Case{64, {2, 4, 8, 16, 32, 64, 1, 2, 4}}, Case{2, {2, 1, 2, 1, 2}}, Case{3, {2, 1, 2, 1}},
                          Case{1, {1, 1, 1}}, Case{0, {1, 1, 1}}}) {
        uint64_t count = 1;
        std::vector<uint64_t> seen;
        for (std::size_t i = 0; i < c.counts.size(); ++i)
            seen.push_back(count = widened_sample_count(count, c.ceiling));
        EXPECT_EQ(seen, c.counts) << "ceiling " << c.ceiling;
    }
}

// The 5-cycle 1-2-3-4-5 with the tail 5-6-7-8-9-10. Its largest clique has 2 vertices and it
// needs 3 colours, so the optimum test never stops the loop; each iteration's reduction with
// bound 2 takes the current end of the tail and nothing else.
Edge_list cycle_with_tail() {
    Edge_list edges = {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}};
    for (int64_t v = 5; v < 10; ++v) edges.push_back({v, v + 1});
    return edges;
}

TEST(SearchLoop, TimeLimitZeroOrBelowRunsOneIteration) {
    for (const int64_t limit : {0, -3}) {
        const Edge_list edges = cycle_with_tail();
        load_graph(10, edges);
        run_search(64, limit);
        EXPECT_EQ(all_independent_set, (Lists{{10}})) << "limit " << limit;
        EXPECT_EQ(all_lb, (std::vector<uint64_t>{2}));
        EXPECT_EQ(remaining_vertex.vec.size(), 9u);
        EXPECT_EQ(max_clique_size, 2);
        EXPECT_EQ(best_color_num, 3u);
        EXPECT_EQ(bms_count, 1u); // the reduction ran, so no widening
        EXPECT_TRUE(is_proper_colouring(10, edges, best_vertex_color, best_color_num));
    }
}

TEST(SearchLoop, IterationsGoOnWhileTimeIsLeft) {
    // One processor second is ample for the five reductions that eat the tail; after them the
    // reduction finds nothing on the cycle and only saturation passes follow.
    const Edge_list edges = cycle_with_tail();
    load_graph(10, edges);
    run_search(64, 1);
    EXPECT_EQ(all_independent_set, (Lists{{10}, {9}, {8}, {7}, {6}}));
    EXPECT_EQ(remaining_vertex.vec.size(), 5u);
    EXPECT_EQ(max_clique_size, 2);
    EXPECT_EQ(best_color_num, 3u);
    EXPECT_TRUE(is_proper_colouring(10, edges, best_vertex_color, best_color_num));
}

TEST(SearchLoop, GraphWithoutEdgesStopsAfterOneIteration) {
    load_graph(5, {});
    run_search(64, 60);
    EXPECT_EQ(best_color_num, 1u);
    EXPECT_EQ(max_clique_size, 1);
    EXPECT_EQ(all_independent_set, (Lists{{1, 2, 3, 4, 5}}));
    EXPECT_TRUE(remaining_vertex.vec.empty());
    EXPECT_EQ(best_vertex_color, (Vertices{-1, 0, 0, 0, 0, 0}));
}

TEST(SearchLoop, CompleteGraphStopsOptimalAfterOneIteration) {
    Edge_list k6;
    for (int64_t u = 1; u <= 6; ++u)
        for (int64_t v = u + 1; v <= 6; ++v) k6.push_back({u, v});
    load_graph(6, k6);
    run_search(64, 60);
    EXPECT_EQ(max_clique_size, 6);
    EXPECT_EQ(best_color_num, 6u);
    EXPECT_EQ(all_independent_set.size(), 1u);
    EXPECT_GE(best_time, 0.0);
    EXPECT_TRUE(is_proper_colouring(6, k6, best_vertex_color, best_color_num));
}

TEST(SearchLoop, NoVerticesNoSearch) {
    load_graph(0, {});
    run_search(64, 60);
    EXPECT_EQ(best_color_num, 0u);
    EXPECT_EQ(max_clique_size, 0);
    EXPECT_TRUE(all_independent_set.empty());
}

TEST(SearchLoop, IncumbentIsAProperColouringOfTheInput) {
    std::mt19937_64 generator(99);
    struct Case {
        int64_t n;
        double density;
        int64_t limit;
    };
    for (const Case& c :
         {Case{30, 0.2, 0}, Case{60, 0.1, 0}, Case{120, 0.05, 0}, Case{80, 0.5, 0}, Case{150, 0.08, 1}}) {
        const Edge_list edges = random_edges(c.n, c.density, generator);
        load_graph(c.n, edges);
        run_search(64, c.limit);
        EXPECT_TRUE(is_proper_colouring(c.n, edges, best_vertex_color, best_color_num)) << c.n;
        EXPECT_GE(best_color_num, static_cast<uint64_t>(max_clique_size)) << c.n;
        EXPECT_GE(max_clique_size, 2) << c.n;
    }
}

// A triangle and a path of 97 vertices: one start per call (100 remaining vertices), which
// finds the triangle only when it is drawn there; until then every iteration takes the path's
// ends away. The number of iterations depends on the draws only, and the loop ends optimal
// with 3 colours once the triangle is found.
struct Outcome {
    Vertices colours;
    uint64_t colour_count;
    int64_t clique;
    Lists frames;
    Vertices remaining;
    bool operator==(const Outcome&) const = default;
};

Outcome run_seeded(unsigned seed) {
    Edge_list edges = {{1, 2}, {2, 3}, {1, 3}};
    for (int64_t v = 4; v < 100; ++v) edges.push_back({v, v + 1});
    srandom(seed);
    load_graph(100, edges);
    run_search(64, 60);
    EXPECT_EQ(best_color_num, 3u);
    EXPECT_EQ(max_clique_size, 3);
    return {best_vertex_color, best_color_num, max_clique_size, all_independent_set, remaining_vertex.vec};
}

TEST(SearchLoop, SameSeedSameResult) {
    for (const unsigned seed : {1u, 12345u}) {
        const Outcome first = run_seeded(seed);
        EXPECT_TRUE(run_seeded(seed) == first) << "seed " << seed;
    }
}

TEST(SearchLoop, SameSeedSameResultWithManyStarts) {
    // One iteration on a random graph with a start from every vertex and sampled picks.
    std::mt19937_64 generator(5);
    const Edge_list edges = random_edges(200, 0.1, generator);
    auto run = [&] {
        srandom(77);
        load_graph(200, edges);
        proportion = 1;
        run_search(64, 0);
        return Outcome{best_vertex_color, best_color_num, max_clique_size, all_independent_set, remaining_vertex.vec};
    };
    const Outcome first = run();
    EXPECT_TRUE(run() == first);
}

} // namespace
