// The saturation colouring pass with scripted random numbers. Each call of rand starts one pick,
// so an observer on rand sees the bucket layout at the start of every pick.
#include "colouring/colouring.h"
#include "state/shared_state.h"
#include "support/independent_check.h"
#include "support/saturation_layout.h"
#include "support/scripted_rand.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace {

// The shared state at the start of one pick.
struct Snapshot {
    std::vector<stored_t> vertex_vec;
    std::vector<stored_t> sat_begin_pos;
    std::vector<stored_t> vertex_color;
    std::vector<stored_t> candidate_degree;
};

class Saturation : public ::testing::Test {
  protected:
    std::vector<Snapshot> snapshots;

    void record_every_pick() {
        on_rand([this] {
            snapshots.push_back({vertex_vec, sat_begin_pos, vertex_color, candidate_degree});
            EXPECT_TRUE(saturation_layout_holds()) << "at pick " << snapshots.size();
            EXPECT_TRUE(colour_scratch_clear()) << "at pick " << snapshots.size();
        });
    }

    void TearDown() override { on_rand(nullptr); }

    // The vertex coloured by pick i (0-based): the one uncoloured at its start and coloured at
    // the start of the next pick, or in final_colours for the last pick.
    std::vector<stored_t> pick_order(const std::vector<stored_t>& final_colours) const {
        std::vector<stored_t> order;
        for (std::size_t i = 0; i < snapshots.size(); ++i) {
            const std::vector<stored_t>& after =
                i + 1 < snapshots.size() ? snapshots[i + 1].vertex_color : final_colours;
            for (std::size_t x = 1; x < after.size(); ++x)
                if (snapshots[i].vertex_color[x] == -1 && after[x] != -1) order.push_back(static_cast<int64_t>(x));
        }
        return order;
    }
};

std::vector<stored_t> prefix(const std::vector<stored_t>& values, std::size_t count) {
    return {values.begin(), values.begin() + static_cast<std::ptrdiff_t>(std::min(count, values.size()))};
}

// The path 1-2-3 with vertex_sorted 1, 2, 3 and an incumbent of 3 colours.
TEST_F(Saturation, PathHandTraced) {
    load_graph_for_search(3, {{1, 2}, {2, 3}});
    vertex_sorted = {1, 2, 3};
    best_color_num = 3;
    script_rand({0, 5, 7});
    record_every_pick();
    sequential_color_pure_saturability();

    EXPECT_EQ(rand_calls(), 3u);
    ASSERT_EQ(snapshots.size(), 3u);
    EXPECT_EQ(snapshots[0].sat_begin_pos, (std::vector<stored_t>{0, 3, 3, 3, 3}));
    // After vertex 1 opened colour 0 and raised vertex 2 into a new bucket 1.
    EXPECT_EQ(snapshots[1].vertex_vec, (std::vector<stored_t>{3, 2, 1}));
    EXPECT_EQ(prefix(snapshots[1].sat_begin_pos, 3), (std::vector<stored_t>{0, 1, 2}));
    EXPECT_EQ(snapshots[1].vertex_color, (std::vector<stored_t>{-1, 0, -1, -1}));
    // After vertex 2 opened colour 1 and raised vertex 3 into a new bucket 1.
    EXPECT_EQ(prefix(snapshots[2].sat_begin_pos, 3), (std::vector<stored_t>{0, 0, 1}));
    EXPECT_EQ(snapshots[2].vertex_color, (std::vector<stored_t>{-1, 0, 1, -1}));
    EXPECT_EQ(color_num, 2u);
    EXPECT_EQ(best_color_num, 2u);
    EXPECT_EQ(best_vertex_color, (std::vector<stored_t>{-1, 0, 1, 0}));
    EXPECT_EQ(vertex_color, std::vector<stored_t>(4, -1));
}

// Seven vertices where the fifth pick moves a neighbour (vertex 1 from colour 0 to 2) and the
// lowering walk takes vertex 6 down.
TEST_F(Saturation, SevenVerticesHandTraced) {
    load_graph_for_search(7, {{1, 5}, {1, 6}, {1, 7}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {3, 4}, {3, 7}, {4, 5}});
    ASSERT_EQ(entries_of(adjacency_list[2]), (std::vector<stored_t>{3, 4, 5, 6}));
    vertex_sorted = {1, 2, 3, 4, 5, 6, 7};
    best_color_num = 4;
    script_rand({0, 0, 6, 8, 3, 6, 1});
    record_every_pick();
    sequential_color_pure_saturability();

    const std::vector<stored_t> final_colours = {-1, 2, 2, 0, 1, 0, 0, 1};
    EXPECT_EQ(rand_calls(), 7u);
    ASSERT_EQ(snapshots.size(), 7u);
    EXPECT_EQ(pick_order(best_vertex_color), (std::vector<stored_t>{1, 7, 3, 4, 2, 5, 6}));
    EXPECT_EQ(snapshots[1].vertex_vec, (std::vector<stored_t>{4, 2, 3, 7, 6, 5, 1}));
    EXPECT_EQ(prefix(snapshots[1].sat_begin_pos, 4), (std::vector<stored_t>{0, 3, 6, 7}));
    // Vertex 5 is picked sixth with vertex 1 still at colour 0; afterwards vertex 1 has colour
    // 2, vertex 5 colour 0, and vertex 6, the last one, sits alone in bucket 1.
    EXPECT_EQ(snapshots[5].vertex_color[1], 0);
    EXPECT_EQ(snapshots[5].candidate_degree[5], 3);
    EXPECT_EQ(snapshots[5].candidate_degree[6], 2);
    EXPECT_EQ(snapshots[6].vertex_color[1], 2);
    EXPECT_EQ(snapshots[6].vertex_color[5], 0);
    EXPECT_EQ(snapshots[6].candidate_degree[6], 1);
    EXPECT_EQ(prefix(snapshots[6].sat_begin_pos, 3), (std::vector<stored_t>{0, 0, 1}));
    EXPECT_EQ(best_vertex_color, final_colours);
    EXPECT_EQ(color_num, 3u);
    EXPECT_EQ(best_color_num, 3u);
    EXPECT_TRUE(is_proper_colouring(7, {{1, 5}, {1, 6}, {1, 7}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {3, 4}, {3, 7}, {4, 5}},
                                    best_vertex_color, 3));
}

// The seven vertices with an eighth joined to vertex 1 alone. When vertex 5 moves vertex 1 from
// colour 0 to 2, vertex 8 loses colour 0 and gains colour 2: the lowering walk takes it down
// to bucket 0 and only then the raising walk takes it back up, so it stands first in bucket 1,
// ahead of vertex 6, and the seventh draw (1) picks vertex 6.
TEST_F(Saturation, LoweringWalkRunsBeforeRaisingWalk) {
    const Edge_list edges = {{1, 5}, {1, 6}, {1, 7}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {3, 4}, {3, 7}, {4, 5}, {1, 8}};
    load_graph_for_search(8, edges);
    vertex_sorted = {1, 2, 3, 4, 5, 6, 7, 8};
    best_color_num = 4;
    script_rand({0, 1, 8, 10, 3, 6, 5, 4});
    record_every_pick();
    sequential_color_pure_saturability();

    ASSERT_EQ(snapshots.size(), 8u);
    EXPECT_EQ(pick_order(best_vertex_color), (std::vector<stored_t>{1, 7, 3, 4, 2, 5, 6, 8}));
    EXPECT_EQ(snapshots[1].vertex_vec, (std::vector<stored_t>{4, 2, 3, 8, 7, 6, 5, 1}));
    EXPECT_EQ(prefix(snapshots[1].sat_begin_pos, 3), (std::vector<stored_t>{0, 3, 7}));
    EXPECT_EQ(snapshots[5].vertex_vec, (std::vector<stored_t>{8, 6, 5, 2, 4, 3, 7, 1}));
    EXPECT_EQ(prefix(snapshots[5].sat_begin_pos, 5), (std::vector<stored_t>{0, 0, 1, 2, 3}));
    EXPECT_EQ(snapshots[6].vertex_vec, (std::vector<stored_t>{8, 6, 5, 2, 4, 3, 7, 1}));
    EXPECT_EQ(prefix(snapshots[6].sat_begin_pos, 3), (std::vector<stored_t>{0, 0, 2}));
    EXPECT_EQ(snapshots[6].vertex_color[1], 2);
    EXPECT_EQ(snapshots[6].candidate_degree[8], 1);
    EXPECT_EQ(best_vertex_color, (std::vector<stored_t>{-1, 2, 2, 0, 1, 0, 0, 1, 0}));
    EXPECT_EQ(best_color_num, 3u);
}

// K4 on 1..4 and isolated vertices 5, 6. Vertex 4 is coloured last of the four, alone in
// bucket 3 with buckets 1 and 2 empty; picking it takes the top down past both to bucket 0,
// from which the last two draws pick.
TEST_F(Saturation, TopFallsPastEmptyBuckets) {
    const Edge_list edges = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    load_graph_for_search(6, edges);
    vertex_sorted = {1, 2, 3, 4, 5, 6};
    best_color_num = 5;
    script_rand({0, 2, 1, 9, 1, 0});
    record_every_pick();
    sequential_color_pure_saturability();

    ASSERT_EQ(snapshots.size(), 6u);
    EXPECT_EQ(snapshots[3].vertex_vec, (std::vector<stored_t>{6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(prefix(snapshots[3].sat_begin_pos, 5), (std::vector<stored_t>{0, 2, 2, 2, 3}));
    EXPECT_EQ(snapshots[3].candidate_degree[4], 3);
    EXPECT_EQ(prefix(snapshots[4].sat_begin_pos, 2), (std::vector<stored_t>{0, 2}));
    EXPECT_EQ(pick_order(best_vertex_color), (std::vector<stored_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(best_vertex_color, (std::vector<stored_t>{-1, 0, 1, 2, 3, 0, 0}));
    EXPECT_EQ(best_color_num, 4u);
}

// The same seven vertices with an incumbent of 3 colours: vertex 2, the fifth pick, opens colour
// 2 and the pass gives up. It sets back exactly the five vertices it picked; vertex 8, outside
// the pass and marked with a colour, keeps its mark.
TEST_F(Saturation, GivenUpPassResetsExactlyThePickedVertices) {
    load_graph_for_search(8, {{1, 5}, {1, 6}, {1, 7}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {3, 4}, {3, 7}, {4, 5}});
    vertex_sorted = {1, 2, 3, 4, 5, 6, 7};
    best_color_num = 3;
    best_vertex_color = {-1, 0, 1, 2, 0, 1, 2, 0, 0};
    best_time = 2.5;
    vertex_color[8] = 1;
    script_rand({0, 0, 6, 8, 3});
    record_every_pick();
    sequential_color_pure_saturability();

    EXPECT_EQ(rand_calls(), 5u);
    ASSERT_EQ(snapshots.size(), 5u);
    EXPECT_EQ(snapshots[4].vertex_color, (std::vector<stored_t>{-1, 0, -1, 0, 1, -1, -1, 1, 1}));
    EXPECT_EQ(vertex_color, (std::vector<stored_t>{-1, -1, -1, -1, -1, -1, -1, -1, 1}));
    EXPECT_EQ(color_num, 3u);
    EXPECT_EQ(best_color_num, 3u);
    EXPECT_EQ(best_vertex_color, (std::vector<stored_t>{-1, 0, 1, 2, 0, 1, 2, 0, 0}));
    EXPECT_EQ(best_time, 2.5);
}

// The first pick draws by position among all of vertex_sorted: 6 mod 4 is position 2, vertex 8,
// which is exchanged with the last position.
TEST_F(Saturation, FirstPickIsByPosition) {
    load_graph_for_search(8, {});
    vertex_sorted = {5, 3, 8, 1};
    best_color_num = 9;
    script_rand({6, 0, 0, 0});
    record_every_pick();
    sequential_color_pure_saturability();

    ASSERT_EQ(snapshots.size(), 4u);
    EXPECT_EQ(snapshots[1].vertex_vec, (std::vector<stored_t>{5, 3, 1, 8}));
    EXPECT_EQ(prefix(snapshots[1].sat_begin_pos, 2), (std::vector<stored_t>{0, 3}));
    EXPECT_EQ(snapshots[1].vertex_color[8], 0);
    EXPECT_EQ(std::count(snapshots[1].vertex_color.begin(), snapshots[1].vertex_color.end(), -1), 8);
    EXPECT_EQ(vertex_sorted, (std::vector<stored_t>{5, 3, 8, 1}));
}

// Nothing to colour: no draw, and the end steps run with color_num 0; the restoration alone
// colours the reduced vertices.
TEST_F(Saturation, EmptyOrderDrawsNothing) {
    load_graph_for_search(3, {});
    remaining_vertex.vec.clear();
    vertex_sorted.clear();
    all_independent_set = {{1, 2, 3}};
    all_lb = {1};
    all_independent_set_adjacency_list = held_frames({{{}, {}, {}}});
    script_rand({});
    record_every_pick();
    sequential_color_pure_saturability();

    EXPECT_EQ(rand_calls(), 0u);
    EXPECT_EQ(color_num, 1u);
    EXPECT_EQ(best_color_num, 1u);
    EXPECT_EQ(best_vertex_color, (std::vector<stored_t>{-1, 0, 0, 0}));
    EXPECT_EQ(vertex_color, std::vector<stored_t>(4, -1));
}

TEST_F(Saturation, IncumbentOfOneColourStopsAfterTheFirstVertex) {
    load_graph_for_search(4, {{1, 2}, {2, 3}, {3, 4}});
    vertex_sorted = {1, 4, 2, 3};
    best_color_num = 1;
    best_time = 1.5;
    script_rand({2, 0, 0, 0});
    record_every_pick();
    sequential_color_pure_saturability();

    EXPECT_EQ(rand_calls(), 1u);
    EXPECT_EQ(vertex_vec.back(), 2);
    EXPECT_EQ(vertex_color, std::vector<stored_t>(5, -1));
    EXPECT_EQ(color_num, 1u);
    EXPECT_EQ(best_color_num, 1u);
    EXPECT_TRUE(best_vertex_color.empty());
    EXPECT_EQ(best_time, 1.5);
}

// rand is called once per picked vertex, also when the top bucket holds one vertex: in a
// triangle the third pick, in a star every pick after the centre.
TEST_F(Saturation, DrawsOncePerVertexAlsoFromATopBucketOfOne) {
    struct Case {
        int64_t n;
        Edge_list edges;
    };
    const Case cases[] = {
        {1, {}},
        {3, {{1, 2}, {2, 3}, {1, 3}}},
        {5, {{1, 2}, {1, 3}, {1, 4}, {1, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(instance_text(c.n, c.edges));
        load_graph_for_search(c.n, c.edges);
        vertex_sorted.clear();
        for (int64_t v = 1; v <= c.n; ++v) vertex_sorted.push_back(v);
        script_rand({});
        snapshots.clear();
        record_every_pick();
        sequential_color_pure_saturability();
        EXPECT_EQ(rand_calls(), static_cast<std::size_t>(c.n));
        EXPECT_TRUE(is_proper_colouring(c.n, c.edges, best_vertex_color, best_color_num));
    }
}

// Random graphs after a real core-order pass: the layout holds at the start of every pick, a
// completed pass leaves a proper colouring as the incumbent, and a given-up pass leaves every
// vertex of the pass at -1 and the incumbent unchanged. Two vertices beyond n are left out of the pass (not
// remaining, no neighbours) and carry a colour that only a completed pass may clear.
TEST_F(Saturation, LayoutHoldsAtEveryPickOnRandomGraphs) {
    std::mt19937 rng(90210);
    for (int trial = 0; trial < 300; ++trial) {
        const int64_t n = std::uniform_int_distribution<int64_t>(1, 60)(rng);
        const double density = std::uniform_real_distribution<double>(0.0, 0.5)(rng);
        const Edge_list edges = random_edges(n, density, rng);
        SCOPED_TRACE(instance_text(n, edges));
        load_graph_for_search(n + 2, edges);
        remaining_vertex.remove(n + 1);
        remaining_vertex.remove(n + 2);
        on_rand(nullptr);
        sequential_color_kcore();
        ASSERT_LE(best_color_num, static_cast<uint64_t>(n));

        // The first pass runs as if there were no incumbent yet, so that it completes; the
        // others race the incumbent and may give up.
        for (int pass = 0; pass < 3; ++pass) {
            SCOPED_TRACE(pass);
            if (pass == 0) best_color_num = static_cast<uint64_t>(n) + 3;
            const uint64_t incumbent = best_color_num;
            const std::vector<stored_t> incumbent_colours = best_vertex_color;
            std::vector<int> draws(static_cast<std::size_t>(n));
            for (int& d : draws) d = std::uniform_int_distribution<int>(0, INT_MAX)(rng);
            script_rand(draws);
            snapshots.clear();
            vertex_color[n + 1] = 0;
            vertex_color[n + 2] = 1;
            record_every_pick();
            sequential_color_pure_saturability();
            on_rand(nullptr);
            if (HasFailure()) return;

            EXPECT_EQ(vertex_sorted.size(), static_cast<std::size_t>(n));
            std::vector<stored_t> blank(static_cast<std::size_t>(n) + 3, -1);
            if (color_num < incumbent) {
                EXPECT_EQ(rand_calls(), static_cast<std::size_t>(n));
                EXPECT_EQ(best_color_num, color_num);
                std::vector<stored_t> colours = best_vertex_color;
                colours.resize(static_cast<std::size_t>(n) + 1);
                EXPECT_TRUE(is_proper_colouring(n, edges, colours, best_color_num));
                EXPECT_EQ(vertex_color, blank);
            } else {
                EXPECT_EQ(color_num, incumbent);
                EXPECT_LE(rand_calls(), static_cast<std::size_t>(n));
                EXPECT_EQ(best_color_num, incumbent);
                EXPECT_EQ(best_vertex_color, incumbent_colours);
                blank[n + 1] = 0;
                blank[n + 2] = 1;
                EXPECT_EQ(vertex_color, blank);
                vertex_color[n + 1] = -1;
                vertex_color[n + 2] = -1;
            }
            EXPECT_TRUE(colour_scratch_clear());
        }
    }
}

} // namespace
