// Properties of whole runs of the executable on random small graphs: the run passes its own
// check (exit status 0, nothing on standard error), its report is consistent (the header
// echoed, colours at least the clique bound and at most the largest degree plus one, the
// fourth line telling whether they meet) and, for graphs small enough to solve here, bounded
// by the exact clique and chromatic numbers; its solution file passes sparsecol-check with a
// clique of the reported size; the same seed gives the same report again.
#include "support/random_cases.h"
#include "support/run_binary.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <sstream>
#include <unistd.h>

namespace {

// The numbers of a report: "<header>", "<t> p e <a> <b>", "<t> color num = <k>",
// "maxclique size = <q>", then "optimal solution found" or an empty line.
struct Report {
    std::vector<std::string> lines;
    uint64_t reduced_vertices = 0;
    uint64_t reduced_edges = 0;
    uint64_t colours = 0;
    int64_t clique = 0;
};

::testing::AssertionResult parse_report(const std::string& out, Report& report) {
    std::istringstream text(out);
    for (std::string line; std::getline(text, line);) report.lines.push_back(line);
    if (report.lines.size() != 5) return ::testing::AssertionFailure() << "not five lines";
    std::string time;
    std::istringstream graph(report.lines[1]);
    std::string p, e;
    if (!(graph >> time >> p >> e >> report.reduced_vertices >> report.reduced_edges) || p != "p" || e != "e")
        return ::testing::AssertionFailure() << "no reduced graph line";
    std::istringstream colours(report.lines[2]);
    std::string color, num, equals;
    if (!(colours >> time >> color >> num >> equals >> report.colours) || color != "color")
        return ::testing::AssertionFailure() << "no colour count line";
    const std::string clique_prefix = "maxclique size = ";
    if (report.lines[3].rfind(clique_prefix, 0) != 0) return ::testing::AssertionFailure() << "no clique line";
    report.clique = std::stoll(report.lines[3].substr(clique_prefix.size()));
    return ::testing::AssertionSuccess();
}

struct Binary_run {
    Run_result result;
    Report report;
};

Binary_run run_binary(const Random_case& c, const std::string& path, const std::string& solution) {
    std::vector<std::string> args = {"-f", path, "-o", solution};
    for (const std::string& word : c.options()) args.push_back(word);
    Binary_run run;
    run.result = run_sparsecol(args);
    EXPECT_EQ(run.result.status, 0) << run.result.out << run.result.err;
    EXPECT_EQ(run.result.err, "");
    EXPECT_TRUE(parse_report(run.result.out, run.report)) << run.result.out;
    return run;
}

void expect_report_properties(const Random_case& c, const Report& report) {
    ASSERT_EQ(report.lines.size(), 5u);
    EXPECT_EQ(report.lines[0], "p edge " + std::to_string(c.n) + " " + std::to_string(c.edges.size()));
    EXPECT_LE(report.reduced_vertices, static_cast<uint64_t>(c.n));
    EXPECT_LE(report.reduced_edges, c.edges.size());
    EXPECT_GE(report.colours, static_cast<uint64_t>(report.clique));
    const uint64_t greedy_ceiling = c.n == 0 ? 0 : static_cast<uint64_t>(max_degree(c.n, c.edges)) + 1;
    EXPECT_LE(report.colours, greedy_ceiling);
    const bool optimal = report.colours == static_cast<uint64_t>(report.clique);
    EXPECT_EQ(report.lines[4], optimal ? "optimal solution found" : "");
    expect_within_exact_numbers(c, report.clique, report.colours);
}

// The solution file passes the independent checker, with a clique of the reported size.
void expect_certificate(const std::string& path, const std::string& solution, const Report& report) {
    const Run_result check = run_check(path, solution);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    const std::string proved = report.colours == static_cast<uint64_t>(report.clique) ? ", optimal (proved)" : "";
    EXPECT_EQ(check.out, "valid: " + std::to_string(report.colours) + " colours, clique size " +
                             std::to_string(report.clique) + proved + "\n");
}

// A run with a time limit can be repeated exactly only when it stopped on the optimum or on
// the exhaustion of the graph.
bool stopped_on_clock(const Random_case& c, const Report& report) {
    return c.limit > 0 && report.colours != static_cast<uint64_t>(report.clique) && report.reduced_vertices != 0;
}

void check_cases(const std::string& family, const std::vector<Random_case>& cases) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Random_case& c = cases[i];
        SCOPED_TRACE(family + ", case " + std::to_string(i) + "\n" + c.replay());
        const std::string path = write_temp_file(instance_text(c.n, c.edges));
        const std::string solution = path + ".sol";
        const Binary_run first = run_binary(c, path, solution);
        expect_report_properties(c, first.report);
        expect_certificate(path, solution, first.report);
        if (!stopped_on_clock(c, first.report)) {
            const Binary_run second = run_binary(c, path, solution);
            if (!stopped_on_clock(c, second.report)) {
                EXPECT_EQ(without_times(first.result.out), without_times(second.result.out))
                    << "the same seed gave another report";
            }
        }
        unlink(path.c_str());
        unlink(solution.c_str());
        if (::testing::Test::HasFailure()) return; // one replayable case is enough
    }
}

} // namespace

TEST(RandomGraphRuns, OneIterationRuns) {
    check_cases("one-iteration runs", random_cases(7101, 30, 40, 0));
}

// Two runs with a second of search, one of them on a graph that no run can prove optimal.
TEST(RandomGraphRuns, OneSecondRuns) {
    std::vector<Random_case> cases = random_cases(7102, 1, 40, 1);
    std::mt19937_64 gen(7103);
    cases.push_back(with_random_options(gen, 11, groetzsch_graph(), 1));
    check_cases("one-second runs", cases);
}
