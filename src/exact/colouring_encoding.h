// The CNF of "this graph has a colouring with k colours".
#pragma once

#include "exact/core_graph.h"

#include <cstdint>
#include <functional>
#include <vector>

// The size of the encoding of a graph of n vertices and m edges in k colours, fixed vertices aside
// (each adds a unit clause).
struct Encoding_size {
    int64_t variables; // n * k
    int64_t clauses;   // n + m * k
    int64_t literals;  // n * k + 2 * m * k
};
Encoding_size encoding_size(int64_t n, int64_t m, int32_t k);

// The variable that says local vertex v has colour c (0 <= c < k): v * k + c + 1.
inline int32_t colour_variable(int32_t v, int32_t c, int32_t k) {
    return v * k + c + 1;
}

// Hands the clauses, each as its literals followed by 0, to add: first a unit clause giving
// fixed[i] colour i (fixed lists pairwise adjacent vertices, at most k of them: colours are
// interchangeable, so a clique may take 0, 1, ... at no loss), then per vertex the clause that it
// has one of the k colours, then per edge u < w and colour c the clause that u and w do not both
// have c. A vertex with several true variables may take any one of them.
void encode_colouring(const Core_graph& graph, int32_t k, const std::vector<int32_t>& fixed,
                      const std::function<void(int32_t)>& add);

// The colour of every vertex in a model: the lowest c whose variable value(c) calls true.
std::vector<int32_t> decode_colouring(int32_t n, int32_t k, const std::function<bool(int32_t)>& value);
