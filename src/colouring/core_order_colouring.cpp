// The core-order colouring: one pass over the remaining vertices, highest cores first.
//
// Recomputes vertex_sorted, then colours it from its last entry to its first with the shared
// colour choice; gives up when it opens as many colours as the incumbent has, setting back
// exactly the entries it coloured.
#include "colouring/colouring.h"

#include "state/instance_format.h"
#include "state/shared_state.h"

// The colour choice walks the list of each vertex and reads the colours of its entries; start
// loading them a few vertices early: the list header, then its entries, then their colours.
static void fetch_ahead(std::size_t i) {
    constexpr std::size_t header_ahead = 8;
    constexpr std::size_t list_ahead = 4;
    constexpr std::size_t colours_ahead = 2;
    if (i >= header_ahead) prefetch(&adjacency_list[vertex_sorted[i - header_ahead]]);
    if (i >= list_ahead) {
        const auto& list = adjacency_list[vertex_sorted[i - list_ahead]];
        if (!list.empty()) prefetch(&list[0]);
    }
    if (i >= colours_ahead)
        for (const stored_t w : adjacency_list[vertex_sorted[i - colours_ahead]]) prefetch(&vertex_color[w]);
}

void sequential_color_kcore() {
    kcore_decomposition();
    color_num = 0;
    for (std::size_t i = vertex_sorted.size(); i-- > 0;) {
        fetch_ahead(i);
        if (!choose_colour(vertex_sorted[i], nullptr) || !pass_reached_incumbent()) continue;
        for (std::size_t e = i; e < vertex_sorted.size(); ++e) vertex_color[vertex_sorted[e]] = -1;
        return;
    }
    finish_pass();
}
