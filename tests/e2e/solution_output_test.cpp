// The solution file (-o), the progress lines (-v) and the stop on SIGINT or SIGTERM, through
// the built executable.
#include "support/independent_check.h"
#include "support/run_binary.h"
#include "support/scratch_folder.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// The tests run the executable on small graphs and compare what it leaves behind from several
// sides. read_solution parses the solution file into a Solution, which is then held against the
// printed report, against the graph read again from its fixture, and against the verdict of
// run_check. Each test that writes a solution works in its own Scratch_folder and reuses one path
// for its runs, so a later run has to replace the earlier file.
struct Solution {
    uint64_t colours = 0;
    // Stays -1 when the file has no "b" line, which keeps a missing bound apart from a recorded 0.
    int64_t bound = -1;
    std::vector<int64_t> colour_of; // slot 0 unused, 0-based colours
    int64_t clique_size = -1;
    std::vector<int64_t> clique;
    bool well_formed = true;
};

// Reads a solution file: comment lines, "s col K", "b B", "l V C" with C in 1..K, then "k S"
// and the S lines "q V" of the clique.
Solution read_solution(const std::string& path, int64_t n) {
    Solution solution;
    // One slot more than n, so that vertices 1..n index directly. The -1 means "no colour yet",
    // which is how a second "l" line for a vertex is noticed. If the file cannot be opened the
    // loop reads nothing and the defaults come back, with 0 colours and bound -1.
    solution.colour_of.assign(static_cast<std::size_t>(n) + 1, -1);
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string tag;
        fields >> tag;
        if (tag == "c") continue;
        if (tag == "s") {
            std::string col;
            fields >> col >> solution.colours;
            // Accumulates with &= so that a good header cannot clear a fault found on an earlier
            // line.
            solution.well_formed &= col == "col";
        } else if (tag == "b") {
            fields >> solution.bound;
        } else if (tag == "k") {
            fields >> solution.clique_size;
        } else if (tag == "q") {
            int64_t v = 0;
            fields >> v;
            solution.clique.push_back(v);
        } else if (tag == "l") {
            // A missing field leaves 0, which the range test below rejects.
            int64_t v = 0, c = 0;
            fields >> v >> c;
            // The range tests on v must come before the lookup, since v = n + 1 would index past
            // the vector. A repeated vertex keeps its first colour and marks the file malformed.
            if (v < 1 || v > n || c < 1 || solution.colour_of[v] != -1)
                solution.well_formed = false;
            else
                solution.colour_of[v] = c - 1;
        } else {
            // An empty line also ends up here, because its tag is empty.
            solution.well_formed = false;
        }
    }
    return solution;
}

int colour_count_in(const std::string& out) {
    const std::size_t at = out.find("color num = ");
    // 12 is the length of "color num = ", and stoi stops at the first character that is not a
    // digit, so "T color num = 4" gives 4. Without the text the result is -1, which no real count
    // equals.
    return at == std::string::npos ? -1 : std::stoi(out.substr(at + 12));
}

TEST(SolutionFile, HoldsTheCheckedColouringOfEveryVertex) {
    const Scratch_folder folder("sparsecol-solution-test");
    const std::string solution_path = folder / "planted.sol";
    for (const char* graph : {"planted-4-colouring-40.col", "mycielski-5-cycle.col", "triangle.col"}) {
        SCOPED_TRACE(graph);
        const Run_result run = run_sparsecol({"-f", fixture(graph), "-s", "3", "-t", "0", "-o", solution_path});
        // Stops the test on failure, because the path may still hold the previous graph's
        // solution.
        ASSERT_EQ(run.status, 0) << run.err;
        int64_t n = 0;
        Edge_list edges;
        ASSERT_TRUE(read_plain_instance(fixture(graph), n, edges));
        const Solution solution = read_solution(solution_path, n);
        EXPECT_TRUE(solution.well_formed);
        EXPECT_EQ(static_cast<int>(solution.colours), colour_count_in(run.out));
        const std::vector<stored_t> colour_of(solution.colour_of.begin(), solution.colour_of.end());
        EXPECT_TRUE(is_proper_colouring(n, edges, colour_of, solution.colours));
        // The newline closes the number: without it a bound of 2 would also match a printed 25.
        EXPECT_NE(run.out.find("maxclique size = " + std::to_string(solution.bound) + "\n"), std::string::npos);
        EXPECT_EQ(solution.clique_size, solution.bound);
        EXPECT_EQ(solution.clique.size(), static_cast<std::size_t>(solution.bound));

        const Run_result check = run_check(fixture(graph), solution_path);
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        // A clique of S vertices needs S colours, so equal numbers prove the optimum: 3 colours
        // with a clique of 3 are proved, 4 colours with a clique of 2 are not.
        const std::string proved =
            solution.colours == static_cast<uint64_t>(solution.bound) ? ", optimal (proved)" : "";
        EXPECT_EQ(check.out, "valid: " + std::to_string(solution.colours) + " colours, clique size " +
                                 std::to_string(solution.bound) + proved + "\n");
    }
    // The solution has to go first, so that whatever is still in the folder is a leftover.
    unlink(solution_path.c_str());
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "a temporary file was left beside the solution";
}

// The seed line tells what the seed did: seed 0 makes the run of seed 1.
TEST(SolutionFile, TheSeedLineSaysWhatTheSeedDid) {
    const Scratch_folder folder("sparsecol-solution-test");
    const std::string solution_path = folder / "triangle.sol";
    const struct {
        std::vector<std::string> seed;
        const char* line;
    } rows[] = {
        {{"-s", "0"}, "c seed 0 (srandom takes 0 as 1: the same run as seed 1)\n"},
        {{"-s", "7"}, "c seed 7\n"},
        {{}, "c seed none (the generator's initial state)\n"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = {"-f", fixture("triangle.col"), "-o", solution_path};
        // The last row adds nothing, so that run gets no -s at all.
        args.insert(args.end(), row.seed.begin(), row.seed.end());
        const Run_result run = run_sparsecol(args);
        ASSERT_EQ(run.status, 0) << run.err;
        // Read as raw text because read_solution skips the "c" lines.
        std::ifstream in(solution_path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(row.line), std::string::npos) << text;
    }
}

// Found out before the graph is read, so that no search is spent on a result that would be lost.
TEST(SolutionFile, AnUnwritableFileIsRefusedBeforeTheSearch) {
    // A missing parent folder makes the open fail even for root, whom file permissions would not
    // stop.
    const Run_result run = run_sparsecol({"-f", fixture("triangle.col"), "-o", "/nonexistent-folder/x.sol"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "sparsecol: /nonexistent-folder/x.sol: cannot write the solution: No such file or directory\n");
}

TEST(Progress, ChangesNothingButStandardError) {
    for (const char* seed : {"1", "2", "17"}) {
        const std::vector<std::string> args = {"-f", fixture("planted-4-colouring-40.col"), "-s", seed, "-t", "5"};
        std::vector<std::string> verbose_args = args;
        verbose_args.push_back("-v");
        const Run_result quiet = run_sparsecol(args);
        const Run_result verbose = run_sparsecol(verbose_args);
        // Two runs cut off by the time limit could stop at different iterations and print
        // different results, so the comparison below needs a search that ends by itself.
        ASSERT_NE(quiet.out.find("optimal solution found"), std::string::npos)
            << "needs a run that stops on the optimum";
        EXPECT_EQ(without_times(quiet.out), without_times(verbose.out));
        EXPECT_EQ(quiet.status, verbose.status);
        EXPECT_EQ(quiet.err, "");
        EXPECT_NE(verbose.err.find("c iteration 1 time 0 bound rose: colours none bound "), std::string::npos)
            << verbose.err;
        EXPECT_NE(verbose.err.find(" coloured: colours "), std::string::npos) << verbose.err;
    }
}

TEST(Interruption, FirstSignalEndsTheSearchWithAFullReportAndCheck) {
    // The Groetzsch graph is triangle-free but needs 4 colours: the search never proves it
    // optimal and would run for its whole limit.
    const Scratch_folder folder("sparsecol-solution-test");
    const std::string solution_path = folder / "groetzsch.sol";
    for (const int signal_number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal_number);
        const auto started = std::chrono::steady_clock::now();
        const Run_result run =
            run_and_signal({"-f", fixture("mycielski-5-cycle.col"), "-t", "1000", "-o", solution_path}, signal_number);
        // Far below the limit of 1000 given with -t, so a run that ignored the signal would fail
        // here.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(without_times(run.out), "p edge 11 20\nT p e 11 20\nT color num = 4\nmaxclique size = 2\n\n");
        EXPECT_EQ(read_solution(solution_path, 11).colours, 4u);
        // No ", optimal (proved)" here, since 4 colours and a clique of 2 leave a gap.
        EXPECT_EQ(run_check(fixture("mycielski-5-cycle.col"), solution_path).out, "valid: 4 colours, clique size 2\n");
    }
}

} // namespace
