// Boost.Graph's greedy colouring: boost::adjacency_list<vecS, vecS, undirectedS>, the library's
// default graph type, built from the edge list, then boost::sequential_vertex_coloring, which
// colours first-fit in the order of the vertex numbers.
//
//   sparsecol-peer-boost FILE
//
// read_s covers the file and the graph's construction; colour_s the colouring.
#include "edge_file.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/sequential_vertex_coloring.hpp>

#include <utility>

int main(int argc, char** argv) {
    if (argc != 2) peer::fail("usage: sparsecol-peer-boost FILE");
    const std::string file = argv[1];
    using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS>;
    const double begin = peer::now();
    uint64_t n = 0;
    std::vector<std::pair<uint32_t, uint32_t>> edges = peer::read_edge_pairs(file, n);
    const uint64_t m = edges.size();
    Graph graph(edges.begin(), edges.end(), n);
    std::vector<std::pair<uint32_t, uint32_t>>().swap(edges);
    const double built = peer::now();

    std::vector<Graph::vertices_size_type> colour_of(n);
    auto colour_map = boost::make_iterator_property_map(colour_of.begin(), boost::get(boost::vertex_index, graph));
    const auto colours = boost::sequential_vertex_coloring(graph, colour_map);
    const double coloured = peer::now();

    std::vector<int64_t> colour(colour_of.begin(), colour_of.end());
    peer::report("Boost", n, m, static_cast<uint64_t>(colours), built - begin, coloured - built,
                 peer::proper(file, colour));
    return 0;
}
