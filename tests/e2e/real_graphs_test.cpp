// The executable on every graph of the shared corpus (MANIFEST.tsv beside the .col.gz files),
// once with a time limit of 0 (one iteration) and once with 1 second and seed 7. Each run must
// exit 0 with a well-formed report: colours at least the clique size and at most the largest
// degree plus one, "optimal solution found" exactly when the two meet, and, where the chromatic
// number is known, colours at least and clique at most that number. The packed original itself,
// read through gzip with a time limit of 0, must give the same standard output (times aside)
// and status as the unpacked file; that run costs a few seconds for the whole corpus.
//
// Under the sanitizers only the graphs of fewer than 50000 edges are run, to keep the time down.
#include "sanitizer_build.h"
#include "support/run_binary.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint64_t sanitizer_edge_limit = 50000;

struct Graph {
    std::string name;
    uint64_t n = 0;
    uint64_t m = 0;
    uint64_t max_degree = 0;
    std::optional<uint64_t> known_chi; // only when the manifest gives a plain number
};

struct Graph_runs {
    Run_result first_iteration; // -t 0
    Run_result one_second;      // -t 1 -s 7
    Run_result packed;          // -t 0 on the .col.gz original
    bool unpacked = false;
};

std::optional<uint64_t> plain_number(const std::string& field) {
    if (field.empty() || !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoull(field);
}

// The rows of MANIFEST.tsv: name, kind, n, m, max_degree, loops_dropped, duplicates_dropped,
// known_chi, and more that are not needed here.
std::vector<Graph> read_manifest(const fs::path& folder) {
    std::ifstream in(folder / "MANIFEST.tsv");
    std::vector<Graph> graphs;
    std::string line;
    std::getline(in, line); // column names
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
        if (fields.size() < 8) continue;
        Graph g;
        g.name = fields[0];
        g.n = std::stoull(fields[2]);
        g.m = std::stoull(fields[3]);
        g.max_degree = std::stoull(fields[4]);
        g.known_chi = plain_number(fields[7]);
        graphs.push_back(g);
    }
    return graphs;
}

// Checks one run of the graph: its exit status, streams and report.
void check_run(const Graph& g, const Run_result& run, const char* which) {
    SCOPED_TRACE(which);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    static const std::regex report("p edge ([0-9]+) ([0-9]+)\n"
                                   "([-+.e0-9]+) p e ([0-9]+) ([0-9]+)\n"
                                   "([-+.e0-9]+) color num = ([0-9]+)\n"
                                   "maxclique size = ([0-9]+)\n"
                                   "(optimal solution found)?\n");
    std::smatch field;
    ASSERT_TRUE(std::regex_match(run.out, field, report)) << run.out;
    EXPECT_EQ(std::stoull(field[1]), g.n) << "echoed header";
    EXPECT_EQ(std::stoull(field[2]), g.m) << "echoed header";
    EXPECT_GE(std::stod(field[3]), 0.0) << "reduction time";
    EXPECT_LE(std::stoull(field[4]), g.n) << "vertices left by the reductions";
    EXPECT_LE(std::stoull(field[5]), g.m) << "edges left by the reductions";
    EXPECT_GE(std::stod(field[6]), 0.0) << "time of the best colouring";
    const uint64_t colours = std::stoull(field[7]);
    const uint64_t clique = std::stoull(field[8]);
    const bool optimal = field[9].matched;
    EXPECT_GE(colours, clique);
    EXPECT_GE(clique, g.n > 0 ? 1u : 0u);
    EXPECT_LE(colours, g.max_degree + 1) << "a greedy colouring never needs more";
    EXPECT_EQ(optimal, colours == clique);
    if (g.known_chi) {
        EXPECT_GE(colours, *g.known_chi) << "known chromatic number";
        EXPECT_LE(clique, *g.known_chi) << "known chromatic number";
    }
}

} // namespace

TEST(RealGraphs, EveryGraphGivesAConsistentReport) {
    const fs::path source = SPARSECOL_SHARED_GRAPHS;
    if (!fs::exists(source / "MANIFEST.tsv")) GTEST_SKIP() << "no graph corpus at " << source;
    std::vector<Graph> graphs = read_manifest(source);
    ASSERT_FALSE(graphs.empty()) << "MANIFEST.tsv lists no graph";
    if (sanitizer_build) std::erase_if(graphs, [](const Graph& g) { return g.m >= sanitizer_edge_limit; });

    const Scratch_folder scratch("sparsecol-graphs");
    const fs::path& folder = scratch.path();

    // Each worker unpacks a graph, runs it twice and removes it again; the checks follow in
    // this thread, where the graph names can be traced.
    std::vector<Graph_runs> runs(graphs.size());
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        for (std::size_t i; (i = next++) < graphs.size();) {
            const fs::path packed = source / (graphs[i].name + ".col.gz");
            const fs::path file = folder / (graphs[i].name + ".col");
            const std::string unpack = "gzip -dc '" + packed.string() + "' > '" + file.string() + "'";
            runs[i].unpacked = std::system(unpack.c_str()) == 0;
            if (!runs[i].unpacked) continue;
            runs[i].first_iteration = run_sparsecol({"-f", file.string(), "-t", "0"});
            runs[i].one_second = run_sparsecol({"-f", file.string(), "-t", "1", "-s", "7"});
            runs[i].packed = run_sparsecol({"-f", packed.string(), "-t", "0"});
            fs::remove(file);
        }
    };
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers; ++w) pool.emplace_back(work);
    for (std::thread& t : pool) t.join();

    for (std::size_t i = 0; i < graphs.size(); ++i) {
        SCOPED_TRACE(graphs[i].name);
        ASSERT_TRUE(runs[i].unpacked) << "gzip -dc failed";
        check_run(graphs[i], runs[i].first_iteration, "-t 0");
        check_run(graphs[i], runs[i].one_second, "-t 1 -s 7");
        EXPECT_EQ(runs[i].packed.status, runs[i].first_iteration.status) << runs[i].packed.err;
        EXPECT_EQ(without_times(runs[i].packed.out), without_times(runs[i].first_iteration.out)) << "read gzipped";
    }
}
