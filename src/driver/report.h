// The report printed on standard output at the end of the run.
#pragma once

#include <cstdint>
#include <optional>

// The number of edges among the remaining vertices.
uint64_t remaining_edge_count();

// "p e ", the number of remaining vertices, a blank and the number of edges among them.
void output_graph_size();

// The report lines: reduction time and reduced graph, time and number of colours of the
// incumbent, the clique bound, with lower_bound given (runs with an exact phase) the line
// "lower bound = L", and "optimal solution found" when the colours meet the bound (the clique's,
// or lower_bound when given) or an empty line (no last line when the colouring has fewer colours
// than the bound).
void print_report(std::optional<int64_t> lower_bound = std::nullopt);
