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

// The clauses of the encoding, handed out in pieces so that a caller can stop between them and go
// on later. Each clause goes to add as its literals followed by 0: first a unit clause giving
// fixed[i] colour i (fixed lists pairwise adjacent vertices, at most k of them: colours are
// interchangeable, so a clique may take 0, 1, ... at no loss), then per vertex the clause that it
// has one of the k colours, then per edge u < w and colour c the clause that u and w do not both
// have c. A vertex with several true variables may take any one of them. The clauses are grouped
// in rows (a fixed vertex's unit clause, a vertex's clause of its colours, the clauses of a vertex's
// edges to its later neighbours), and a piece is a run of whole rows. The graph must outlive the
// cursor.
class Encoding_cursor {
  public:
    Encoding_cursor(const Core_graph& graph, int32_t k, std::vector<int32_t> fixed);

    // Hands out the next rows to add, until at least `literals` literals (the zeros not counted)
    // went out in this call or the encoding is complete. Returns whether it is complete.
    bool add_rows(int64_t literals, const std::function<void(int32_t)>& add);
    bool complete() const { return row_ == rows(); }
    // Literals handed out so far, and in the whole encoding (the zeros not counted).
    int64_t literals_added() const { return added_; }
    int64_t literals_total() const;

  private:
    std::size_t rows() const { return fixed_.size() + 2 * static_cast<std::size_t>(graph_.size()); }
    // Hands out one row; returns its literals.
    int64_t add_row(std::size_t row, const std::function<void(int32_t)>& add) const;

    const Core_graph& graph_;
    int32_t k_;
    std::vector<int32_t> fixed_;
    std::size_t row_ = 0; // the next row to hand out
    int64_t added_ = 0;
};

// The colour of every vertex in a model: the lowest c whose variable value(c) calls true.
std::vector<int32_t> decode_colouring(int32_t n, int32_t k, const std::function<bool(int32_t)>& value);
