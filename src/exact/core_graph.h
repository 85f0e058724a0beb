// A part of the instance graph renumbered 0..size-1 in compressed rows, as the exact phase's
// methods take it: the K-core of a query, or the graph the reductions left.
#pragma once

#include <cstdint>
#include <vector>

// Invariants: vertex.size() + 1 == row_start.size(); row_start[0] == 0 and row_start is
// nondecreasing up to neighbour.size(); the row of local vertex v is
// neighbour[row_start[v] .. row_start[v+1]), local indices, simple (no loop, no repeat) and
// symmetric (u lists v exactly when v lists u).
struct Core_graph {
    std::vector<int32_t> vertex;    // local index -> instance vertex (1..n)
    std::vector<int64_t> row_start; // size()+1 offsets into neighbour
    std::vector<int32_t> neighbour; // local indices

    int32_t size() const { return static_cast<int32_t>(vertex.size()); }
    int64_t edge_count() const { return static_cast<int64_t>(neighbour.size()) / 2; }
};
