// Random small graphs and run options for property tests, with exact clique and chromatic
// numbers for graphs small enough to solve by enumerating vertex subsets.
#pragma once

#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// One graph with the options of one run: what is needed to replay the run with
//   sparsecol -f <file with instance_text(n, edges)> -s seed -b ceiling -p proportion -t limit
struct Random_case {
    int64_t n = 0;
    Edge_list edges;
    uint32_t seed = 1;
    int64_t ceiling = 64;
    int32_t proportion = 100;
    int64_t limit = 0;

    std::vector<std::string> options() const {
        return {"-s", std::to_string(seed), "-b", std::to_string(ceiling),
                "-p", std::to_string(proportion), "-t", std::to_string(limit)};
    }

    std::string replay() const {
        std::string text = "options:";
        for (const std::string& word : options()) text += " " + word;
        return text + "\ninstance:\n" + instance_text(n, edges);
    }
};

// Edge probabilities from empty to complete, weighted towards the sparse graphs the solver
// is made for.
inline constexpr double edge_densities[] = {0.0, 0.03, 0.06, 0.1, 0.15, 0.2, 0.3,
                                            0.45, 0.6, 0.75, 0.9, 0.97, 1.0};

// The given graph with a random seed, -b (0..128) and -p (1..200); its edges in a random
// order and orientation.
inline Random_case with_random_options(std::mt19937_64& gen, int64_t n, Edge_list edges,
                                       int64_t limit) {
    Random_case c;
    c.n = n;
    std::bernoulli_distribution flip(0.5);
    for (auto& [u, v] : edges)
        if (flip(gen)) std::swap(u, v);
    std::shuffle(edges.begin(), edges.end(), gen);
    c.edges = std::move(edges);
    c.seed = static_cast<uint32_t>(gen());
    c.ceiling = std::uniform_int_distribution<int64_t>(0, 128)(gen);
    c.proportion = std::uniform_int_distribution<int32_t>(1, 200)(gen);
    c.limit = limit;
    return c;
}

// A G(n, p) graph with n drawn from 0..max_n and p from edge_densities, with random options.
inline Random_case random_case(std::mt19937_64& gen, int64_t max_n, int64_t limit) {
    const int64_t n = std::uniform_int_distribution<int64_t>(0, max_n)(gen);
    const double density = edge_densities[std::uniform_int_distribution<std::size_t>(
        0, std::size(edge_densities) - 1)(gen)];
    return with_random_options(gen, n, random_edges(n, density, gen), limit);
}

inline std::vector<Random_case> random_cases(uint64_t generator_seed, int count, int64_t max_n,
                                             int64_t limit) {
    std::mt19937_64 gen(generator_seed);
    std::vector<Random_case> cases;
    for (int i = 0; i < count; ++i) cases.push_back(random_case(gen, max_n, limit));
    return cases;
}

// Graphs whose chromatic number exceeds their clique number, so that no run can prove its
// colouring optimal and the search goes on until the clock stops it: the odd cycle of 9
// vertices (clique 2, 3 colours) and the Groetzsch graph (clique 2, 4 colours).
inline Edge_list odd_cycle_9() {
    Edge_list edges;
    for (int64_t v = 1; v <= 9; ++v) edges.emplace_back(v, v % 9 + 1);
    return edges;
}

inline Edge_list groetzsch_graph() {
    // The Mycielski graph of the 5-cycle 1..5: shadows 6..10 and the apex 11.
    Edge_list edges;
    for (int64_t v = 1; v <= 5; ++v) {
        const int64_t next = v % 5 + 1;
        const int64_t previous = (v + 3) % 5 + 1;
        edges.emplace_back(v, next);
        edges.emplace_back(v + 5, next);
        edges.emplace_back(v + 5, previous);
        edges.emplace_back(v + 5, 11);
    }
    return edges;
}

inline int64_t max_degree(int64_t n, const Edge_list& edges) {
    std::vector<int64_t> degree(static_cast<std::size_t>(n) + 1, 0);
    for (const auto& [u, v] : edges) ++degree[u], ++degree[v];
    return *std::max_element(degree.begin(), degree.end());
}

// Exact answers by enumerating the subsets of the vertex set; n at most exact_limit.
inline constexpr int64_t exact_limit = 14;

struct Exact_numbers {
    int64_t clique = 0;    // the clique number
    int64_t chromatic = 0; // the chromatic number
};

inline Exact_numbers exact_numbers(int64_t n, const Edge_list& edges) {
    std::vector<uint32_t> neighbours(static_cast<std::size_t>(n), 0);
    for (const auto& [u, v] : edges) {
        neighbours[u - 1] |= 1u << (v - 1);
        neighbours[v - 1] |= 1u << (u - 1);
    }
    const uint32_t subsets = 1u << n;
    // A subset is a clique (independent) when it drops its lowest vertex to one that is, and
    // that vertex is adjacent to all (none) of the others.
    std::vector<uint8_t> clique(subsets), independent(subsets);
    clique[0] = independent[0] = true;
    Exact_numbers result;
    for (uint32_t s = 1; s < subsets; ++s) {
        const uint32_t low = s & -s;
        const uint32_t rest = s ^ low;
        const uint32_t around = neighbours[std::countr_zero(low)];
        clique[s] = clique[rest] && (rest & ~around) == 0;
        independent[s] = independent[rest] && (rest & around) == 0;
        if (clique[s]) result.clique = std::max<int64_t>(result.clique, std::popcount(s));
    }
    // colours[s]: fewest colours for the subgraph on s; the class of s's lowest vertex is an
    // independent set holding it, the rest is coloured optimally.
    std::vector<uint8_t> colours(subsets, 0);
    for (uint32_t s = 1; s < subsets; ++s) {
        const uint32_t low = s & -s;
        const uint32_t rest = s ^ low;
        uint8_t best = 0xff;
        for (uint32_t t = rest;; t = (t - 1) & rest) {
            if (independent[t | low]) best = std::min<uint8_t>(best, colours[s ^ (t | low)] + 1);
            if (t == 0) break;
        }
        colours[s] = best;
    }
    result.chromatic = colours[subsets - 1];
    return result;
}

// For a graph small enough to solve exactly: the clique found is no larger than the clique
// number and the colouring uses no fewer colours than the chromatic number.
inline void expect_within_exact_numbers(const Random_case& c, int64_t clique, uint64_t colours) {
    if (c.n > exact_limit) return;
    const Exact_numbers exact = exact_numbers(c.n, c.edges);
    EXPECT_LE(clique, exact.clique) << "clique bound above the clique number";
    EXPECT_GE(colours, static_cast<uint64_t>(exact.chromatic)) << "fewer colours than the chromatic number";
}
