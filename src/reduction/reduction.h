// Removal of low-degree independent sets from the working graph, and their colouring again
// at the end of every completed colouring pass.
#pragma once

#include <cstdint>

// Takes a greedy independent set of remaining vertices with fewer than lb neighbours, in
// remaining_vertex.vec order, and pushes it with lb onto all_independent_set and all_lb.
// Returns false, changing nothing, when the set is empty. Does not change the graph.
bool find_independent_set_sequentially(int64_t lb);

// Finds such a set and removes its vertices from adjacency_list and remaining_vertex, moving
// their neighbour lists onto all_independent_set_adjacency_list, and sets reduce_time.
// Returns false, changing nothing, when there is no such set.
bool remove_independent_set(int64_t lb);

// Colours every reduced vertex in vertex_color, newest frame first, within the colours in use
// or, for a frame whose bound exceeds color_num, with one new colour for the whole frame.
// Expects every remaining vertex coloured and color_indicator all 0; leaves it all 0.
void color_reduction_vertex();
