// The hybrid evolutionary search: the population's members, their crossover and their
// improvement by TabuCol. Reads a core; writes only its own members.
#include "exact/evolutionary_search.h"

#include "exact/partition_crossover.h"
#include "exact/tabu_search.h"

#include <algorithm>
#include <numeric>

uint64_t evolutionary_search_bytes(int32_t size, int32_t k, const Evolution_settings& settings) {
    // Widening before the multiplication keeps the product out of 32-bit arithmetic. Ten members
    // on 1000 vertices count as 14 colourings, 56000 bytes beside the tabu tables.
    const auto colourings = static_cast<uint64_t>(settings.population) + 4; // members, child, crossover
    return tabu_search_bytes(size, k) + colourings * static_cast<uint64_t>(size) * sizeof(int32_t);
}

Evolutionary_search::Evolutionary_search(int32_t k, std::vector<int32_t> start, Evolution_settings settings)
    : k_(k), settings_(settings), start_(std::move(start)) {}

// A colouring with k colours in a random vertex order: each vertex takes the lowest colour that
// none of its coloured neighbours holds, or, when all k are held, the one fewest of them hold.
static std::vector<int32_t> random_greedy_colouring(const Core_graph& core, int32_t k, std::mt19937_64& random) {
    std::vector<int32_t> order(static_cast<std::size_t>(core.size()));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    std::vector<int32_t> colour(order.size(), -1);
    // Per colour, the coloured neighbours of the vertex being placed; all 0 between vertices.
    std::vector<int32_t> count(static_cast<std::size_t>(k), 0);
    for (const int32_t v : order) {
        for (int64_t p = core.row_start[v]; p < core.row_start[v + 1]; ++p)
            if (colour[core.neighbour[p]] >= 0) ++count[colour[core.neighbour[p]]];
        // The first minimum serves both cases: a free colour has count 0, and otherwise the least
        // used wins, so counts 2, 1, 1 give colour 1.
        colour[v] = static_cast<int32_t>(std::min_element(count.begin(), count.end()) - count.begin());
        // Only the entries just raised are reset, which costs the degree of v rather than k.
        for (int64_t p = core.row_start[v]; p < core.row_start[v + 1]; ++p)
            if (colour[core.neighbour[p]] >= 0) count[colour[core.neighbour[p]]] = 0;
    }
    return colour;
}

bool Evolutionary_search::improve(const Core_graph& core, std::vector<int32_t>& colour, int64_t& conflicts,
                                  std::mt19937_64& random, const Phase_budget& budget) {
    const Tabu_outcome outcome = tabu_search_for_best(core, k_, colour, settings_.moves_per_child, random, budget);
    iterations_ += outcome.iterations;
    conflicts = outcome.conflicts;
    // A run that found a proper colouring early is complete, whereas one that stopped short of its
    // moves without one was cut off. Its moves are counted either way.
    return outcome.found || outcome.iterations >= settings_.moves_per_child;
}

// Appends when at equals the number of members, else replaces that member. The best index is
// searched afresh because the replaced member may have been the best.
void Evolutionary_search::admit(std::size_t at, std::vector<int32_t> colour, int64_t conflicts) {
    if (at == members_.size()) {
        members_.push_back(std::move(colour));
        conflicts_.push_back(conflicts);
    } else {
        members_[at] = std::move(colour);
        conflicts_[at] = conflicts;
    }
    best_ = static_cast<std::size_t>(std::min_element(conflicts_.begin(), conflicts_.end()) - conflicts_.begin());
}

bool Evolutionary_search::run(const Core_graph& core, std::mt19937_64& random, const Phase_budget& budget) {
    // Breeding needs two distinct parents, and the draw below would wrap around with fewer than
    // two members.
    const auto population = static_cast<std::size_t>(std::max(settings_.population, 2));
    while (members_.size() < population && !budget.exhausted()) {
        // The start is copied, not moved, so that a first improvement cut off by the budget can
        // begin from it again in a later call.
        std::vector<int32_t> colour = members_.empty() ? start_ : random_greedy_colouring(core, k_, random);
        int64_t conflicts = 0;
        if (!improve(core, colour, conflicts, random, budget)) break;
        admit(members_.size(), std::move(colour), conflicts);
        if (conflicts == 0) return true;
    }
    // Parents are drawn over the full population, so breeding waits for a later call to complete
    // it.
    if (members_.size() < population) return false;
    while (conflicts_[best_] > 0 && !budget.exhausted()) {
        const auto first = std::uniform_int_distribution<std::size_t>(0, population - 1)(random);
        // Drawing from one fewer and stepping over first makes every other member equally likely.
        // With first 3 of 10, a draw of 2 stays 2 and a draw of 3 becomes 4.
        auto second = std::uniform_int_distribution<std::size_t>(0, population - 2)(random);
        if (second >= first) ++second;
        std::vector<int32_t> child = greedy_partition_crossover(members_[first], members_[second], k_, random);
        int64_t conflicts = 0;
        if (!improve(core, child, conflicts, random, budget)) break;
        ++generations_;
        // On a tie the first parent goes. The child enters even when it has more conflicts than
        // both parents, so the fewest conflicts in the population can rise.
        admit(conflicts_[first] >= conflicts_[second] ? first : second, std::move(child), conflicts);
    }
    return conflicts_[best_] == 0;
}
