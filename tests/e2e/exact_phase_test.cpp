// The exact phase (-x) through the built executable: graphs whose chromatic number exceeds their
// clique number, where only the phase can prove the colouring optimal; a query that the budget
// cuts off; a signal during the phase; the proof files of -P; -v under a counting clock.
#include "sanitizer_build.h"
#include "support/run_binary.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Exact_row {
    const char* graph;
    const char* header; // the echoed header line
    int clique;         // the clique that the search finds
    int chromatic;      // the chromatic number, which the phase proves
};

// The search alone ends with the bounds apart on every one of these (the clique is below the
// chromatic number); the phase refutes chromatic - 1 colours on the core, and reaches
// chromatic colours when the search did not (the planted graph: its first pass needs 6).
const Exact_row exact_rows[] = {
    {"odd-cycle-7.col", "p edge 7 7", 2, 3},
    {"odd-wheel-7.col", "p edge 8 14", 3, 4},
    {"mycielski-5-cycle.col", "p edge 11 20", 2, 4},
    {"mycielski-4.col", "p edge 23 71", 2, 5},
    {"odd-wheel-5-with-tails.col", "p edge 22 28", 3, 4},
    {"planted-4-colouring-40.col", "p edge 40 228", 3, 4},
};

// The report lines after the echo and the two timed lines.
std::string report_tail(const std::string& out) {
    std::size_t at = out.find("maxclique size = ");
    return at == std::string::npos ? out : out.substr(at);
}

TEST(ExactPhase, ProvesTheChromaticNumberAboveTheClique) {
    for (const Exact_row& row : exact_rows) {
        SCOPED_TRACE(row.graph);
        const std::string solution = write_temp_file("");
        const Run_result run =
            run_sparsecol({"-f", fixture(row.graph), "-s", "1", "-t", "0", "-x", "10", "-o", solution});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.out.starts_with(std::string(row.header) + "\n")) << run.out;
        EXPECT_NE(run.out.find(" color num = " + std::to_string(row.chromatic) + "\n"), std::string::npos) << run.out;
        EXPECT_EQ(report_tail(run.out), "maxclique size = " + std::to_string(row.clique) + "\nlower bound = " +
                                            std::to_string(row.chromatic) + "\noptimal solution found\n");
        const std::string text = slurp(solution);
        EXPECT_NE(text.find("\nc options -t 0 -b 64 -p 100 -x 10\n"), std::string::npos) << text;
        const std::regex x_line("\nb " + std::to_string(row.clique) + "\nc [^\n]*\nx " + std::to_string(row.chromatic) +
                                " exhaustive [0-9]+ [0-9]+\nl 1 ");
        EXPECT_TRUE(std::regex_search(text, x_line)) << text;
        EXPECT_EQ(run_check(fixture(row.graph), solution).out,
                  "valid: " + std::to_string(row.chromatic) + " colours, clique size " + std::to_string(row.clique) +
                      ", lower bound " + std::to_string(row.chromatic) +
                      " claimed by the solver's exhaustive search (not checked here), optimal if that claim holds\n");
    }
}

// The lower end asks first about the densest core when it has at most half the vertices of the
// K-core, and grows to the K-core after a colouring of it: the queries in order under -v, and
// the core that proved the bound named in the solution file.
struct Dense_core_row {
    const char* graph;
    int clique;                       // the clique that the search finds at -t 0
    std::vector<std::string> queries; // the -v query lines, in order, up to their times
    const char* bound_lines;          // the comment and the x line of the solution file
};

TEST(ExactPhase, DenserCoresFirst) {
    const Dense_core_row rows[] = {
        {"dense-core-refutes.col",
         2,
         {"c exact query 2 colours: 4-core 7 vertices 14 edges, not colourable, time ",
          "c exact query 3 colours: 4-core 7 vertices 14 edges, not colourable, time "},
         "c lower bound 4: the exhaustive search found no colouring with 3 colours of the 4-core\nx 4 exhaustive 7 "
         "14\n"},
        {"dense-core-colourable.col",
         3,
         {"c exact query 3 colours: 4-core 6 vertices 12 edges, colourable, time ",
          "c exact query 3 colours: core 14 vertices 26 edges, not colourable, time "},
         "c lower bound 4: the exhaustive search found no colouring with 3 colours of the 3-core\nx 4 exhaustive 14 "
         "26\n"},
    };
    for (const Dense_core_row& row : rows) {
        SCOPED_TRACE(row.graph);
        const std::string solution = write_temp_file("");
        const Run_result run =
            run_sparsecol({"-f", fixture(row.graph), "-s", "1", "-t", "0", "-x", "10", "-v", "-o", solution});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(report_tail(run.out),
                  "maxclique size = " + std::to_string(row.clique) + "\nlower bound = 4\noptimal solution found\n");
        std::vector<std::string> queries;
        std::istringstream lines(run.err);
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("c exact query ")) queries.push_back(line.substr(0, line.rfind("time ") + 5));
        EXPECT_EQ(queries, row.queries) << run.err;
        EXPECT_NE(slurp(solution).find(std::string("\n") + row.bound_lines + "l 1 "), std::string::npos)
            << slurp(solution);
    }
}

// -x 0 is no phase at all: the report of a run without -x, no x line in the solution file.
TEST(ExactPhase, ZeroSecondsIsNoPhase) {
    const std::string with_zero = write_temp_file("");
    const std::string without = write_temp_file("");
    const std::string graph = fixture("mycielski-5-cycle.col");
    const Run_result zero = run_sparsecol({"-f", graph, "-s", "1", "-t", "0", "-x", "0", "-o", with_zero});
    const Run_result none = run_sparsecol({"-f", graph, "-s", "1", "-t", "0", "-o", without});
    EXPECT_EQ(without_times(zero.out), without_times(none.out));
    EXPECT_EQ(without_times(zero.out), "p edge 11 20\nT p e 11 20\nT color num = 4\nmaxclique size = 2\n\n");
    EXPECT_EQ(zero.status, none.status);
    EXPECT_EQ(slurp(with_zero), slurp(without));
}

// A search that proves its colouring optimal leaves nothing to the phase; the report still says
// the bound, the clique's, and the solution file says how it was proved.
TEST(ExactPhase, SettledSearchKeepsTheCliqueBound) {
    const std::string solution = write_temp_file("");
    const Run_result run = run_sparsecol({"-f", fixture("triangle.col"), "-t", "0", "-x", "10", "-v", "-o", solution});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(report_tail(run.out), "maxclique size = 3\nlower bound = 3\noptimal solution found\n");
    EXPECT_EQ(run.err.find("c exact"), std::string::npos) << run.err;
    EXPECT_NE(slurp(solution).find("\nb 3\nc lower bound 3: the clique below\nx 3 clique\n"), std::string::npos);
    EXPECT_EQ(run_check(fixture("triangle.col"), solution).out, "valid: 3 colours, clique size 3, optimal (proved)\n");
}

// The 10x10 queen graph has no 10-colouring, but proving it takes far longer than a second: the
// budget ends the query, and the bound stays the clique's.
TEST(ExactPhase, BudgetCutsOffAQuery) {
    const std::string solution = write_temp_file("");
    const std::string graph = fixture("queen-10-10.col");
    const Run_result run = run_sparsecol({"-f", graph, "-s", "1", "-t", "0", "-x", "1", "-v", "-o", solution});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(run.out.size() - 2), "\n\n") << "no optimality claimed: " << run.out;
    EXPECT_NE(run.out.find("\nmaxclique size = 10\nlower bound = 10\n"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("c exact query 10 colours: core 100 vertices 1470 edges, unknown (budget used up), time "),
              std::string::npos)
        << run.err;
    EXPECT_NE(slurp(solution).find("\nx 10 clique\n"), std::string::npos);
    EXPECT_TRUE(run_check(graph, solution).out.starts_with("valid: ")) << run_check(graph, solution).out;
}

// The first SIGINT or SIGTERM during the phase ends it as the budget would: the full report, the
// check and the solution file follow.
TEST(ExactPhase, SignalEndsThePhaseWithAFullReport) {
    const std::string graph = fixture("queen-10-10.col");
    for (const int signal_number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal_number);
        const std::string solution = write_temp_file("");
        const auto started = std::chrono::steady_clock::now();
        const Run_result run =
            run_and_signal({"-f", graph, "-s", "1", "-t", "0", "-x", "1000", "-o", solution}, signal_number, 1500);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("\nmaxclique size = 10\nlower bound = 10\n\n"), std::string::npos) << run.out;
        EXPECT_TRUE(run_check(graph, solution).out.starts_with("valid: ")) << run_check(graph, solution).out;
    }
}

// -P keeps the CNF and the DRAT proof of the query that proved the bound: the CNF of the
// Groetzsch graph's 3-colouring (11 vertices by 3 colours), the proof beside it.
TEST(ExactPhase, ProofFilesOfTheQueryThatProvedTheBound) {
    const std::string folder = write_temp_file("");
    unlink(folder.c_str());
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string prefix = folder + "/groetzsch";
    const Run_result run =
        run_sparsecol({"-f", fixture("mycielski-5-cycle.col"), "-s", "1", "-t", "0", "-x", "10", "-P", prefix});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string cnf = slurp(prefix + ".cnf");
    EXPECT_NE(cnf.find("\np cnf 33 "), std::string::npos) << cnf;
    EXPECT_NE(cnf.find("\nc vertex 0 1\n"), std::string::npos) << cnf;
    struct stat proof = {};
    EXPECT_EQ(stat((prefix + ".drat").c_str(), &proof), 0);
    unlink((prefix + ".cnf").c_str());
    unlink((prefix + ".drat").c_str());
    EXPECT_EQ(rmdir(folder.c_str()), 0) << "a temporary file was left beside the proof";
}

// Under a clock that counts its calls, -v changes no byte of standard output, with or without
// -P: the tabu and evolutionary searches, which took the time of their -v lines from clock(), made
// the report's times differ on these graphs.
TEST(ExactPhase, VerboseChangesNoByteOfTheReportUnderACountingClock) {
    const std::string folder = write_temp_file("");
    unlink(folder.c_str());
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // queen-10-10's runs take minutes under the sanitizers; the other two still run every method.
    std::vector<std::string> graphs = {"planted-4-colouring-40.col", "geometric-100-0.3.col"};
    if (!sanitizer_build) graphs.push_back("queen-10-10.col");
    for (const std::string& graph : graphs)
        for (const std::string& proof : {std::string(), " -P " + folder + "/q"}) {
            SCOPED_TRACE(graph + proof);
            const auto run = [&](const std::string& verbose) {
                return run_sparsecol({"-c", std::string("LD_PRELOAD='") + SPARSECOL_STEP_CLOCK +
                                                "' ASAN_OPTIONS=verify_asan_link_order=0 exec '" + SPARSECOL_BINARY +
                                                "' -f " + fixture(graph) + " -s 1 -t 0 -x 2" + proof + verbose},
                                     "/bin/sh");
            };
            const Run_result quiet = run("");
            const Run_result verbose = run(" -v");
            EXPECT_EQ(quiet.status, 0) << quiet.err;
            EXPECT_EQ(verbose.out, quiet.out);
            EXPECT_EQ(verbose.status, quiet.status);
            EXPECT_NE(verbose.err.find("c exact "), std::string::npos) << verbose.err;
        }
    unlink((folder + "/q.cnf").c_str());
    unlink((folder + "/q.drat").c_str());
    EXPECT_EQ(rmdir(folder.c_str()), 0) << "a file was left beside the proof";
}

} // namespace
