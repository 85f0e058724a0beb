// The solution file of sparsecol-mpi, written by rank 0 in the solver's format.
#pragma once

#include "rank_graph.h"

#include <cstdint>
#include <string>
#include <vector>

struct Solution_claim {
    std::string instance;         // the instance file, for a comment
    uint64_t seed = 1;            // for a comment
    uint32_t colour_count = 0;    // K
    std::vector<uint32_t> clique; // the clique behind the bound, at rank 0
};

// Writes the colouring to target ("-" standard output; a regular file through a temporary file
// renamed over it, as the solver's solution file): comments, "s col K", "b B", "l V C" for every
// vertex 1..n in order, the colours sent to rank 0 by their owners in blocks, then "k S" and the
// "q V" lines of the clique. Collective; true on every rank when the file was written, else
// false, the reason written on standard error by rank 0.
bool write_gathered_solution(const std::string& target, const Solution_claim& claim, const Rank_graph& graph,
                             const std::vector<uint32_t>& colours);
