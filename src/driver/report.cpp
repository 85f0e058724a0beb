// The report. Doubles use the stream's default formatting; every line is flushed.
#include "driver/report.h"

#include "state/messages.h"
#include "state/shared_state.h"

#include <iostream>

// Each edge stands in the lists of both its ends, hence the halving: a triangle has 6 entries and
// 3 edges.
uint64_t remaining_edge_count() {
    uint64_t entries = 0;
    for (const stored_t v : remaining_vertex.vec) entries += adjacency_list[v].size();
    return entries / 2;
}

void output_graph_size() {
    std::cout << "p e " << remaining_vertex.vec.size() << ' ' << remaining_edge_count() << std::endl;
}

void print_report(std::optional<int64_t> lower_bound) {
    // No line end here: output_graph_size completes this line.
    std::cout << reduce_time << ' ';
    output_graph_size();
    std::cout << best_time << ' ' << "color num = " << best_color_num << std::endl;
    std::cout << "maxclique size = " << max_clique_size << std::endl;
    if (lower_bound) std::cout << "lower bound = " << *lower_bound << std::endl;
    // A given lower_bound replaces the clique size: with 5 colours, a clique of 4 and a lower
    // bound of 5, the colouring is reported as optimal.
    const auto bound = static_cast<uint64_t>(lower_bound.value_or(max_clique_size));
    if (best_color_num == bound)
        std::cout << message::optimal << std::endl;
    else if (best_color_num > bound)
        std::cout << std::endl;
}
