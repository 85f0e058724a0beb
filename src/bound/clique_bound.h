// The randomised greedy clique search that gives the colouring its lower bound.
#pragma once

#include <cstdint>

// Grows cliques greedily from about (remaining vertices / proportion) random start vertices
// of the reduced graph and returns the larger of lb and the largest clique size recorded;
// raises max_clique_size to that size. Leaves indicator clear and candidate_degree as scratch.
int64_t find_color_lower_bound2(int64_t lb);
