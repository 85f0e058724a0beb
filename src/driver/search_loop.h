// The search loop: clique bound, reduction or wider sampling, one colouring pass, stop tests.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The sample count after an iteration in which the bound did not rise: doubled, or back to
// 1 when the doubled count exceeds the ceiling (both compared as unsigned 64-bit numbers).
uint64_t widened_sample_count(uint64_t count, int64_t bms_ceiling);

// One progress event: the figures of one progress line.
struct Progress_event {
    uint64_t iteration;              // the iteration, from 1
    double seconds;                  // the processor time last measured by the search
    const char* what;                // "bound rose", "reduced" or "coloured"
    std::optional<uint64_t> colours; // colours of the incumbent, none before the first colouring
    int64_t bound;                   // max_clique_size
    uint64_t remaining;              // vertices not removed by the reductions
};

// The progress line of an event, as -v writes it, without the line feed.
std::string progress_line(const Progress_event& event);

// Receives the progress events of a search.
using Progress_sink = std::function<void(const Progress_event&)>;

// Runs the search on the loaded graph until the incumbent meets the clique bound, the
// reductions have removed every vertex, time_limit processor seconds have passed, or a stop
// was requested (all tested once per iteration, after the pass). An instance without
// vertices needs no search: it ends with the empty colouring of 0 colours. With progress,
// one line goes to standard error whenever the bound rises, a reduction removes vertices or a
// better colouring is committed; it reads no clock of its own.
void run_search(int64_t bms_ceiling, int64_t time_limit, bool progress = false);

// The same search, handing every progress event to the sink (none when it is empty) instead of
// writing a line; the events and the choices are those of the search above.
void run_search(int64_t bms_ceiling, int64_t time_limit, const Progress_sink& sink);
