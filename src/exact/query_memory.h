// Whether a query of the exact phase fits in the memory left to the process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Bytes that CaDiCaL holds at most for the encoding of a core of n vertices and m edges in k
// colours: its literals at a measured cost each, and a fixed allowance.
uint64_t query_bytes(int64_t n, int64_t m, int32_t k);

// The reason why the query cannot be numbered: more variables than the solver can number.
std::optional<std::string> query_numbering_shortfall(int64_t n, int64_t m, int32_t k);

// The reason why the query cannot be built (too many variables for the solver, or more memory
// than the memory admission finds left to the process), else nothing. Measures the room anew.
std::optional<std::string> query_shortfall(int64_t n, int64_t m, int32_t k);
