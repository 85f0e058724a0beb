// Loading small graphs into the shared state for unit tests.
#pragma once

#include "exact/core_graph.h"
#include "state/shared_state.h"

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

using Edge_list = std::vector<std::pair<int64_t, int64_t>>;

using Entry_lists = std::vector<std::vector<stored_t>>;

// The entries of neighbour lists, as plain vectors that tests can keep and compare.
std::vector<stored_t> entries_of(const Neighbour_list& list);
Entry_lists entries_of(const std::vector<Neighbour_list>& lists);
std::vector<Entry_lists> entries_of(const std::vector<std::vector<Neighbour_list>>& frames);

// Neighbour lists holding these entries, in storage that lasts as long as the test process:
// one list per vector, or one frame of lists per element.
std::vector<Neighbour_list> held_lists(const Entry_lists& lists);
std::vector<std::vector<Neighbour_list>> held_frames(const std::vector<Entry_lists>& frames);

// Writes the text to a fresh temporary file whose name ends with the suffix, removed when the
// test process ends, and returns its path.
std::string write_temp_file(const std::string& text, const std::string& suffix = "");

// The instance file text for n vertices and these edges ("p edge n m", then "e u v" lines).
std::string instance_text(int64_t n, const Edge_list& edges);

// Clears the shared state, sets the driver's defaults (bms_count 1, proportion 100) and
// loads the graph through the instance reader; fails the test if the reader refuses it.
// Returns the path of the instance file.
std::string load_graph(int64_t n, const Edge_list& edges);

// As load_graph, and then sets best_color_num to n+1 and start_t as the search loop does.
std::string load_graph_for_search(int64_t n, const Edge_list& edges);

// The graph on vertices 1..n as a core of the exact phase: local vertex v-1 is vertex v.
Core_graph core_of(int64_t n, const Edge_list& edges);

// Whether colour gives every local vertex of the core a colour in 0..k-1 and no edge two ends of
// one colour.
bool proper_in(const Core_graph& core, const std::vector<int32_t>& colour, int32_t k);

// The edges of n mutually adjacent vertices 1..n.
Edge_list clique(int64_t n);

// A random graph on 1..n: each pair u < w is an edge with the given probability, drawn in the
// order (1,2), (1,3), ..., (n-1,n).
template <class Generator> Edge_list random_edges(int64_t n, double density, Generator& rng) {
    std::bernoulli_distribution has_edge(density);
    Edge_list edges;
    for (int64_t u = 1; u <= n; ++u)
        for (int64_t w = u + 1; w <= n; ++w)
            if (has_edge(rng)) edges.emplace_back(u, w);
    return edges;
}
