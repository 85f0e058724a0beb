// One attempt of the tabu method: peel the K-core, check the tables' memory against the room,
// search in rounds, and on success colour back, commit and go on with K-1. Reads the clock
// (phase_seconds: seconds_since_start on the search's thread) once per attempt and K besides
// the budget's own tests, with or without -v: the end of the turn that -v reports is read
// through phase_progress_seconds (progress_seconds_since_start on the search's thread).
#include "exact/tabu_method.h"

#include "exact/core_peeling.h"
#include "exact/tabu_search.h"
#include "state/shared_state.h"

#include <algorithm>
#include <sstream>

// The length of the first round at a K, in processor seconds; later rounds grow from it.
static constexpr double first_round_seconds = 1;

// The first attempt's slice is at most this many processor seconds per vertex and colour of the
// graph: on a small graph the SAT queries answer at once, and the search should not delay them.
static constexpr double first_slice_per_cell = 1e-3;

std::optional<int32_t> Tabu_method::next_target(const Phase_state& state, double) const {
    const auto colours = static_cast<int32_t>(state.colours());
    const int32_t k = colours - 1;
    if (k < 1 || k < state.bound.value || k == unfit_) return std::nullopt;
    return k;
}

// The incumbent's colours on the core's vertices.
static std::vector<int32_t> incumbent_on(const Phase_state& state, const Core_graph& core) {
    std::vector<int32_t> colour(static_cast<std::size_t>(core.size()));
    for (int32_t i = 0; i < core.size(); ++i) colour[i] = static_cast<int32_t>(state.incumbent()[core.vertex[i]]);
    return colour;
}

static void say_search(const Phase_state& state, int32_t k, const Core_graph& core, const std::string& what,
                       uint64_t iterations, double seconds) {
    std::ostringstream line;
    line << "c exact tabu " << k << " colours: core " << core.size() << " vertices " << core.edge_count() << " edges, "
         << what << ", iterations " << iterations << ", time " << seconds;
    state.say(line.str());
}

bool Tabu_method::reach(Phase_state& state, int32_t k, const Phase_budget& budget) {
    const Peeled_core peeled = k_core(state.graph, k);
    const Room_grant room = state.admit_tables(tabu_search_bytes(peeled.core.size(), k));
    if (room.answer != Room_answer::granted) {
        if (room.answer == Room_answer::refused) unfit_ = k;
        if (state.verbose)
            say_search(state, k, peeled.core,
                       room.answer == Room_answer::refused ? "skipped: tables exceed the memory left"
                                                           : "waits for memory: " + room.why,
                       0, 0);
        return false;
    }
    if (current_k_ != k) {
        current_ = colouring_with_class_dissolved(peeled.core, incumbent_on(state, peeled.core), k + 1);
        current_k_ = k;
        rounds_ = 0;
        iterations_ = 0;
    }
    const double start = phase_seconds();
    const Attempt_aim_scope aim(Attempt_aim::End::upper, k);
    bool found = false;
    while (!found && !budget.exhausted()) {
        const Phase_budget round(first_round_seconds *
                                 static_cast<double>(uint64_t{1} << std::min<uint64_t>(rounds_ / 2, 40)));
        const Phase_budget& limit = round.end() < budget.end() ? round : budget;
        const Tabu_outcome outcome = rounds_ % 2 == 0
                                         ? partial_colouring_search(peeled.core, k, current_, random_, limit)
                                         : tabu_search(peeled.core, k, current_, random_, limit);
        ++rounds_;
        iterations_ += outcome.iterations;
        found = outcome.found;
    }
    if (state.verbose)
        say_search(state, k, peeled.core, found ? "coloured" : "unknown (budget used up)", iterations_,
                   phase_progress_seconds() - start);
    if (!found) return false;
    current_k_ = 0;
    if (state.commit(colour_back(state.graph, peeled, current_), "tabu")) return true;
    unfit_ = k; // a colouring that the check refuses ends the search at this K
    return false;
}

bool Tabu_method::attempt(Phase_state& state, const Phase_budget& budget) {
    if (attempts_ == 0) {
        const auto colours = static_cast<double>(state.colours());
        slice_ = std::min(slice_, first_slice_per_cell * static_cast<double>(state.graph.size()) * colours);
    }
    ++attempts_;
    const Phase_budget slice(std::min(slice_, budget.seconds_left()));
    slice_ *= 2;
    bool improved = false;
    while (!state.settled() && !slice.exhausted()) {
        const std::optional<int32_t> target = next_target(state, 0);
        if (!target || !reach(state, *target, slice)) break;
        improved = true;
    }
    return improved;
}
