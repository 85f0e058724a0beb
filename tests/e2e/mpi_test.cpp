// sparsecol-mpi under mpirun with 1 to 4 ranks: its colourings pass sparsecol-check, the same
// seed gives the same colouring on every number of ranks, and it reads, refuses and warns as the
// solver does, wherever the byte ranges of the ranks begin, from every kind of source.
//
// Skipped when CMake found no MPI. In the sanitizer build, LeakSanitizer is told to stay quiet
// in the ranks: OpenMPI keeps blocks until the process ends, which it would report as leaks.
#include "sanitizer_build.h"
#include "support/run_binary.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string mpi_binary = SPARSECOL_MPI_BINARY;
const std::string mpiexec = SPARSECOL_MPIEXEC;

Run_result run_mpi(int ranks, const std::vector<std::string>& args) {
    std::vector<std::string> command = {"--oversubscribe", "-np", std::to_string(ranks), mpi_binary};
    command.insert(command.end(), args.begin(), args.end());
    return run_sparsecol(command, mpiexec);
}

// The lines of text that the solver's programs write on standard error ("sparsecol: ..."),
// without what mpirun adds about a rank's exit status. A refusal for memory is cut after its
// first words: its figures are the memory free at that moment, and those of one rank's share.
std::string reasons(const std::string& err) {
    std::istringstream in(err);
    std::string line;
    std::string kept;
    const std::string memory = "not enough memory: the run needs about";
    while (std::getline(in, line)) {
        if (!line.starts_with("sparsecol: ")) continue;
        const std::size_t cut = line.find(memory);
        kept += (cut == std::string::npos ? line : line.substr(0, cut + memory.size())) + "\n";
    }
    return kept;
}

// The value after "color num = " in a report, -1 without one.
long reported_colours(const std::string& out) {
    std::smatch match;
    if (!std::regex_search(out, match, std::regex("color num = ([0-9]+)"))) return -1;
    return std::stol(match[1]);
}

// The "l V C" lines of a solution file, the colouring alone.
std::string colouring_lines(const std::string& solution) {
    std::istringstream in(solution);
    std::string line;
    std::string kept;
    while (std::getline(in, line))
        if (line.starts_with("l ")) kept += line + "\n";
    return kept;
}

// A folder of its own for each test, removed whatever the outcome.
class Mpi_test : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (geteuid() == 0) {
            setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
            setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
        }
        if (sanitizer_build) setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    }

    void SetUp() override {
        if (mpi_binary.empty()) GTEST_SKIP() << "MPI was not found when the project was configured: no sparsecol-mpi";
        std::string pattern = (fs::temp_directory_path() / "sparsecol-mpi-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }

    void TearDown() override {
        if (!folder_.empty()) fs::remove_all(folder_);
    }

    std::string path(const std::string& name) const { return (fs::path(folder_) / name).string(); }

    // Runs with -o and checks what must hold of every good run: exit status 0, the header echoed
    // first, a solution that sparsecol-check finds valid, with the colours of the report.
    std::string valid_solution(int ranks, const std::string& graph, const std::string& seed) {
        const std::string solution = path("solution-" + std::to_string(ranks) + "-" + seed);
        const Run_result run = run_mpi(ranks, {"-f", graph, "-s", seed, "-o", solution});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        std::ifstream in(graph);
        std::string header;
        while (std::getline(in, header) && !header.starts_with("p ")) {
        }
        EXPECT_TRUE(run.out.starts_with(header + "\n")) << run.out;
        const Run_result check = run_check(graph, solution);
        EXPECT_EQ(check.status, 0) << check.out;
        EXPECT_TRUE(check.out.starts_with("valid: " + std::to_string(reported_colours(run.out)) + " colours"))
            << check.out << run.out;
        return slurp(solution);
    }

    // A random graph on n vertices with m edge lines (repeats possible), in the instance format.
    std::string random_graph(int n, int m, unsigned seed) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> vertex(1, n);
        std::ostringstream text;
        text << "c random\np edge " << n << ' ' << m << '\n';
        for (int e = 0; e < m;) {
            const int u = vertex(random);
            const int v = vertex(random);
            if (u == v) continue;
            text << "e " << u << ' ' << v << '\n';
            ++e;
        }
        const std::string file = path("random-" + std::to_string(seed) + ".col");
        std::ofstream(file) << text.str();
        return file;
    }

    std::string folder_;
};

TEST_F(Mpi_test, ColouringsPassTheCheckerOnEveryRankCount) {
    const std::vector<std::string> graphs = {
        fixture("../../examples/huck.col"),
        fixture("queen-10-10.col"),
        fixture("one-edge-and-isolated.col"), // vertices of degree 0
        fixture("triangle.col"),              // fewer vertices than ranks
        random_graph(300, 2500, 1),
    };
    for (const std::string& graph : graphs)
        for (const int ranks : {1, 2, 4}) {
            SCOPED_TRACE(graph + " on " + std::to_string(ranks) + " ranks");
            valid_solution(ranks, graph, "1");
        }
}

// The colouring is the greedy one in an order that the seed and the graph alone decide.
TEST_F(Mpi_test, SameSeedGivesTheSameColouringOnEveryRankCount) {
    const std::string graph = random_graph(500, 6000, 2);
    for (const std::string seed : {"3", "11"}) {
        const std::string once = colouring_lines(valid_solution(2, graph, seed));
        EXPECT_EQ(colouring_lines(valid_solution(2, graph, seed)), once);
        EXPECT_EQ(colouring_lines(valid_solution(1, graph, seed)), once);
        EXPECT_EQ(colouring_lines(valid_solution(4, graph, seed)), once);
    }
}

// The ranks' byte ranges begin wherever the padding before the first edge puts them: inside long
// lines, inside triples that span lines, inside the comment that ends the reading, after it. The
// warnings (the edges counted, the line where the reading stopped) are the solver's on each.
TEST_F(Mpi_test, ByteRangesBeginAnywhere) {
    const std::string original = slurp(fixture("mpi-ranges.col"));
    const std::size_t first_edge = original.find("\ne 1 2") + 1;
    for (const int padding : {0, 3, 7, 12}) {
        const std::string graph = path("ranges-" + std::to_string(padding) + ".col");
        std::ofstream(graph) << original.substr(0, first_edge) + std::string(padding, ' ') +
                                    original.substr(first_edge);
        const Run_result solver = run_sparsecol({"-f", graph, "-t", "0"});
        ASSERT_EQ(solver.status, 0);
        ASSERT_NE(reasons(solver.err).find("the file holds 40 edges"), std::string::npos) << solver.err;
        for (const int ranks : {2, 3, 4}) {
            SCOPED_TRACE("padding " + std::to_string(padding) + ", " + std::to_string(ranks) + " ranks");
            const Run_result run = run_mpi(ranks, {"-f", graph, "-o", path("ranges.sol")});
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(reasons(run.err), reasons(solver.err));
            EXPECT_EQ(run_check(graph, path("ranges.sol")).status, 0);
        }
    }
}

// gzip data and streams are read by rank 0 alone, with the same rules.
TEST_F(Mpi_test, GzipAndStreamsAreReadByRankZero) {
    const std::string plain = fixture("mpi-ranges.col");
    const std::string packed = path("ranges.col.gz");
    gzFile out = gzopen(packed.c_str(), "wb");
    const std::string text = slurp(plain);
    gzwrite(out, text.data(), static_cast<unsigned>(text.size()));
    gzclose(out);
    const std::string expected = reasons(run_sparsecol({"-f", plain, "-t", "0"}).err);
    const Run_result gzip = run_mpi(2, {"-f", packed, "-o", path("gzip.sol")});
    EXPECT_EQ(gzip.status, 0);
    std::string renamed = expected;
    for (std::size_t at = 0; (at = renamed.find(plain, at)) != std::string::npos; at += packed.size())
        renamed.replace(at, plain.size(), packed);
    EXPECT_EQ(reasons(gzip.err), renamed);
    EXPECT_EQ(run_check(plain, path("gzip.sol")).status, 0);

    const std::string piped = "cat '" + plain + "' | '" + mpiexec + "' --oversubscribe -np 2 '" + mpi_binary +
                              "' -f /dev/stdin -o '" + path("pipe.sol") + "'";
    const Run_result pipe = run_sparsecol({"-c", piped}, "/bin/sh");
    EXPECT_EQ(pipe.status, 0) << pipe.err;
    EXPECT_EQ(run_check(plain, path("pipe.sol")).status, 0);
}

TEST_F(Mpi_test, CommandLineAsTheSolver) {
    struct Case {
        std::vector<std::string> args;
        const char* out;
        const char* err; // contained in standard error
    };
    const std::string huck = fixture("../../examples/huck.col");
    const std::vector<Case> cases = {
        {{}, "in_file error\n", "sparsecol: no instance file given (option -f)"},
        {{"-f", huck, "-q"}, "usage: \n", "invalid option"},
        {{"-f"}, "usage: \n", "requires an argument"},
        {{"--help"}, "usage: \n", "sparsecol-mpi -f FILE"},
        {{"-f", huck, "-o", ""}, "usage: \n", "-o needs a file name"},
        {{"-f", huck, "-o", folder_}, "", "is a directory: -o names the file to write the solution to"},
        {{"-f", huck, "-o", huck}, "", "is the instance file"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args) shown += arg + " ";
        SCOPED_TRACE(shown);
        const Run_result run = run_mpi(2, c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, c.out);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}

// Every file of the malformed-input corpus, on 1, 2 and 4 ranks: the solver's exit status, the
// solver's standard output up to its report (the echoed header, "in_file error"), and the
// solver's reasons and warnings.
class Mpi_corpus_test : public Mpi_test, public ::testing::WithParamInterface<std::string> {};

TEST_P(Mpi_corpus_test, RefusesAndWarnsAsTheSolver) {
    const std::string file = fixture("malformed/" + GetParam());
    const Run_result solver = run_sparsecol({"-f", file, "-t", "0"});
    const bool refused = solver.out.find("in_file error") != std::string::npos;
    for (const int ranks : {1, 2, 4}) {
        SCOPED_TRACE(std::to_string(ranks) + " ranks");
        const Run_result run = run_mpi(ranks, {"-f", file});
        EXPECT_EQ(run.status, solver.status);
        if (refused)
            EXPECT_EQ(run.out, solver.out);
        else
            EXPECT_EQ(run.out.substr(0, run.out.find('\n')), solver.out.substr(0, solver.out.find('\n')));
        EXPECT_EQ(reasons(run.err), reasons(solver.err));
    }
}

std::vector<std::string> corpus_files() {
    std::vector<std::string> names = {"no-such-file.col", "."};
    for (const auto& entry : fs::directory_iterator(SPARSECOL_TEST_DATA "/malformed"))
        if (entry.path().extension() == ".col") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string case_name(const ::testing::TestParamInfo<std::string>& info) {
    if (info.param == ".") return std::string("the_folder_itself");
    std::string name = info.param.substr(0, info.param.find('.'));
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, Mpi_corpus_test, ::testing::ValuesIn(corpus_files()), case_name);

} // namespace
