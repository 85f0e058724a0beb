// The direct encoding: one variable per vertex and colour, an at-least-one clause per vertex
// and a conflict clause per edge and colour. No at-most-one clauses: a model may give a vertex
// several colours, and any one of them is a proper choice.
#include "exact/colouring_encoding.h"

Encoding_size encoding_size(int64_t n, int64_t m, int32_t k) {
    return {n * k, n + m * k, n * k + 2 * m * k};
}

Encoding_cursor::Encoding_cursor(const Core_graph& graph, int32_t k, std::vector<int32_t> fixed)
    : graph_(graph), k_(k), fixed_(std::move(fixed)) {}

int64_t Encoding_cursor::literals_total() const {
    return encoding_size(graph_.size(), graph_.edge_count(), k_).literals + static_cast<int64_t>(fixed_.size());
}

int64_t Encoding_cursor::add_row(std::size_t row, const std::function<void(int32_t)>& add) const {
    if (row < fixed_.size()) {
        add(colour_variable(fixed_[row], static_cast<int32_t>(row), k_));
        add(0);
        return 1;
    }
    const auto n = static_cast<std::size_t>(graph_.size());
    if (row < fixed_.size() + n) {
        const auto v = static_cast<int32_t>(row - fixed_.size());
        for (int32_t c = 0; c < k_; ++c) add(colour_variable(v, c, k_));
        add(0);
        return k_;
    }
    const auto u = static_cast<int32_t>(row - fixed_.size() - n);
    int64_t literals = 0;
    for (int64_t p = graph_.row_start[u]; p < graph_.row_start[u + 1]; ++p) {
        const int32_t w = graph_.neighbour[p];
        if (w < u) continue;
        for (int32_t c = 0; c < k_; ++c) {
            add(-colour_variable(u, c, k_));
            add(-colour_variable(w, c, k_));
            add(0);
        }
        literals += 2 * int64_t{k_};
    }
    return literals;
}

bool Encoding_cursor::add_rows(int64_t literals, const std::function<void(int32_t)>& add) {
    for (int64_t piece = 0; piece < literals && !complete(); ++row_) {
        const int64_t row_literals = add_row(row_, add);
        piece += row_literals;
        added_ += row_literals;
    }
    return complete();
}

std::vector<int32_t> decode_colouring(int32_t n, int32_t k, const std::function<bool(int32_t)>& value) {
    std::vector<int32_t> colour(static_cast<std::size_t>(n), -1);
    for (int32_t v = 0; v < n; ++v)
        for (int32_t c = 0; c < k && colour[v] < 0; ++c)
            if (value(colour_variable(v, c, k))) colour[v] = c;
    return colour;
}
