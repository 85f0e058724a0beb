// The core ordering, by the bucket method: positions of remaining_vertex.vec sit in one
// array sorted by current degree, with the first place of each degree's bucket recorded, so
// lowering a degree by one is an exchange of two places and a boundary moving by one.
//
// Reads remaining_vertex (vec and index) and adjacency_list, unchanged; writes vertex_sorted,
// which ends as the remaining vertices by non-decreasing core number, in peeling order.
#include "colouring/colouring.h"

#include "state/instance_format.h"
#include "state/shared_state.h"

#include <algorithm>

// Peeling reaches vertices in scattered order: start loading, a few steps early, the list
// header of a vertex still to be peeled, then its entries, then their positions. A later
// exchange may move other vertices into those places, which costs only a wasted fetch.
static void fetch_ahead(const std::vector<stored_t>& vec, std::size_t i, std::size_t m) {
    constexpr std::size_t header_ahead = 8;
    constexpr std::size_t list_ahead = 4;
    constexpr std::size_t index_ahead = 2;
    if (i + header_ahead < m) prefetch(&adjacency_list[vec[vertex_sorted[i + header_ahead]]]);
    if (i + list_ahead < m) {
        const auto& list = adjacency_list[vec[vertex_sorted[i + list_ahead]]];
        if (!list.empty()) prefetch(&list[0]);
    }
    if (i + index_ahead < m)
        for (const stored_t w : adjacency_list[vec[vertex_sorted[i + index_ahead]]])
            prefetch(&remaining_vertex.index[w]);
}

void kcore_decomposition() {
    const std::vector<stored_t>& vec = remaining_vertex.vec;
    const std::size_t m = vec.size();
    vertex_sorted.resize(m);
    if (m == 0) return;

    std::vector<stored_t> deg(m, 0);
    for (std::size_t p = 0; p < m; ++p) deg[p] = static_cast<stored_t>(adjacency_list[vec[p]].size());
    const stored_t md = *std::max_element(deg.begin(), deg.end());

    std::vector<stored_t> bin(static_cast<std::size_t>(md) + 1, 0);
    for (const stored_t d : deg) ++bin[d];
    stored_t start = 0;
    for (stored_t& entry : bin) {
        const stored_t count = entry;
        entry = start;
        start += count;
    }

    std::vector<stored_t> pos(m, 0);
    for (std::size_t p = 0; p < m; ++p) {
        pos[p] = bin[deg[p]];
        vertex_sorted[pos[p]] = static_cast<stored_t>(p);
        ++bin[deg[p]];
    }
    for (stored_t d = md; d >= 1; --d) bin[d] = bin[d - 1];
    bin[0] = 0;

    for (std::size_t i = 0; i < m; ++i) {
        fetch_ahead(vec, i, m);
        const stored_t p = vertex_sorted[i];
        for (const stored_t w : adjacency_list[vec[p]]) {
            const stored_t q = remaining_vertex.index[w];
            if (deg[q] <= deg[p]) continue;
            const stored_t d = deg[q];
            const stored_t first = bin[d];
            const stored_t q2 = vertex_sorted[first];
            vertex_sorted[pos[q]] = q2;
            vertex_sorted[first] = q;
            pos[q2] = pos[q];
            pos[q] = first;
            ++bin[d];
            --deg[q];
        }
    }

    for (stored_t& entry : vertex_sorted) entry = vec[entry];
}
