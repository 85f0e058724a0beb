// The randomised clique bound.
//
// Reads remaining_vertex.vec, adjacency_list, proportion, bms_count and best_color_num; raises
// max_clique_size. Scratch: indicator marks candidates and is all clear again at the end of
// every extension step (while the candidates are first collected, a private byte per vertex
// marks them instead); candidate_degree[c] counts, for each candidate c, the entries of c's
// list that are candidates, and is left stale (even negative) for every other vertex.
//
// Each start draws its vertex by exchanging one position of a private copy of the start order,
// so starts never repeat within a call. A start is abandoned as soon as it cannot produce a
// clique larger than the running bound.
#include "bound/clique_bound.h"

#include "state/instance_format.h"
#include "state/shared_state.h"

#include <cstdlib>

static uint64_t number_of_starts(uint64_t vertices) {
    const uint64_t starts = vertices / static_cast<uint64_t>(static_cast<int64_t>(proportion));
    return starts == 0 ? 1 : starts;
}

// Fetches the start of v's list ahead of its walk.
static void prefetch_list(int64_t v) {
    const auto& list = adjacency_list[v];
    if (!list.empty()) prefetch(&list[0]);
}

static uint64_t list_length(int64_t v) {
    return adjacency_list[v].size();
}

// One byte per vertex, 1 while it is a candidate of the start being collected: a byte is read
// with fewer instructions than a bit of indicator in the hottest loop of the search.
static std::vector<uint8_t> candidate_mark;

// The candidates are the neighbours of v, in the order of v's list, with their candidate degrees.
// Every edge between two candidates is seen from both ends, so the longest list is never walked:
// its owner's count is the number of other candidates whose lists hold it.
static void collect_candidates(int64_t v, std::vector<int64_t>& candidates) {
    candidates.clear();
    int64_t longest = 0;
    for (const int64_t u : adjacency_list[v]) {
        candidates.push_back(u);
        candidate_degree[u] = 0;
        candidate_mark[u] = 1;
        if (longest == 0 || list_length(u) > list_length(longest)) longest = u;
    }
    for (std::size_t p = 0; p < candidates.size(); ++p) {
        if (p + 1 < candidates.size()) prefetch_list(candidates[p + 1]);
        const int64_t c = candidates[p];
        if (c == longest) continue;
        int64_t in_candidates = 0;
        int64_t holds_longest = 0;
        for (const int64_t w : adjacency_list[c]) {
            in_candidates += candidate_mark[w];
            holds_longest += w == longest;
        }
        candidate_degree[c] = in_candidates;
        candidate_degree[longest] += holds_longest;
    }
    for (const int64_t u : adjacency_list[v]) candidate_mark[u] = 0;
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

static bool list_holds(int64_t c, int64_t x) {
    for (const int64_t w : adjacency_list[c])
        if (w == x) return true;
    return false;
}

static uint64_t total_list_length(const std::vector<int64_t>& vertices) {
    uint64_t total = 0;
    for (const int64_t c : vertices) total += list_length(c);
    return total;
}

// Marks in indicator the candidates not adjacent to x, x itself among them, from whichever side
// is shorter: x's list, or the lists of the other candidates searched for x.
static void mark_non_neighbours(int64_t x, const std::vector<int64_t>& candidates) {
    if (list_length(x) <= total_list_length(candidates) - list_length(x)) {
        for (const int64_t c : candidates) indicator[c] = true;
        for (const int64_t w : adjacency_list[x]) indicator[w] = false;
        return;
    }
    for (const int64_t c : candidates) indicator[c] = c == x || !list_holds(c, x);
}

// Takes the lists of the dropped candidates off the candidate degrees of those kept: either
// walking each dropped list, or, when the kept lists are shorter in all, counting the dropped
// entries of each kept list. The kept candidates' degrees come out the same.
static void take_off_dropped(const std::vector<int64_t>& dropped, const std::vector<int64_t>& kept) {
    if (total_list_length(dropped) <= total_list_length(kept)) {
        for (const int64_t y : dropped)
            for (const int64_t w : adjacency_list[y]) --candidate_degree[w];
        return;
    }
    for (const int64_t y : dropped) indicator[y] = true;
    for (const int64_t c : kept)
        for (const int64_t w : adjacency_list[c])
            if (indicator[w]) --candidate_degree[c];
    for (const int64_t y : dropped) indicator[y] = false;
}

// The candidates dropped by the last compaction, in the order dropped.
static std::vector<int64_t> dropped;

// Keeps only the candidates adjacent to x (x itself goes too), overwriting each dropped one
// with the last candidate, and takes the dropped lists off the candidate degrees.
static void keep_neighbours_of(int64_t x, std::vector<int64_t>& candidates) {
    mark_non_neighbours(x, candidates);
    dropped.clear();
    std::size_t p = 0;
    while (p < candidates.size()) {
        const int64_t y = candidates[p];
        if (!indicator[y]) {
            ++p;
            continue;
        }
        indicator[y] = false;
        dropped.push_back(y);
        candidates[p] = candidates.back();
        candidates.pop_back();
    }
    take_off_dropped(dropped, candidates);
}

// Grows one clique from v while it can still beat bound; returns the size it reached.
static int64_t grow_clique(int64_t v, int64_t bound, std::vector<int64_t>& candidates) {
    collect_candidates(v, candidates);
    int64_t size = 1;
    while (!candidates.empty()) {
        const int64_t x = candidates.size() <= bms_count ? scan_for_best(candidates) : sample_for_best(candidates);
        if (size + candidate_degree[x] < bound) break;
        keep_neighbours_of(x, candidates);
        ++size;
    }
    return size;
}

int64_t find_color_lower_bound2(int64_t lb) {
    std::vector<int64_t> start_order = remaining_vertex.vec;
    const uint64_t vertices = start_order.size();
    const uint64_t starts = number_of_starts(vertices);
    int64_t bound = lb;
    std::vector<int64_t> candidates;
    candidate_mark.resize(adjacency_list.size());
    for (uint64_t i = 0; i < starts; ++i) {
        const uint64_t r = static_cast<uint64_t>(std::rand()) % (vertices - i);
        std::swap(start_order[i], start_order[i + r]);
        const int64_t v = start_order[i];
        if (static_cast<int64_t>(adjacency_list[v].size()) < bound) continue;
        const int64_t size = grow_clique(v, bound, candidates);
        if (size > bound) bound = size;
        if (max_clique_size < size) max_clique_size = size;
        if (static_cast<uint64_t>(max_clique_size) == best_color_num) return bound;
    }
    return bound;
}
