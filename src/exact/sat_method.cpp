// One SAT query per attempt: peel the K-core, estimate its memory, encode it with the clique's
// vertices in the core fixed to the first colours (or take the live query of that K), solve
// within the budget, and act on the answer. Reads the clock (through seconds_since_start) once
// before the query is built or resumed and once after it ran.
#include "exact/sat_method.h"

#include "exact/query_memory.h"
#include "state/shared_state.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <new>
#include <numeric>
#include <sstream>

void Sat_history::drop_stale(int64_t bound, uint64_t colours) {
    std::erase_if(
        live, [&](const auto& entry) { return entry.first < bound || static_cast<uint64_t>(entry.first) >= colours; });
}

std::optional<int32_t> Sat_method::next_target(const Phase_state& state, double) const {
    const auto bound = static_cast<int32_t>(state.bound.value);
    const auto colours = static_cast<int32_t>(best_color_num);
    std::optional<int32_t> k;
    if (end_ == End::lower && bound < colours) k = bound;
    if (end_ == End::upper && colours - 1 > bound) k = colours - 1;
    if (k && (*k < 1 || history_.unfit.contains(*k))) k.reset();
    return k;
}

// The clique's vertices that stand in the core, as core indices.
static std::vector<int32_t> fixed_vertices(const Peeled_core& peeled, const std::vector<int32_t>& clique,
                                           int32_t graph_size) {
    std::vector<int32_t> core_index(static_cast<std::size_t>(graph_size), -1);
    for (std::size_t i = 0; i < peeled.origin.size(); ++i) core_index[peeled.origin[i]] = static_cast<int32_t>(i);
    std::vector<int32_t> fixed;
    for (const int32_t v : clique)
        if (core_index[v] >= 0) fixed.push_back(core_index[v]);
    return fixed;
}

// The incumbent's colouring of the core, its colours renumbered to suit the query: the clique's
// colours as fixed gives them, then the others by decreasing size of their class in the core,
// and every colour from k on dropped (-1), so that the solver starts close to a colouring.
static std::vector<int32_t> incumbent_hint(const Peeled_core& peeled, const std::vector<int32_t>& fixed, int32_t k) {
    const Core_graph& core = peeled.core;
    std::vector<int64_t> class_size(best_color_num, 0);
    for (const int32_t v : core.vertex) ++class_size[static_cast<std::size_t>(best_vertex_color[v])];
    std::vector<int32_t> renumbered(best_color_num, -1);
    int32_t next = 0;
    for (const int32_t v : fixed) renumbered[static_cast<std::size_t>(best_vertex_color[core.vertex[v]])] = next++;
    std::vector<int32_t> by_size(best_color_num);
    std::iota(by_size.begin(), by_size.end(), 0);
    std::stable_sort(by_size.begin(), by_size.end(),
                     [&](int32_t a, int32_t b) { return class_size[a] > class_size[b]; });
    for (const int32_t c : by_size)
        if (renumbered[c] < 0) renumbered[c] = next++;
    std::vector<int32_t> hint(static_cast<std::size_t>(core.size()));
    for (int32_t v = 0; v < core.size(); ++v) {
        const int32_t c = renumbered[static_cast<std::size_t>(best_vertex_color[core.vertex[v]])];
        hint[v] = c < k ? c : -1;
    }
    return hint;
}

static const char* answer_name(Query_answer answer) {
    switch (answer) {
    case Query_answer::colourable:
        return "colourable";
    case Query_answer::not_colourable:
        return "not colourable";
    default:
        return "unknown (budget used up)";
    }
}

static void say_query(int32_t k, const Core_graph& core, const std::string& what) {
    std::cerr << "c exact query " << k << " colours: core " << core.size() << " vertices " << core.edge_count()
              << " edges, " << what << std::endl;
}

// Opens the proof files for one query; null, with state.proof_failed set, when they cannot be opened.
static std::unique_ptr<Proof_files> open_proof(Phase_state& state) {
    if (state.proof_file.empty() || state.proof_failed) return nullptr;
    auto files = std::make_unique<Proof_files>(state.proof_file);
    if (files->open()) return files;
    state.proof_failed = true;
    return nullptr;
}

// The K-core has no K-colouring: the bound becomes K+1.
static void raise_bound(Phase_state& state, int32_t k, const Core_graph& core, Proof_files* proof) {
    state.bound = {k + 1, k, core.size(), core.edge_count()};
    if (proof && !proof->keep()) state.proof_failed = true;
}

// The query's line under -v.
static void say_answer(const Phase_state& state, int32_t k, const Core_graph& core, Query_answer answer,
                       double seconds) {
    if (!state.verbose) return;
    std::ostringstream what;
    what << answer_name(answer) << ", time " << seconds;
    say_query(k, core, what.str());
}

bool Sat_method::skipped(const Phase_state& state, int32_t k, const Core_graph& core, const std::string& why) {
    history_.unfit.insert(k);
    if (state.verbose) say_query(k, core, "skipped: " + why);
    return false;
}

Live_query* Sat_method::live_query(Phase_state& state, int32_t k) {
    if (const auto found = history_.live.find(k); found != history_.live.end()) return &found->second;
    Live_query live;
    live.peeled = k_core(state.graph, k);
    const Core_graph& core = live.peeled.core;
    auto shortfall = query_shortfall(core.size(), core.edge_count(), k);
    if (shortfall && !history_.live.empty()) {
        history_.live.clear();
        shortfall = query_shortfall(core.size(), core.edge_count(), k);
    }
    if (shortfall) {
        skipped(state, k, core, *shortfall);
        return nullptr;
    }
    live.proof = open_proof(state);
    const std::vector<int32_t> fixed = fixed_vertices(live.peeled, state.clique, state.graph.size());
    try {
        live.query = std::make_unique<Colouring_query>(core, k, fixed, incumbent_hint(live.peeled, fixed, k),
                                                       live.proof ? live.proof->evidence() : Query_evidence{});
    } catch (const std::bad_alloc&) {
        skipped(state, k, core, "out of memory"); // the estimate fell short
        return nullptr;
    }
    return &history_.live.emplace(k, std::move(live)).first->second;
}

bool Sat_method::attempt(Phase_state& state, const Phase_budget& budget) {
    const std::optional<int32_t> target = next_target(state, budget.seconds_left());
    if (!target) return false;
    const int32_t k = *target;
    history_.drop_stale(state.bound.value, best_color_num);
    const double start = seconds_since_start();
    Live_query* live = live_query(state, k);
    if (!live) return false;
    Query_result result;
    try {
        result = live->query->solve(budget);
    } catch (const std::bad_alloc&) {
        const Core_graph core = std::move(live->peeled.core);
        history_.live.erase(k);
        return skipped(state, k, core, "out of memory");
    }
    say_answer(state, k, live->peeled.core, result.answer, seconds_since_start() - start);
    if (result.answer == Query_answer::unknown) return false;
    const Live_query answered = std::move(*live);
    history_.live.erase(k);
    if (result.answer == Query_answer::not_colourable) {
        raise_bound(state, k, answered.peeled.core, answered.proof.get());
        return true;
    }
    // A colouring that the check refuses ends the asking of this K.
    return state.commit(colour_back(state.graph, answered.peeled, result.colour), "sat") ||
           skipped(state, k, answered.peeled.core, "its colouring failed the check");
}
