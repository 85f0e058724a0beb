// Properties of the whole search on many random small graphs, run in-process as the driver
// runs it: whatever the graph, seed, -b and -p, the incumbent is a proper colouring with
// best_color_num colours, no better than the clique bound allows and no better than the
// chromatic number, with a clique bound no larger than the clique number and best_clique a
// clique of the input graph of exactly that size; and a run that does not stop on the clock
// makes the same choices again with the same seed.
#include "driver/search_loop.h"
#include "state/shared_state.h"
#include "state/solution_checker.h"
#include "support/independent_check.h"
#include "support/random_cases.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace {

// What a run leaves for the report and the check.
struct Outcome {
    std::vector<stored_t> colouring;
    uint64_t colours = 0;
    int64_t clique = 0;
    std::vector<stored_t> clique_vertices;
    bool stopped_on_clock = false; // neither the optimum nor exhaustion ended the loop
    bool checker_accepts = false;
};

// The driver's run on the case: load, seed, search, check. The reader's header echo goes to a
// buffer so that a passing case prints nothing.
Outcome run_case(const Random_case& c) {
    std::ostringstream echo;
    std::streambuf* const saved = std::cout.rdbuf(echo.rdbuf());
    const std::string path = load_graph(c.n, c.edges);
    proportion = c.proportion;
    srandom(c.seed);
    run_search(c.ceiling, c.limit);
    Outcome outcome;
    outcome.colouring = best_vertex_color;
    outcome.colours = best_color_num;
    outcome.clique = max_clique_size;
    outcome.clique_vertices = best_clique;
    outcome.stopped_on_clock =
        best_color_num != static_cast<uint64_t>(max_clique_size) && !remaining_vertex.vec.empty();
    outcome.checker_accepts = verify_fast(path);
    std::cout.rdbuf(saved);
    unlink(path.c_str());
    return outcome;
}

void expect_properties(const Random_case& c, const Outcome& run) {
    EXPECT_TRUE(is_proper_colouring(c.n, c.edges, run.colouring, run.colours))
        << "not a proper colouring with " << run.colours << " colours";
    EXPECT_TRUE(run.checker_accepts) << "verify_fast rejects the incumbent";
    EXPECT_GE(run.colours, static_cast<uint64_t>(run.clique)) << "fewer colours than the clique";
    // A greedy choice opens a colour only when every colour in use is among the neighbours.
    const uint64_t greedy_ceiling = c.n == 0 ? 0 : static_cast<uint64_t>(max_degree(c.n, c.edges)) + 1;
    EXPECT_LE(run.colours, greedy_ceiling) << "more colours than the largest degree plus one";
    if (c.n > 0) {
        EXPECT_GE(run.clique, 1) << "no vertex taken as a clique";
    }
    EXPECT_EQ(run.clique_vertices.size(), static_cast<std::size_t>(run.clique)) << "best_clique has another size";
    EXPECT_TRUE(is_clique(c.n, c.edges, run.clique_vertices)) << "best_clique is not a clique of the graph";
    expect_within_exact_numbers(c, run.clique, run.colours);
}

void expect_same_run(const Outcome& first, const Outcome& second) {
    EXPECT_EQ(first.colouring, second.colouring) << "the same seed gave another colouring";
    EXPECT_EQ(first.colours, second.colours) << "the same seed gave another colour count";
    EXPECT_EQ(first.clique, second.clique) << "the same seed gave another clique bound";
    EXPECT_EQ(first.clique_vertices, second.clique_vertices) << "the same seed gave another clique";
}

// Runs every case, twice when the run is repeatable (a time limit of 0 runs one iteration;
// otherwise only a run that stopped on the optimum or exhaustion is), and checks it. A failing
// case is named with everything needed to replay it.
void check_cases(const std::string& family, const std::vector<Random_case>& cases) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Random_case& c = cases[i];
        SCOPED_TRACE(family + ", case " + std::to_string(i) + "\n" + c.replay());
        const Outcome first = run_case(c);
        expect_properties(c, first);
        if (c.limit <= 0 || !first.stopped_on_clock) {
            const Outcome second = run_case(c);
            if (c.limit <= 0 || !second.stopped_on_clock) expect_same_run(first, second);
        }
        if (::testing::Test::HasFailure()) return; // one replayable case is enough
    }
}

} // namespace

// Half the graphs small enough to be solved exactly here, half up to 40 vertices.
TEST(RandomGraphProperties, OneIterationRunsOnSmallGraphs) {
    check_cases("small graphs", random_cases(7001, 200, exact_limit, 0));
}

TEST(RandomGraphProperties, OneIterationRunsOnGraphsUpToFortyVertices) {
    check_cases("graphs up to 40 vertices", random_cases(7002, 200, 40, 0));
}

// A handful of runs with a second of search: random graphs, and two graphs that no run can
// prove optimal, which take the whole second of saturation passes and sample-count cycles.
TEST(RandomGraphProperties, OneSecondRuns) {
    std::vector<Random_case> cases = random_cases(7003, 4, 40, 1);
    std::mt19937_64 gen(7004);
    cases.push_back(with_random_options(gen, 9, odd_cycle_9(), 1));
    cases.push_back(with_random_options(gen, 11, groetzsch_graph(), 1));
    check_cases("one-second runs", cases);
}
