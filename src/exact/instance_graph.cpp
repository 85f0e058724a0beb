// The whole graph and the reduced graph in compressed rows. The whole graph is gathered as
// directed entries: a remaining vertex's list gives its own row, a saved list of a removed
// vertex gives its row and the reverse entry in each neighbour's row, since the reduction
// deleted the removed vertex from those rows.
#include "exact/instance_graph.h"

#include "state/shared_state.h"

#include <numeric>

// Turns per-vertex counts in row_start[1..size] into row offsets.
static void offsets_from_counts(Core_graph& graph) {
    std::partial_sum(graph.row_start.begin(), graph.row_start.end(), graph.row_start.begin());
    graph.neighbour.resize(static_cast<std::size_t>(graph.row_start.back()));
}

// Calls entry(u, w) for every directed entry u -> w of the whole graph, vertices 1..n.
template <typename Entry> static void for_each_whole_entry(Entry entry) {
    const std::size_t n = adjacency_list.size() - 1;
    for (std::size_t u = 1; u <= n; ++u)
        for (const int64_t w : adjacency_list[u]) entry(static_cast<int64_t>(u), w);
    for (std::size_t frame = 0; frame < all_independent_set.size(); ++frame)
        for (std::size_t i = 0; i < all_independent_set[frame].size(); ++i) {
            const int64_t u = all_independent_set[frame][i];
            for (const int64_t w : all_independent_set_adjacency_list[frame][i]) {
                entry(u, w);
                entry(w, u);
            }
        }
}

Core_graph whole_graph() {
    Core_graph graph;
    const std::size_t n = adjacency_list.empty() ? 0 : adjacency_list.size() - 1;
    graph.vertex.resize(n);
    std::iota(graph.vertex.begin(), graph.vertex.end(), 1);
    graph.row_start.assign(n + 1, 0);
    if (n == 0) return graph;
    for_each_whole_entry([&](int64_t u, int64_t) { ++graph.row_start[static_cast<std::size_t>(u)]; });
    offsets_from_counts(graph);
    std::vector<int64_t> next(graph.row_start.begin(), graph.row_start.end() - 1);
    for_each_whole_entry([&](int64_t u, int64_t w) {
        graph.neighbour[static_cast<std::size_t>(next[static_cast<std::size_t>(u - 1)]++)] =
            static_cast<int32_t>(w - 1);
    });
    return graph;
}

Core_graph remaining_graph() {
    Core_graph graph;
    const std::vector<stored_t>& members = remaining_vertex.vec;
    std::vector<int32_t> local(adjacency_list.size(), -1);
    for (std::size_t i = 0; i < members.size(); ++i) {
        local[static_cast<std::size_t>(members[i])] = static_cast<int32_t>(i);
        graph.vertex.push_back(static_cast<int32_t>(members[i]));
    }
    graph.row_start.assign(members.size() + 1, 0);
    for (std::size_t i = 0; i < members.size(); ++i)
        graph.row_start[i + 1] = static_cast<int64_t>(adjacency_list[static_cast<std::size_t>(members[i])].size());
    offsets_from_counts(graph);
    std::size_t at = 0;
    for (const int64_t v : members)
        for (const int64_t w : adjacency_list[static_cast<std::size_t>(v)])
            graph.neighbour[at++] = local[static_cast<std::size_t>(w)];
    return graph;
}
