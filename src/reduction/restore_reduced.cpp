// The restoration of reduced vertices.
//
// Reads the reduction stacks, newest frame first; writes vertex_color of reduced vertices and
// may raise color_num. Every neighbour in a saved list of a frame is either still remaining
// (coloured by the pass) or was reduced by a newer frame (already coloured here). Scratch:
// color_indicator counts the saved neighbours of each colour, all 0 at entry and exit.
#include "reduction/reduction.h"

#include "state/shared_state.h"

// The smallest colour in use that none of the saved neighbours has. One exists, since the
// list is shorter than the frame's bound, which is at most color_num.
static stored_t smallest_free_colour(const Neighbour_list& saved_neighbours) {
    for (const stored_t w : saved_neighbours) ++color_indicator[vertex_color[w]];
    stored_t colour = 0;
    while (color_indicator[colour] != 0) ++colour;
    for (const stored_t w : saved_neighbours) color_indicator[vertex_color[w]] = 0;
    return colour;
}

void color_reduction_vertex() {
    for (std::size_t frame = all_independent_set.size(); frame-- > 0;) {
        const std::vector<stored_t>& set = all_independent_set[frame];
        if (all_lb[frame] > color_num) {
            for (const stored_t v : set) vertex_color[v] = static_cast<stored_t>(color_num);
            ++color_num;
            continue;
        }
        const std::vector<Neighbour_list>& saved = all_independent_set_adjacency_list[frame];
        for (std::size_t j = 0; j < set.size(); ++j) vertex_color[set[j]] = smallest_free_colour(saved[j]);
    }
}
