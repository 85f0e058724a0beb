// The core ordering, by the bucket method: the remaining vertices sit in one array sorted by
// current degree, with the first place of each degree's bucket recorded, so lowering a degree by
// one is an exchange of two places and a boundary moving by one.
//
// Reads remaining_vertex.vec and adjacency_list, unchanged; writes vertex_sorted, which ends as
// the remaining vertices by non-decreasing core number, in peeling order. Scratch:
// candidate_degree, whose slots of the remaining vertices end as their core numbers.
#include "colouring/colouring.h"

#include "state/instance_format.h"
#include "state/shared_state.h"

#include <algorithm>
#include <memory>

// Peeling reaches vertices in scattered order: start loading, a few steps early, the list
// header of a vertex still to be peeled, then its entries, then their degrees. A later
// exchange may move other vertices into those places, which costs only a wasted fetch.
static void fetch_ahead(const stored_t* deg, std::size_t i, std::size_t m) {
    constexpr std::size_t header_ahead = 8;
    constexpr std::size_t list_ahead = 4;
    constexpr std::size_t degree_ahead = 2;
    if (i + header_ahead < m) prefetch(&adjacency_list[vertex_sorted[i + header_ahead]]);
    if (i + list_ahead < m) {
        const auto& list = adjacency_list[vertex_sorted[i + list_ahead]];
        if (!list.empty()) prefetch(&list[0]);
    }
    if (i + degree_ahead < m)
        for (const stored_t w : adjacency_list[vertex_sorted[i + degree_ahead]]) prefetch(&deg[w]);
}

// The steps run on vertices instead of their positions in vec: the degree and the place of
// remaining vertex v are kept in its own slots, deg[v] (in candidate_degree) and place[v], so
// that a neighbour's degree is one read instead of two. The exchanges are those on positions,
// position p standing for vec[p], so the order is the same.
void kcore_decomposition() {
    const std::vector<stored_t>& vec = remaining_vertex.vec;
    const std::size_t m = vec.size();
    vertex_sorted.resize(m);
    if (m == 0) return;

    stored_t* const deg = candidate_degree.data();
    stored_t md = 0;
    for (const stored_t v : vec) {
        deg[v] = static_cast<stored_t>(adjacency_list[v].size());
        md = std::max(md, deg[v]);
    }

    std::vector<stored_t> bin(static_cast<std::size_t>(md) + 1, 0);
    for (const stored_t v : vec) ++bin[deg[v]];
    stored_t start = 0;
    for (stored_t& entry : bin) {
        const stored_t count = entry;
        entry = start;
        start += count;
    }

    // Only the slots of remaining vertices are written and read: no need to clear the rest.
    const std::unique_ptr<stored_t[]> place(new stored_t[adjacency_list.size()]);
    for (const stored_t v : vec) {
        place[v] = bin[deg[v]];
        vertex_sorted[place[v]] = v;
        ++bin[deg[v]];
    }
    for (stored_t d = md; d >= 1; --d) bin[d] = bin[d - 1];
    bin[0] = 0;

    for (std::size_t i = 0; i < m; ++i) {
        fetch_ahead(deg, i, m);
        const stored_t v = vertex_sorted[i];
        for (const stored_t w : adjacency_list[v]) {
            if (deg[w] <= deg[v]) continue;
            const stored_t d = deg[w];
            const stored_t first = bin[d];
            const stored_t w2 = vertex_sorted[first];
            vertex_sorted[place[w]] = w2;
            vertex_sorted[first] = w;
            place[w2] = place[w];
            place[w] = first;
            ++bin[d];
            --deg[w];
        }
    }
}
