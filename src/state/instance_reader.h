// The instance reader: loads the graph of the instance file into the shared state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A defect of the instance file: the line it was found on (0 for none) and what is wrong.
struct Input_fault {
    uint64_t line = 0;
    std::string what;
};

struct Read_outcome {
    std::optional<Input_fault> fault; // set when the instance cannot be used
    std::vector<Input_fault> notes;   // defects that do not stop the run, for standard error
};

// Opens the file, finds and echoes the header line, reads the edges and sizes every
// per-vertex and per-colour container to n+1 slots. Neighbour lists come out simple: each
// neighbour once, in the order of its first appearance, without growth slack. On a fault
// the shared state is left partly filled and must not be used. Without echo_header nothing
// is written on standard output.
Read_outcome read_instance(const std::string& file, bool echo_header = true);

// Loads n vertices and the edges ends[2k]--ends[2k+1], k < edge_count, as read_instance loads
// the edge section of a file, with the same rules and the same neighbour lists for the same
// edges in the same order. A fault's line is the number (from 1) of the edge it names.
Read_outcome load_edges(int64_t n, const int64_t* ends, std::size_t edge_count);

// read_instance for the driver: writes the notes as warnings and, on a fault, writes
// "in_file error" with the reason and ends the process with exit status 1.
void build(std::string file);
