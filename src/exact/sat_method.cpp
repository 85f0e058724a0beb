// SAT queries, one K after another while they answer within the attempt's share: peel the core
// that the query asks about (the K-core, or at the lower end a denser core first), estimate its
// memory, encode it with the clique's vertices in the core fixed to the first colours (or take
// the live query of that K and core), add what is left of the encoding and solve within the
// budget, and act on the answer; a denser core that is colourable leads on to the next core.
// Reads the phase's clock (phase_seconds) once before each query is begun or resumed,
// once before and once after adding to its encoding when some is left, once after it ran, and
// once more after a denser core proved colourable, besides the budget's own tests.
#include "exact/sat_method.h"

#include "exact/query_memory.h"
#include "state/shared_state.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <new>
#include <numeric>
#include <sstream>

// Literals of a block of the encoding: a speed measured over fewer says little.
static constexpr int64_t least_literals_measured = int64_t{1} << 16;

// The processor time of one of the solver's passes over all its clauses (its garbage collection
// and simplifications, during which it does not ask its terminator), as a multiple of the time
// that adding the clauses took: on the encodings of DSJC500.9 and flat1000_76_0 (10^7 to 2.5 10^7
// clauses) the terminator went unasked for up to 0.6 to 0.8 times the building time.
static constexpr double pass_per_build = 1;

void Build_rate::add(int64_t more_literals, double more_seconds) {
    literals += more_literals;
    seconds += more_seconds;
}

bool Build_rate::measured() const {
    return literals >= least_literals_measured;
}

double Build_rate::seconds_for(int64_t more) const {
    return seconds * static_cast<double>(more) / static_cast<double>(literals);
}

void Sat_history::drop_stale(int64_t bound, uint64_t colours) {
    std::erase_if(live, [&](const auto& entry) {
        const int32_t k = entry.first.first;
        return k < bound || static_cast<uint64_t>(k) >= colours;
    });
}

// The degree of the core that the lower end asks about at k after the d-core (d above the
// degeneracy: none yet): the largest degree below d whose core has at least `growth` (twice, on
// the search's thread) times the vertices of the d-core; k (the k-core) when there is none or
// that core has more than half the k-core's vertices, since a query on it would take nearly as
// long as on the k-core.
static int32_t core_degree_after(const Core_sizes& cores, int32_t d, int32_t k, double growth = 2) {
    const auto least = static_cast<int64_t>(std::ceil(growth * static_cast<double>(cores.vertices_of(d))));
    for (int32_t e = std::min(d - 1, cores.degeneracy()); e > k; --e)
        if (cores.vertices_of(e) >= least) return 2 * cores.vertices_of(e) <= cores.vertices_of(k) ? e : k;
    return k;
}

const Core_sizes& Sat_method::cores(const Phase_state& state) const {
    if (!history_.cores) history_.cores = core_sizes(state.graph);
    return *history_.cores;
}

int32_t Sat_method::query_degree(const Phase_state& state, int32_t k) const {
    if (end_ == End::upper) return k;
    int32_t degree = 0;
    if (const auto found = history_.lower_degree.find(k); found != history_.lower_degree.end()) {
        degree = found->second;
    } else {
        degree = core_degree_after(cores(state), cores(state).degeneracy() + 1, k, variant_.core_growth);
        for (int32_t step = 0; step < variant_.core_step && degree > k; ++step)
            degree = core_degree_after(cores(state), degree, k, variant_.core_growth);
    }
    if (!state.board || degree == k) return degree;
    const int32_t colourable = state.board->colourable_core(k);
    return colourable != 0 && degree >= colourable
               ? core_degree_after(cores(state), colourable, k, variant_.core_growth)
               : degree;
}

Sat_method::Encoding_work Sat_method::encoding_work(const Phase_state& state, int32_t k) const {
    const int32_t degree = query_degree(state, k);
    if (const auto found = history_.live.find({k, degree}); found != history_.live.end()) {
        const Colouring_query& query = *found->second.query;
        return {query.literals_total() - query.literals_added(), query.literals_total()};
    }
    const int64_t literals = encoding_size(cores(state).vertices_of(degree), cores(state).edges_of(degree), k).literals;
    return {literals, literals};
}

double Sat_method::usable_seconds(const Phase_state& state, int32_t k, double share) const {
    if (!history_.rate.measured()) return share;
    const Encoding_work work = encoding_work(state, k);
    const double pass = pass_per_build * history_.rate.seconds_for(work.total);
    const double usable = std::min(share, state.phase_end - phase_seconds() - pass);
    return history_.rate.seconds_for(work.left) <= usable ? usable : 0;
}

double Sat_method::weight() const {
    if (end_ == End::upper) return 1;
    return history_.dense_core_refuted ? 6 : 3;
}

std::optional<int32_t> Sat_method::next_target(const Phase_state& state, double share) const {
    const auto bound = static_cast<int32_t>(state.bound.value);
    const auto colours = static_cast<int32_t>(state.colours());
    std::optional<int32_t> k;
    if (end_ == End::lower && bound + variant_.offset < colours) k = bound + variant_.offset;
    if (end_ == End::lower && !k && bound < colours) k = bound; // nothing left above L: L itself
    if (end_ == End::upper && (colours - 1 > bound || (variant_.upper_at_bound && colours - 1 == bound)))
        k = colours - 1;
    if (k && (*k < 1 || history_.unfit.contains(*k))) k.reset();
    if (k && history_.rate.measured() && !(usable_seconds(state, *k, share) > 0)) k.reset();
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
// and every colour from k on dropped (-1), so that the solver starts close to a colouring. Given
// only to a query on the k-core, where it finds colourings sooner (cit-hepth, K = 23: 4.7 s
// against 24 s); on a denser core, whose colouring only leads on to the next core, it slows the
// solver (soc-twitch-de's 43-core, K = 21: 4.8 s against 0.5 s).
static std::vector<int32_t> incumbent_hint(const Phase_state& state, const Peeled_core& peeled,
                                           const std::vector<int32_t>& fixed, int32_t k) {
    const Core_graph& core = peeled.core;
    const std::vector<int32_t>& incumbent = state.incumbent();
    std::vector<int64_t> class_size(state.colours(), 0);
    for (const int32_t v : core.vertex) ++class_size[static_cast<std::size_t>(incumbent[v])];
    std::vector<int32_t> renumbered(state.colours(), -1);
    int32_t next = 0;
    for (const int32_t v : fixed) renumbered[static_cast<std::size_t>(incumbent[core.vertex[v]])] = next++;
    std::vector<int32_t> by_size(state.colours());
    std::iota(by_size.begin(), by_size.end(), 0);
    std::stable_sort(by_size.begin(), by_size.end(),
                     [&](int32_t a, int32_t b) { return class_size[a] > class_size[b]; });
    for (const int32_t c : by_size)
        if (renumbered[c] < 0) renumbered[c] = next++;
    std::vector<int32_t> hint(static_cast<std::size_t>(core.size()));
    for (int32_t v = 0; v < core.size(); ++v) {
        const int32_t c = renumbered[static_cast<std::size_t>(incumbent[core.vertex[v]])];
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

// The query's core is named by its degree when it is denser than the k-core.
static void say_query(const Phase_state& state, int32_t k, int32_t degree, const Core_graph& core,
                      const std::string& what) {
    std::ostringstream line;
    line << "c exact query " << k << " colours: ";
    if (degree > k) line << degree << "-";
    line << "core " << core.size() << " vertices " << core.edge_count() << " edges, " << what;
    state.say(line.str());
}

// Opens the proof files for one query; null, with state.proof_failed set, when they cannot be opened.
static std::unique_ptr<Proof_files> open_proof(Phase_state& state) {
    if (state.proof_file.empty() || state.proof_has_failed()) return nullptr;
    auto files = std::make_unique<Proof_files>(state.proof_file);
    if (files->open()) return files;
    state.proof_failure();
    return nullptr;
}

// The core of that degree (at least K) has no K-colouring: the bound becomes K+1.
static void raise_bound(Phase_state& state, int32_t k, int32_t degree, const Core_graph& core, Proof_files* proof) {
    state.raise_bound({k + 1, k, core.size(), core.edge_count(), degree}, proof);
}

// The query has answered: its solver goes first, then its proof files are kept when it refuted k
// and closed (removed) otherwise, so that no descriptor of theirs stays open past the answer.
static void end_query(Phase_state& state, int32_t k, Live_query& answered, Query_answer answer) {
    answered.query.reset();
    if (answer == Query_answer::not_colourable)
        raise_bound(state, k, answered.degree, answered.peeled.core, answered.proof.get());
    answered.proof.reset();
}

// The query's line under -v.
// An attempt that news from another thread ended (-j) says so in place of the budget.
static void say_answer(const Phase_state& state, int32_t k, const Live_query& live, Query_answer answer,
                       bool interrupted, double seconds) {
    if (!state.verbose) return;
    std::ostringstream what;
    const char* cause = interrupted ? "another thread moved a bound" : "budget used up";
    if (live.query->built() && (answer != Query_answer::unknown || !interrupted))
        what << answer_name(answer);
    else if (live.query->built())
        what << "unknown (" << cause << ")";
    else
        what << "unknown (" << cause << " while building: " << live.query->literals_added() << " of "
             << live.query->literals_total() << " literals added)";
    what << ", time " << seconds;
    say_query(state, k, live.degree, live.peeled.core, what.str());
}

bool Sat_method::skipped(const Phase_state& state, int32_t k, int32_t degree, const Core_graph& core,
                         const std::string& why) {
    history_.unfit.insert(k);
    if (state.verbose) say_query(state, k, degree, core, "skipped: " + why);
    return false;
}

bool Sat_method::reserve_room(Phase_state& state, int32_t k, int32_t degree, const Core_graph& core, uint64_t need,
                              Memory_ticket& ticket) {
    Room_grant grant = state.board->reserve(need);
    if (grant.answer == Room_answer::refused && !history_.live.empty()) {
        history_.live.clear();
        grant = state.board->reserve(need);
    }
    if (grant.answer == Room_answer::granted) {
        if (grant.waited && state.verbose) say_query(state, k, degree, core, "waited for memory: " + grant.why);
        ticket = std::move(grant.ticket);
        return true;
    }
    if (grant.answer == Room_answer::refused) return skipped(state, k, degree, core, grant.why);
    if (state.verbose) say_query(state, k, degree, core, "waits for memory: " + grant.why);
    return false;
}

Live_query* Sat_method::live_query(Phase_state& state, int32_t k, int32_t degree) {
    if (const auto found = history_.live.find({k, degree}); found != history_.live.end()) return &found->second;
    Peeled_core peeled = k_core(state.graph, degree);
    const Core_graph& core = peeled.core;
    Memory_ticket memory;
    if (state.board) {
        if (const auto numbering = query_numbering_shortfall(core.size(), core.edge_count(), k)) {
            skipped(state, k, degree, core, *numbering);
            return nullptr;
        }
        if (!reserve_room(state, k, degree, core, query_bytes(core.size(), core.edge_count(), k), memory))
            return nullptr;
    } else {
        auto shortfall = query_shortfall(core.size(), core.edge_count(), k);
        if (shortfall && !history_.live.empty()) {
            history_.live.clear();
            shortfall = query_shortfall(core.size(), core.edge_count(), k);
        }
        if (shortfall) {
            skipped(state, k, degree, core, *shortfall);
            return nullptr;
        }
    }
    // In place first: the query refers to its core, which must not move.
    Live_query& live =
        history_.live
            .emplace(std::pair{k, degree}, Live_query{degree, std::move(peeled), nullptr, nullptr, std::move(memory)})
            .first->second;
    live.proof = open_proof(state);
    const std::vector<int32_t> fixed = fixed_vertices(live.peeled, state.clique, state.graph.size());
    try {
        live.query = std::make_unique<Colouring_query>(
            live.peeled.core, k, fixed,
            degree == k ? incumbent_hint(state, live.peeled, fixed, k) : std::vector<int32_t>{},
            live.proof ? live.proof->evidence() : Query_evidence{}, variant_.solver);
    } catch (const std::bad_alloc&) {
        const Core_graph unbuilt = std::move(live.peeled.core);
        history_.live.erase({k, degree});
        skipped(state, k, degree, unbuilt, "out of memory"); // the estimate fell short
        return nullptr;
    }
    return &live;
}

void Sat_method::build(Colouring_query& query, const Phase_budget& budget) {
    if (query.built()) return;
    const int64_t before = query.literals_added();
    const double start = phase_seconds();
    query.build(budget);
    history_.rate.add(query.literals_added() - before, phase_seconds() - start);
}

std::optional<bool> Sat_method::attempt_on_core(Phase_state& state, int32_t k, const Phase_budget& budget) {
    const int32_t degree = query_degree(state, k);
    const Phase_budget own(usable_seconds(state, k, budget.seconds_left()));
    const double start = phase_seconds();
    Live_query* live = live_query(state, k, degree);
    if (!live) return false;
    Query_result result;
    const Attempt_aim_scope aim(end_ == End::lower ? Attempt_aim::End::lower : Attempt_aim::End::upper, k, degree);
    try {
        build(*live->query, own);
        if (live->proof && live->query->built()) live->proof->cnf_complete();
        result = live->query->solve(own);
    } catch (const std::bad_alloc&) {
        const Core_graph core = std::move(live->peeled.core);
        history_.live.erase({k, degree});
        return skipped(state, k, degree, core, "out of memory");
    }
    say_answer(state, k, *live, result.answer, own.interrupted(), phase_seconds() - start);
    if (result.answer == Query_answer::unknown) return false;
    Live_query answered = std::move(*live);
    history_.live.erase({k, degree});
    end_query(state, k, answered, result.answer);
    if (result.answer == Query_answer::not_colourable) {
        history_.dense_core_refuted = history_.dense_core_refuted || degree > k;
        return true;
    }
    if (degree > k) {
        history_.lower_degree[k] = core_degree_after(cores(state), degree, k, variant_.core_growth);
        if (state.board) state.board->colourable_core_found(k, degree);
        return std::nullopt;
    }
    // A colouring that the check refuses ends the asking of this K.
    return state.commit(colour_back(state.graph, answered.peeled, result.colour), "sat") ||
           skipped(state, k, degree, answered.peeled.core,
                   state.unchecked.empty() ? "its colouring failed the check" : "its colouring awaits its check");
}

bool Sat_method::settle(Phase_state& state, int32_t k, const Phase_budget& budget) {
    history_.drop_stale(state.bound.value, state.colours());
    for (;;) {
        if (const std::optional<bool> settled = attempt_on_core(state, k, budget)) return *settled;
        // A denser core proved colourable: on to the next one, when what is left can build it.
        if (!(usable_seconds(state, k, budget.seconds_left()) > 0)) return false;
    }
}

bool Sat_method::attempt(Phase_state& state, const Phase_budget& budget) {
    bool settled = false;
    for (std::optional<int32_t> k = next_target(state, budget.seconds_left()); k && !state.settled();
         k = next_target(state, budget.seconds_left())) {
        if (!settle(state, *k, budget)) break;
        settled = true;
        if (budget.exhausted()) break;
    }
    return settled;
}
