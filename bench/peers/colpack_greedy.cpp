// ColPack's greedy colouring as a user of the library would run it: the graph handed over in
// the row-compressed form of its ADOL-C interface, then Coloring("SMALLEST_LAST",
// "DISTANCE_ONE"), ColPack's smallest-last ordering followed by first-fit colouring.
//
//   sparsecol-peer-colpack FILE
//
// read_s covers the file and ColPack's graph build; colour_s the ordering and the colouring.
#include "edge_file.h"

#include <ColPackHeaders.h>

#include <utility>

int main(int argc, char** argv) {
    if (argc != 2) peer::fail("usage: sparsecol-peer-colpack FILE");
    const std::string file = argv[1];
    const double begin = peer::now();
    uint64_t n = 0;
    std::vector<std::pair<uint32_t, uint32_t>> edges = peer::read_edge_pairs(file, n);
    const uint64_t m = edges.size();

    // Row i: its length, then its neighbours (both orientations of every edge).
    std::vector<unsigned int> degree(n, 0);
    for (const auto& [u, v] : edges) {
        ++degree[u];
        ++degree[v];
    }
    std::vector<unsigned int*> rows(n);
    for (uint64_t i = 0; i < n; ++i) {
        rows[i] = new unsigned int[degree[i] + 1];
        rows[i][0] = 0;
    }
    for (const auto& [u, v] : edges) {
        rows[u][++rows[u][0]] = v;
        rows[v][++rows[v][0]] = u;
    }
    std::vector<std::pair<uint32_t, uint32_t>>().swap(edges);
    std::vector<unsigned int>().swap(degree);

    ColPack::GraphColoringInterface graph(SRC_WAIT);
    graph.BuildGraphFromRowCompressedFormat(rows.data(), static_cast<int>(n));
    for (unsigned int* row : rows) delete[] row;
    std::vector<unsigned int*>().swap(rows);
    const double built = peer::now();

    graph.Coloring("SMALLEST_LAST", "DISTANCE_ONE");
    const double coloured = peer::now();

    std::vector<int> colour;
    graph.GetVertexColors(colour);
    const auto colours = static_cast<uint64_t>(graph.GetVertexColorCount());
    peer::report("ColPack", n, m, colours, built - begin, coloured - built, peer::proper(file, colour));
    return 0;
}
