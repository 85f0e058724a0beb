// The low-degree independent-set reduction.
//
// A vertex with fewer than lb neighbours can always be coloured after the rest of the graph,
// so it leaves the working graph. Reads and shrinks adjacency_list and remaining_vertex;
// pushes one frame on each reduction stack; writes reduce_time. Scratch: indicator, all clear
// at entry and exit; candidate_degree, as counts and positions of deletions and as positions
// within one neighbour list.
//
// Each removed vertex v is deleted from the list of each neighbour u by overwriting it with
// the last entry. The set is independent, so no removed vertex's own list changes, and each
// list's final order depends only on the order of the deletions made in it: those are made list
// by list, in the set's order, which leaves every list as deleting vertex after vertex would.
#include "reduction/reduction.h"

#include "state/shared_state.h"

#include <algorithm>

bool find_independent_set_sequentially(int64_t lb) {
    std::vector<stored_t> set;
    set.reserve(remaining_vertex.vec.size());
    for (const stored_t v : remaining_vertex.vec) {
        if (indicator[v] || static_cast<int64_t>(adjacency_list[v].size()) >= lb) continue;
        set.push_back(v);
        for (const stored_t w : adjacency_list[v]) indicator[w] = true;
    }
    for (const stored_t v : remaining_vertex.vec) indicator[v] = false;
    if (set.empty()) return false;
    all_independent_set.emplace_back(set.begin(), set.end());
    all_lb.push_back(static_cast<uint64_t>(lb));
    return true;
}

// Deletes v from the list of u: the last entry takes its place.
static void unlink(stored_t u, stored_t v) {
    auto& list = adjacency_list[u];
    for (stored_t& entry : list) {
        if (entry != v) continue;
        entry = list.back();
        list.pop_back();
        return;
    }
}

// Deletes the vertices, in their order, from the list of u, with the position of every entry
// known in candidate_degree instead of a search of the list for each one.
static void unlink_many(stored_t u, const stored_t* first, const stored_t* last) {
    auto& list = adjacency_list[u];
    for (std::size_t p = 0; p < list.size(); ++p) candidate_degree[list[p]] = static_cast<stored_t>(p);
    for (; first != last; ++first) {
        const stored_t p = candidate_degree[*first];
        const stored_t moved = list.back();
        list[p] = moved;
        candidate_degree[moved] = p;
        list.pop_back();
    }
}

// The removed vertices' lists of one frame, in the set's order.
using Saved_lists = decltype(all_independent_set_adjacency_list)::value_type;

// The deletions of one piece of the set, grouped by list: the group of lists[g] is
// vertices[begin[g] .. begin[g+1]), in the set's order.
struct Deletion_groups {
    std::vector<stored_t> lists;
    std::vector<std::size_t> begin;
    std::vector<stored_t> vertices;
};

// Groups the deletions of places first..last-1 by list with a counting pass and a placing
// pass over the saved lists; both visit the places in the set's order, so each group keeps it.
// Lists are numbered in the order first met, marked in indicator meanwhile; candidate_degree
// counts, then places, each list's deletions.
static void group_deletions(const std::vector<stored_t>& set, const Saved_lists& saved, std::size_t first,
                            std::size_t last, Deletion_groups& groups) {
    groups.lists.clear();
    groups.begin.clear();
    for (std::size_t i = first; i < last; ++i)
        for (const stored_t u : saved[i]) {
            if (!indicator[u]) {
                indicator[u] = true;
                groups.lists.push_back(u);
                candidate_degree[u] = 0;
            }
            ++candidate_degree[u];
        }
    std::size_t total = 0;
    for (const stored_t u : groups.lists) {
        groups.begin.push_back(total);
        total += static_cast<std::size_t>(candidate_degree[u]);
        candidate_degree[u] = static_cast<stored_t>(groups.begin.back());
        indicator[u] = false;
    }
    groups.begin.push_back(total);
    groups.vertices.resize(total);
    for (std::size_t i = first; i < last; ++i)
        for (const stored_t u : saved[i]) groups.vertices[static_cast<std::size_t>(candidate_degree[u]++)] = set[i];
}

// Deletes the removed vertices of places first..last-1 from their neighbours' lists.
static void unlink_places(const std::vector<stored_t>& set, const Saved_lists& saved, std::size_t first,
                          std::size_t last, Deletion_groups& groups) {
    group_deletions(set, saved, first, last, groups);
    for (std::size_t g = 0; g < groups.lists.size(); ++g) {
        const stored_t* begin = groups.vertices.data() + groups.begin[g];
        const stored_t* end = groups.vertices.data() + groups.begin[g + 1];
        if (end - begin == 1)
            unlink(groups.lists[g], *begin);
        else
            unlink_many(groups.lists[g], begin, end);
    }
}

// Deletions per piece: an eighth of all, within fixed bounds, so that the grouping's memory stays
// small beside the lists while few pieces share a list.
static std::size_t piece_size(const Saved_lists& saved) {
    std::size_t total = 0;
    for (const Neighbour_list& list : saved) total += list.size();
    return std::clamp(total / 8, std::size_t{1} << 16, std::size_t{1} << 20);
}

// Deletes every removed vertex from its neighbours' lists, given the removed vertices' saved
// lists in the set's order. The set is taken in consecutive pieces of a bounded number of
// deletions, piece after piece, which keeps each list's deletions in the set's order and the
// memory for them small.
static void unlink_from_neighbours(const std::vector<stored_t>& set, const Saved_lists& saved) {
    const std::size_t piece = piece_size(saved);
    Deletion_groups groups;
    for (std::size_t begin = 0; begin < set.size();) {
        std::size_t end = begin;
        std::size_t count = 0;
        while (end < set.size() && (end == begin || count + saved[end].size() <= piece)) count += saved[end++].size();
        unlink_places(set, saved, begin, end, groups);
        begin = end;
    }
}

bool remove_independent_set(int64_t lb) {
    if (!find_independent_set_sequentially(lb)) return false;
    const std::vector<stored_t>& set = all_independent_set.back();
    Saved_lists saved_lists;
    saved_lists.reserve(set.size());
    for (const stored_t v : set) {
        saved_lists.push_back(std::move(adjacency_list[v]));
        adjacency_list[v] = {};
        remaining_vertex.remove(v);
    }
    unlink_from_neighbours(set, saved_lists);
    all_independent_set_adjacency_list.push_back(std::move(saved_lists));
    reduce_time = seconds_since_start();
    return true;
}
