// sparsecol-fixed-k-bench: the exact phase's local searches at one colour count, alone, on the
// K-core of one graph, for comparing them and their parameters at equal processor time.
//
//   sparsecol-fixed-k-bench FILE K SECONDS SEED METHOD [POPULATION MOVES]
//
// METHOD is tabucol (colourings with conflicts, keeping the best seen), partialcol (partial
// colourings) or evolution (the evolutionary search with POPULATION members and MOVES TabuCol
// moves per child; defaults those of the exact phase). Every search starts from a colouring
// drawn uniformly with K colours (std::mt19937_64 seeded with SEED), not from a greedy
// colouring, so the figures compare the searches rather than the starts. Output: one line with
// the method, K, the core's size, whether a K-colouring was found, the processor seconds, the
// moves, the children bred and the conflicts (uncoloured vertices for partialcol) at the end.
#include "exact/core_peeling.h"
#include "exact/evolutionary_search.h"
#include "exact/instance_graph.h"
#include "exact/tabu_search.h"
#include "state/instance_reader.h"
#include "state/shared_state.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>

// A stream buffer that drops everything, to silence the header echo.
class Null_buffer : public std::streambuf {
  protected:
    int overflow(int c) override { return c; }
};

int main(int argc, char** argv) {
    if (argc != 6 && argc != 8) {
        std::cerr << "usage: sparsecol-fixed-k-bench FILE K SECONDS SEED tabucol|partialcol|evolution "
                     "[POPULATION MOVES]\n";
        return 2;
    }
    const auto k = static_cast<int32_t>(std::atoi(argv[2]));
    const double seconds = std::atof(argv[3]);
    std::mt19937_64 random(std::strtoull(argv[4], nullptr, 10));
    const std::string method = argv[5];
    Evolution_settings settings;
    if (argc == 8) {
        settings.population = std::atoi(argv[6]);
        settings.moves_per_child = std::strtoull(argv[7], nullptr, 10);
    }
    Null_buffer null;
    std::streambuf* out = std::cout.rdbuf(&null);
    const Read_outcome read = read_instance(argv[1], false);
    std::cout.rdbuf(out);
    if (read.fault) {
        std::cerr << "sparsecol-fixed-k-bench: cannot read " << argv[1] << "\n";
        return 1;
    }
    const Peeled_core peeled = k_core(whole_graph(), k);
    const Core_graph& core = peeled.core;
    std::vector<int32_t> colour(static_cast<std::size_t>(core.size()));
    for (int32_t& c : colour) c = std::uniform_int_distribution<int32_t>(0, k - 1)(random);
    start_t = std::clock();
    const Phase_budget budget(seconds);
    bool found = false;
    uint64_t moves = 0;
    uint64_t generations = 0;
    int64_t conflicts = 0;
    if (method == "evolution") {
        Evolutionary_search search(k, colour, settings);
        found = search.run(core, random, budget);
        moves = search.iterations();
        generations = search.generations();
        conflicts = search.has_members() ? search.best_conflicts() : -1;
    } else {
        const Tabu_outcome outcome = method == "partialcol"
                                         ? partial_colouring_search(core, k, colour, random, budget)
                                         : tabu_search_for_best(core, k, colour, UINT64_MAX, random, budget);
        found = outcome.found;
        moves = outcome.iterations;
        conflicts = outcome.conflicts;
    }
    std::printf(
        "%s k %d core %d vertices %lld edges found %d seconds %.2f moves %llu generations %llu conflicts %lld\n",
        method.c_str(), k, core.size(), static_cast<long long>(core.edge_count()), found ? 1 : 0, seconds_since_start(),
        static_cast<unsigned long long>(moves), static_cast<unsigned long long>(generations),
        static_cast<long long>(conflicts));
    return 0;
}
