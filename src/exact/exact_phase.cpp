// The entry of the exact phase: whether it runs, the whole graph and the clique it starts from,
// its methods in the order of their turns, and the commit of a colouring it finds.
#include "exact/exact_phase.h"

#include "exact/evolution_method.h"
#include "exact/instance_graph.h"
#include "exact/parallel_phase.h"
#include "exact/proof_files.h"
#include "exact/sat_method.h"
#include "exact/tabu_method.h"
#include "state/memory_admission.h"
#include "state/messages.h"
#include "state/shared_state.h"
#include "state/stop_flags.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>

// The number of colours of a colouring by vertex (slot 0 unused), 0 for none.
static int32_t colours_of(const std::vector<int32_t>& by_vertex) {
    return by_vertex.size() < 2 ? 0 : *std::max_element(by_vertex.begin() + 1, by_vertex.end()) + 1;
}

// Commits the colouring by vertex; under -v says what came of it.
static bool commit_by_vertex(Phase_state& state, std::vector<int32_t>&& by_vertex, const char* method) {
    int unread = 0;
    const bool committed = commit_checked_colouring(by_vertex, state.check, &unread);
    if (state.verbose && committed)
        std::cerr << "c exact time " << best_time << " " << method << " coloured: colours " << best_color_num
                  << " bound " << state.bound.value << std::endl;
    else if (state.verbose && unread == 0)
        std::cerr << "c exact " << method << " colouring refused by the check" << std::endl;
    else if (state.verbose)
        std::cerr << "c exact " << method << " colouring not checked: " << message::verify_in_file_error << ": "
                  << std::strerror(unread) << "; kept to be checked again at the end of the phase" << std::endl;
    if (unread != 0 && (state.unchecked.empty() || colours_of(by_vertex) < colours_of(state.unchecked))) {
        state.unchecked = std::move(by_vertex);
        state.unchecked_method = method;
    }
    return committed;
}

uint64_t Phase_state::colours() const {
    return board ? view.colours : best_color_num;
}

const std::vector<int32_t>& Phase_state::incumbent() const {
    return board ? view.incumbent : best_vertex_color;
}

bool Phase_state::commit(const std::vector<int32_t>& colour, const char* method) {
    std::vector<int32_t> by_vertex(adjacency_list.size(), -1);
    for (int32_t i = 0; i < graph.size(); ++i) by_vertex[static_cast<std::size_t>(graph.vertex[i])] = colour[i];
    if (board) {
        const bool committed = board->commit(by_vertex, method, verbose, view);
        bound = view.bound;
        return committed;
    }
    return commit_by_vertex(*this, std::move(by_vertex), method);
}

void Phase_state::commit_unchecked() {
    if (unchecked.empty()) return;
    std::vector<int32_t> kept = std::move(unchecked);
    unchecked.clear();
    commit_by_vertex(*this, std::move(kept), unchecked_method);
}

void Phase_state::raise_bound(const Proved_bound& proved, Proof_files* proof) {
    if (board) {
        board->raise(proved, proof, view);
        bound = view.bound;
        return;
    }
    bound = proved;
    if (proof && !proof->keep()) proof_failed = true;
}

void Phase_state::sync() {
    if (!board) return;
    board->sync(view);
    bound = view.bound;
}

void Phase_state::say(const std::string& line) const {
    if (board)
        board->say(thread_line(line, thread));
    else
        std::cerr << line << std::endl;
}

Room_grant Phase_state::admit_tables(uint64_t bytes) const {
    if (board) return board->reserve(bytes);
    Room_grant grant;
    if (bytes <= measure_memory_room().bytes) grant.answer = Room_answer::granted;
    return grant;
}

void Phase_state::proof_failure() {
    if (board)
        board->proof_failed();
    else
        proof_failed = true;
}

// Whether the phase has work: a colouring above the clique bound, and no stop asked for.
static bool phase_needed(const Phase_settings& settings) {
    return settings.seconds > 0 && !search_stop_requested && best_color_num < adjacency_list.size() &&
           best_color_num > static_cast<uint64_t>(max_clique_size);
}

// The phase on the search's thread: the methods in the order of their turns, one schedule.
static Exact_outcome run_on_search_thread(Phase_state& state, const Phase_settings& settings, Phase_budget& budget) {
    {
        Sat_history history;
        Sat_method lower(Sat_method::End::lower, history);
        Sat_method upper(Sat_method::End::upper, history);
        Tabu_method tabu(state.seed, static_cast<double>(settings.seconds));
        Evolution_method evolution(state.seed, tabu);
        run_schedule(state, {&tabu, &evolution, &lower, &upper}, budget);
    }
    // The methods are gone, and with them every file that the queries held open.
    state.commit_unchecked();
    Exact_outcome outcome;
    outcome.bound = state.bound;
    outcome.proof_failed = state.proof_failed;
    return outcome;
}

// The last line of the phase under -v: its wall-clock seconds (the time to settle, when it
// settled), which no choice reads.
static void say_phase_end(const Exact_outcome& outcome, std::chrono::steady_clock::time_point began) {
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - began;
    const bool settled = best_color_num <= static_cast<uint64_t>(outcome.bound.value);
    std::cerr << "c exact phase ended: " << (settled ? "settled" : "bounds apart") << " after " << wall.count()
              << " wall-clock seconds, " << outcome.busiest_seconds << " processor seconds on its busiest thread"
              << std::endl;
}

Exact_outcome run_exact_phase(const Phase_settings& settings, const Incumbent_check& check) {
    Exact_outcome outcome;
    outcome.bound.value = max_clique_size;
    if (!phase_needed(settings)) return outcome;
    const auto began = std::chrono::steady_clock::now();
    const double progress_start = settings.verbose ? progress_seconds_since_start() : 0;
    Phase_budget budget(static_cast<double>(settings.seconds));
    if (settings.verbose)
        std::cerr << "c exact phase started: time " << budget.end() - static_cast<double>(settings.seconds)
                  << std::endl;
    Phase_state state;
    state.graph = whole_graph();
    for (const int64_t v : best_clique) state.clique.push_back(static_cast<int32_t>(v - 1));
    state.bound = outcome.bound;
    state.phase_end = budget.end();
    state.check = check;
    state.seed = settings.seed;
    state.verbose = settings.verbose;
    state.proof_file = settings.proof_file;
    outcome =
        settings.threads > 1 ? run_parallel_phase(state, settings) : run_on_search_thread(state, settings, budget);
    if (settings.verbose && settings.threads <= 1)
        outcome.busiest_seconds = progress_seconds_since_start() - progress_start;
    if (settings.verbose) say_phase_end(outcome, began);
    return outcome;
}
