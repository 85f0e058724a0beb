// The core-order colouring: one pass over the remaining vertices, highest cores first.
//
// Recomputes vertex_sorted, then colours it from its last entry to its first with the shared
// colour choice; gives up when it opens as many colours as the incumbent has, setting back
// exactly the entries it coloured.
#include "colouring/colouring.h"

#include "state/shared_state.h"

void sequential_color_kcore() {
    kcore_decomposition();
    color_num = 0;
    for (std::size_t i = vertex_sorted.size(); i-- > 0;) {
        if (!choose_colour(vertex_sorted[i], nullptr) || !pass_reached_incumbent()) continue;
        for (std::size_t e = i; e < vertex_sorted.size(); ++e) vertex_color[vertex_sorted[e]] = -1;
        return;
    }
    finish_pass();
}
