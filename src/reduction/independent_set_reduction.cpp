// The low-degree independent-set reduction.
//
// A vertex with fewer than lb neighbours can always be coloured after the rest of the graph,
// so it leaves the working graph. Reads and shrinks adjacency_list and remaining_vertex;
// pushes one frame on each reduction stack; writes reduce_time. Scratch: indicator, all clear
// at entry and exit; candidate_degree, as positions within one neighbour list.
//
// Each removed vertex v is deleted from the list of each neighbour u by overwriting it with
// the last entry. The set is independent, so no removed vertex's own list changes, and each
// list's final order depends only on the order of the deletions made in it: those are made list
// by list, in the set's order, which leaves every list as deleting vertex after vertex would.
#include "reduction/reduction.h"

#include "state/shared_state.h"

#include <algorithm>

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
    Neighbour_list& list = adjacency_list[u];
    for (int64_t& entry : list) {
        if (entry != v) continue;
        entry = list.back();
        list.pop_back();
        return;
    }
}

// Deletes the vertices, in their order, from the list of u, with the position of every entry
// known in candidate_degree instead of a search of the list for each one.
static void unlink_many(int64_t u, const int64_t* first, const int64_t* last) {
    Neighbour_list& list = adjacency_list[u];
    for (std::size_t p = 0; p < list.size(); ++p) candidate_degree[list[p]] = static_cast<int64_t>(p);
    for (; first != last; ++first) {
        const int64_t p = candidate_degree[*first];
        const int64_t moved = list.back();
        list[p] = moved;
        candidate_degree[moved] = p;
        list.pop_back();
    }
}

struct Deletion {
    int64_t list;      // the neighbour whose list loses the vertex
    std::size_t place; // the removed vertex's place in the set
};

// Deletes the removed vertices of places begin..end-1 from their neighbours' lists. A vertex
// stands at most once in a list, so ordering the deletions by list and then by place in the set
// keeps each list's deletions in the set's order.
static void unlink_places(const std::vector<int64_t>& set, const std::vector<Neighbour_list>& saved, std::size_t begin,
                          std::size_t end, std::vector<Deletion>& deletions) {
    deletions.clear();
    for (std::size_t i = begin; i < end; ++i)
        for (const int64_t u : saved[i]) deletions.push_back({u, i});
    std::sort(deletions.begin(), deletions.end(), [](const Deletion& a, const Deletion& b) {
        return a.list != b.list ? a.list < b.list : a.place < b.place;
    });
    std::vector<int64_t> vertices;
    for (std::size_t first = 0; first < deletions.size();) {
        const int64_t u = deletions[first].list;
        std::size_t last = first;
        vertices.clear();
        while (last < deletions.size() && deletions[last].list == u) vertices.push_back(set[deletions[last++].place]);
        if (vertices.size() == 1)
            unlink(u, vertices.front());
        else
            unlink_many(u, vertices.data(), vertices.data() + vertices.size());
        first = last;
    }
}

// Deletes every removed vertex from its neighbours' lists, given the removed vertices' saved
// lists in the set's order. The set is taken in consecutive pieces of a bounded number of
// deletions, piece after piece, which keeps each list's deletions in the set's order and the
// memory for them small.
static void unlink_from_neighbours(const std::vector<int64_t>& set, const std::vector<Neighbour_list>& saved) {
    constexpr std::size_t piece = std::size_t{1} << 20;
    std::vector<Deletion> deletions;
    for (std::size_t begin = 0; begin < set.size();) {
        std::size_t end = begin;
        std::size_t count = 0;
        while (end < set.size() && (end == begin || count + saved[end].size() <= piece)) count += saved[end++].size();
        unlink_places(set, saved, begin, end, deletions);
        begin = end;
    }
}

bool remove_independent_set(int64_t lb) {
    if (!find_independent_set_sequentially(lb)) return false;
    const std::vector<int64_t>& set = all_independent_set.back();
    std::vector<Neighbour_list> saved_lists;
    saved_lists.reserve(set.size());
    for (const int64_t v : set) {
        saved_lists.push_back(std::move(adjacency_list[v]));
        adjacency_list[v] = {};
        remaining_vertex.remove(v);
    }
    unlink_from_neighbours(set, saved_lists);
    all_independent_set_adjacency_list.push_back(std::move(saved_lists));
    reduce_time = seconds_since_start();
    return true;
}
