// The report printed on standard output at the end of the run.
#pragma once

#include <cstdint>

// The number of edges among the remaining vertices.
uint64_t remaining_edge_count();

// "p e ", the number of remaining vertices, a blank and the number of edges among them.
void output_graph_size();

// The report lines: reduction time and reduced graph, time and number of colours of the
// incumbent, the clique bound, and "optimal solution found" or an empty line (no fourth line
// when the colouring has fewer colours than the bound).
void print_report();
