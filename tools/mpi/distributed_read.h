// The instance file read by all ranks at once into their Rank_graphs.
#pragma once

#include "rank_graph.h"
#include "state/instance_reader.h"

#include <string>

// Reads the file as the solver reads it (the same rules, the same reasons, the same warnings)
// into graph on every rank; rank 0 echoes the header line on standard output as it is found. A
// plain regular file is read in byte ranges, one per rank, each from the first line that begins
// in it; anything else (gzip data, a stream, copied first as the solver copies it) is read by
// rank 0 alone. The edges go to the owners of their ends in rounds of at most round_edges edges
// per rank. The outcome's notes are rank 0's to write; a fault found on any rank is every rank's
// (its text at rank 0), and graph is then not to be used.
Read_outcome read_distributed(const std::string& file, Rank_graph& graph, uint64_t round_edges);
