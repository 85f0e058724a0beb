// The clique search's scratch counters stay within the range of a count, however many starts
// and calls pass: candidate_degree is stored in 32 bits, so a slot that were lowered start after
// start without being set again would leave that range in a long run.
#include "bound/clique_bound.h"
#include "state/shared_state.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

namespace {

// Whether every slot of candidate_degree lies in 0..most.
bool counts_within(int64_t most) {
    for (const stored_t count : candidate_degree)
        if (count < 0 || count > most) return false;
    return true;
}

struct Scratch_case {
    const char* name;
    int64_t n;
    double density;
    uint64_t samples; // bms_count: large for full scans with kept degrees, 1 for sampled picks
};

const Scratch_case cases[] = {
    {"dense, full scans", 60, 0.5, 1000},
    {"sparse, full scans", 200, 0.05, 1000},
    {"dense, sampled picks", 60, 0.5, 1},
    {"hub and cliques, full scans", 120, 0.15, 64},
};

} // namespace

// Every start from every vertex, many calls in a row: after each call no slot is negative or
// above the largest degree, whether the kept candidates' degrees are lowered by walking the
// dropped lists or by counting dropped entries in the kept lists.
TEST(CliqueScratch, CandidateDegreesStayCountsOverManyCalls) {
    for (const Scratch_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 rng(7);
        Edge_list edges = random_edges(c.n, c.density, rng);
        for (int64_t v = 2; v <= c.n; v += 3) edges.emplace_back(1, v); // a hub: long lists beside short ones
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
        load_graph_for_search(c.n, edges);
        bms_count = c.samples;
        proportion = 1;
        srandom(3);
        for (int call = 0; call < 300; ++call) {
            find_color_lower_bound2(0);
            ASSERT_TRUE(counts_within(c.n - 1)) << "after call " << call;
        }
    }
}
