// The reader's two passes over the edge section of a plain file, and the checker's edge test,
// on threads (parallel_scan.h).
#pragma once

#include "state/instance_format.h"
#include "state/parallel_scan.h"

#include <cstdint>

// The edge section that follows the header just read by in, which reads a regular file.
Section_source section_after_header(const Token_reader& in);

// The first pass: counts the neighbours of each vertex into the lengths of adjacency_list's
// lists (begin_graph done), as count_edges would for the same edges in any order.
Section_end count_section(const Section_source& source, int64_t n, const Scan_shape& shape);

// The second pass: places the edges into the slices that allocate_neighbour_entries laid out, in
// file order within every list, as place_edges would. Refuses (Section_end::refused) the edge
// with index counted_edges, and the first edge whose list would overfill.
Section_end place_section(const Section_source& source, int64_t n, uint64_t counted_edges, const Scan_shape& shape);

// Whether every triple of the section joins two vertices of 1..n with different colours in
// best_vertex_color, and the section could be read to its end.
bool section_colouring_proper(const Section_source& source, int64_t n, const Scan_shape& shape);
