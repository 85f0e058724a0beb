// The clique search on graphs with hubs, against a plain rendering of the same search written
// here: every candidate degree counted by walking every candidate's list, every dropped list
// taken off entry by entry. Both must make the same draws, see the same bound at every draw
// and return the same result, whichever side of a hub's list the solver counts from.
#include "bound/clique_bound.h"
#include "state/shared_state.h"
#include "support/scripted_rand.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>

namespace {

// The search as plainly as it can be written, on the shared graph, with its own marks.
class Plain_clique_search {
  public:
    int64_t run(int64_t lb) {
        std::vector<stored_t> order = remaining_vertex.vec;
        const uint64_t vertices = order.size();
        uint64_t starts = vertices / static_cast<uint64_t>(proportion);
        if (starts == 0) starts = 1;
        int64_t bound = lb;
        for (uint64_t i = 0; i < starts; ++i) {
            const uint64_t r = static_cast<uint64_t>(std::rand()) % (vertices - i);
            std::swap(order[i], order[i + r]);
            const int64_t v = order[i];
            if (static_cast<int64_t>(adjacency_list[v].size()) < bound) continue;
            const int64_t size = grow(v, bound);
            if (size > bound) bound = size;
            if (clique < size) clique = size;
            if (static_cast<uint64_t>(clique) == best_color_num) return bound;
        }
        return bound;
    }

    int64_t clique = 0;

  private:
    std::vector<stored_t> degree = std::vector<stored_t>(adjacency_list.size());
    std::vector<bool> mark = std::vector<bool>(adjacency_list.size());

    int64_t grow(int64_t v, int64_t bound) {
        std::vector<stored_t> candidates;
        for (const int64_t u : adjacency_list[v]) candidates.push_back(u);
        for (const int64_t c : candidates) mark[c] = true;
        for (const int64_t c : candidates) {
            degree[c] = 0;
            for (const int64_t w : adjacency_list[c]) degree[c] += mark[w];
        }
        for (const int64_t c : candidates) mark[c] = false;
        int64_t size = 1;
        while (!candidates.empty()) {
            const uint64_t k = candidates.size();
            int64_t x = candidates.front();
            if (k <= bms_count) {
                for (const int64_t c : candidates)
                    if (degree[c] > degree[x]) x = c;
            } else {
                x = candidates[static_cast<uint64_t>(std::rand()) % k];
                for (uint64_t drawn = 1; drawn < bms_count; ++drawn) {
                    const int64_t y = candidates[static_cast<uint64_t>(std::rand()) % k];
                    if (degree[y] > degree[x]) x = y;
                }
            }
            if (size + degree[x] < bound) break;
            for (const int64_t c : candidates) mark[c] = true;
            for (const int64_t w : adjacency_list[x]) mark[w] = false;
            for (std::size_t p = 0; p < candidates.size();) {
                const int64_t y = candidates[p];
                if (!mark[y]) {
                    ++p;
                    continue;
                }
                mark[y] = false;
                for (const int64_t w : adjacency_list[y]) --degree[w];
                candidates[p] = candidates.back();
                candidates.pop_back();
            }
            ++size;
        }
        return size;
    }
};

// A sparse random graph on 1..n with a few hubs, each joined to most vertices (and so to each
// other, mostly): a start next to a hub has a few short candidate lists and one or more long ones.
Edge_list graph_with_hubs(int64_t n, int hubs, double density, std::mt19937& rng) {
    std::bernoulli_distribution sparse(density);
    std::bernoulli_distribution to_hub(0.9);
    Edge_list edges;
    for (int64_t u = 1; u <= n; ++u)
        for (int64_t w = u + 1; w <= n; ++w)
            if (u <= hubs ? to_hub(rng) : sparse(rng)) edges.emplace_back(u, w);
    std::shuffle(edges.begin(), edges.end(), rng);
    return edges;
}

// The neighbour lists as plain vectors, whatever type the shared state keeps them in.
std::vector<std::vector<stored_t>> snapshot_lists() {
    std::vector<std::vector<stored_t>> lists;
    for (const auto& list : adjacency_list) {
        lists.emplace_back();
        for (const int64_t w : list) lists.back().push_back(w);
    }
    return lists;
}

struct Outcome {
    int64_t bound;
    int64_t clique;
    std::vector<stored_t> clique_at_draw;
};

TEST(CliqueBoundHubs, SameDrawsAndBoundsAsThePlainSearch) {
    std::mt19937 rng(1402);
    for (int trial = 0; trial < 300; ++trial) {
        const int64_t n = std::uniform_int_distribution<int64_t>(5, 120)(rng);
        const int hubs = std::uniform_int_distribution<int>(0, 3)(rng);
        const double density = std::uniform_real_distribution<double>(0.0, 0.15)(rng);
        const Edge_list edges = graph_with_hubs(n, hubs, density, rng);
        const uint64_t samples = uint64_t{1} << std::uniform_int_distribution<int>(0, 6)(rng);
        const int32_t starts_per = std::uniform_int_distribution<int32_t>(1, 4)(rng);
        const int64_t lb = std::uniform_int_distribution<int64_t>(0, 4)(rng);
        std::vector<int> script(static_cast<std::size_t>(n) * 40);
        for (int& d : script) d = std::uniform_int_distribution<int>(0, INT_MAX)(rng);
        SCOPED_TRACE(instance_text(n, edges) + "samples " + std::to_string(samples) + " proportion " +
                     std::to_string(starts_per) + " lb " + std::to_string(lb));

        load_graph_for_search(n, edges);
        bms_count = samples;
        proportion = starts_per;
        const std::vector<std::vector<stored_t>> lists = snapshot_lists();
        Outcome solver;
        on_rand([&] { solver.clique_at_draw.push_back(max_clique_size); });
        script_rand(script);
        solver.bound = find_color_lower_bound2(lb);
        solver.clique = max_clique_size;
        const std::size_t solver_draws = rand_calls();
        EXPECT_EQ(snapshot_lists(), lists);
        for (const bool bit : indicator) EXPECT_FALSE(bit);

        Plain_clique_search plain;
        Outcome expected;
        on_rand([&] { expected.clique_at_draw.push_back(plain.clique); });
        script_rand(script);
        expected.bound = plain.run(lb);
        expected.clique = plain.clique;
        on_rand(nullptr);
        EXPECT_EQ(rand_calls(), solver_draws);
        EXPECT_EQ(solver.bound, expected.bound);
        EXPECT_EQ(solver.clique, expected.clique);
        EXPECT_EQ(solver.clique_at_draw, expected.clique_at_draw);
        if (HasFailure()) return;
    }
}

// The wheel: the hub is a candidate of every start on the rim, and the start at the hub has
// every rim vertex as a candidate.
TEST(CliqueBoundHubs, WheelFindsItsTriangleAsThePlainSearchDoes) {
    const int64_t rim = 200;
    Edge_list edges;
    for (int64_t r = 2; r <= rim + 1; ++r) {
        edges.emplace_back(1, r);
        edges.emplace_back(r, r == rim + 1 ? 2 : r + 1);
    }
    std::mt19937 rng(3);
    for (const uint64_t samples : {uint64_t{1}, uint64_t{2}, uint64_t{64}}) {
        load_graph_for_search(rim + 1, edges);
        bms_count = samples;
        proportion = 1;
        std::vector<int> script(4000);
        for (int& d : script) d = std::uniform_int_distribution<int>(0, INT_MAX)(rng);
        script_rand(script);
        const int64_t bound = find_color_lower_bound2(0);
        const std::size_t draws = rand_calls();
        EXPECT_EQ(bound, 3);
        EXPECT_EQ(max_clique_size, 3);
        Plain_clique_search plain;
        script_rand(script);
        EXPECT_EQ(plain.run(0), bound);
        EXPECT_EQ(rand_calls(), draws);
    }
}

} // namespace
