// The randomised clique bound.
//
// Reads remaining_vertex.vec, adjacency_list, proportion, bms_count and best_color_num; raises
// max_clique_size and keeps the members of that clique in best_clique. Scratch: a private byte
// per vertex marks the candidates of the clique being grown and is all clear again after every
// start; candidate_degree[c], for a candidate c whose degree a pick needs, counts the entries of
// c's list that are candidates, and every other slot is left stale, though never beyond the range
// of a count. indicator is not used.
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
static void prefetch_list(stored_t v) {
    const auto& list = adjacency_list[v];
    if (!list.empty()) prefetch(&list[0]);
}

static uint64_t list_length(stored_t v) {
    return adjacency_list[v].size();
}

// One byte per vertex: 1 for a candidate of the clique being grown, else 0, and for a moment 2
// (a candidate adjacent to the pick) or 3 (a dropped one). A byte is read with fewer
// instructions than a bit of indicator, in the hottest loop of the search.
static std::vector<uint8_t> candidate_mark;
static constexpr uint8_t candidate = 1;
static constexpr uint8_t adjacent_to_pick = 2;
static constexpr uint8_t just_dropped = 3;

// The candidates of one clique, the neighbours of its vertices so far, with the total length of
// their lists.
struct Candidates {
    std::vector<stored_t> vertices;
    uint64_t list_total = 0;
};

// The candidates of a start are the neighbours of v, in the order of v's list.
static void collect_candidates(stored_t v, Candidates& candidates) {
    candidates.vertices.clear();
    candidates.list_total = 0;
    for (const stored_t u : adjacency_list[v]) {
        candidates.vertices.push_back(u);
        candidate_mark[u] = candidate;
        candidates.list_total += list_length(u);
    }
}

// Whether x is in the list of c.
static bool list_holds(stored_t c, stored_t x) {
    for (const stored_t w : adjacency_list[c])
        if (w == x) return true;
    return false;
}

// The candidate degree of y, the number of candidates in its list, from the shorter side: y's
// list, or the lists of the other candidates searched for y.
static stored_t count_candidate_degree(stored_t y, const Candidates& candidates) {
    if (list_length(y) <= candidates.list_total - list_length(y)) {
        stored_t in_candidates = 0;
        for (const stored_t w : adjacency_list[y]) in_candidates += candidate_mark[w];
        return in_candidates;
    }
    stored_t holding = 0;
    for (const stored_t c : candidates.vertices) holding += c != y && list_holds(c, y);
    return holding;
}

// Sets the candidate degree of every candidate. Every edge between two candidates is seen from
// both ends, so the longest list is never walked: its owner's count is the number of other
// candidates whose lists hold it.
static void count_all_candidate_degrees(const Candidates& candidates) {
    const std::vector<stored_t>& vertices = candidates.vertices;
    stored_t longest = vertices.front();
    for (const stored_t c : vertices)
        if (list_length(c) > list_length(longest)) longest = c;
    candidate_degree[longest] = 0;
    for (std::size_t p = 0; p < vertices.size(); ++p) {
        if (p + 1 < vertices.size()) prefetch_list(vertices[p + 1]);
        const stored_t c = vertices[p];
        if (c == longest) continue;
        stored_t in_candidates = 0;
        stored_t holds_longest = 0;
        for (const stored_t w : adjacency_list[c]) {
            in_candidates += candidate_mark[w];
            holds_longest += w == longest;
        }
        candidate_degree[c] = in_candidates;
        candidate_degree[longest] += holds_longest;
    }
}

// The candidate of largest candidate degree, the first one on ties; the degrees are kept.
static stored_t scan_for_best(const Candidates& candidates) {
    const std::vector<stored_t>& vertices = candidates.vertices;
    stored_t best = vertices.front();
    for (std::size_t p = 1; p < vertices.size(); ++p)
        if (candidate_degree[vertices[p]] > candidate_degree[best]) best = vertices[p];
    return best;
}

// The best of exactly bms_count random samples, drawn with replacement; the earlier one on ties.
// Only the samples' candidate degrees are needed, so only theirs are counted.
static stored_t sample_for_best(const Candidates& candidates) {
    const std::vector<stored_t>& vertices = candidates.vertices;
    const uint64_t k = vertices.size();
    stored_t best = vertices[static_cast<uint64_t>(std::rand()) % k];
    candidate_degree[best] = count_candidate_degree(best, candidates);
    for (uint64_t drawn = 1; drawn < bms_count; ++drawn) {
        const stored_t y = vertices[static_cast<uint64_t>(std::rand()) % k];
        candidate_degree[y] = count_candidate_degree(y, candidates);
        if (candidate_degree[y] > candidate_degree[best]) best = y;
    }
    return best;
}

// Marks the candidates adjacent to x from the shorter side: x's list, or the lists of the other
// candidates searched for x.
static void mark_neighbours_of(stored_t x, const Candidates& candidates) {
    if (list_length(x) <= candidates.list_total - list_length(x)) {
        for (const stored_t w : adjacency_list[x])
            if (candidate_mark[w] == candidate) candidate_mark[w] = adjacent_to_pick;
        return;
    }
    for (const stored_t c : candidates.vertices)
        if (c != x && list_holds(c, x)) candidate_mark[c] = adjacent_to_pick;
}

// Takes the lists of the dropped candidates off the candidate degrees of those kept: either
// walking each dropped list, or, when the kept lists are shorter in all, counting the dropped
// entries of each kept list. The kept candidates' degrees come out the same. The walk lowers the
// slots of kept candidates alone (marked 1, every other vertex 0), so that no stale slot drifts
// downwards start after start beyond what stored_t holds.
static void take_off_dropped(const std::vector<stored_t>& dropped, uint64_t dropped_total, const Candidates& kept) {
    if (dropped_total <= kept.list_total) {
        for (const stored_t y : dropped)
            for (const stored_t w : adjacency_list[y]) candidate_degree[w] -= candidate_mark[w];
        return;
    }
    for (const stored_t y : dropped) candidate_mark[y] = just_dropped;
    for (const stored_t c : kept.vertices)
        for (const stored_t w : adjacency_list[c]) candidate_degree[c] -= candidate_mark[w] == just_dropped;
    for (const stored_t y : dropped) candidate_mark[y] = 0;
}

// The candidates dropped by the last compaction, in the order dropped.
static std::vector<stored_t> dropped;

// Keeps only the candidates adjacent to x (x itself goes too), overwriting each dropped one
// with the last candidate; when the degrees are kept, takes the dropped lists off them.
static void keep_neighbours_of(stored_t x, Candidates& candidates, bool degrees_kept) {
    mark_neighbours_of(x, candidates);
    std::vector<stored_t>& vertices = candidates.vertices;
    dropped.clear();
    uint64_t dropped_total = 0;
    std::size_t p = 0;
    while (p < vertices.size()) {
        const stored_t y = vertices[p];
        if (candidate_mark[y] == adjacent_to_pick) {
            candidate_mark[y] = candidate;
            ++p;
            continue;
        }
        candidate_mark[y] = 0;
        dropped.push_back(y);
        dropped_total += list_length(y);
        vertices[p] = vertices.back();
        vertices.pop_back();
    }
    candidates.list_total -= dropped_total;
    if (degrees_kept) take_off_dropped(dropped, dropped_total, candidates);
}

// Grows one clique from v while it can still beat bound; returns the size it reached. While
// the picks sample, only the samples' candidate degrees are counted; from the first full scan
// on (the candidates only shrink, so every later pick scans too) all are counted once and then
// kept up to date. The members (v first, then each vertex in the order added) are left in clique.
static int64_t grow_clique(stored_t v, int64_t bound, Candidates& candidates, std::vector<stored_t>& clique) {
    collect_candidates(v, candidates);
    bool degrees_kept = false;
    int64_t size = 1;
    clique.assign(1, v);
    while (!candidates.vertices.empty()) {
        stored_t x = 0;
        if (candidates.vertices.size() <= bms_count) {
            if (!degrees_kept) count_all_candidate_degrees(candidates);
            degrees_kept = true;
            x = scan_for_best(candidates);
        } else {
            x = sample_for_best(candidates);
        }
        if (size + candidate_degree[x] < bound) break;
        keep_neighbours_of(x, candidates, degrees_kept);
        clique.push_back(x);
        ++size;
    }
    for (const stored_t c : candidates.vertices) candidate_mark[c] = 0;
    return size;
}

int64_t find_color_lower_bound2(int64_t lb) {
    std::vector<stored_t> start_order = remaining_vertex.vec;
    const uint64_t vertices = start_order.size();
    const uint64_t starts = number_of_starts(vertices);
    int64_t bound = lb;
    Candidates candidates;
    std::vector<stored_t> clique;
    candidate_mark.resize(adjacency_list.size());
    for (uint64_t i = 0; i < starts; ++i) {
        const uint64_t r = static_cast<uint64_t>(std::rand()) % (vertices - i);
        std::swap(start_order[i], start_order[i + r]);
        const stored_t v = start_order[i];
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
