// The greedy partition crossover (GPX) of Galinier and Hao (1999): a child colouring built class
// by class from two parents, each step taking, alternately from either parent, that parent's
// largest class among the vertices not yet placed.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

// A child of the colourings first and second (one colour in 0..k-1 per vertex each, the same
// number of vertices; k >= 1). Step i = 0..k-1 takes the parent first when i is even and second
// when i is odd, picks its class with the most vertices not yet placed (ties drawn uniformly)
// and gives those vertices colour i. The vertices left after k steps take colours drawn
// uniformly from 0..k-1. Every vertex of the child gets exactly one colour in 0..k-1, and every
// class of the child is a subset of a class of one parent.
std::vector<int32_t> greedy_partition_crossover(const std::vector<int32_t>& first, const std::vector<int32_t>& second,
                                                int32_t k, std::mt19937_64& random);
