// The tabu searches over colourings with conflicts (TabuCol) and over partial colourings
// (PartialCol). Each reads a core and a start colouring and writes only the colouring it is
// given; its tables live for one call.
//
// Moves are evaluated in constant time from the conflict table: gamma[v*k + c] counts the
// neighbours of v that hold colour c, so moving v from colour a to c changes the number of
// conflicting edges by gamma[v*k + c] - gamma[v*k + a], and colouring an uncoloured v with c
// changes the number of uncoloured vertices by gamma[v*k + c] - 1. Only conflicting (or
// uncoloured) vertices are moved; they are kept in a set with constant-time insertion and
// removal, updated with the table as each move walks the row of the vertex.
#include "exact/tabu_search.h"

#include <algorithm>
#include <limits>

// Units of work between two tests of the budget: a few milliseconds of moves.
static constexpr int64_t work_between_checks = int64_t{1} << 22;

// Tabu entries are steps counted from an epoch, so that they fit in 32 bits however long the
// search runs; the epoch moves on when the count since it passes this.
static constexpr int64_t epoch_length = int64_t{1} << 30;

uint64_t tabu_search_bytes(int32_t size, int32_t k) {
    const uint64_t cells = static_cast<uint64_t>(size) * static_cast<uint64_t>(k);
    return cells * 2 * sizeof(int32_t) + static_cast<uint64_t>(size) * 2 * sizeof(int32_t);
}

std::vector<int32_t> colouring_with_class_dissolved(const Core_graph& core, const std::vector<int32_t>& colour,
                                                    int32_t colours) {
    std::vector<int64_t> class_size(colours, 0);
    for (const int32_t c : colour) ++class_size[c];
    const int32_t dissolved =
        static_cast<int32_t>(std::min_element(class_size.begin(), class_size.end()) - class_size.begin());
    std::vector<int32_t> start(colour);
    for (int32_t& c : start)
        if (c > dissolved) --c;
    // Per colour of the start, the neighbours of the vertex being placed; all 0 between vertices.
    std::vector<int32_t> count(std::max(colours - 1, 1), 0);
    for (int32_t v = 0; v < core.size(); ++v) {
        if (colour[v] != dissolved) continue;
        for (int64_t p = core.row_start[v]; p < core.row_start[v + 1]; ++p)
            if (colour[core.neighbour[p]] != dissolved) ++count[start[core.neighbour[p]]];
        start[v] = static_cast<int32_t>(std::min_element(count.begin(), count.end()) - count.begin());
        for (int64_t p = core.row_start[v]; p < core.row_start[v + 1]; ++p)
            if (colour[core.neighbour[p]] != dissolved) count[start[core.neighbour[p]]] = 0;
    }
    return start;
}

namespace {

// Invariants between two moves: gamma[v*k + c] is the number of neighbours of v with colour c;
// conflicts is the number of edges whose ends share a colour; conflicting holds exactly the
// vertices v with gamma[v*k + colour[v]] > 0, and place[v] is v's position in it or -1;
// moving v into c is tabu while step - epoch < tabu_until[v*k + c].
struct Tabu_state {
    const Core_graph& core;
    int32_t k;
    std::vector<int32_t>& colour;
    std::vector<int32_t> gamma;
    std::vector<int32_t> tabu_until;
    std::vector<int32_t> conflicting;
    std::vector<int32_t> place;
    int64_t conflicts = 0;
    int64_t step = 0;
    int64_t epoch = 0;
};

// One chosen move: vertex v to colour c, changing the conflicts by delta.
struct Move {
    int32_t v = -1;
    int32_t c = -1;
    int64_t delta = 0;
};

} // namespace

static void add_conflicting(Tabu_state& s, int32_t v) {
    s.place[v] = static_cast<int32_t>(s.conflicting.size());
    s.conflicting.push_back(v);
}

static void remove_conflicting(Tabu_state& s, int32_t v) {
    const int32_t last = s.conflicting.back();
    s.conflicting[s.place[v]] = last;
    s.place[last] = s.place[v];
    s.conflicting.pop_back();
    s.place[v] = -1;
}

static void build_tables(Tabu_state& s) {
    const Core_graph& core = s.core;
    s.gamma.assign(static_cast<std::size_t>(core.size()) * s.k, 0);
    s.tabu_until.assign(s.gamma.size(), 0);
    s.place.assign(core.size(), -1);
    for (int32_t v = 0; v < core.size(); ++v)
        for (int64_t p = core.row_start[v]; p < core.row_start[v + 1]; ++p)
            ++s.gamma[static_cast<std::size_t>(v) * s.k + s.colour[core.neighbour[p]]];
    for (int32_t v = 0; v < core.size(); ++v) {
        const int32_t own = s.gamma[static_cast<std::size_t>(v) * s.k + s.colour[v]];
        s.conflicts += own;
        if (own > 0) add_conflicting(s, v);
    }
    s.conflicts /= 2;
}

// The best move allowed now among those of the vertices in s.conflicting to a colour other than
// their own: not tabu, or leading below best_conflicts; ties drawn uniformly. A move of v to c
// changes the count by gamma[v][c] less own_cost(v, row of v). None (v == -1) when every move
// is tabu and none aspires.
template <class Own_cost>
static Move best_move_by(const Tabu_state& s, int64_t best_conflicts, std::mt19937_64& random, int64_t& work,
                         Own_cost own_cost) {
    Move best;
    best.delta = std::numeric_limits<int64_t>::max();
    uint64_t ties = 0;
    const int64_t now = s.step - s.epoch;
    for (const int32_t v : s.conflicting) {
        const std::size_t row = static_cast<std::size_t>(v) * s.k;
        const int32_t own = own_cost(v, row);
        for (int32_t c = 0; c < s.k; ++c) {
            const int64_t delta = s.gamma[row + c] - own;
            if (delta > best.delta || c == s.colour[v]) continue;
            if (now < s.tabu_until[row + c] && s.conflicts + delta >= best_conflicts) continue;
            if (delta < best.delta) {
                best = Move{v, c, delta};
                ties = 1;
            } else if (std::uniform_int_distribution<uint64_t>(0, ties++)(random) == 0) {
                best = Move{v, c, delta};
            }
        }
        work += s.k;
    }
    return best;
}

// Over colourings with conflicts: v leaves the conflicts with its own colour's neighbours.
static Move best_allowed_move(const Tabu_state& s, int64_t best_conflicts, std::mt19937_64& random, int64_t& work) {
    return best_move_by(s, best_conflicts, random, work,
                        [&s](int32_t v, std::size_t row) { return s.gamma[row + s.colour[v]]; });
}

// A uniformly drawn move of a conflicting vertex to another colour (k >= 2).
static Move random_move(const Tabu_state& s, std::mt19937_64& random) {
    Move move;
    move.v = s.conflicting[std::uniform_int_distribution<std::size_t>(0, s.conflicting.size() - 1)(random)];
    move.c = std::uniform_int_distribution<int32_t>(0, s.k - 2)(random);
    if (move.c >= s.colour[move.v]) ++move.c;
    const std::size_t row = static_cast<std::size_t>(move.v) * s.k;
    move.delta = s.gamma[row + move.c] - s.gamma[row + s.colour[move.v]];
    return move;
}

static void make_move(Tabu_state& s, const Move& move) {
    const int32_t v = move.v;
    const int32_t from = s.colour[v];
    const int32_t to = move.c;
    s.colour[v] = to;
    s.conflicts += move.delta;
    for (int64_t p = s.core.row_start[v]; p < s.core.row_start[v + 1]; ++p) {
        const int32_t u = s.core.neighbour[p];
        const std::size_t row = static_cast<std::size_t>(u) * s.k;
        --s.gamma[row + from];
        ++s.gamma[row + to];
        if (s.colour[u] == from && s.gamma[row + from] == 0) remove_conflicting(s, u);
        if (s.colour[u] == to && s.gamma[row + to] == 1) add_conflicting(s, u);
    }
    const bool in_conflict = s.gamma[static_cast<std::size_t>(v) * s.k + to] > 0;
    if (in_conflict && s.place[v] < 0) add_conflicting(s, v);
    if (!in_conflict && s.place[v] >= 0) remove_conflicting(s, v);
}

// Makes moving v back into the colour it left tabu for the reactive tenure.
static void forbid_return(Tabu_state& s, int32_t v, int32_t from, std::mt19937_64& random) {
    const int64_t spread = std::uniform_int_distribution<int64_t>(0, tenure_spread - 1)(random);
    const auto reactive = static_cast<int64_t>(tenure_factor * static_cast<double>(s.conflicting.size()));
    const int64_t until = s.step - s.epoch + 1 + tenure_base + spread + reactive;
    s.tabu_until[static_cast<std::size_t>(v) * s.k + from] =
        static_cast<int32_t>(std::min<int64_t>(until, std::numeric_limits<int32_t>::max()));
}

// Moves the epoch to the current step once the steps since it near the 32-bit range.
static void renew_epoch(Tabu_state& s) {
    const int64_t shift = s.step - s.epoch;
    if (shift < epoch_length) return;
    for (int32_t& until : s.tabu_until) until = static_cast<int32_t>(std::max<int64_t>(until - shift, 0));
    s.epoch = s.step;
}

// PartialCol: the colouring is legal but partial; colour[v] == -1 marks an uncoloured vertex,
// gamma counts coloured neighbours only, conflicting holds the uncoloured vertices and
// conflicts is their number.
static void build_partial_tables(Tabu_state& s) {
    const Core_graph& core = s.core;
    s.gamma.assign(static_cast<std::size_t>(core.size()) * s.k, 0);
    s.tabu_until.assign(s.gamma.size(), 0);
    s.place.assign(core.size(), -1);
    for (int32_t v = 0; v < core.size(); ++v) {
        if (s.gamma[static_cast<std::size_t>(v) * s.k + s.colour[v]] > 0) {
            s.colour[v] = -1;
            add_conflicting(s, v);
            continue;
        }
        for (int64_t p = core.row_start[v]; p < core.row_start[v + 1]; ++p)
            ++s.gamma[static_cast<std::size_t>(core.neighbour[p]) * s.k + s.colour[v]];
    }
    s.conflicts = static_cast<int64_t>(s.conflicting.size());
}

// Over partial colourings: an uncoloured vertex (colour -1) placed in c leaves the uncoloured
// set, and its neighbours in c become uncoloured.
static Move best_partial_move(const Tabu_state& s, int64_t best_conflicts, std::mt19937_64& random, int64_t& work) {
    return best_move_by(s, best_conflicts, random, work, [](int32_t, std::size_t) { return 1; });
}

static void uncolour(Tabu_state& s, int32_t u, std::mt19937_64& random, int64_t& work) {
    const int32_t c = s.colour[u];
    s.colour[u] = -1;
    add_conflicting(s, u);
    for (int64_t p = s.core.row_start[u]; p < s.core.row_start[u + 1]; ++p)
        --s.gamma[static_cast<std::size_t>(s.core.neighbour[p]) * s.k + c];
    work += s.core.row_start[u + 1] - s.core.row_start[u];
    forbid_return(s, u, c, random);
}

static void make_partial_move(Tabu_state& s, const Move& move, std::mt19937_64& random, int64_t& work) {
    const int32_t v = move.v;
    const int32_t c = move.c;
    remove_conflicting(s, v);
    s.colour[v] = c;
    for (int64_t p = s.core.row_start[v]; p < s.core.row_start[v + 1]; ++p) {
        const int32_t u = s.core.neighbour[p];
        ++s.gamma[static_cast<std::size_t>(u) * s.k + c];
        if (s.colour[u] == c) uncolour(s, u, random, work);
    }
    s.conflicts = static_cast<int64_t>(s.conflicting.size());
}

// A uniformly drawn move of an uncoloured vertex.
static Move random_partial_move(const Tabu_state& s, std::mt19937_64& random) {
    Move move;
    move.v = s.conflicting[std::uniform_int_distribution<std::size_t>(0, s.conflicting.size() - 1)(random)];
    move.c = std::uniform_int_distribution<int32_t>(0, s.k - 1)(random);
    move.delta = s.gamma[static_cast<std::size_t>(move.v) * s.k + move.c] - 1;
    return move;
}

// Gives every uncoloured vertex the colour in which it has the fewest coloured neighbours.
static void complete_partial(Tabu_state& s) {
    for (const int32_t v : s.conflicting) {
        const auto row = s.gamma.begin() + static_cast<std::ptrdiff_t>(v) * s.k;
        s.colour[v] = static_cast<int32_t>(std::min_element(row, row + s.k) - row);
    }
}

Tabu_outcome partial_colouring_search(const Core_graph& core, int32_t k, std::vector<int32_t>& colour,
                                      std::mt19937_64& random, const Phase_budget& budget) {
    Tabu_state s{core, k, colour, {}, {}, {}, {}};
    build_partial_tables(s);
    Tabu_outcome outcome;
    int64_t best_conflicts = s.conflicts;
    int64_t work = work_between_checks;
    while (s.conflicts > 0) {
        if (work >= work_between_checks) {
            if (budget.exhausted()) break;
            work = 0;
            renew_epoch(s);
        }
        Move move = best_partial_move(s, best_conflicts, random, work);
        if (move.v < 0) move = random_partial_move(s, random);
        make_partial_move(s, move, random, work);
        work += core.row_start[move.v + 1] - core.row_start[move.v];
        best_conflicts = std::min(best_conflicts, s.conflicts);
        ++s.step;
    }
    complete_partial(s);
    outcome.found = s.conflicts == 0;
    outcome.conflicts = s.conflicts;
    outcome.iterations = static_cast<uint64_t>(s.step);
    return outcome;
}

// TabuCol's moves from the tables built for s.colour, until the colouring is proper, the budget
// is exhausted or moves have been made; best, when given, receives the colouring with the fewest
// conflicts seen, and best_conflicts their number.
static void run_tabucol(Tabu_state& s, uint64_t moves, std::mt19937_64& random, const Phase_budget& budget,
                        int64_t& best_conflicts, std::vector<int32_t>* best) {
    best_conflicts = s.conflicts;
    if (best != nullptr) *best = s.colour;
    int64_t work = work_between_checks;
    while (s.conflicts > 0 && s.k >= 2 && static_cast<uint64_t>(s.step) < moves) {
        if (work >= work_between_checks) {
            if (budget.exhausted()) break;
            work = 0;
            renew_epoch(s);
        }
        Move move = best_allowed_move(s, best_conflicts, random, work);
        if (move.v < 0) move = random_move(s, random);
        const int32_t from = s.colour[move.v];
        make_move(s, move);
        forbid_return(s, move.v, from, random);
        work += s.core.row_start[move.v + 1] - s.core.row_start[move.v];
        if (s.conflicts < best_conflicts && best != nullptr) *best = s.colour;
        best_conflicts = std::min(best_conflicts, s.conflicts);
        ++s.step;
    }
}

Tabu_outcome tabu_search(const Core_graph& core, int32_t k, std::vector<int32_t>& colour, std::mt19937_64& random,
                         const Phase_budget& budget) {
    Tabu_state s{core, k, colour, {}, {}, {}, {}};
    build_tables(s);
    Tabu_outcome outcome;
    int64_t best_conflicts = 0;
    run_tabucol(s, std::numeric_limits<uint64_t>::max(), random, budget, best_conflicts, nullptr);
    outcome.found = s.conflicts == 0;
    outcome.conflicts = s.conflicts;
    outcome.iterations = static_cast<uint64_t>(s.step);
    return outcome;
}

Tabu_outcome tabu_search_for_best(const Core_graph& core, int32_t k, std::vector<int32_t>& colour, uint64_t moves,
                                  std::mt19937_64& random, const Phase_budget& budget) {
    Tabu_state s{core, k, colour, {}, {}, {}, {}};
    build_tables(s);
    Tabu_outcome outcome;
    std::vector<int32_t> best;
    run_tabucol(s, moves, random, budget, outcome.conflicts, &best);
    colour = std::move(best);
    outcome.found = outcome.conflicts == 0;
    outcome.iterations = static_cast<uint64_t>(s.step);
    return outcome;
}
