// The search loop. Reads the clock into start_t, sets best_color_num to n+1 (no colouring
// yet) and iterates. After an iteration whose reduction removed vertices, the next one starts
// the clique search from 0 and reduces again; otherwise it reduces only when the bound rose,
// and else doubles bms_count up to the ceiling, back to 1 past it.
#include "driver/search_loop.h"

#include "bound/clique_bound.h"
#include "colouring/colouring.h"
#include "reduction/reduction.h"
#include "state/shared_state.h"
#include "state/stop_flags.h"

#include <iostream>
#include <sstream>

uint64_t widened_sample_count(uint64_t count, int64_t bms_ceiling) {
    const uint64_t doubled = 2 * count;
    return doubled > static_cast<uint64_t>(bms_ceiling) ? 1 : doubled;
}

std::string progress_line(const Progress_event& event) {
    std::ostringstream line;
    line << "c iteration " << event.iteration << " time " << event.seconds << " " << event.what << ": colours ";
    if (event.colours)
        line << *event.colours;
    else
        line << "none";
    line << " bound " << event.bound << " remaining " << event.remaining;
    return line.str();
}

static void write_progress_line(const Progress_event& event) {
    std::cerr << progress_line(event) << std::endl;
}

// Hands one event to the sink; seconds is the processor time last measured by the search.
static void report_progress(const Progress_sink& sink, uint64_t iteration, double seconds, const char* what) {
    std::optional<uint64_t> colours;
    if (best_color_num != adjacency_list.size()) colours = best_color_num;
    sink({iteration, seconds, what, colours, max_clique_size, remaining_vertex.vec.size()});
}

void run_search(int64_t bms_ceiling, int64_t time_limit, bool progress) {
    run_search(bms_ceiling, time_limit, progress ? Progress_sink(write_progress_line) : Progress_sink());
}

void run_search(int64_t bms_ceiling, int64_t time_limit, const Progress_sink& sink) {
    const uint64_t no_colouring = adjacency_list.size();
    if (no_colouring <= 1) return;
    start_t = std::clock();
    best_color_num = no_colouring;
    bool reduce_again = true;
    int64_t previous_bound = 0;
    double last_measured = 0;
    for (uint64_t iteration = 1;; ++iteration) {
        const int64_t clique_before = max_clique_size;
        const uint64_t colours_before = best_color_num;
        const int64_t bound = find_color_lower_bound2(reduce_again ? 0 : previous_bound);
        if (sink && max_clique_size > clique_before) report_progress(sink, iteration, last_measured, "bound rose");
        bool removed = false;
        if (reduce_again || previous_bound < bound)
            removed = remove_independent_set(bound);
        else
            bms_count = widened_sample_count(bms_count, bms_ceiling);
        if (sink && removed) report_progress(sink, iteration, last_measured = reduce_time, "reduced");
        if (best_color_num == no_colouring || removed)
            sequential_color_kcore();
        else
            sequential_color_pure_saturability();
        if (sink && best_color_num < colours_before)
            report_progress(sink, iteration, last_measured = best_time, "coloured");
        if (best_color_num != no_colouring) search_has_colouring = 1;
        reduce_again = removed;
        if (best_color_num == static_cast<uint64_t>(max_clique_size)) {
            best_time = seconds_since_start();
            return;
        }
        if (remaining_vertex.vec.empty()) return;
        last_measured = seconds_since_start();
        if (!(static_cast<double>(time_limit) > last_measured) || stop_requested()) return;
        previous_bound = bound;
    }
}
