// A colouring checker written apart from the solver's own, for tests.
#pragma once

#include "support/test_graph.h"

#include <cstdint>
#include <string>
#include <vector>

// True when colours (indexed by vertex, slot 0 unused) gives every vertex 1..n a colour in
// 0..colour_count-1 and no edge joins two vertices of one colour.
bool is_proper_colouring(int64_t n, const Edge_list& edges, const std::vector<stored_t>& colours,
                         uint64_t colour_count);

// True when the vertices are distinct, in 1..n, and every two of them are joined by an edge.
bool is_clique(int64_t n, const Edge_list& edges, const std::vector<stored_t>& vertices);

// Reads an instance file in the plain "p edge n m" / "e u v" layout (comments allowed) with
// plain stream extraction, for checking colourings of files.
bool read_plain_instance(const std::string& path, int64_t& n, Edge_list& edges);
