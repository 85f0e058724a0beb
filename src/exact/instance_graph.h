// The graphs that the exact phase starts from, read out of the shared state after the search.
#pragma once

#include "exact/core_graph.h"

// The whole instance graph, vertex v of the instance at local index v-1: the neighbour lists
// of the remaining vertices together with the lists that every reduction saved for the
// vertices it removed (each edge stands in exactly one of these, or in both lists of two
// remaining vertices). Reads adjacency_list and all_independent_set_adjacency_list.
Core_graph whole_graph();

// The graph that the reductions left: the remaining vertices, in remaining_vertex.vec order,
// and the edges among them.
Core_graph remaining_graph();
