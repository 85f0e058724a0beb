// The distributed check of the colouring. Reads a rank's lists and the colours of its own
// vertices; the ghosts' colours are sent again by their owners, once, so that the check does not
// rely on what the colouring left in the ghost table.
#include "distributed_colouring.h"

bool colouring_is_proper(const Rank_graph& graph, const std::vector<uint32_t>& colours, uint32_t colour_count) {
    std::vector<uint32_t> seen(colours.begin(), colours.end());
    share_ghost_values(graph, seen);
    uint64_t faults = 0;
    for (uint32_t v = 0; v < graph.owned; ++v) {
        faults += seen[v] < 1 || seen[v] > colour_count;
        for (const uint32_t* w = graph.list_begin(v); w != graph.list_end(v); ++w) faults += seen[*w] == seen[v];
    }
    return sum_over_ranks(faults) == 0;
}
