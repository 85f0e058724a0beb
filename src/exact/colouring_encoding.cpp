// The direct encoding: one variable per vertex and colour, an at-least-one clause per vertex
// and a conflict clause per edge and colour. No at-most-one clauses: a model may give a vertex
// several colours, and any one of them is a proper choice.
#include "exact/colouring_encoding.h"

Encoding_size encoding_size(int64_t n, int64_t m, int32_t k) {
    return {n * k, n + m * k, n * k + 2 * m * k};
}

void encode_colouring(const Core_graph& graph, int32_t k, const std::vector<int32_t>& fixed,
                      const std::function<void(int32_t)>& add) {
    for (std::size_t i = 0; i < fixed.size(); ++i) {
        add(colour_variable(fixed[i], static_cast<int32_t>(i), k));
        add(0);
    }
    for (int32_t v = 0; v < graph.size(); ++v) {
        for (int32_t c = 0; c < k; ++c) add(colour_variable(v, c, k));
        add(0);
    }
    for (int32_t u = 0; u < graph.size(); ++u)
        for (int64_t p = graph.row_start[u]; p < graph.row_start[u + 1]; ++p) {
            const int32_t w = graph.neighbour[p];
            if (w < u) continue;
            for (int32_t c = 0; c < k; ++c) {
                add(-colour_variable(u, c, k));
                add(-colour_variable(w, c, k));
                add(0);
            }
        }
}

std::vector<int32_t> decode_colouring(int32_t n, int32_t k, const std::function<bool(int32_t)>& value) {
    std::vector<int32_t> colour(static_cast<std::size_t>(n), -1);
    for (int32_t v = 0; v < n; ++v)
        for (int32_t c = 0; c < k && colour[v] < 0; ++c)
            if (value(colour_variable(v, c, k))) colour[v] = c;
    return colour;
}
