// The saturation pass on graphs that need more colours than a machine word has bits, where the
// pass can no longer tell from its per-vertex colour masks alone whether a colour is new to a
// vertex: the bucket layout and every saturation degree must still be exact at every pick.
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

// Near-complete random graphs of 100 to 130 vertices: 70 to 120 colours, many of them above 63,
// with one-step recolourings among them.
TEST(SaturationManyColours, LayoutHoldsAtEveryPickAboveSixtyFourColours) {
    std::mt19937 rng(6401);
    for (int trial = 0; trial < 12; ++trial) {
        const int64_t n = std::uniform_int_distribution<int64_t>(100, 130)(rng);
        const double density = std::uniform_real_distribution<double>(0.98, 0.995)(rng);
        const Edge_list edges = random_edges(n, density, rng);
        SCOPED_TRACE(instance_text(n, edges));
        load_graph_for_search(n, edges);
        on_rand(nullptr);
        sequential_color_kcore();
        ASSERT_GT(best_color_num, 64u);
        for (int pass = 0; pass < 3; ++pass) {
            SCOPED_TRACE(pass);
            // The first pass runs without an incumbent so that it completes.
            if (pass == 0) best_color_num = static_cast<uint64_t>(n) + 1;
            std::vector<int> draws(static_cast<std::size_t>(n));
            for (int& d : draws) d = std::uniform_int_distribution<int>(0, INT_MAX)(rng);
            script_rand(draws);
            on_rand([] { ASSERT_TRUE(saturation_layout_holds()); });
            const uint64_t incumbent = best_color_num;
            sequential_color_pure_saturability();
            on_rand(nullptr);
            if (HasFailure()) return;
            if (best_color_num < incumbent) {
                std::vector<stored_t> colours = best_vertex_color;
                EXPECT_TRUE(is_proper_colouring(n, edges, colours, best_color_num));
            }
            EXPECT_TRUE(colour_scratch_clear());
        }
    }
}

} // namespace
