// The solution checker: tests the incumbent colouring against the instance file.
#pragma once

#include "state/parallel_scan.h"

#include "state/parallel_scan.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Reads the instance file again and returns true when best_vertex_color, with best_color_num
// colours, is a proper colouring of it: every vertex 1..n has a colour in 0..best_color_num-1
// and no edge joins two vertices of one colour. A file that no longer matches the loaded
// graph (another vertex count, a vertex outside 1..n, no header) fails the check. A file that
// cannot be opened ends the process with "verify: in_file error" and exit status 1. The file
// read is the one the reader read (instance_path); when the check fails and that file changed
// since the reading, a reason on standard error says so.
bool verify_fast(std::string file);

// The check of verify_fast for callers that must go on: empty, instead of ending the process,
// when the file cannot be opened; it writes nothing, not even the reason for a changed file. The
// edges of a plain file are read on threads as shape says (by default as the machine allows),
// with the same answer for every shape.
std::optional<bool> verify_file(const std::string& file, const Scan_shape& shape = {});

// The same test against n vertices and the edges ends[2k]--ends[2k+1], k < edge_count, as
// given to load_edges: every vertex coloured in 0..best_color_num-1, every edge within 1..n and
// joining two colours.
bool verify_edges(int64_t n, const int64_t* ends, std::size_t edge_count);
