// The instance reader: loads the graph of the instance file into the shared state.
#pragma once

#include "state/instance_format.h"
#include "state/parallel_scan.h"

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

// Opens the file, finds and echoes the header line, reads the edges in two passes (counting,
// then placing) and sizes every per-vertex and per-colour container to n+1 slots. Refuses a
// graph whose run would not fit in the memory this process may use, and a file that changes
// between the passes. Neighbour lists come out simple: each
// neighbour once, in the order of its first appearance, without growth slack. On a fault
// the shared state is left partly filled and must not be used. Without echo_header nothing
// is written on standard output.
// A plain file's edge section is read on threads, in chunks, as shape says (by default as the
// machine allows); the outcome is the same for every shape.
Read_outcome read_instance(const std::string& file, bool echo_header = true, const Scan_shape& shape = {});

// Loads n vertices and the edges ends[2k]--ends[2k+1], k < edge_count, as read_instance loads
// the edge section of a file, with the same rules and the same neighbour lists for the same
// edges in the same order. A fault's line is the number (from 1) of the edge it names.
Read_outcome load_edges(int64_t n, const int64_t* ends, std::size_t edge_count);

// The steps by which edges enter the graph, for the file and for any other source of edges that
// can be gone through twice, giving the same edges in the same order (an array, say):
//   1. memory_shortfall(n, 0, room) must be empty, then begin_graph(n);
//   2. first pass: for each batch, check_edges, which must find no fault, then count_edges;
//   3. memory_shortfall(n, counted_entries(), room) must be empty, then
//      allocate_neighbour_entries(counted_entries());
//   4. second pass: place_edges on the same batches in the same order; false means that the
//      edges are not those counted;
//   5. finish_graph(n, entries), which returns the number of distinct edges.
// A source whose second pass differs must be refused, and the state cleared.

// Sizes the n+1 neighbour lists, all empty, indicator, and the n+1 slices of the reader's own in
// which the passes count and place the entries until finish_graph makes them the lists.
void begin_graph(int64_t n);
// The first triple of the batch that names a vertex outside 1..n or joins a vertex to itself;
// origin, when not empty, says how n was read, for the reason.
std::optional<Input_fault> check_edges(const std::vector<Edge_triple>& batch, int64_t n,
                                       const std::string& origin = {});
// Counts each edge of the batch in both of its vertices' lists (sizes only, no entries yet).
void count_edges(const std::vector<Edge_triple>& batch);
// The number of entries counted over all lists.
uint64_t counted_entries();
// Takes one block for all entries and gives each list its slice, for place_edges to fill; the
// lists are ordinary lists again after finish_graph.
void allocate_neighbour_entries(uint64_t entries);
// Enters each edge of the batch in both lists, in batch order. False, at the first edge that
// would overfill a list's slice: those are not the edges counted.
bool place_edges(const std::vector<Edge_triple>& batch, uint64_t entries);
// The same two steps for entries sorted by list, as the threads of the parallel reading hand them
// over: count_entries counts one entry in the list of each target; place_entries enters each
// value in its target's list, in order, and returns how many it placed before the first that
// would overfill its list's slice.
struct Placed_entry {
    stored_t target;
    stored_t value;
};
void count_entries(const stored_t* targets, std::size_t count);
std::size_t place_entries(const Placed_entry* entries, std::size_t count);
// Drops repeats (keeping first appearances in order) on the given number of threads (0: as the
// machine and the graph's size allow), gives back the block's unused end, and sizes every other
// container. Returns the number of distinct edges. Every thread has ended when it returns.
uint64_t finish_graph(int64_t n, uint64_t entries, unsigned threads = 0);

// The rules and reasons of the reading, for a program that reads the edge section its own way
// (in byte ranges on several processes) and must refuse and warn exactly as read_instance does:
// the fault of the header search's outcome (none found, no vertex count, a negative count or one
// beyond the stored width; memory is not weighed here), the warnings about the header line, the
// warnings once the edges are counted (edges distinct edges held), how a count read from more
// than a number was read (for check_edges), the warning at a triple that cannot be read in full
// (the line of its word), and the fault of a file that changed between two readings.
std::optional<Input_fault> header_fault(const std::optional<Instance_header>& header, const Token_reader& in,
                                        const Header_clues& clues);
std::vector<Input_fault> header_notes(const Instance_header& header);
std::vector<Input_fault> edge_count_notes(const Instance_header& header, uint64_t edges);
std::string count_origin(const Instance_header& header);
Input_fault stopped_reading(uint64_t line);
Input_fault changed_between_passes(uint64_t line);

// read_instance for the driver: writes the notes as warnings and, on a fault, writes
// "in_file error" with the reason and ends the process with exit status 1.
void build(std::string file);
