// The randomised clique bound.
//
// Reads remaining_vertex.vec, adjacency_list, proportion, bms_count and best_color_num; raises
// max_clique_size and keeps the members of that clique in best_clique. Scratch: indicator marks candidates and is all
// clear again at the end of every extension step; candidate_degree[c] counts, for each candidate c, the entries of c's
// list that are candidates, and is left stale (even negative) afterwards.
//
// Each start draws its vertex by exchanging one position of a private copy of the start order,
// so starts never repeat within a call. A start is abandoned as soon as it cannot produce a
// clique larger than the running bound.
#include "bound/clique_bound.h"

#include "state/shared_state.h"

#include <cstdlib>

static uint64_t number_of_starts(uint64_t vertices) {
    const uint64_t starts = vertices / static_cast<uint64_t>(static_cast<int64_t>(proportion));
    return starts == 0 ? 1 : starts;
}

// The candidates are the neighbours of v, in the order of v's list, with their candidate degrees.
static void collect_candidates(int64_t v, std::vector<int64_t>& candidates) {
    candidates.clear();
    for (const int64_t u : adjacency_list[v]) {
        candidates.push_back(u);
        candidate_degree[u] = 0;
        indicator[u] = true;
    }
    for (const int64_t c : candidates)
        for (const int64_t w : adjacency_list[c])
            if (indicator[w]) ++candidate_degree[c];
    for (const int64_t u : adjacency_list[v]) indicator[u] = false;
}

// The candidate of largest candidate degree, the first one on ties.
static int64_t scan_for_best(const std::vector<int64_t>& candidates) {
    int64_t best = candidates.front();
    for (std::size_t p = 1; p < candidates.size(); ++p)
        if (candidate_degree[candidates[p]] > candidate_degree[best]) best = candidates[p];
    return best;
}

// The best of exactly bms_count random samples, drawn with replacement; the earlier one on ties.
static int64_t sample_for_best(const std::vector<int64_t>& candidates) {
    const uint64_t k = candidates.size();
    int64_t best = candidates[static_cast<uint64_t>(std::rand()) % k];
    for (uint64_t drawn = 1; drawn < bms_count; ++drawn) {
        const int64_t y = candidates[static_cast<uint64_t>(std::rand()) % k];
        if (candidate_degree[y] > candidate_degree[best]) best = y;
    }
    return best;
}

// Keeps only the candidates adjacent to x (x itself goes too), overwriting each dropped one
// with the last candidate and taking its list off the candidate degrees.
static void keep_neighbours_of(int64_t x, std::vector<int64_t>& candidates) {
    for (const int64_t c : candidates) indicator[c] = true;
    for (const int64_t w : adjacency_list[x]) indicator[w] = false;
    std::size_t p = 0;
    while (p < candidates.size()) {
        const int64_t y = candidates[p];
        if (!indicator[y]) {
            ++p;
            continue;
        }
        indicator[y] = false;
        for (const int64_t w : adjacency_list[y]) --candidate_degree[w];
        candidates[p] = candidates.back();
        candidates.pop_back();
    }
}

// Grows one clique from v while it can still beat bound; returns the size it reached, with its
// members (v first, then each vertex in the order added) in clique.
static int64_t grow_clique(int64_t v, int64_t bound, std::vector<int64_t>& candidates, std::vector<int64_t>& clique) {
    collect_candidates(v, candidates);
    clique.assign(1, v);
    while (!candidates.empty()) {
        const int64_t x = candidates.size() <= bms_count ? scan_for_best(candidates) : sample_for_best(candidates);
        if (static_cast<int64_t>(clique.size()) + candidate_degree[x] < bound) break;
        keep_neighbours_of(x, candidates);
        clique.push_back(x);
    }
    return static_cast<int64_t>(clique.size());
}

int64_t find_color_lower_bound2(int64_t lb) {
    std::vector<int64_t> start_order = remaining_vertex.vec;
    const uint64_t vertices = start_order.size();
    const uint64_t starts = number_of_starts(vertices);
    int64_t bound = lb;
    std::vector<int64_t> candidates;
    std::vector<int64_t> clique;
    for (uint64_t i = 0; i < starts; ++i) {
        const uint64_t r = static_cast<uint64_t>(std::rand()) % (vertices - i);
        std::swap(start_order[i], start_order[i + r]);
        const int64_t v = start_order[i];
        if (static_cast<int64_t>(adjacency_list[v].size()) < bound) continue;
        const int64_t size = grow_clique(v, bound, candidates, clique);
        if (size > bound) bound = size;
        if (max_clique_size < size) {
            max_clique_size = size;
            best_clique = clique;
        }
        if (static_cast<uint64_t>(max_clique_size) == best_color_num) return bound;
    }
    return bound;
}
