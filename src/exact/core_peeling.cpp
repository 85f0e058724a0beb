// Core peeling by a work list of vertices whose degree fell below k, the sizes of all cores from
// the vertices' core numbers, and the greedy colouring of the peeled vertices in reverse order of
// removal.
#include "exact/core_peeling.h"

#include <algorithm>

// The core number of every vertex (the largest d whose d-core holds it), by the bucket algorithm
// of Batagelj and Zaversnik: the vertices in order of their degree left, the smallest removed
// first, each removal moving its neighbours of larger degree one bucket down.
static std::vector<int32_t> core_numbers(const Core_graph& graph) {
    const int32_t n = graph.size();
    // These start as plain degrees and end as core numbers, since the main loop lowers a degree
    // only while it is above the level being removed.
    std::vector<int32_t> degree(static_cast<std::size_t>(n));
    int32_t largest = 0;
    for (int32_t v = 0; v < n; ++v) {
        degree[v] = static_cast<int32_t>(graph.row_start[v + 1] - graph.row_start[v]);
        largest = std::max(largest, degree[v]);
    }
    // Counting one slot up makes the prefix sum give bucket d the number of vertices of smaller
    // degree. Degrees 2, 1, 1 count to 0, 0, 2, 1 and sum to 0, 0, 2, 3, so bucket 1 starts at
    // place 0 and bucket 2 at place 2.
    std::vector<int32_t> bucket_start(static_cast<std::size_t>(largest) + 2, 0);
    for (int32_t v = 0; v < n; ++v) ++bucket_start[degree[v] + 1];
    for (std::size_t d = 1; d < bucket_start.size(); ++d) bucket_start[d] += bucket_start[d - 1];
    std::vector<int32_t> order(static_cast<std::size_t>(n));
    std::vector<int32_t> position(static_cast<std::size_t>(n));
    // A copy is advanced while placing, because the main loop still needs the bucket starts
    // themselves.
    std::vector<int32_t> next_free(bucket_start.begin(), bucket_start.end() - 1);
    for (int32_t v = 0; v < n; ++v) {
        position[v] = next_free[degree[v]]++;
        order[position[v]] = v;
    }
    for (int32_t i = 0; i < n; ++i) {
        const int32_t v = order[i];
        for (int64_t p = graph.row_start[v]; p < graph.row_start[v + 1]; ++p) {
            const int32_t w = graph.neighbour[p];
            // Skipping equal or smaller degrees leaves removed vertices alone and keeps a degree
            // from falling below the current level. It also means that only buckets lying wholly
            // behind place i are ever shifted.
            if (degree[w] <= degree[v]) continue;
            // w moves to the front of its bucket, which then starts one place later.
            const int32_t front = order[bucket_start[degree[w]]];
            std::swap(order[position[w]], order[bucket_start[degree[w]]]);
            std::swap(position[w], position[front]);
            // The place w now holds becomes the last one of the bucket below, so order stays
            // sorted by degree without moving anything else.
            ++bucket_start[degree[w]];
            --degree[w];
        }
    }
    return degree;
}

Core_sizes core_sizes(const Core_graph& graph) {
    const std::vector<int32_t> core_number = core_numbers(graph);
    const int32_t degeneracy = core_number.empty() ? -1 : *std::max_element(core_number.begin(), core_number.end());
    Core_sizes sizes;
    // A graph without vertices has degeneracy -1 and so gets empty lists.
    sizes.vertices.assign(static_cast<std::size_t>(degeneracy + 1), 0);
    sizes.edges.assign(static_cast<std::size_t>(degeneracy + 1), 0);
    for (int32_t v = 0; v < graph.size(); ++v) {
        // At first each vertex and edge is counted only at the highest d whose core holds it; for
        // an edge that is the smaller core number of its ends.
        ++sizes.vertices[core_number[v]];
        for (int64_t p = graph.row_start[v]; p < graph.row_start[v + 1]; ++p)
            if (graph.neighbour[p] > v) ++sizes.edges[std::min(core_number[v], core_number[graph.neighbour[p]])];
    }
    // The d-core contains the (d+1)-core, so summing downwards gives the full sizes. A triangle
    // with one pendant vertex has vertex counts 0, 1, 3, which become 4, 4, 3.
    for (int32_t d = degeneracy - 1; d >= 0; --d) {
        sizes.vertices[d] += sizes.vertices[d + 1];
        sizes.edges[d] += sizes.edges[d + 1];
    }
    return sizes;
}

int64_t Core_sizes::vertices_of(int32_t d) const {
    return d <= degeneracy() ? vertices[static_cast<std::size_t>(d)] : 0;
}

int64_t Core_sizes::edges_of(int32_t d) const {
    return d <= degeneracy() ? edges[static_cast<std::size_t>(d)] : 0;
}

Peeled_core k_core(const Core_graph& graph, int32_t k) {
    const int32_t n = graph.size();
    std::vector<int64_t> degree(static_cast<std::size_t>(n));
    std::vector<bool> removed(static_cast<std::size_t>(n), false);
    Peeled_core result;
    for (int32_t v = 0; v < n; ++v) {
        degree[v] = graph.row_start[v + 1] - graph.row_start[v];
        // Marking a vertex as removed when it is listed, not when it is processed, keeps it from
        // being listed twice.
        if (degree[v] < k) {
            removed[v] = true;
            result.peeled.push_back(v);
        }
    }
    // The list of peeled vertices doubles as the work queue and grows inside the loop, hence the
    // index instead of iterators.
    for (std::size_t next = 0; next < result.peeled.size(); ++next) {
        const int32_t v = result.peeled[next];
        for (int64_t p = graph.row_start[v]; p < graph.row_start[v + 1]; ++p) {
            const int32_t w = graph.neighbour[p];
            // The degree is lowered only for vertices still present, and w goes at the moment it
            // drops to k-1.
            if (removed[w] || --degree[w] >= k) continue;
            removed[w] = true;
            result.peeled.push_back(w);
        }
    }
    std::vector<int32_t> local(static_cast<std::size_t>(n), -1);
    for (int32_t v = 0; v < n; ++v)
        if (!removed[v]) {
            // Local indices follow ascending graph indices, so core rows keep the neighbour order
            // of the graph's rows.
            local[v] = static_cast<int32_t>(result.origin.size());
            result.origin.push_back(v);
        }
    Core_graph& core = result.core;
    // This leading 0 keeps the row invariant even when everything was peeled.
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
        // Among the colours 0 to degree at least one is free, as the neighbours hold at most
        // degree of them, so the search below stays within these slots.
        if (taken_by.size() < static_cast<std::size_t>(degree) + 1)
            taken_by.resize(static_cast<std::size_t>(degree) + 1, -1);
        for (int64_t p = graph.row_start[v]; p < graph.row_start[v + 1]; ++p) {
            const int32_t c = colour[graph.neighbour[p]];
            // Stamping with v saves clearing the list between vertices. Neighbours peeled earlier
            // than v are still -1 and do not count. With three neighbours coloured 0, 1 and 5, the
            // 5 is ignored and v gets 2.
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
    // The core's colours must be in place before the peeled vertices are coloured around them; the
    // rest stay -1 until then.
    for (std::size_t i = 0; i < peeled.origin.size(); ++i) colour[peeled.origin[i]] = core_colour[i];
    colour_peeled(graph, peeled.peeled, colour);
    return colour;
}
