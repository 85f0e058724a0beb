// sparsecol-check, the independent verifier of solution files, seen from outside: hand-made
// solution files with one fault each, the instance files that the solver refuses, gzip
// instances and the command line.
#include "sanitizer_build.h"
#include "support/run_binary.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

// The triangle 1 2 3 with the tail 3-4-5; its edges stand on lines 3 to 7.
const std::string graph = fixture("check/triangle-with-tail.col");

// A proper 3-colouring of it, and then the triangle as its clique; line numbers in the comments.
const std::string colouring = "c hand-made\n" // 1
                              "s col 3\n"     // 2
                              "b 3\n"         // 3
                              "l 1 1\n"       // 4
                              "l 2 2\n"       // 5
                              "l 3 3\n"       // 6
                              "l 4 1\n"       // 7
                              "l 5 2\n";      // 8
const std::string good = colouring + "k 3\n"  // 9
                                     "q 1\n"  // 10
                                     "q 2\n"  // 11
                                     "q 3\n"; // 12

// The good file with one line replaced (by nothing: removed), or with a line added after it.
std::string replaced(const std::string& line, const std::string& by) {
    std::string text = good;
    const std::size_t at = text.find(line + "\n");
    EXPECT_NE(at, std::string::npos) << line;
    text.replace(at, line.size() + 1, by.empty() ? "" : by + "\n");
    return text;
}
std::string added_after(const std::string& line, const std::string& extra) {
    return replaced(line, line + "\n" + extra);
}

// In the expected output, S stands for the solution file and G for the instance file.
std::string expanded(std::string text, const std::string& solution) {
    for (std::size_t at; (at = text.find("{S}")) != std::string::npos;) text.replace(at, 3, solution);
    for (std::size_t at; (at = text.find("{G}")) != std::string::npos;) text.replace(at, 3, graph);
    return text;
}

struct Fault_row {
    const char* fault;
    std::string solution;
    std::string out; // the one line of standard output, without its line feed
    int status;
};

std::string garbage_on(int line) {
    return "invalid: {S}:" + std::to_string(line) +
           ": not a line of a solution file (c ..., s col K, b B, x L clique, x L exhaustive N M, l V C, k S or q V)";
}

TEST(Checker, HandMadeSolutionFilesGetTheirVerdict) {
    // The colouring with the tail 4 5 as its clique, lines 9 to 11 (b 2 on line 3).
    const std::string smaller_clique = replaced("b 3", "b 2").substr(0, colouring.size()) + "k 2\nq 4\nq 5\n";
    const std::vector<Fault_row> rows = {
        {"none", good, "valid: 3 colours, clique size 3, optimal (proved)", 0},
        {"a smaller clique", smaller_clique, "valid: 3 colours, clique size 2", 0},
        {"no clique lines", replaced("b 3", "").substr(0, colouring.size() - 4), "valid: 3 colours, clique size 0", 0},
        {"a lower bound by the clique", added_after("b 3", "x 3 clique"),
         "valid: 3 colours, clique size 3, optimal (proved)", 0},
        // A bound of the exhaustive search is the solver's claim: reported, never proved here.
        {"a lower bound of the exhaustive search that meets the colours", smaller_clique + "x 3 exhaustive 5 5\n",
         "valid: 3 colours, clique size 2, lower bound 3 claimed by the solver's exhaustive search (not checked "
         "here), optimal if that claim holds",
         0},
        {"a lower bound above the colours", added_after("b 3", "x 4 exhaustive 5 7"),
         "invalid: {S}:4: x 4 claims more colours than the 3 of the colouring given", 1},
        {"a lower bound below the clique", added_after("b 3", "x 2 exhaustive 5 7"),
         "invalid: {S}:4: x 2 is below the size 3 of the clique given", 1},
        // The core of an exhaustive claim is a subgraph of the instance (5 vertices, 5 edges).
        {"a core with more vertices than the instance", smaller_clique + "x 3 exhaustive 6 5\n",
         "invalid: {S}:12: x 3 exhaustive names a core of 6 vertices, more than the 5 of the instance", 1},
        {"a core with more edges than its vertices can have", smaller_clique + "x 3 exhaustive 3 4\n",
         "invalid: {S}:12: x 3 exhaustive names a core of 4 edges, more than its 3 vertices can have", 1},
        {"a core with more edges than the instance", smaller_clique + "x 3 exhaustive 5 6\n",
         "invalid: {S}:12: x 3 exhaustive names a core of 6 edges, more than the 5 of the instance", 1},
        {"a clique bound unlike the clique", smaller_clique + "x 3 clique\n",
         "invalid: {S}:12: x 3 clique differs from the size 2 of the clique given", 1},
        {"a second x line", added_after("b 3", "x 3 clique\nx 3 clique"),
         "invalid: {S}:5: second x line (the first is line 4)", 1},
        {"garbage: x without its proof", added_after("b 3", "x 3"), garbage_on(4), 1},
        {"garbage: x exhaustive without the core", added_after("b 3", "x 3 exhaustive 5"), garbage_on(4), 1},
        {"a vertex missing", replaced("l 5 2", ""), "invalid: {S}: vertex 5 has no colour (no l line)", 1},
        {"a vertex coloured twice", added_after("l 5 2", "l 2 3"),
         "invalid: {S}:9: vertex 2 coloured twice (first on line 5)", 1},
        {"colour 0", replaced("l 4 1", "l 4 0"), "invalid: {S}:7: colour 0 of vertex 4 is outside 1..3", 1},
        {"a colour above K", replaced("l 4 1", "l 4 4"), "invalid: {S}:7: colour 4 of vertex 4 is outside 1..3", 1},
        {"K stated too high", replaced("s col 3", "s col 4"),
         "invalid: {S}:2: s col 4 states 4 colours, but no vertex has colour 4", 1},
        {"K stated too low", replaced("s col 3", "s col 2"), "invalid: {S}:6: colour 3 of vertex 3 is outside 1..2", 1},
        {"K above n", replaced("s col 3", "s col 6"),
         "invalid: {S}:2: s col 6 states more colours than the 5 vertices can use", 1},
        {"no s line", "c nothing but a comment\n", "invalid: {S}: no s col line: the number of colours is not stated",
         1},
        {"a monochromatic edge", replaced("l 4 1", "l 4 3"),
         "invalid: {G}:6: edge 3 4 joins two vertices of colour 3 (lines 6 and 7 of {S})", 1},
        {"a clique pair not adjacent", replaced("q 3", "q 4"),
         "invalid: {S}:12: clique vertices 1 and 4 are not adjacent (q lines 10 and 12)", 1},
        {"a repeated clique vertex", replaced("q 3", "q 1"),
         "invalid: {S}:12: vertex 1 is twice in the clique (first on line 10)", 1},
        {"a clique smaller than stated", replaced("k 3", "k 4"),
         "invalid: {S}:9: k 4 states 4 clique vertices, the file names 3", 1},
        {"a clique larger than stated", replaced("k 3", "k 2"),
         "invalid: {S}:12: more q lines than the k line states (2, line 9)", 1},
        {"a bound unlike the clique", replaced("b 3", "b 4"),
         "invalid: {S}:3: b 4 differs from the size 3 of the clique given", 1},
        {"a clique vertex outside 1..n", replaced("q 3", "q 0"), "invalid: {S}:12: vertex 0 is outside 1..5", 1},
        {"a vertex outside 1..n", added_after("l 5 2", "l 6 1"), "invalid: {S}:9: vertex 6 is outside 1..5", 1},
        {"an l line before the s line", "l 1 1\n" + good, "invalid: {S}:1: l line before the s col line", 1},
        {"a q line before the k line", replaced("k 3", ""), "invalid: {S}:9: q line before the k line", 1},
        {"a second s line", added_after("s col 3", "s col 3"), "invalid: {S}:3: second s line (the first is line 2)",
         1},
        {"garbage: an unknown line", added_after("l 5 2", "y 1 2"), garbage_on(9), 1},
        {"garbage: too few numbers", replaced("l 4 1", "l 4"), garbage_on(7), 1},
        {"garbage: too many numbers", replaced("l 4 1", "l 4 1 1"), garbage_on(7), 1},
        {"garbage: a word for a number", replaced("l 4 1", "l 4 one"), garbage_on(7), 1},
        {"garbage: a number with a tail", replaced("l 4 1", "l 4 1x"), garbage_on(7), 1},
        {"garbage: s without col", replaced("s col 3", "s colour 3"), garbage_on(2), 1},
        {"garbage: a longer tag", replaced("l 4 1", "ll 4 1"), garbage_on(7), 1},
        {"a bound without the clique that shows it", colouring,
         "invalid: {S}:3: b 3 claims a clique bound that no clique in the file shows (no k line)", 1},
        {"a bound of 0 without a clique", replaced("b 3", "b 0").substr(0, colouring.size()),
         "valid: 3 colours, clique size 0", 0},
        {"a comment line of 200 kB", "c " + std::string(200'000, 'x') + "\n" + good,
         "valid: 3 colours, clique size 3, optimal (proved)", 0},
        {"a line of 100 kB that is not a comment", replaced("l 4 1", "l 4 1" + std::string(100'000, ' ')),
         "invalid: {S}:7: line longer than 65536 bytes: not a line of a solution file (c ..., s col K, b B, x L "
         "clique, x L exhaustive N M, l V C, k S or q V)",
         1},
    };
    const std::string solution = write_temp_file("");
    for (const Fault_row& row : rows) {
        SCOPED_TRACE(row.fault);
        std::ofstream(solution) << row.solution;
        const Run_result run = run_check(graph, solution);
        EXPECT_EQ(run.out, expanded(row.out, solution) + "\n");
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.err, "");
    }
    unlink(solution.c_str());
}

// The files of the malformed-input corpus, the corpus folder itself and a missing file.
std::vector<std::string> corpus_files() {
    std::vector<std::string> files = {fixture("malformed/."), fixture("malformed/no-such-file.col")};
    DIR* folder = opendir(fixture("malformed").c_str());
    EXPECT_NE(folder, nullptr);
    while (const dirent* entry = readdir(folder))
        if (std::string(entry->d_name).ends_with(".col")) files.push_back(fixture("malformed/") + entry->d_name);
    closedir(folder);
    return files;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string gzipped(const std::string& text) {
    const std::string path = write_temp_file("");
    gzFile out = gzopen(path.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    EXPECT_EQ(gzwrite(out, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
    gzclose(out);
    return path;
}

// The lines of the text that contain part, each with its line feed.
std::string lines_with(const std::string& text, const std::string& part) {
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos) kept += line + "\n";
    return kept;
}

// A colouring that no edge can break: vertex v has colour v, for the n of the solver's echo.
std::string all_colours_distinct(const std::string& solver_out) {
    std::istringstream echo(solver_out);
    std::string p, word;
    int64_t n = 0;
    if (!(echo >> p >> word >> n) || p != "p") return "";
    std::string text = "s col " + std::to_string(n) + "\n";
    for (int64_t v = 1; v <= n; ++v) text += "l " + std::to_string(v) + " " + std::to_string(v) + "\n";
    return text;
}

// Whatever the solver refuses, the checker refuses with the same reason on the same line (for
// memory, the same kind of reason); whatever the solver reads, the checker reads alike and
// accepts the solver's solution file, with the same warning when the edge section ends early. The same holds for a gzip
// copy.
TEST(Checker, ReadsEveryInstanceAsTheSolverDoes) {
    const std::string solution = write_temp_file("");
    for (const std::string& file : corpus_files()) {
        SCOPED_TRACE(file);
        unlink(solution.c_str());
        const Run_result solver = run_sparsecol({"-f", file, "-t", "0", "-o", solution});
        const std::string stopped = "warning: edge reading stopped here";
        std::string reason = solver.err.substr(0, solver.err.find('\n'));
        if (solver.status != 0) {
            ASSERT_EQ(reason.rfind("sparsecol: ", 0), 0u) << solver.err;
            reason = "error: " + reason.substr(11) + "\n";
            std::ofstream(solution) << all_colours_distinct(solver.out);
        }
        std::string warning = lines_with(solver.err, stopped);
        for (std::size_t at; (at = warning.find("sparsecol: ")) != std::string::npos;)
            warning.replace(at, 11, "sparsecol-check: ");
        const Run_result check = run_check(file, solution);
        if (solver.status == 0) {
            EXPECT_EQ(check.status, 0) << check.out;
            EXPECT_EQ(check.out.rfind("valid: ", 0), 0u) << check.out;
        } else {
            EXPECT_EQ(check.status, 2);
            // A refusal for memory names the solver's estimate of its whole run and the room it
            // measured at that moment; the checker admits by the same rules, with the room it
            // measures itself.
            const std::size_t memory = reason.find(": not enough memory");
            if (memory != std::string::npos)
                EXPECT_EQ(check.out.substr(0, memory + 19), reason.substr(0, memory + 19));
            else
                EXPECT_EQ(check.out, reason);
        }
        EXPECT_EQ(check.err, warning);

        const std::string text = file_text(file);
        if (text.empty()) continue; // the folder and the missing file, and the empty file
        const std::string compressed = gzipped(text);
        const Run_result from_gzip = run_check(compressed, solution);
        std::string expected = check.out;
        for (std::size_t at; (at = expected.find(file)) != std::string::npos;)
            expected.replace(at, file.size(), compressed);
        // The room that a refusal for memory names is measured anew by each run.
        const auto before_room = [](const std::string& out) {
            return out.substr(0, out.find(", this process may use"));
        };
        EXPECT_EQ(before_room(from_gzip.out), before_room(expected));
        EXPECT_EQ(from_gzip.status, check.status);
    }
    unlink(solution.c_str());
}

// Of a line before the header, as of the header line, only the first MiB counts: a "p" behind
// it does not make a header line, for the checker as for the solver.
TEST(Checker, LooksAtTheFirstMebibyteOfALineAsTheSolverDoes) {
    const std::string file =
        write_temp_file(std::string(std::size_t{1} << 20, ' ') + " p edge 9 0\np edge 3 2\ne 1 2\ne 2 3\n");
    const std::string solution = write_temp_file("");
    ASSERT_EQ(run_sparsecol({"-f", file, "-t", "0", "-o", solution}).status, 0);
    EXPECT_EQ(run_check(file, solution).out, "valid: 2 colours, clique size 2, optimal (proved)\n");
}

// A solution file of a few hundred kilobytes that holds one comment line of 300 MB is read in
// a bounded amount of memory (here, an address space of 200 MB).
TEST(Checker, AGzipBombOfACommentLineIsReadInBoundedMemory) {
    if (sanitizer_build) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
    const std::string bomb = gzipped("c " + std::string(300'000'000, 'x') + "\n" + good);
    const std::string script =
        std::string("ulimit -v 200000; exec '") + SPARSECOL_CHECK_BINARY + "' '" + graph + "' '" + bomb + "'";
    const Run_result run = run_sparsecol({"-c", script}, "/bin/sh");
    unlink(bomb.c_str());
    EXPECT_EQ(run.out, "valid: 3 colours, clique size 3, optimal (proved)\n") << run.err;
    EXPECT_EQ(run.status, 0);
}

// Damaged gzip data is refused by both, with the same reason on the same line; two members
// one after the other are read as one text.
TEST(Checker, DamagedGzipIsRefusedAsTheSolverRefusesIt) {
    std::string text = "p edge 5 5\n";
    for (int copies = 0; copies < 10000; ++copies) text += "e 1 2\ne 2 3\ne 1 3\ne 3 4\ne 4 5\n";
    const std::string whole = file_text(gzipped(text));
    std::string corrupt = whole;
    corrupt[corrupt.size() / 2] ^= 0x5a;
    std::string bad_check = whole;
    bad_check[bad_check.size() - 6] ^= 1;
    struct Row {
        const char* damage;
        std::string bytes;
    };
    const std::vector<Row> rows = {
        {"cut in half", whole.substr(0, whole.size() / 2)},
        {"garbage after the member", whole + "garbage after the member\n"},
        {"a damaged block", corrupt},
        {"a wrong check value", bad_check},
        {"a damaged header", "\x1f\x8b" + std::string(40, 'x')},
    };
    const std::string solution = write_temp_file(good);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.damage);
        const std::string file = write_temp_file(row.bytes);
        const Run_result solver = run_sparsecol({"-f", file, "-t", "0"});
        ASSERT_EQ(solver.status, 1);
        const std::string reason = lines_with(solver.err, "sparsecol: " + file);
        ASSERT_FALSE(reason.empty()) << solver.err;
        const Run_result check = run_check(file, solution);
        EXPECT_EQ(check.status, 2);
        EXPECT_EQ(check.out, "error: " + reason.substr(11));
    }
    const std::string two_members =
        write_temp_file(file_text(gzipped(text.substr(0, 30))) + file_text(gzipped(text.substr(30))));
    EXPECT_EQ(run_check(two_members, solution).out, "valid: 3 colours, clique size 3, optimal (proved)\n");
}

// What follows the last gzip member decides alike for the solver, the checker and the converter,
// as for gzip -t: zero padding and further members are read, anything else is refused, a lone
// first byte of a member as a truncated file.
TEST(Checker, GzipEndsAsGzipTestSaysForTheSolverTheCheckerAndTheConverter) {
    struct Row {
        const char* after;
        std::string bytes;
        const char* reason; // empty: accepted
    };
    const auto packed = [](const std::string& text) {
        const std::string path = gzipped(text);
        const std::string bytes = file_text(path);
        unlink(path.c_str());
        return bytes;
    };
    const std::string graph_gzip = packed(file_text(graph));
    const std::string list_gzip = packed("1 2\n2 3\n");
    const std::vector<Row> rows = {
        {"nothing", "", ""},
        {"zero padding", std::string(512, '\0'), ""},
        {"one byte of junk", "x", "data after gzip member 1 that is not gzip data (trailing garbage?)"},
        {"junk behind zero padding", std::string("\0\0x", 3),
         "data after the zero padding that follows gzip member 1 (trailing garbage?)"},
        {"the first byte of a member", "\x1f", "the gzip data ends early (truncated file?)"},
    };
    const std::string solution = write_temp_file(good);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.after);
        const std::string instance = write_temp_file(graph_gzip + row.bytes);
        const std::string list = write_temp_file(list_gzip + row.bytes);
        const Run_result solver = run_sparsecol({"-f", instance, "-t", "0"});
        const Run_result check = run_check(instance, solution);
        const Run_result convert = run_sparsecol({list}, SPARSECOL_CONVERT_BINARY);
        if (*row.reason == '\0') {
            EXPECT_EQ(solver.status, 0) << solver.err;
            EXPECT_EQ(check.out, "valid: 3 colours, clique size 3, optimal (proved)\n");
            EXPECT_EQ(convert.status, 0) << convert.err;
        } else {
            EXPECT_EQ(solver.status, 1);
            EXPECT_NE(solver.err.find(std::string(": ") + row.reason + "\n"), std::string::npos) << solver.err;
            EXPECT_EQ(check.status, 2);
            EXPECT_NE(check.out.find(std::string(": ") + row.reason + "\n"), std::string::npos) << check.out;
            EXPECT_EQ(convert.status, 1);
            EXPECT_EQ(convert.err, "sparsecol-convert: " + list + ": " + row.reason + "\n");
        }
        unlink(instance.c_str());
        unlink(list.c_str());
    }
    unlink(solution.c_str());
}

TEST(Checker, CommandLine) {
    const std::string solution = write_temp_file(good);
    struct Row {
        std::vector<std::string> args;
        int status;
        const char* out_begins; // empty: nothing on standard output
    };
    const std::vector<Row> rows = {
        {{}, 2, ""},
        {{graph}, 2, ""},
        {{graph, solution, solution}, 2, ""},
        {{"-x", graph}, 2, ""},
        {{"-h"}, 0, "usage: sparsecol-check GRAPH SOLUTION\n"},
        {{"--help"}, 0, "usage: sparsecol-check GRAPH SOLUTION\n"},
        {{graph, fixture("check/no-such-file.sol")}, 2, "error: "},
        {{fixture("check/no-such-file.col"), solution}, 2, "error: "},
        {{graph, solution}, 0, "valid: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.args));
        const Run_result run = run_sparsecol(row.args, SPARSECOL_CHECK_BINARY);
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.out.rfind(row.out_begins, 0), 0u) << run.out;
        if (*row.out_begins == '\0') {
            EXPECT_EQ(run.out, "");
            EXPECT_NE(run.err.find("usage: sparsecol-check GRAPH SOLUTION"), std::string::npos) << run.err;
        }
    }
    const Run_result missing = run_check(graph, fixture("check/no-such-file.sol"));
    EXPECT_EQ(missing.out,
              "error: " + fixture("check/no-such-file.sol") + ": cannot open: No such file or directory\n");
}

} // namespace
