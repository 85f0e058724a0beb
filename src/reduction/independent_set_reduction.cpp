// The low-degree independent-set reduction.
//
// A vertex with fewer than lb neighbours can always be coloured after the rest of the graph,
// so it leaves the working graph. Reads and shrinks adjacency_list and remaining_vertex;
// pushes one frame on each reduction stack; writes reduce_time. Scratch: indicator, all clear
// at entry and exit.
#include "reduction/reduction.h"

#include "state/shared_state.h"

bool find_independent_set_sequentially(int64_t lb) {
    std::vector<int64_t> set;
    set.reserve(remaining_vertex.vec.size());
    for (const int64_t v : remaining_vertex.vec) {
        if (indicator[v] || static_cast<int64_t>(adjacency_list[v].size()) >= lb) continue;
        set.push_back(v);
        for (const int64_t w : adjacency_list[v]) indicator[w] = true;
    }
    for (const int64_t v : remaining_vertex.vec) indicator[v] = false;
    if (set.empty()) return false;
    all_independent_set.push_back(std::move(set));
    all_lb.push_back(static_cast<uint64_t>(lb));
    return true;
}

// Deletes v from the list of u: the last entry takes its place.
static void unlink(int64_t u, int64_t v) {
    std::vector<int64_t>& list = adjacency_list[u];
    for (int64_t& entry : list) {
        if (entry != v) continue;
        entry = list.back();
        list.pop_back();
        return;
    }
}

bool remove_independent_set(int64_t lb) {
    if (!find_independent_set_sequentially(lb)) return false;
    const std::vector<int64_t>& set = all_independent_set.back();
    std::vector<std::vector<int64_t>> saved_lists;
    saved_lists.reserve(set.size());
    for (const int64_t v : set) {
        for (const int64_t u : adjacency_list[v]) unlink(u, v);
        saved_lists.push_back(std::move(adjacency_list[v]));
        adjacency_list[v] = {};
        remaining_vertex.remove(v);
    }
    all_independent_set_adjacency_list.push_back(std::move(saved_lists));
    reduce_time = seconds_since_start();
    return true;
}
