// The solution file that sparsecol writes with -o, read line by line:
//
//   c ...       comment lines, anywhere
//   s col K     the number of colours, before the l lines
//   b B         the clique bound (optional)
//   x L clique  a lower bound L that the solver's exhaustive search proved (optional): L is the
//   x L exhaustive N M   clique's size, or a core of the graph (a subgraph) of N vertices and M
//               edges has no colouring with L-1 colours, as the solver claims (the checker
//               cannot test that)
//   l V C       vertex V has colour C, one line for each vertex 1..n, C in 1..K
//   k S         the clique behind the bound: S vertices, given by the q lines after it
//   q V         vertex V belongs to the clique
//
// Blank lines are skipped; any other line is a fault.
#pragma once

#include "instance_scan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace check {

// Per vertex: the colour 1..K in the low bits (0: none given) and a mark for clique members.
inline constexpr uint32_t colour_bits = 0x7fffffffu;
inline constexpr uint32_t in_clique = 0x80000000u;

// What a solution file claims, with the line of every claim (0: not given).
struct Claim {
    uint64_t colours = 0;               // K
    uint64_t colours_line = 0;          // the s line
    std::vector<uint32_t> colour;       // n+1 slots, as above
    std::vector<uint64_t> colour_line;  // n+1 slots: the l line of each vertex
    int64_t bound = 0;                  // B
    uint64_t bound_line = 0;            // the b line
    int64_t lower_bound = 0;            // L
    bool exhaustive = false;            // L is claimed by the exhaustive search, not by the clique
    int64_t core_vertices = 0;          // N, for an exhaustive L
    int64_t core_edges = 0;             // M, for an exhaustive L
    uint64_t lower_bound_line = 0;      // the x line
    int64_t clique_size = 0;            // S
    uint64_t clique_size_line = 0;      // the k line
    std::vector<int64_t> clique;        // the q vertices, in file order
    std::vector<uint64_t> clique_lines; // their lines
};

// Reads the solution file against n vertices. Returns the first fault of the file itself:
// a line that is not one of the above, a vertex outside 1..n, a colour outside 1..K, a vertex
// coloured twice or named twice in the clique, a colour count that the colouring does not use,
// a clique of another size than its k line states, a bound unlike the clique's size, a bound
// above 0 without a clique (no k line) to show it, a lower bound above the colour count (which
// the colouring refutes), below the clique's size, or said to be the clique's but unlike its
// size, and a line other than a comment longer than 64 KiB (read past without being kept).
std::optional<Fault> read_claim(Text_input& in, int64_t n, Claim& claim);

} // namespace check
