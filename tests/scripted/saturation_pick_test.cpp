#include "colouring/colouring.h"
#include "state/shared_state.h"
#include "support/scripted_rand.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

TEST(SaturationPick, FirstPickIsByPositionInCoreOrder) {
    load_graph(8, {});
    vertex_sorted = {5, 3, 8, 1};
    best_color_num = 9;
    script_rand({6});
    // Vertices without neighbours: every pick takes colour 0; the first is position 6 mod 4.
    sequential_color_pure_saturability();
    EXPECT_EQ(rand_calls(), 4u);
    EXPECT_EQ(best_color_num, 1u);
}
