// The saturation colouring: one pass that always colours next an uncoloured vertex of the
// highest saturation degree (distinct colours among its coloured neighbours), drawn at random
// by position among those.
//
// Layout of vertex_vec at the start of every pick: for s = 0..max_sat, positions
// sat_begin_pos[s] .. sat_begin_pos[s+1]-1 are bucket s, the uncoloured vertices of saturation
// degree s; positions sat_begin_pos[max_sat+1] .. m-1 are the coloured tail. index_vertex_vec
// inverts vertex_vec; candidate_degree holds each uncoloured vertex's saturation degree;
// bucket max_sat is non-empty while an uncoloured vertex remains. Entries of sat_begin_pos
// above max_sat+1 are written before they are read.
//
// Saturation degrees stay exact also when the one-step recolouring moves a neighbour u from
// colour j to k: its uncoloured neighbours that lose j are lowered, then those that gain k
// are raised, before the colours change. Whether a colour is new to a vertex is found by
// scanning that vertex's own neighbour list.
#include "colouring/colouring.h"

#include "state/shared_state.h"

#include <cstdlib>

static uint64_t max_sat; // the top bucket of the pass under way

static void exchange(uint64_t p, uint64_t q) {
    std::swap(vertex_vec[p], vertex_vec[q]);
    index_vertex_vec[vertex_vec[p]] = p;
    index_vertex_vec[vertex_vec[q]] = q;
}

// w moves from bucket d to the front of bucket d+1.
static void raise(int64_t w) {
    const auto d = static_cast<uint64_t>(candidate_degree[w]);
    candidate_degree[w] = static_cast<int64_t>(d + 1);
    if (d + 1 > max_sat) {
        sat_begin_pos[d + 2] = sat_begin_pos[d + 1];
        max_sat = d + 1;
    }
    exchange(index_vertex_vec[w], sat_begin_pos[d + 1] - 1);
    --sat_begin_pos[d + 1];
}

// w, in bucket d >= 1, moves to the end of bucket d-1.
static void lower(int64_t w) {
    const auto d = static_cast<uint64_t>(candidate_degree[w]);
    exchange(index_vertex_vec[w], sat_begin_pos[d]);
    ++sat_begin_pos[d];
    if (d == max_sat && sat_begin_pos[d] == sat_begin_pos[d + 1]) max_sat = d - 1;
    candidate_degree[w] = static_cast<int64_t>(d - 1);
}

// Whether some neighbour of w other than except has the given colour.
static bool sees_colour_elsewhere(int64_t w, int64_t except, int64_t colour) {
    for (const int64_t x : adjacency_list[w])
        if (x != except && vertex_color[x] == colour) return true;
    return false;
}

// Before u moves from colour j to k for v: the uncoloured neighbours of u that see j only
// through u go down, then those that see k nowhere else go up.
static void follow_recolouring(int64_t u, int64_t v, int64_t j, int64_t k) {
    for (const int64_t w : adjacency_list[u])
        if (w != v && vertex_color[w] == -1 && !sees_colour_elsewhere(w, u, j)) lower(w);
    for (const int64_t w : adjacency_list[u])
        if (w != v && vertex_color[w] == -1 && !sees_colour_elsewhere(w, u, k)) raise(w);
}

// The uncoloured neighbours of v for which v's colour is new go up.
static void raise_neighbours(int64_t v) {
    for (const int64_t w : adjacency_list[v])
        if (vertex_color[w] == -1 && !sees_colour_elsewhere(w, v, vertex_color[v])) raise(w);
}

static void set_up_buckets() {
    vertex_vec.assign(vertex_sorted.begin(), vertex_sorted.end());
    const uint64_t m = vertex_vec.size();
    for (uint64_t p = 0; p < m; ++p) index_vertex_vec[vertex_vec[p]] = p;
    sat_begin_pos.assign(best_color_num + 2, m);
    sat_begin_pos[0] = 0;
    for (const int64_t x : vertex_vec) candidate_degree[x] = 0;
    color_num = 0;
    max_sat = 0;
}

// Moves a random vertex of the top bucket to the front of the coloured tail and returns it.
static int64_t pick_vertex() {
    const uint64_t b = sat_begin_pos[max_sat];
    const uint64_t e = sat_begin_pos[max_sat + 1];
    const uint64_t pos = b + static_cast<uint64_t>(std::rand()) % (e - b);
    const int64_t v = vertex_vec[pos];
    exchange(pos, e - 1);
    sat_begin_pos[max_sat + 1] = e - 1;
    if (max_sat > 0 && sat_begin_pos[max_sat] == sat_begin_pos[max_sat + 1]) {
        --max_sat;
        while (max_sat > 0 && sat_begin_pos[max_sat] == sat_begin_pos[max_sat + 1]) --max_sat;
    }
    return v;
}

void sequential_color_pure_saturability() {
    set_up_buckets();
    const uint64_t m = vertex_vec.size();
    for (uint64_t coloured = 0; coloured < m; ++coloured) {
        const int64_t v = pick_vertex();
        if (choose_colour(v, follow_recolouring) && pass_reached_incumbent()) {
            for (uint64_t p = sat_begin_pos[max_sat + 1]; p < m; ++p) vertex_color[vertex_vec[p]] = -1;
            return;
        }
        raise_neighbours(v);
    }
    finish_pass();
}
