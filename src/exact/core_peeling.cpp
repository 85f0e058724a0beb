// Core peeling by a work list of vertices whose degree fell below k, and the greedy colouring
// of the peeled vertices in reverse order of removal.
#include "exact/core_peeling.h"

Peeled_core k_core(const Core_graph& graph, int32_t k) {
    const int32_t n = graph.size();
    std::vector<int64_t> degree(static_cast<std::size_t>(n));
    std::vector<bool> removed(static_cast<std::size_t>(n), false);
    Peeled_core result;
    for (int32_t v = 0; v < n; ++v) {
        degree[v] = graph.row_start[v + 1] - graph.row_start[v];
        if (degree[v] < k) {
            removed[v] = true;
            result.peeled.push_back(v);
        }
    }
    for (std::size_t next = 0; next < result.peeled.size(); ++next) {
        const int32_t v = result.peeled[next];
        for (int64_t p = graph.row_start[v]; p < graph.row_start[v + 1]; ++p) {
            const int32_t w = graph.neighbour[p];
            if (removed[w] || --degree[w] >= k) continue;
            removed[w] = true;
            result.peeled.push_back(w);
        }
    }
    std::vector<int32_t> local(static_cast<std::size_t>(n), -1);
    for (int32_t v = 0; v < n; ++v)
        if (!removed[v]) {
            local[v] = static_cast<int32_t>(result.origin.size());
            result.origin.push_back(v);
        }
    Core_graph& core = result.core;
    core.row_start.push_back(0);
    for (const int32_t v : result.origin) {
        core.vertex.push_back(graph.vertex[v]);
        for (int64_t p = graph.row_start[v]; p < graph.row_start[v + 1]; ++p)
            if (local[graph.neighbour[p]] >= 0) core.neighbour.push_back(local[graph.neighbour[p]]);
        core.row_start.push_back(static_cast<int64_t>(core.neighbour.size()));
    }
    return result;
}

void colour_peeled(const Core_graph& graph, const std::vector<int32_t>& peeled, std::vector<int32_t>& colour) {
    std::vector<int32_t> taken_by; // per colour: the last vertex for which a neighbour held it
    for (auto it = peeled.rbegin(); it != peeled.rend(); ++it) {
        const int32_t v = *it;
        const int64_t degree = graph.row_start[v + 1] - graph.row_start[v];
        if (taken_by.size() < static_cast<std::size_t>(degree) + 1)
            taken_by.resize(static_cast<std::size_t>(degree) + 1, -1);
        for (int64_t p = graph.row_start[v]; p < graph.row_start[v + 1]; ++p) {
            const int32_t c = colour[graph.neighbour[p]];
            if (c >= 0 && c <= degree) taken_by[c] = v;
        }
        int32_t lowest = 0;
        while (taken_by[lowest] == v) ++lowest;
        colour[v] = lowest;
    }
}

std::vector<int32_t> colour_back(const Core_graph& graph, const Peeled_core& peeled,
                                 const std::vector<int32_t>& core_colour) {
    std::vector<int32_t> colour(static_cast<std::size_t>(graph.size()), -1);
    for (std::size_t i = 0; i < peeled.origin.size(); ++i) colour[peeled.origin[i]] = core_colour[i];
    colour_peeled(graph, peeled.peeled, colour);
    return colour;
}
