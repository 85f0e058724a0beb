// The K-core of a graph and the colouring of what peeling it removed.
#pragma once

#include "exact/core_graph.h"

#include <cstdint>
#include <vector>

// A graph split by repeated removal of vertices with fewer than k neighbours left: the core
// that remains and the removed (peeled) vertices in the order of their removal.
struct Peeled_core {
    Core_graph core;             // vertex maps to instance vertices, as the graph's did
    std::vector<int32_t> origin; // core index -> index in the peeled graph
    std::vector<int32_t> peeled; // indices in the peeled graph, first removed first
};

// The sizes of every core of a graph: entry d of each counts the vertices, or the edges, of the
// d-core, for d from 0 to the graph's degeneracy (the largest d whose d-core is not empty).
struct Core_sizes {
    std::vector<int64_t> vertices;
    std::vector<int64_t> edges;

    // The degeneracy, or -1 for a graph without vertices.
    int32_t degeneracy() const { return static_cast<int32_t>(vertices.size()) - 1; }
    // The vertices and the edges of the d-core, d >= 0; 0 for d above the degeneracy.
    int64_t vertices_of(int32_t d) const;
    int64_t edges_of(int32_t d) const;
};
Core_sizes core_sizes(const Core_graph& graph);

// The k-core of graph (every vertex of the core has at least k neighbours in it). A vertex that
// peeling removed had fewer than k neighbours among the core and the vertices removed after it.
Peeled_core k_core(const Core_graph& graph, int32_t k);

// Colours the peeled vertices of colour (one slot per vertex of the graph, -1 for uncoloured,
// the core's vertices coloured), the last peeled first, each with the lowest colour that none
// of its coloured neighbours has. With a core coloured in k colours the whole graph then is
// too, since each peeled vertex meets fewer than k coloured neighbours.
void colour_peeled(const Core_graph& graph, const std::vector<int32_t>& peeled, std::vector<int32_t>& colour);

// The colouring of the whole peeled graph from a colouring of its core (one colour per core
// vertex): the core's colours in place, then the peeled vertices as colour_peeled gives them.
// One slot per vertex of the graph.
std::vector<int32_t> colour_back(const Core_graph& graph, const Peeled_core& peeled,
                                 const std::vector<int32_t>& core_colour);
