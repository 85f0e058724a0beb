// Tabu searches for a colouring of a core with a fixed number k of colours, in two
// neighbourhoods, both with the reactive tenure of Galinier and Hao (1999).
//
// TabuCol (Hertz and de Werra, 1987) walks over complete colourings, conflicts allowed, and
// minimises the number of edges whose ends share a colour; each step moves one conflicting
// vertex to another colour. PartialCol (Blöchliger and Zufferey, 2008) walks over proper
// partial colourings and minimises the number of uncoloured vertices; each step gives an
// uncoloured vertex a colour and uncolours its neighbours of that colour. Either takes the best
// move that is not tabu (ties broken at random); a move that leads below the fewest conflicts
// (uncoloured vertices) seen so far is taken even when tabu (aspiration). After v leaves
// colour c (moved away, or uncoloured), putting v back into c stays tabu for
//     tenure_base + random(0 .. tenure_spread - 1) + tenure_factor * (conflicting vertices)
// steps, the uncoloured vertices counting as the conflicting ones of PartialCol.
#pragma once

#include "exact/core_graph.h"
#include "exact/phase_budget.h"

#include <cstdint>
#include <random>
#include <vector>

// The tenure's constant part, the width of its random part and its factor per conflicting
// vertex (Galinier and Hao's L = random(0..9) and lambda = 0.6).
inline constexpr int32_t tenure_base = 0;
inline constexpr int32_t tenure_spread = 10;
inline constexpr double tenure_factor = 0.6;

// Bytes the search holds on a core of this many vertices with k colours: the conflict table
// and the tabu table (size * k entries each) and the per-vertex arrays.
uint64_t tabu_search_bytes(int32_t size, int32_t k);

// A start with colours-1 colours from a colouring of every local vertex in 0..colours-1: the
// smallest colour class is dissolved, each of its vertices taking the colour in which it has
// the fewest neighbours (the lowest such colour), and the colours above it move down by one.
std::vector<int32_t> colouring_with_class_dissolved(const Core_graph& core, const std::vector<int32_t>& colour,
                                                    int32_t colours);

// What a search did. For PartialCol, conflicts counts the vertices left uncoloured before they
// took their colours.
struct Tabu_outcome {
    bool found = false;      // colour holds a proper colouring with k colours
    int64_t conflicts = 0;   // conflicting edges of colour
    uint64_t iterations = 0; // moves made
};

// TabuCol from colour (one entry per local vertex, each in 0..k-1, conflicts allowed; k >= 1)
// until the colouring is proper or the budget is exhausted, which is tested after every few
// million units of work (a unit: one move looked at or one neighbour updated), so that a stop
// ends the search within a small fraction of a second. All draws come from random. On return
// colour holds the search's current colouring: proper when found, else a state from which a
// later call may go on.
Tabu_outcome tabu_search(const Core_graph& core, int32_t k, std::vector<int32_t>& colour, std::mt19937_64& random,
                         const Phase_budget& budget);

// TabuCol from colour for at most moves moves, ended like tabu_search; on return colour holds
// the colouring with the fewest conflicts seen (the first such), as the evolutionary search
// improves its children.
Tabu_outcome tabu_search_for_best(const Core_graph& core, int32_t k, std::vector<int32_t>& colour, uint64_t moves,
                                  std::mt19937_64& random, const Phase_budget& budget);

// The same with PartialCol: the start's conflicts are resolved by uncolouring, in vertex order,
// each vertex with a neighbour before it that kept its colour; on return every uncoloured vertex takes
// the colour in which it has the fewest coloured neighbours, so that colour again holds a
// complete colouring (proper when found).
Tabu_outcome partial_colouring_search(const Core_graph& core, int32_t k, std::vector<int32_t>& colour,
                                      std::mt19937_64& random, const Phase_budget& budget);
