// One attempt of the evolution method: peel the K-core, check the population's memory against
// the room, breed within the budget, and on success colour back and commit. Reads the clock
// (phase_seconds: seconds_since_start on the search's thread) once per attempt besides the
// budget's own tests, with or without -v: the end of the turn that -v reports is read through
// phase_progress_seconds (progress_seconds_since_start on the search's thread).
#include "exact/evolution_method.h"

#include "exact/core_peeling.h"
#include "state/shared_state.h"

#include <sstream>

// The most colours at which the search takes turns. A child's first moves look at every colour
// of each of its many conflicting vertices, so children slow down as K grows: on DSJC1000.9 at
// 227 colours about 6 a second (16 on flat1000_76_0 at 89, 24 on DSJC500.9 at 126), and there
// its turns gained nothing over the tabu search alone in 3 seeds.
static constexpr int32_t most_colours = 200;

std::optional<int32_t> Evolution_method::next_target(const Phase_state& state, double) const {
    const int32_t k = static_cast<int32_t>(state.colours()) - 1;
    if (k < 2 || k > most_colours || k < state.bound.value || k == unfit_ || tabu_.stalled_at(k) == nullptr)
        return std::nullopt;
    return k;
}

static void say_evolution(const Phase_state& state, int32_t k, const Core_graph& core, const std::string& what,
                          const Evolutionary_search* search, double seconds) {
    std::ostringstream line;
    line << "c exact evolution " << k << " colours: core " << core.size() << " vertices " << core.edge_count()
         << " edges, " << what << ", generations " << (search ? search->generations() : 0) << ", iterations "
         << (search ? search->iterations() : 0) << ", time " << seconds;
    state.say(line.str());
}

bool Evolution_method::attempt(Phase_state& state, const Phase_budget& budget) {
    const std::optional<int32_t> target = next_target(state, 0);
    if (!target) return false;
    const int32_t k = *target;
    const Peeled_core peeled = k_core(state.graph, k);
    const Evolution_settings settings;
    if (current_k_ != k) {
        search_.reset();
        memory_ = {};
        current_k_ = 0;
        Room_grant room = state.admit_tables(evolutionary_search_bytes(peeled.core.size(), k, settings));
        if (room.answer != Room_answer::granted) {
            if (room.answer == Room_answer::refused) unfit_ = k;
            if (state.verbose)
                say_evolution(state, k, peeled.core,
                              room.answer == Room_answer::refused ? "skipped: population exceeds the memory left"
                                                                  : "waits for memory: " + room.why,
                              nullptr, 0);
            return false;
        }
        memory_ = std::move(room.ticket);
        search_.emplace(k, *tabu_.stalled_at(k), settings);
        current_k_ = k;
    }
    const double start = phase_seconds();
    const Attempt_aim_scope aim(Attempt_aim::End::upper, k);
    const bool found = search_->run(peeled.core, random_, budget);
    if (state.verbose)
        say_evolution(state, k, peeled.core, found ? "coloured" : "unknown (budget used up)", &*search_,
                      phase_progress_seconds() - start);
    if (!found) return false;
    const std::vector<int32_t> colour = colour_back(state.graph, peeled, search_->best());
    search_.reset();
    memory_ = {};
    current_k_ = 0;
    if (state.commit(colour, "evolution")) return true;
    unfit_ = k; // a colouring that the check refuses ends the search at this K
    return false;
}
