// The malformed-input corpus: every file of tests/data/malformed, one defect each, run through
// the executable. Each row gives what must come out: standard output exactly (report times
// replaced by T), the exit status, and a text that standard error must contain (empty: standard
// error must be empty).
//
// The files whose defect lies in the edge section use the complete graph on 10 vertices (10
// colours, clique 10, one vertex removed by the first reduction) or, where the reading stops
// early, only the perfect matching 1-2, 3-4, ..., 9-10 that precedes the defect (2 colours). The
// defect stands near the start, so that plenty of ordinary edges follow it.
#include "support/run_binary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Corpus_case {
    const char* file;              // under tests/data/malformed
    std::vector<std::string> args; // besides -f
    const char* out;               // standard output after without_times
    int status;
    const char* err; // contained in standard error; empty: nothing on standard error
};

constexpr const char* refused = "in_file error\n";
constexpr const char* complete_10 =
    "p edge 10 45\nT p e 9 36\nT color num = 10\nmaxclique size = 10\noptimal solution found\n";
constexpr const char* matching_10 =
    "p edge 10 45\nT p e 5 0\nT color num = 2\nmaxclique size = 2\noptimal solution found\n";
constexpr const char* no_header = "no header line (a line beginning with the word p) before the end of the file";
constexpr const char* no_count = ":2: header line has no vertex count as its third token";
constexpr const char* stopped = ":8: warning: edge reading stopped here";

const std::vector<Corpus_case> corpus = {
    // The header search finds no header: nothing is echoed.
    {"no-header.col", {}, refused, 1, no_header},
    {"eof-in-header-search.col", {}, refused, 1, no_header},
    {"empty-file.col", {}, refused, 1, no_header},
    {"binary-garbage.col", {}, refused, 1, no_header},
    // The line rule stays (LF ends a line), but the reason names what hid the header.
    {"cr-only-line-ends-after-comment.col",
     {},
     refused,
     1,
     "the end of the file; a line holds the word p after a carriage return: its lines end in CR alone"},
    {"byte-order-mark.col",
     {},
     refused,
     1,
     "the end of the file; the first line begins with a UTF-8 byte order mark, which this format reads as part of "
     "the first word, so that word is not p"},
    {".", {}, refused, 1, ": read failed: Is a directory"}, // the corpus folder itself
    {"no-such-file.col", {}, refused, 1, ": cannot open: No such file or directory"},
    // The header has no usable vertex count: nothing is echoed.
    {"header-p-alone.col", {}, refused, 1, no_count},
    {"header-word-for-n.col", {}, refused, 1, no_count},
    {"number-too-large-for-64-bits-in-header.col", {}, refused, 1, no_count},
    {"negative-n.col", {}, refused, 1, ":2: negative vertex count -3"},
    // A count beyond what the 32-bit storage numbers, refused before anything is sized; the
    // first refused count is one above the largest admitted.
    {"huge-n-beyond-width.col",
     {},
     refused,
     1,
     ":2: vertex count 2147483647 is above 2147483646, the most sparsecol holds"},
    {"huge-n-int64-max.col", {}, refused, 1, ":2: vertex count 9223372036854775807 is above 2147483646"},
    {"huge-n-beyond-size.col", {}, refused, 1, ":2: vertex count 4611686018427387904 is above 2147483646"},
    // The largest count the storage holds, whose run cannot be held: refused for memory.
    {"huge-n-beyond-memory.col", {}, refused, 1, ":2: not enough memory: the run needs about"},
    // No vertices.
    {"zero-n-no-edges.col",
     {},
     "p edge 0 0\nT p e 0 0\nT color num = 0\nmaxclique size = 0\noptimal solution found\n",
     0,
     ""},
    {"zero-n-with-edges.col", {}, "p edge 0 1\nin_file error\n", 1, ":3: vertex 1 is outside 1..0"},
    // Edges that no colouring can serve: refused after the echo, naming line and number.
    {"vertex-zero.col", {}, "p edge 10 45\nin_file error\n", 1, ":5: vertex 0 is outside 1..10"},
    {"vertex-above-n.col", {}, "p edge 10 45\nin_file error\n", 1, ":5: vertex 11 is outside 1..10"},
    {"negative-vertex.col", {}, "p edge 10 45\nin_file error\n", 1, ":5: vertex -1 is outside 1..10"},
    {"self-loop.col",
     {},
     "p edge 10 45\nin_file error\n",
     1,
     ":5: edge from vertex 2 to itself: a graph with a loop has no proper colouring"},
    // The reading stops at the first incomplete triple; the graph holds what came before.
    {"comment-inside-edges.col", {"-t", "1"}, matching_10, 0, stopped},
    {"word-where-integer-belongs.col", {"-t", "1"}, matching_10, 0, stopped},
    {"number-too-large-for-64-bits.col", {"-t", "1"}, matching_10, 0, stopped},
    {"binary-garbage-after-header.col",
     {"-t", "1"},
     "p edge 3 2\nT p e 0 0\nT color num = 1\nmaxclique size = 1\noptimal solution found\n",
     0,
     ":2: warning: edge reading stopped here"},
    // Read in full: the complete graph, with its 45 distinct edges as announced.
    {"repeated-edge-both-orientations.col", {"-t", "1"}, complete_10, 0, ""},
    {"c-1-2-inside-edges.col", {"-t", "1"}, complete_10, 0, ""},
    {"nul-byte-in-edge-word.col", {"-t", "1"}, complete_10, 0, ""},
    {"missing-final-line-feed.col", {"-t", "1"}, complete_10, 0, ""},
    // CR alone ends no line: the whole file is the header line, echoed, and no edge is read.
    {"cr-only-line-ends.col",
     {"-t", "1"},
     "p edge 3 3\re 1 2\re 2 3\re 1 3\nT p e 0 0\nT color num = 1\nmaxclique size = 1\noptimal solution found\n",
     0,
     ":1: warning: no edge read: the header line runs on past carriage returns, which this format does not take "
     "as line ends"},
    {"crlf-line-ends.col",
     {"-t", "1"},
     "p edge 10 45\r\nT p e 9 36\nT color num = 10\nmaxclique size = 10\noptimal solution found\n",
     0,
     ""},
};

} // namespace

TEST(InputCorpus, EveryFileGivesItsOutputStatusAndReason) {
    for (const Corpus_case& row : corpus) {
        SCOPED_TRACE(row.file);
        std::vector<std::string> args = {"-f", fixture("malformed/") + row.file};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const Run_result run = run_sparsecol(args);
        EXPECT_EQ(without_times(run.out), row.out);
        EXPECT_EQ(run.status, row.status);
        if (*row.err == '\0')
            EXPECT_EQ(run.err, "");
        else
            EXPECT_NE(run.err.find(row.err), std::string::npos) << "standard error: " << run.err;
    }
}

// Without vertices there is no search: every reported time is exactly 0.
TEST(InputCorpus, NoVerticesReportZeroTimes) {
    const Run_result run = run_sparsecol({"-f", fixture("malformed/zero-n-no-edges.col")});
    EXPECT_EQ(run.out, "p edge 0 0\n0 p e 0 0\n0 color num = 0\nmaxclique size = 0\noptimal solution found\n");
    EXPECT_EQ(run.status, 0);
}

// The reason is one line: the program, the file, the line and what is wrong.
TEST(InputCorpus, ReasonIsOneLineNamingFileAndLine) {
    const std::string file = fixture("malformed/vertex-zero.col");
    const Run_result run = run_sparsecol({"-f", file});
    EXPECT_EQ(run.err, "sparsecol: " + file + ":5: vertex 0 is outside 1..10\n");
}
