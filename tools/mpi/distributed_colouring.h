// The algorithms of sparsecol-mpi after the reading, each in a file of its own. Every function
// is collective: all ranks call it together, with their own parts of the graph.
#pragma once

#include "rank_graph.h"

#include <cstdint>
#include <vector>

// A distributed peeling by rounds, an approximate degeneracy order: round after round, every
// vertex whose degree among the vertices still there is at most k leaves, k being the average
// such degree (never lowered); a vertex's level is the round in which it left (from 1). The
// levels of the owned vertices; the same for every number of ranks. At most message_budget
// messages (and one list's more) leave a rank in one exchange.
std::vector<uint32_t> peel_levels(const Rank_graph& graph, std::size_t message_budget);

// The tie-break of a vertex: a splitmix64 hash of the seed and its number.
uint64_t tie_break(uint64_t seed, uint32_t vertex);

// Whether vertex a (level, number) comes before vertex b in the colouring order: the higher level
// first, then the larger tie-break, then the larger number. The hashes are only computed for
// equal levels, the rarer case.
inline bool comes_before(uint32_t level_a, uint32_t a, uint32_t level_b, uint32_t b, uint64_t seed) {
    if (level_a != level_b) return level_a > level_b;
    const uint64_t tie_a = tie_break(seed, a);
    const uint64_t tie_b = tie_break(seed, b);
    return tie_a != tie_b ? tie_a > tie_b : a > b;
}

// The Jones-Plassmann colouring: a vertex takes the least colour (from 1) that none of its
// neighbours of higher priority has, as soon as they all have theirs; the result is the greedy
// colouring in priority order, whatever the number of ranks. levels holds owned + ghosts slots,
// the ghosts' filled. Returns owned + ghosts colours, the ghosts' as their owners gave them.
// At most message_budget messages leave a rank in one round; rounds tells how many rounds ran.
// The first vertices of the order whose lists among themselves hold at most core_entries
// entries (the dense core, where the order's chains are longest; taken in steps of a level and
// 1/4096 of the tie-breaks) are gathered at rank 0 and coloured there first, to the same colours.
std::vector<uint32_t> jones_plassmann(const Rank_graph& graph, const std::vector<uint32_t>& levels, uint64_t seed,
                                      std::size_t message_budget, uint64_t core_entries, uint64_t& rounds);

// One round of class recolouring (iterated greedy): the colour classes 1..colour_count are taken
// in the order given, and each vertex of a class takes the least colour that none of its
// neighbours in the classes already taken has. Every class is an independent set, so each rank
// recolours its part of a class at once; the colour count cannot grow. colours (owned + ghosts,
// all current) is replaced by the new colouring; returns its colour count.
uint32_t recolour_by_classes(const Rank_graph& graph, std::vector<uint32_t>& colours, uint32_t colour_count,
                             const std::vector<uint32_t>& order);

// Orders of the classes for a recolouring round: from the last colour to the first, the largest
// class first (the lower colour on ties), or shuffled by a generator seeded with seed (the same
// on every rank).
enum class Class_order { reverse, largest_first, shuffled };
std::vector<uint32_t> class_order(const Rank_graph& graph, const std::vector<uint32_t>& colours, uint32_t colour_count,
                                  Class_order order, uint64_t seed);

// The largest clique that a randomised greedy search finds among the owned vertices, whose lists
// are whole: starts drawn from the owned vertices (one per proportion of them), each grown by
// the candidate with the most candidate neighbours among up to samples drawn. Vertex numbers.
std::vector<uint32_t> local_clique(const Rank_graph& graph, uint64_t seed, uint64_t proportion, uint64_t samples);

// Whether the colouring is proper with colours 1..colour_count over all ranks: every rank checks
// its own vertices' lists against its neighbours' colours, sent once by their owners.
bool colouring_is_proper(const Rank_graph& graph, const std::vector<uint32_t>& colours, uint32_t colour_count);
