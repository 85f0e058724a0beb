// The lower bound on the chromatic number at the end of a run, and what proved it.
#pragma once

#include <cstdint>

// Invariant: value >= max_clique_size. refuted_colours is 0 when the clique alone proves value;
// else value == refuted_colours + 1 and the exhaustive search found that the core_degree-core
// (core_vertices vertices, core_edges edges; core_degree >= refuted_colours), a subgraph of the
// graph, has no colouring with refuted_colours colours.
struct Proved_bound {
    int64_t value = 0;
    int32_t refuted_colours = 0;
    int32_t core_vertices = 0;
    int64_t core_edges = 0;
    int32_t core_degree = 0;
};
