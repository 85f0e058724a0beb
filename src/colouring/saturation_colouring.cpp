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
// are raised, before the colours change.
//
// Whether a colour is new to an uncoloured vertex, or leaves it with a neighbour that moves, is
// read from its colour masks, kept per remaining vertex (slot remaining_vertex.index[w]). In
// the seen mask, bit c for c < 63 is set exactly while w has a coloured neighbour of colour c,
// and bit 63 is set once w has had one of a colour of 63 or more. In the repeated mask, bit c
// is set when w gained colour c while already seeing it; while it is clear, w has at most one
// neighbour of colour c. Only the high colours, and a leaving colour whose repeated bit is
// set, are answered by scanning the vertex's own neighbour list.
#include "colouring/colouring.h"

#include "state/shared_state.h"

#include <cstdlib>

static uint64_t max_sat; // the top bucket of the pass under way

struct Colour_masks {
    uint64_t seen;     // the colours among the coloured neighbours, high ones in bit 63
    uint64_t repeated; // the colours possibly held by two or more of them
};

static std::vector<Colour_masks> colour_masks; // per remaining vertex

static constexpr stored_t high_colours = 63; // colours from here on share the last mask bit

static uint64_t colour_bit(stored_t colour) {
    return uint64_t{1} << (colour < high_colours ? colour : high_colours);
}

static Colour_masks& masks_of(stored_t w) {
    return colour_masks[static_cast<uint64_t>(remaining_vertex.index[w])];
}

// One more coloured neighbour of the given colour.
static void gain(Colour_masks& masks, stored_t colour) {
    const uint64_t bit = colour_bit(colour);
    if ((masks.seen & bit) != 0) masks.repeated |= bit;
    masks.seen |= bit;
}

// vertex_vec[p] is w; it changes places with the vertex at q.
static void exchange_with(stored_t w, uint64_t p, uint64_t q) {
    const stored_t other = vertex_vec[q];
    vertex_vec[p] = other;
    vertex_vec[q] = w;
    index_vertex_vec[other] = static_cast<stored_t>(p);
    index_vertex_vec[w] = static_cast<stored_t>(q);
}

// w moves from bucket d to the front of bucket d+1.
static void raise(stored_t w) {
    const auto d = static_cast<uint64_t>(candidate_degree[w]);
    candidate_degree[w] = static_cast<stored_t>(d + 1);
    if (d + 1 > max_sat) {
        sat_begin_pos[d + 2] = sat_begin_pos[d + 1];
        max_sat = d + 1;
    }
    exchange_with(w, static_cast<uint64_t>(index_vertex_vec[w]), static_cast<uint64_t>(--sat_begin_pos[d + 1]));
}

// w, in bucket d >= 1, moves to the end of bucket d-1.
static void lower(stored_t w) {
    const auto d = static_cast<uint64_t>(candidate_degree[w]);
    exchange_with(w, static_cast<uint64_t>(index_vertex_vec[w]), static_cast<uint64_t>(sat_begin_pos[d]++));
    if (d == max_sat && sat_begin_pos[d] == sat_begin_pos[d + 1]) max_sat = d - 1;
    candidate_degree[w] = static_cast<stored_t>(d - 1);
}

// Whether some neighbour of w other than except has the given colour.
static bool sees_colour_elsewhere(stored_t w, stored_t except, stored_t colour) {
    for (const stored_t x : adjacency_list[w])
        if (x != except && vertex_color[x] == colour) return true;
    return false;
}

// Whether the colour, not yet among w's coloured neighbours other than except, would be new to
// w; except has no colour or another one.
static bool colour_is_new(stored_t w, stored_t except, stored_t colour, const Colour_masks& masks) {
    if ((masks.seen & colour_bit(colour)) == 0) return true;
    return colour >= high_colours && !sees_colour_elsewhere(w, except, colour);
}

// Whether w loses colour j when its neighbour u leaves it; updates the masks when it does.
static bool loses_colour(stored_t w, stored_t u, stored_t j, Colour_masks& masks) {
    const uint64_t bit = colour_bit(j);
    const bool alone = j < high_colours && (masks.repeated & bit) == 0;
    if (!alone && sees_colour_elsewhere(w, u, j)) return false;
    if (j < high_colours) {
        masks.seen &= ~bit;
        masks.repeated &= ~bit;
    }
    return true;
}

// The uncoloured neighbours of u that gain colour k when u moves to it, in list order.
static std::vector<stored_t> gaining;

// Before u moves from colour j to k for v: the uncoloured neighbours of u that see j only
// through u go down, then those that see k nowhere else go up. Every answer depends on the
// colours alone, which do not change meanwhile, so one walk finds both.
static void follow_recolouring(stored_t u, stored_t v, stored_t j, stored_t k) {
    gaining.clear();
    for (const stored_t w : adjacency_list[u]) {
        if (w == v || vertex_color[w] != -1) continue;
        Colour_masks& masks = masks_of(w);
        if (colour_is_new(w, u, k, masks)) gaining.push_back(w);
        gain(masks, k);
        if (loses_colour(w, u, j, masks)) lower(w);
    }
    for (const stored_t w : gaining) raise(w);
}

// The uncoloured neighbours of v for which v's colour is new go up.
static void raise_neighbours(stored_t v) {
    const stored_t colour = vertex_color[v];
    for (const stored_t w : adjacency_list[v]) {
        if (vertex_color[w] != -1) continue;
        Colour_masks& masks = masks_of(w);
        const bool is_new = colour_is_new(w, v, colour, masks);
        gain(masks, colour);
        if (is_new) raise(w);
    }
}

static void set_up_buckets() {
    vertex_vec.assign(vertex_sorted.begin(), vertex_sorted.end());
    const uint64_t m = vertex_vec.size();
    for (uint64_t p = 0; p < m; ++p) index_vertex_vec[vertex_vec[p]] = static_cast<stored_t>(p);
    sat_begin_pos.assign(best_color_num + 2, static_cast<stored_t>(m));
    sat_begin_pos[0] = 0;
    for (const stored_t x : vertex_vec) candidate_degree[x] = 0;
    colour_masks.assign(remaining_vertex.vec.size(), Colour_masks{0, 0});
    color_num = 0;
    max_sat = 0;
}

// Moves a random vertex of the top bucket to the front of the coloured tail and returns it.
static stored_t pick_vertex() {
    const auto b = static_cast<uint64_t>(sat_begin_pos[max_sat]);
    const auto e = static_cast<uint64_t>(sat_begin_pos[max_sat + 1]);
    const uint64_t pos = b + static_cast<uint64_t>(std::rand()) % (e - b);
    const stored_t v = vertex_vec[pos];
    exchange_with(v, pos, e - 1);
    sat_begin_pos[max_sat + 1] = static_cast<stored_t>(e - 1);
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
        const stored_t v = pick_vertex();
        if (choose_colour(v, follow_recolouring) && pass_reached_incumbent()) {
            for (auto p = static_cast<uint64_t>(sat_begin_pos[max_sat + 1]); p < m; ++p)
                vertex_color[vertex_vec[p]] = -1;
            return;
        }
        raise_neighbours(v);
    }
    finish_pass();
}
