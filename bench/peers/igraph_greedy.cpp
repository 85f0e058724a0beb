// igraph's greedy colouring: igraph_create on the edge list, then
// igraph_vertex_coloring_greedy with IGRAPH_COLORING_GREEDY_COLORED_NEIGHBORS (its only
// heuristic in this version: the next vertex is the one with most neighbours already coloured).
//
//   sparsecol-peer-igraph FILE
//
// read_s covers the file and igraph_create; colour_s the colouring.
#include "edge_file.h"

#include <igraph.h>

int main(int argc, char** argv) {
    if (argc != 2) peer::fail("usage: sparsecol-peer-igraph FILE");
    const std::string file = argv[1];
    const double begin = peer::now();
    uint64_t n = 0;
    igraph_vector_int_t edges;
    igraph_vector_int_init(&edges, 0);
    peer::read_edges(
        file, [&](uint64_t count) { n = count; },
        [&](uint64_t u, uint64_t v) {
            igraph_vector_int_push_back(&edges, static_cast<igraph_integer_t>(u));
            igraph_vector_int_push_back(&edges, static_cast<igraph_integer_t>(v));
        });
    const auto m = static_cast<uint64_t>(igraph_vector_int_size(&edges) / 2);
    igraph_t graph;
    if (igraph_create(&graph, &edges, static_cast<igraph_integer_t>(n), IGRAPH_UNDIRECTED) != IGRAPH_SUCCESS)
        peer::fail("igraph_create failed");
    igraph_vector_int_destroy(&edges);
    const double built = peer::now();

    igraph_vector_int_t colours;
    igraph_vector_int_init(&colours, 0);
    if (igraph_vertex_coloring_greedy(&graph, &colours, IGRAPH_COLORING_GREEDY_COLORED_NEIGHBORS) != IGRAPH_SUCCESS)
        peer::fail("igraph_vertex_coloring_greedy failed");
    const double coloured = peer::now();

    std::vector<int64_t> colour(n);
    int64_t largest = -1;
    for (uint64_t v = 0; v < n; ++v) {
        colour[v] = VECTOR(colours)[v];
        if (colour[v] > largest) largest = colour[v];
    }
    igraph_vector_int_destroy(&colours);
    igraph_destroy(&graph);
    peer::report("igraph", n, m, static_cast<uint64_t>(largest + 1), built - begin, coloured - built,
                 peer::proper(file, colour));
    return 0;
}
