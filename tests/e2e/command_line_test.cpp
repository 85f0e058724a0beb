// The executable's command line, header search, edge section, report and final check, seen
// from outside: what it prints on both streams and its exit status.
#include "support/run_binary.h"
#include "support/scratch_folder.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The report of the triangle, which every run ends at its first iteration: clique 3, 3 colours,
// one vertex taken off by the first reduction.
const std::string triangle_edges = "e 1 2\ne 2 3\ne 1 3\n";
const std::string triangle_report = "T p e 2 1\nT color num = 3\nmaxclique size = 3\noptimal solution found\n";
// The path 1-2-3: clique 2, 2 colours, the two ends removed by the first reduction.
const std::string path_report = "T p e 1 0\nT color num = 2\nmaxclique size = 2\noptimal solution found\n";

// Runs the executable with -f on a temporary file holding the text, then these arguments.
Run_result run_on_text(const std::string& text, const std::vector<std::string>& extra = {"-t", "1"}) {
    const std::string path = write_temp_file(text);
    std::vector<std::string> args = {"-f", path};
    args.insert(args.end(), extra.begin(), extra.end());
    Run_result run = run_sparsecol(args);
    unlink(path.c_str());
    return run;
}

std::vector<std::string> with_file(const std::string& name, std::vector<std::string> args) {
    args.insert(args.begin(), {"-f", fixture(name)});
    return args;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Options

TEST(Options, NoOptionsAtAllIsAnInputError) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-f", ""}}) {
        const Run_result run = run_sparsecol(args);
        EXPECT_EQ(run.out, "in_file error\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "sparsecol: no instance file given (option -f)\n");
    }
}

// -h and --help write the synopsis of every option on standard error and end as a bad option
// does, without reading the file given before them.
TEST(Options, HelpWritesTheSynopsisOnStandardError) {
    for (const char* help : {"-h", "--help"}) {
        SCOPED_TRACE(help);
        const Run_result run = run_sparsecol(with_file("triangle.col", {help}));
        EXPECT_EQ(run.out, "usage: \n");
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(
            run.err.starts_with("sparsecol -f FILE [-s SEED] [-t SECONDS] [-x SECONDS] [-b COUNT] [-p P] [-o SOLUTION] "
                                "[-P PROOF] [-j N] [-v]\n"))
            << run.err;
        for (const char* option :
             {"\n  -f FILE ", "\n  -s SEED ", "\n  -t SECONDS ", "\n  -x SECONDS ", "\n  -b COUNT ", "\n  -p P ",
              "\n  -o SOLUTION ", "\n  -P PROOF ", "\n  -j N ", "\n  -v ", "\n  -h "})
            EXPECT_TRUE(contains(run.err, option)) << option;
    }
}

// A command line that cannot be run prints "usage: " and nothing else: the instance file, a
// valid one given first, is never read (its header line would be echoed).
TEST(Options, CommandLinesThatCannotRunPrintUsageOnly) {
    struct Row {
        std::vector<std::string> args; // after -f triangle.col
        const char* reason;            // on standard error
    };
    const Row rows[] = {
        {{"-y"}, "invalid option -- 'y'"},
        {{"-t"}, "option requires an argument -- 't'"},
        {{"-x"}, "option requires an argument -- 'x'"},
        {{"-P", ""}, "-P needs a file name"},
        {{"-p", "0"}, "-p must not be 0"},
        {{"-p", "abc"}, "-p must not be 0"},        // not a number: 0
        {{"-p", "4294967296"}, "-p must not be 0"}, // 2 to the 32: low 32 bits 0
        {{"-p", "5", "-p", "0"}, "-p must not be 0"},
        {{"-b", "-1"}, "-b must not be negative"},
        {{"-b", "4294967295"}, "-b must not be negative"}, // low 32 bits: -1
        {{"-b", "2147483648"}, "-b must not be negative"}, // low 32 bits: -2147483648
        {{"-j", "0"}, "-j must be at least 1"},
        {{"-j", "abc"}, "-j must be at least 1"},        // not a number: 0
        {{"-j", "4294967295"}, "-j must be at least 1"}, // low 32 bits: -1
        {{"-j"}, "option requires an argument -- 'j'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.args));
        const Run_result run = run_sparsecol(with_file("triangle.col", row.args));
        EXPECT_EQ(run.out, "usage: \n");
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(contains(run.err, row.reason)) << run.err;
    }
}

TEST(Options, CommandLinesThatRun) {
    const std::string triangle = fixture("triangle.col");
    const std::vector<std::string> rows[] = {
        {"-f", triangle},
        {"-f" + triangle},                       // value attached to the letter
        {"-p", "0", "-p", "5", "-f", triangle},  // the last -p counts
        {"-b", "-1", "-b", "3", "-f", triangle}, // the last -b counts
        {"-b", "0", "-f", triangle},
        {"-p", "-7", "-f", triangle},
        {"-f", "/no/such/file", "-f", triangle}, // the last -f counts
        {"extra", "-f", triangle, "words"},      // arguments that are not options are ignored
        {"-s", "abc", "-t", "0", "-f", triangle},
        {"-j", "0", "-j", "3", "-f", triangle}, // the last -j counts
    };
    for (const std::vector<std::string>& args : rows) {
        SCOPED_TRACE(testing::PrintToString(args));
        const Run_result run = run_sparsecol(args);
        EXPECT_EQ(without_times(run.out), "p edge 3 3\n" + triangle_report);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
    }
}

// The planted graph needs more than one iteration to reach its optimum, so a limit of 0 (or
// below) shows as the non-optimal report of the first iteration. Only the low 32 bits of the
// number count.
TEST(Options, TimeLimitIsTheLow32BitsOfTheNumber) {
    const Run_result first_iteration = run_sparsecol(with_file("planted-4-colouring-40.col", {"-t", "0"}));
    const Run_result full_search = run_sparsecol(with_file("planted-4-colouring-40.col", {"-t", "60"}));
    ASSERT_EQ(first_iteration.status, 0);
    ASSERT_EQ(full_search.status, 0);
    ASSERT_TRUE(first_iteration.out.ends_with("\n\n")) << first_iteration.out; // not optimal
    ASSERT_TRUE(full_search.out.ends_with("\noptimal solution found\n")) << full_search.out;
    struct Row {
        const char* value;
        const Run_result& same_as;
    };
    const Row rows[] = {
        {"abc", first_iteration},        {"-1", first_iteration},
        {"4294967296", first_iteration}, {"4294967295", first_iteration}, // 2^32, 2^32 - 1
        {"4294967356", full_search},     {"1x", full_search},             // 2^32 + 60, 1
        {"-4294967236", full_search},                                     // -2^32 + 60
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        const Run_result run = run_sparsecol(with_file("planted-4-colouring-40.col", {"-t", row.value}));
        EXPECT_EQ(without_times(run.out), without_times(row.same_as.out));
        EXPECT_EQ(run.status, 0);
    }
}

// On this graph the first iteration's only clique start decides the bound: seed 18 starts on
// the edge (bound 2, optimal), seed 1 on an isolated vertex (bound 1).
TEST(Options, OnlyTheLastSeedCounts) {
    const auto run_with = [](std::vector<std::string> seeds) {
        seeds.insert(seeds.end(), {"-t", "0"});
        const Run_result run = run_sparsecol(with_file("one-edge-and-isolated.col", seeds));
        EXPECT_EQ(run.status, 0);
        return without_times(run.out);
    };
    const std::string seed_1 = run_with({"-s", "1"});
    const std::string seed_18 = run_with({"-s", "18"});
    ASSERT_NE(seed_1, seed_18) << "the two seeds must lead to different runs";
    EXPECT_TRUE(contains(seed_18, "optimal solution found")) << seed_18;
    EXPECT_EQ(run_with({"-s", "18", "-s", "1"}), seed_1);
    EXPECT_EQ(run_with({"-s", "1", "-s", "18"}), seed_18);
    EXPECT_EQ(run_with({"-s", "4294967314"}), seed_18); // 2^32 + 18
    EXPECT_EQ(run_with({}), seed_1);                    // unseeded: the state of seed 1
    EXPECT_EQ(run_with({"-s", "0"}), seed_1);           // the C library takes seed 0 as 1
}

TEST(Options, SameSeedSameOutputWhenBothReachTheOptimum) {
    for (const char* seed : {"3", "12345"}) {
        SCOPED_TRACE(seed);
        const std::vector<std::string> args = with_file("planted-4-colouring-40.col", {"-s", seed, "-t", "5"});
        const Run_result first = run_sparsecol(args);
        const Run_result second = run_sparsecol(args);
        EXPECT_TRUE(first.out.ends_with("\noptimal solution found\n")) << first.out;
        EXPECT_EQ(without_times(first.out), without_times(second.out));
        EXPECT_EQ(first.status, 0);
        EXPECT_EQ(second.status, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Header search and header fields

TEST(HeaderSearch, FindsTheFirstLineWhoseFirstTokenIsP) {
    struct Row {
        const char* name;
        std::string text;
        std::string out; // after without_times
        int status;
        const char* err; // contained in standard error; empty: nothing on standard error
    };
    const Row rows[] = {
        {"header on the first line", "p edge 3 3\n" + triangle_edges, "p edge 3 3\n" + triangle_report, 0, ""},
        {"comments, blank lines and lines of one or two tokens before it",
         "c a comment\n\nc\nc two\n   \t \nx y\n1 2 3\np edge 3 3\n" + triangle_edges, "p edge 3 3\n" + triangle_report,
         0, ""},
        {"first tokens that only begin with p, or upper-case P",
         "p2 edge 9 9\npp edge 9 9\nP edge 9 9\npe 1 2\np- edge 9 9\np edge 3 3\n" + triangle_edges,
         "p edge 3 3\n" + triangle_report, 0, ""},
        {"blanks around the header are echoed", " \t p edge 3 3  \t\n" + triangle_edges,
         " \t p edge 3 3  \t\n" + triangle_report, 0, ""},
        {"carriage return kept in the echo", "p edge 3 3\r\n" + triangle_edges, "p edge 3 3\r\n" + triangle_report, 0,
         ""},
        {"header without edge count", "p edge 3\n" + triangle_edges, "p edge 3\n" + triangle_report, 0, ""},
        {"second token edge: n is the third token", "p edge 5 40\ne 4 5\ne 5 6\n", "p edge 5 40\nin_file error\n", 1,
         ":3: vertex 6 is outside 1..5"},
        {"second token col", "p col 5 40\ne 4 5\ne 5 6\n", "p col 5 40\nin_file error\n", 1,
         ":3: vertex 6 is outside 1..5"},
        {"second token a number", "p 5 7\ne 6 7\ne 7 8\n", "p 5 7\nin_file error\n", 1, ":3: vertex 8 is outside 1..7"},
        {"third token with a sign", "p edge +3 3\n" + triangle_edges, "p edge +3 3\n" + triangle_report, 0, ""},
        {"third token followed by letters: its leading number", "p edge 3x 3\n" + triangle_edges,
         "p edge 3x 3\n" + triangle_report, 0, ":1: warning: vertex count 3 read from '3x'"},
        // The count is the number at the start of the token, as stream extraction reads it; the
        // reasons say what was read.
        {"third token in exponent form", "p edge 1e3 2\ne 1 2\ne 2 3\n", "p edge 1e3 2\nin_file error\n", 1,
         ":2: vertex 2 is outside 1..1 (vertex count 1 read from '1e3')"},
        {"third token with a thousands comma", "p edge 1,000 2\ne 1 2\ne 2 3\n", "p edge 1,000 2\nin_file error\n", 1,
         ":2: vertex 2 is outside 1..1 (vertex count 1 read from '1,000')"},
        {"third token in hexadecimal", "p edge 0x5 3\ne 1 2\ne 2 3\n", "p edge 0x5 3\nin_file error\n", 1,
         ":2: vertex 1 is outside 1..0 (vertex count 0 read from '0x5')"},
        {"third token with letters after the digits", "p edge 12abc 2\n" + triangle_edges,
         "p edge 12abc 2\nT p e 2 1\nT color num = 3\nmaxclique size = 3\noptimal solution found\n", 0,
         ":1: warning: vertex count 12 read from '12abc' (the number at its start; the rest is not read)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Run_result run = run_on_text(row.text);
        EXPECT_EQ(without_times(run.out), row.out);
        EXPECT_EQ(run.status, row.status);
        if (*row.err == '\0')
            EXPECT_EQ(run.err, "");
        else
            EXPECT_TRUE(contains(run.err, row.err)) << run.err;
    }
}

// ---------------------------------------------------------------------------------------------
// Edge section

TEST(EdgeSection, IsAStreamOfTriplesWhateverTheLines) {
    struct Row {
        const char* name;
        std::string text;
        std::string out; // after without_times
        const char* err; // contained in standard error; empty: nothing on standard error
    };
    const Row rows[] = {
        {"fewer triples than announced", "p edge 3 40\n" + triangle_edges, "p edge 3 40\n" + triangle_report,
         ":1: warning: header announces 40 edges, the file holds 3 edges (repeats counted once)"},
        {"more triples than announced", "p edge 3 1\n" + triangle_edges, "p edge 3 1\n" + triangle_report,
         "the file holds 3 edges (repeats counted once)"},
        {"words other than e", "p edge 3 3\nedge 1 2\nx 2 3\n12 1 3\n", "p edge 3 3\n" + triangle_report, ""},
        {"a triple spanning lines", "p edge 3 3\ne 1\n2 e\n2\n\n3 e 1 3\n", "p edge 3 3\n" + triangle_report, ""},
        {"triples sharing one line", "p edge 3 3\ne 1 2 e 2 3 e 1 3\n", "p edge 3 3\n" + triangle_report, ""},
        {"tabs, form feeds and vertical tabs between tokens", "p edge 3 3\n\te\t1  2\f\ve 2 3\r\ne 1\t3\n",
         "p edge 3 3\n" + triangle_report, ""},
        {"signs and leading zeros", "p edge 3 3\ne +1 +2\ne 002 3\ne 01 0003\n", "p edge 3 3\n" + triangle_report, ""},
        {"a number ends at a letter, which begins the next word", "p edge 3 3\ne 1 2x 2 3e 1 3\n",
         "p edge 3 3\n" + triangle_report, ""},
        {"a triple cut by the end of the file", "p edge 3 3\ne 1 2\ne 2 3\ne 1", "p edge 3 3\n" + path_report,
         ":4: warning: edge reading stopped here"},
        {"a stray token after an edge: the warning names its line", "p edge 4 3\ne 1 2 5\ne 2 3 7\n",
         "p edge 4 3\nT p e 1 0\nT color num = 2\nmaxclique size = 2\noptimal solution found\n",
         ":2: warning: edge reading stopped here"},
        {"a second header inside the edge section", "p edge 3 3\ne 1 2\ne 2 3\np edge 3 3\ne 1 3\n",
         "p edge 3 3\n" + path_report, ":4: warning: edge reading stopped here"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Run_result run = run_on_text(row.text);
        EXPECT_EQ(without_times(run.out), row.out);
        EXPECT_EQ(run.status, 0);
        if (*row.err == '\0')
            EXPECT_EQ(run.err, "");
        else
            EXPECT_TRUE(contains(run.err, row.err)) << run.err;
    }
}

// ---------------------------------------------------------------------------------------------
// Report and check

TEST(Report, FourthLineTellsWhetherTheColouringMeetsTheBound) {
    // The triangle is solved at once; the Mycielski graph of the 5-cycle is triangle-free (clique
    // 2) but needs 4 colours, so the bound is never met and the fourth line stays empty.
    const Run_result solved = run_sparsecol(with_file("triangle.col", {"-t", "0"}));
    EXPECT_EQ(without_times(solved.out), "p edge 3 3\n" + triangle_report);
    EXPECT_EQ(solved.status, 0);

    const Run_result open = run_sparsecol(with_file("mycielski-5-cycle.col", {"-t", "0"}));
    EXPECT_EQ(open.status, 0);
    EXPECT_EQ(open.err, "");
    const std::string out = without_times(open.out);
    ASSERT_TRUE(out.starts_with("p edge 11 20\nT p e ")) << out;
    ASSERT_TRUE(out.ends_with("\nmaxclique size = 2\n\n")) << out;
    const std::size_t colours_at = out.find("T color num = ");
    ASSERT_NE(colours_at, std::string::npos) << out;
    EXPECT_GE(std::stoll(out.substr(colours_at + 14)), 4) << out;
}

// The checker opens the file a second time. Here the file is removed while the run goes on: its
// header line of a megabyte fills the pipe of standard output, which holds the solver (having
// opened the file) until the other end, having removed the file, reads on.
TEST(Check, FileGoneBeforeTheCheckIsAVerifyError) {
    const std::string path = write_temp_file("p edge 3 3" + std::string(1'000'000, ' ') + "\n" + triangle_edges);
    const std::string script = std::string("'") + SPARSECOL_BINARY + "' -f '" + path + "' -t 0 | { head -c 1 > '" +
                               path + ".first'; rm '" + path + "'; tail -n 5; }; exit ${PIPESTATUS[0]}";
    const Run_result run = run_sparsecol({"-c", script}, "/bin/bash");
    unlink((path + ".first").c_str());
    EXPECT_EQ(without_times(run.out), triangle_report + "verify: in_file error\n");
    EXPECT_EQ(run.status, 1);
}

// A named pipe unlinked as soon as the reader has opened it: the reader reads the graph through
// the pipe once, and the check reads the copy it kept, so the run ends as on a plain file.
TEST(Check, PipeGoneBeforeTheCheckIsStillChecked) {
    const Scratch_folder folder("sparsecol-fifo");
    const std::string pipe_path = folder / "triangle.col";
    ASSERT_EQ(mkfifo(pipe_path.c_str(), 0600), 0);
    Run_result run;
    std::thread solver([&] { run = run_sparsecol({"-f", pipe_path, "-t", "0"}); });
    // A non-blocking open for writing succeeds once the reader waits in its open.
    int writer = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (writer < 0 && std::chrono::steady_clock::now() < deadline) {
        writer = open(pipe_path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (writer < 0) writer = open(pipe_path.c_str(), O_RDWR); // releases a reader, whatever happened
    unlink(pipe_path.c_str());
    const std::string text = "p edge 3 3\n" + triangle_edges;
    fcntl(writer, F_SETFL, 0);
    const bool written = write(writer, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(writer);
    solver.join();
    ASSERT_TRUE(written);
    EXPECT_EQ(without_times(run.out), "p edge 3 3\n" + triangle_report);
    EXPECT_EQ(run.status, 0) << run.err;
}
