/*
 * Removes a middle element, the last one and then the rest, checking that the vector stays dense
 * and that index holds positions.
 */
#include "state/shared_state.h"

#include <gtest/gtest.h>

TEST(VertexVecWithIndex, RemovalExchangesWithTheLastElement) {
    Vertex_vec_with_index set;
    // Five slots let vertices 1 to 4 index directly; -1 means absent.
    set.index.assign(5, -1);
    for (int64_t v = 1; v <= 4; ++v) set.append(v);
    set.remove(2);
    EXPECT_EQ(set.vec, (std::vector<stored_t>{1, 4, 3}));
    EXPECT_EQ(set.index[4], 1);
    EXPECT_EQ(set.index[2], -1);
    set.remove(3); // the final element: the others keep their positions
    EXPECT_EQ(set.vec, (std::vector<stored_t>{1, 4}));
    EXPECT_EQ(set.index[1], 0);
    EXPECT_EQ(set.index[4], 1);
    set.remove(1);
    set.remove(4);
    EXPECT_TRUE(set.vec.empty());
    EXPECT_EQ(set.index, (std::vector<stored_t>(5, -1)));
}
