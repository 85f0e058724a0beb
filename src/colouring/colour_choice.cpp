// The colour choice that both passes share, and the end of a completed pass.
//
// While v is coloured, color_indicator[c] counts v's coloured neighbours of colour c and
// conflict_vertex_in_color[c] lists them in the order of v's list; while a neighbour u of colour
// j is tried for a move, a private mark per colour records the colours above j that u's walk
// has met so far. All are clear again before choose_colour returns: the counters and lists
// reset through v's neighbour list, the marks through the record of the colours marked.
// indicator is not used.
#include "colouring/colouring.h"

#include "reduction/reduction.h"
#include "state/shared_state.h"

// The walks below read the colours through a pointer taken once: the compiler cannot tell that
// the stores into the lists leave vertex_color's storage where it is, and would reload it.
static void count_neighbour_colours(stored_t v) {
    const stored_t* const colour_of = vertex_color.data();
    for (const stored_t u : adjacency_list[v]) {
        const stored_t c = colour_of[u];
        if (c == -1) continue;
        ++color_indicator[c];
        conflict_vertex_in_color[c].push_back(u);
    }
}

static bool take_free_colour(stored_t v) {
    for (uint64_t k = 0; k < color_num; ++k) {
        if (color_indicator[k] != 0) continue;
        vertex_color[v] = static_cast<stored_t>(k);
        return true;
    }
    return false;
}

// Per colour, 1 while the walk of a neighbour's list has met it; one byte per colour, as a byte
// is tested with fewer instructions than a bit.
static std::vector<uint8_t> colour_met;

// The colours set in colour_met by the walk under way; clearing exactly these leaves it as
// clear as a second walk of the neighbour's list would, at a fraction of the cost when the
// neighbour has many neighbours and few colours among them.
static std::vector<stored_t> met_colours;

static void forget_met_colours() {
    for (const stored_t c : met_colours) colour_met[static_cast<uint64_t>(c)] = 0;
    met_colours.clear();
}

// The lowest colour above j that no coloured neighbour of u has, or -1. Only the colours above
// j matter, so the walk of u's list records those alone, and stops as soon as it has met all.
static stored_t free_colour_above(stored_t u, stored_t j) {
    const uint64_t above = color_num - 1 - static_cast<uint64_t>(j);
    if (above == 0) return -1;
    if (colour_met.size() < color_num) colour_met.resize(color_num);
    uint64_t met_above = 0;
    const stored_t* const colour_of = vertex_color.data();
    uint8_t* const met = colour_met.data();
    for (const stored_t w : adjacency_list[u]) {
        const stored_t c = colour_of[w];
        if (c <= j || met[c] != 0) continue;
        met[c] = 1;
        met_colours.push_back(c);
        if (++met_above == above) {
            forget_met_colours();
            return -1;
        }
    }
    uint64_t k = static_cast<uint64_t>(j) + 1;
    while (colour_met[k] != 0) ++k;
    forget_met_colours();
    return static_cast<stored_t>(k);
}

// Tries the classes holding a single neighbour, lowest first; moves the first neighbour that
// has a free colour above its own and gives v the colour it left.
static bool take_freed_colour(stored_t v, Before_recolour before_recolour) {
    for (uint64_t class_j = 0; class_j < color_num; ++class_j) {
        const auto j = static_cast<stored_t>(class_j);
        if (conflict_vertex_in_color[j].size() != 1) continue;
        const stored_t u = conflict_vertex_in_color[j].front();
        const stored_t k = free_colour_above(u, j);
        if (k == -1) continue;
        if (before_recolour) before_recolour(u, v, j, k);
        vertex_color[v] = j;
        vertex_color[u] = k;
        color_indicator[j] = 0;
        conflict_vertex_in_color[j].clear();
        return true;
    }
    return false;
}

static void clear_neighbour_colours(stored_t v) {
    const stored_t* const colour_of = vertex_color.data();
    for (const stored_t w : adjacency_list[v]) {
        const stored_t c = colour_of[w];
        if (c == -1) continue;
        color_indicator[c] = 0;
        conflict_vertex_in_color[c].clear();
    }
}

bool choose_colour(stored_t v, Before_recolour before_recolour) {
    count_neighbour_colours(v);
    bool opened = false;
    if (color_num == 0 || (!take_free_colour(v) && !take_freed_colour(v, before_recolour))) {
        vertex_color[v] = static_cast<stored_t>(color_num);
        ++color_num;
        opened = true;
    }
    clear_neighbour_colours(v);
    return opened;
}

bool pass_reached_incumbent() {
    return color_num >= best_color_num;
}

void finish_pass() {
    color_reduction_vertex();
    if (color_num < best_color_num) {
        best_color_num = color_num;
        vertex_color.swap(best_vertex_color);
        best_time = seconds_since_start();
    }
    vertex_color.assign(adjacency_list.size(), -1);
}
