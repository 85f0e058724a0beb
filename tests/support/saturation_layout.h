// Independent checks of the state the colouring passes keep between two vertices, for tests.
// They recompute everything from vertex_color and adjacency_list and share no code with the
// solver.
#pragma once

#include <gtest/gtest.h>

// The bucket layout of the saturation pass at the start of a pick (where it draws its random
// number). From vertex_color and adjacency_list it computes each uncoloured vertex of
// vertex_vec's saturation degree (distinct colours among its coloured neighbours), the top
// degree and the start of the coloured tail (m minus the coloured vertices of vertex_vec), and
// verifies: index_vertex_vec inverts vertex_vec, which holds the vertices of vertex_sorted;
// sat_begin_pos[0] is 0; buckets 0..top are contiguous, each holding exactly the uncoloured
// vertices of its degree; the tail holds exactly the coloured ones and starts at
// sat_begin_pos[top+1]; candidate_degree is each uncoloured vertex's degree; the top bucket is
// not empty.
::testing::AssertionResult saturation_layout_holds();

// The scratch containers of the colour choice are clear: every color_indicator counter 0, every
// conflict_vertex_in_color list empty, every indicator bit clear.
::testing::AssertionResult colour_scratch_clear();
