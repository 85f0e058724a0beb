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
// the shared state is left partly filled and must not be used.
Read_outcome read_instance(const std::string& file);

// read_instance for the driver: writes the notes as warnings and, on a fault, writes
// "in_file error" with the reason and ends the process with exit status 1.
void build(std::string file);
