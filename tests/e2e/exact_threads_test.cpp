// The exact phase on threads of its own (-j N) through the built executable: the bounds that
// the threads prove and find together, a signal that ends every thread, the memory room shared
// by the threads' queries, and -j 1 as the phase on the search's thread.
#include "e2e/sanitizer_build.h"
#include "support/run_binary.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The report lines after the echo and the two timed lines.
std::string report_tail(const std::string& out) {
    std::size_t at = out.find("maxclique size = ");
    return at == std::string::npos ? out : out.substr(at);
}

// The threads named by the -v lines that match pattern (its first group is the thread).
std::set<int> threads_saying(const std::string& err, const std::string& pattern) {
    std::set<int> threads;
    const std::regex line(pattern);
    for (auto it = std::sregex_iterator(err.begin(), err.end(), line); it != std::sregex_iterator(); ++it)
        threads.insert(std::stoi((*it)[1]));
    return threads;
}

// A folder of its own for the proof files, removed with what it holds.
class Proof_folder {
  public:
    Proof_folder() : path_(write_temp_file("")) {
        unlink(path_.c_str());
        mkdir(path_.c_str(), 0700);
    }
    ~Proof_folder() {
        for (const char* suffix : {".cnf", ".drat"}) unlink((prefix() + suffix).c_str());
        rmdir(path_.c_str());
    }
    std::string prefix() const { return path_ + "/bound"; }
    // Whether the folder holds the two proof files and nothing else.
    bool holds_only_the_pair() const {
        struct stat info = {};
        const bool pair =
            stat((prefix() + ".cnf").c_str(), &info) == 0 && stat((prefix() + ".drat").c_str(), &info) == 0;
        const std::string listing = run_sparsecol({"-c", "ls -A '" + path_ + "' | wc -l"}, "/bin/sh").out;
        return pair && listing == "2\n";
    }

  private:
    std::string path_;
};

// The DRAT checker finds that the CNF of the proof files has no model, when the checker was built.
void expect_drat_verified(const std::string& prefix) {
    if (std::string(SPARSECOL_DRAT_TRIM).empty()) return;
    const Run_result checked = run_sparsecol({prefix + ".cnf", prefix + ".drat"}, SPARSECOL_DRAT_TRIM);
    const std::string said = checked.out + checked.err;
    EXPECT_TRUE(std::regex_search(said, std::regex("(^|[\r\n])s VERIFIED\n"))) << said;
}

// The planted 4-colouring of 40 vertices, whose clique is 3 and whose first colouring needs 6:
// the threads settle it between them, a colouring of 4 colours found on one and the refutation
// of 3 colours on one (most often another). Whichever thread proved the bound, -P keeps its
// CNF and proof, and the colouring passes the check.
TEST(ExactThreads, ThreadsSettleThePlantedGraphTogether) {
    const std::string graph = fixture("planted-4-colouring-40.col");
    for (const char* threads : {"2", "3", "8"}) {
        SCOPED_TRACE(threads);
        const Proof_folder proof;
        const std::string solution = write_temp_file("");
        const Run_result run = run_sparsecol(
            {"-f", graph, "-s", "1", "-t", "0", "-x", "10", "-j", threads, "-v", "-o", solution, "-P", proof.prefix()});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(report_tail(run.out), "maxclique size = 3\nlower bound = 4\noptimal solution found\n");
        EXPECT_FALSE(
            threads_saying(run.err, "\nc exact thread ([0-9]+) time [0-9.e-]+ [a-z]+ coloured: colours 4 ").empty())
            << run.err;
        EXPECT_FALSE(
            threads_saying(run.err, "\nc exact thread ([0-9]+) query 3 colours: [^\n]*, not colourable, ").empty())
            << run.err;
        EXPECT_NE(slurp(solution).find(std::string("\nc options -t 0 -b 64 -p 100 -x 10 -j ") + threads + "\n"),
                  std::string::npos)
            << slurp(solution);
        EXPECT_NE(slurp(solution).find("\nx 4 exhaustive 40 228\n"), std::string::npos) << slurp(solution);
        EXPECT_TRUE(run_check(graph, solution).out.starts_with("valid: 4 colours, clique size 3, lower bound 4"))
            << run_check(graph, solution).out;
        EXPECT_TRUE(proof.holds_only_the_pair());
        EXPECT_NE(slurp(proof.prefix() + ".cnf").find("\np cnf 120 "), std::string::npos);
        expect_drat_verified(proof.prefix());
    }
}

// -j 1 is the phase on the search's thread: no thread lines, the report of a run without -j,
// time included (the same clock reads).
TEST(ExactThreads, OneThreadIsThePhaseWithoutThreads) {
    const std::string graph = fixture("mycielski-4.col");
    const Run_result one = run_sparsecol({"-f", graph, "-s", "1", "-t", "0", "-x", "10", "-j", "1", "-v"});
    const Run_result none = run_sparsecol({"-f", graph, "-s", "1", "-t", "0", "-x", "10", "-v"});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(report_tail(one.out), report_tail(none.out));
    EXPECT_EQ(report_tail(one.out), "maxclique size = 2\nlower bound = 5\noptimal solution found\n");
    EXPECT_EQ(one.err.find("c exact thread"), std::string::npos) << one.err;
}

// The first SIGINT or SIGTERM ends every thread's method at once (each query's terminator, each
// search's budget): the full report, the check and the solution file follow, long before the
// budget of 1000 seconds per thread.
TEST(ExactThreads, SignalEndsEveryThread) {
    const std::string graph = fixture("queen-10-10.col");
    for (const int signal_number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal_number);
        const std::string solution = write_temp_file("");
        const auto started = std::chrono::steady_clock::now();
        const Run_result run = run_and_signal(
            {"-f", graph, "-s", "1", "-t", "0", "-x", "1000", "-j", "3", "-o", solution}, signal_number, 1500);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("\nmaxclique size = 10\nlower bound = 10\n\n"), std::string::npos) << run.out;
        EXPECT_TRUE(run_check(graph, solution).out.starts_with("valid: ")) << run_check(graph, solution).out;
    }
}

// Under an address space limit the threads' queries share one room: on a random graph of 1500
// vertices and about 67000 edges, the upper end's queries (about 260 to 310 MiB each) and the
// lower end's (about 110 MiB) do not all fit in about 580 MiB at once, so some wait for
// another's room or are skipped, while others run; the process is never killed.
TEST(ExactThreads, SharedMemoryRoomLetsSomeQueriesIn) {
    if (sanitizer_build) GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
    std::mt19937 rng(3);
    const std::string path = write_temp_file(instance_text(1500, random_edges(1500, 0.06, rng)));
    const std::string script =
        std::string("ulimit -v 600000; exec '") + SPARSECOL_BINARY + "' -f '" + path + "' -s 1 -t 0 -x 2 -j 4 -v 2>&1";
    const Run_result run = run_sparsecol({"-c", script}, "/bin/sh");
    EXPECT_EQ(run.status, 0) << run.out;
    const std::regex held_back("\nc exact thread [0-9]+ query [0-9]+ colours: core [0-9]+ vertices [0-9]+ edges, "
                               "(waits for memory|waited for memory|skipped): needs about [0-9]+ MiB, [0-9]+ MiB "
                               "left \\([^\n]*, shared by 4 threads\\)");
    EXPECT_TRUE(std::regex_search(run.out, held_back)) << run.out;
    const std::regex answered("\nc exact thread [0-9]+ query [0-9]+ colours: [^\n]*, not colourable, time ");
    EXPECT_TRUE(std::regex_search(run.out, answered)) << run.out;
    EXPECT_NE(run.out.find("\nlower bound = "), std::string::npos) << run.out;
    unlink(path.c_str());
}

} // namespace
