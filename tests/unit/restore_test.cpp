// Colouring the reduced vertices again after a pass: newest frame first, one new colour for a
// frame whose bound exceeds the colours in use, otherwise the smallest colour free among the
// saved neighbours.
#include "reduction/reduction.h"
#include "state/shared_state.h"
#include "support/independent_check.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Vertices = std::vector<stored_t>;

bool color_indicator_zero() {
    return std::all_of(color_indicator.begin(), color_indicator.end(), [](int64_t c) { return c == 0; });
}

// Colours the given vertices as listed (vertex, colour) and sets color_num.
void colour_pass(std::initializer_list<std::pair<int64_t, int64_t>> colours, uint64_t count) {
    for (const auto& [v, c] : colours) vertex_color[v] = c;
    color_num = count;
}

void push_frame(Vertices set, uint64_t lb, std::vector<Vertices> saved) {
    all_independent_set.push_back(std::move(set));
    all_lb.push_back(lb);
    all_independent_set_adjacency_list.push_back(held_lists(saved));
}

// Runs the restoration and checks that it left the remaining vertices' colours alone and
// color_indicator zero.
void restore() {
    std::vector<std::pair<int64_t, int64_t>> before;
    for (const int64_t v : remaining_vertex.vec) before.push_back({v, vertex_color[v]});
    color_reduction_vertex();
    for (const auto& [v, c] : before) EXPECT_EQ(vertex_color[v], c) << "remaining vertex " << v;
    EXPECT_TRUE(color_indicator_zero());
}

const Edge_list path_of_five = {{1, 2}, {2, 3}, {3, 4}, {4, 5}};

TEST(Restore, PathFrameTakesTheFreeColourWithinTheColoursInUse) {
    load_graph(5, path_of_five);
    ASSERT_TRUE(remove_independent_set(2)); // frame (1, 5), lb 2, saved ((2), (4))
    colour_pass({{2, 0}, {3, 1}, {4, 0}}, 2);
    restore();
    EXPECT_EQ(vertex_color, (Vertices{-1, 1, 0, 1, 0, 1}));
    EXPECT_EQ(color_num, 2u);
    EXPECT_TRUE(is_proper_colouring(5, path_of_five, vertex_color, color_num));
}

TEST(Restore, NoFramesChangesNothing) {
    load_graph(3, {{1, 2}, {2, 3}});
    colour_pass({{1, 0}, {2, 1}, {3, 0}}, 2);
    restore();
    EXPECT_EQ(vertex_color, (Vertices{-1, 0, 1, 0}));
    EXPECT_EQ(color_num, 2u);
}

TEST(Restore, FrameAboveTheColourCountSharesOneNewColour) {
    load_graph(5, path_of_five);
    ASSERT_TRUE(remove_independent_set(3)); // frame (1, 3, 5); 2 and 4 are left isolated
    ASSERT_EQ(all_independent_set.back(), (Vertices{1, 3, 5}));
    colour_pass({{2, 0}, {4, 0}}, 1);
    restore();
    EXPECT_EQ(vertex_color, (Vertices{-1, 1, 0, 1, 0, 1}));
    EXPECT_EQ(color_num, 2u);
    EXPECT_TRUE(is_proper_colouring(5, path_of_five, vertex_color, color_num));
}

TEST(Restore, FrameAtTheColourCountAddsNoColour) {
    // Triangle 1-2-3 coloured 0, 1, 2; vertex 4 saved with the neighbours (2, 1) in a frame of
    // bound 3: it takes colour 2, the smallest one its saved neighbours leave free.
    load_graph(4, {{1, 2}, {1, 3}, {2, 3}});
    remaining_vertex.remove(4);
    push_frame({4}, 3, {{2, 1}});
    colour_pass({{1, 0}, {2, 1}, {3, 2}}, 3);
    vertex_color[4] = 0; // a removed vertex's entry may hold anything on entry
    restore();
    EXPECT_EQ(vertex_color[4], 2);
    EXPECT_EQ(color_num, 3u);
}

TEST(Restore, NewerFrameFirstThenOlderWithinTheGrownColours) {
    // Remaining edge 1-2 coloured 0, 1. The newer frame (3, 4), lb 3, each adjacent to 1 and 2,
    // opens colour 2. The older frame (5, 6), lb 3, saved (1, 3) and (2, 4), is then coloured
    // vertex by vertex: 5 sees 0 and 2 and takes 1; 6 sees 1 and 2 and takes 0. Taking the
    // older frame first would give 3 and 5 the same colour.
    const Edge_list edges = {{1, 2}, {3, 1}, {3, 2}, {4, 1}, {4, 2}, {5, 1}, {5, 3}, {6, 2}, {6, 4}};
    load_graph(6, {{1, 2}});
    for (const int64_t v : {3, 4, 5, 6}) remaining_vertex.remove(v);
    push_frame({5, 6}, 3, {{1, 3}, {2, 4}});
    push_frame({3, 4}, 3, {{1, 2}, {1, 2}});
    colour_pass({{1, 0}, {2, 1}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}, 2);
    restore();
    EXPECT_EQ(vertex_color, (Vertices{-1, 0, 1, 2, 2, 1, 0}));
    EXPECT_EQ(color_num, 3u);
    EXPECT_TRUE(is_proper_colouring(6, edges, vertex_color, color_num));
}

TEST(Restore, EveryFrameAgainAtTheEndOfEveryPass) {
    // The stacks are only read: a second pass with other colours restores the same frame.
    load_graph(5, path_of_five);
    ASSERT_TRUE(remove_independent_set(2));
    colour_pass({{2, 0}, {3, 1}, {4, 0}}, 2);
    restore();
    colour_pass({{2, 1}, {3, 0}, {4, 1}}, 2);
    restore();
    EXPECT_EQ(vertex_color, (Vertices{-1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(all_independent_set.size(), 1u);
    EXPECT_EQ(all_independent_set_adjacency_list.size(), 1u);
}

// Greedy colouring of the remaining vertices in vec order, with as many colours as it needs.
void colour_remaining_greedily() {
    color_num = 0;
    for (const int64_t v : remaining_vertex.vec) {
        std::vector<bool> taken(color_num + 1, false);
        for (const int64_t u : adjacency_list[v])
            if (vertex_color[u] >= 0) taken[vertex_color[u]] = true;
        int64_t c = 0;
        while (taken[c]) ++c;
        vertex_color[v] = c;
        if (static_cast<uint64_t>(c) == color_num) ++color_num;
    }
}

TEST(Restore, RandomGraphsAreProperlyColouredAfterEveryReduction) {
    std::mt19937_64 generator(7);
    for (int round = 0; round < 40; ++round) {
        const int64_t n = 5 + static_cast<int64_t>(generator() % 50);
        const double density = 0.05 + 0.3 * static_cast<double>(generator() % 100) / 100.0;
        const Edge_list edges = random_edges(n, density, generator);
        load_graph_for_search(n, edges);
        for (int call = 0; call < 8 && !remaining_vertex.vec.empty(); ++call) {
            remove_independent_set(1 + static_cast<int64_t>(generator() % 6));
            vertex_color.assign(n + 1, -1);
            colour_remaining_greedily();
            const uint64_t pass_colours = color_num;
            restore();
            EXPECT_TRUE(is_proper_colouring(n, edges, vertex_color, color_num))
                << "round " << round << ", call " << call;
            EXPECT_LE(color_num, pass_colours + all_lb.size());
        }
    }
}

} // namespace
