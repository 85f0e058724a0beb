// sparsecol-check --proof, seen from outside: small graphs above their clique solved with -P and
// their bound checked; then the proof pair of the Groetzsch graph (tests/data/proof/groetzsch.*,
// written by sparsecol -P: its CNF in 3 colours, the DRAT proof in CaDiCaL's binary format and
// the same steps as text) with one fault each, every one refused with its reason.
#include "support/run_binary.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A fresh folder for a run's files, removed with them at the end of the scope.
class Scratch_folder {
  public:
    // The unique name comes from write_temp_file, whose file must go first because mkdir fails on
    // a path that exists. A constructor cannot hold an ASSERT, so a failed mkdir is recorded by
    // EXPECT and the test goes on.
    Scratch_folder() : path_(write_temp_file("")) {
        unlink(path_.c_str());
        EXPECT_EQ(mkdir(path_.c_str(), 0700), 0);
    }
    // Unlink results are ignored, as a registered name may never have been created, for instance
    // when a run failed early. rmdir refuses a folder that is not empty, so a file that a run left
    // behind without being registered here fails the test.
    ~Scratch_folder() {
        for (const std::string& name : names_) unlink((path_ + "/" + name).c_str());
        EXPECT_EQ(rmdir(path_.c_str()), 0) << "a file was left in " << path_;
    }
    // A copy would remove the same files and folder a second time, and its rmdir would fail.
    Scratch_folder(const Scratch_folder&) = delete;
    Scratch_folder& operator=(const Scratch_folder&) = delete;

    // The path of a name in the folder, and of a file there, removed at the end.
    std::string name(const std::string& name) const { return path_ + "/" + name; }
    // Registers the name without creating anything, so it also serves for files that the program
    // under test will write. name() registers nothing and suits prefixes.
    std::string file(const std::string& name) {
        names_.push_back(name);
        return path_ + "/" + name;
    }
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = file(name);
        // Binary mode keeps the proof's bytes as they are. The stream is a temporary, closed at
        // the end of the statement, so the file is complete before its path reaches a child
        // process.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

  private:
    std::string path_;
    std::vector<std::string> names_;
};

Run_result run_proof_check(const std::vector<std::string>& args) {
    return run_sparsecol(args, SPARSECOL_CHECK_BINARY);
}

// drat-trim's verdict on the pair when a drat-trim is on PATH (the project does not need one).
std::string drat_trim_verdict(const std::string& prefix) {
    // An empty answer means that there is no drat-trim to ask, and the caller then skips the
    // cross-check.
    if (std::system("command -v drat-trim > /dev/null 2>&1") != 0) return "";
    const std::string command = "drat-trim " + prefix + ".cnf " + prefix + ".drat 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    // A pipe that could not be opened skips the loop and leaves out empty, which gives "refused"
    // below and so a failing test, not a silent skip.
    for (std::size_t got; pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    if (pipe) pclose(pipe);
    return out.find("s VERIFIED") != std::string::npos ? "verified" : "refused";
}

TEST(BoundProof, SmallGraphsAboveTheirCliqueAreProvedBySolveAndCheck) {
    // bound is both the number of colours that the solver must reach and the lower bound that it
    // must prove. It lies above clique in each row, so the clique alone cannot justify it and a
    // refutation is needed.
    struct Row {
        const char* graph;
        int clique;
        int bound;
    };
    const std::vector<Row> rows = {
        {"odd-cycle-7.col", 2, 3},            // an odd cycle
        {"odd-wheel-7.col", 3, 4},            // an odd wheel
        {"mycielski-4.col", 2, 5},            // a Mycielski graph
        {"odd-wheel-5-with-tails.col", 3, 4}, // a core (the wheel) that needs one colour more than its clique
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.graph);
        Scratch_folder folder;
        const std::string solution = folder.file("g.sol");
        const std::string prefix = folder.name("g");
        // The solver writes these two files itself from the prefix given to -P. They are
        // registered before it runs, so that the folder is emptied even when the ASSERT below
        // leaves the test early.
        folder.file("g.cnf");
        folder.file("g.drat");
        const std::string graph = fixture(row.graph);
        const Run_result solve =
            run_sparsecol({"-f", graph, "-s", "1", "-t", "0", "-x", "10", "-o", solution, "-P", prefix});
        ASSERT_EQ(solve.status, 0) << solve.err;
        const std::string k = std::to_string(row.bound);
        // Without --proof the same solution is valid too, but its bound is only reported as the
        // solver's claim. The run with --proof below must turn that claim into a proved bound.
        EXPECT_EQ(run_check(graph, solution).out,
                  "valid: " + k + " colours, clique size " + std::to_string(row.clique) + ", lower bound " + k +
                      " claimed by the solver's exhaustive search (not checked here), optimal if that claim holds\n");
        const Run_result check = run_proof_check({"--proof", prefix, graph, solution});
        EXPECT_EQ(check.status, 0) << check.err;
        EXPECT_EQ(check.out, "valid: " + k + " colours, clique size " + std::to_string(row.clique) + ", lower bound " +
                                 k +
                                 " proved (its CNF checked against the graph, its DRAT proof checked), optimal "
                                 "(proved)\n");
        EXPECT_EQ(check.err, "");
        const std::string cross = drat_trim_verdict(prefix);
        if (!cross.empty()) {
            EXPECT_EQ(cross, "verified");
        }
    }
}

// The good pair and its solution file, as the fixture holds them.
struct Pair {
    std::string solution = slurp(fixture("proof/groetzsch.sol"));
    std::string cnf = slurp(fixture("proof/groetzsch.cnf"));
    std::string binary = slurp(fixture("proof/groetzsch.drat"));
    std::string text = slurp(fixture("proof/groetzsch-text.drat"));
};

// The text with the first line that reads `line` replaced by `by` (removed when by is empty).
std::string with_line(std::string text, const std::string& line, const std::string& by) {
    // Matches whole lines only: at the start of the text, or between two line feeds, so that "8 0"
    // does not match inside "18 0" or "-8 0". In "a\n8 0\n" the search finds the line feed at 1,
    // begin moves on to 2, and four characters are replaced, the line with its own line feed. The
    // replacement may itself hold several lines.
    std::size_t begin = 0;
    if (text.rfind(line + "\n", 0) != 0) {
        begin = text.find("\n" + line + "\n");
        // A line that is not there fails the test; otherwise a row could run on the good file and
        // its fault would never have been made.
        EXPECT_NE(begin, std::string::npos) << line;
        if (begin == std::string::npos) return text;
        ++begin;
    }
    text.replace(begin, line.size() + 1, by.empty() ? "" : by + "\n");
    return text;
}

// One run of the check: the contents of its three files, then the expected standard output without
// its last line feed, and the exit status, 0 for a proved bound and 1 for a refused one.
struct Fault_row {
    const char* fault;
    std::string solution;
    std::string cnf;
    std::string drat;
    std::string out; // {S}, {C}, {D} and {G} stand for the four files
    int status;
};

std::string expanded(std::string text, const std::vector<std::pair<std::string, std::string>>& names) {
    // Each key is replaced until none is left, so a value must not contain its own key, or the
    // loop would not end.
    for (const auto& [key, value] : names)
        for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    return text;
}

const char* const not_implied =
    "is not implied: neither unit propagation of its negation nor its resolvents on its first literal give a "
    "conflict";

TEST(BoundProof, EveryFaultOfThePairIsRefusedWithItsReason) {
    const Pair good;
    const std::string proved = "valid: 4 colours, clique size 2, lower bound 4 proved (its CNF checked against the "
                               "graph, its DRAT proof checked), optimal (proved)";
    // The last step of the binary proof, the empty clause, takes two bytes: its 'a' and the
    // closing zero. Without the zero the step is truncated, and the message names the offset of
    // the 'a', the last byte left. The row that cuts two bytes drops the whole step, so that proof
    // is well formed but derives no empty clause.
    const std::string tail_cut = good.binary.substr(0, good.binary.size() - 1);
    // With 3 colours, core vertex c in colour k is the variable 3c + k + 1: "8 0" fixes core
    // vertex 2 to colour 1, "7 0" the same vertex to colour 0, and "-1 -7 0" keeps core vertices 0
    // and 2 from sharing colour 0. The 11 vertices use up 1..33, so 34 is fresh. The truncated
    // text proof needs both edits, since the final "0" line would close the step "-3". The binary
    // lemma gives its length, 3, because a C string would stop at its zero byte.
    const std::vector<Fault_row> rows = {
        {"none, binary proof", good.solution, good.cnf, good.binary, proved, 0},
        {"none, text proof", good.solution, good.cnf, good.text, proved, 0},
        // Comment lines the check does not know are passed over wherever they stand.
        {"comments of other kinds", good.solution,
         "c written by a later solver\n" +
             with_line(with_line(good.cnf, "p cnf 33 73", "c vertex count 11\nc proof size 177\np cnf 33 73"),
                       "1 2 3 0", "1 2 3 0\nc a comment between clauses") +
             "c digest 0123abcd\n",
         good.binary, proved, 0},
        {"a RAT lemma on a fresh variable", good.solution, good.cnf, "34 0\n" + good.text, proved, 0},
        {"a conflict clause on a non-edge", good.solution, with_line(good.cnf, "-1 -4 0", "-1 -7 0"), good.binary,
         "invalid: {C}:28: a conflict clause on vertex 1 (core vertex 0) and vertex 3 (core vertex 2), which no edge "
         "of {G} joins",
         1},
        {"a missing colour in an at-least-one clause", good.solution, with_line(good.cnf, "1 2 3 0", "1 2 0"),
         good.binary, "invalid: {C}:17: the at-least-one clause of vertex 1 (core vertex 0) lacks colour 2 of 0..2", 1},
        {"two fixed vertices not adjacent", good.solution, with_line(good.cnf, "8 0", "5 0"), good.binary,
         "invalid: {C}:16: the fixed vertex 2 (core vertex 1) and vertex 7 (core vertex 6) are not adjacent in {G}: "
         "fixed vertices must be a clique",
         1},
        {"two vertices fixed to one colour", good.solution, with_line(good.cnf, "8 0", "7 0"), good.binary,
         "invalid: {C}:16: vertex 3 (core vertex 2) and vertex 7 (core vertex 6) are both fixed to colour 0 (line 15)",
         1},
        {"a fixed vertex mapped outside the instance", good.solution,
         with_line(good.cnf, "c vertex 6 7", "c vertex 6 12"), good.binary,
         "invalid: {C}:9: core vertex 6 is mapped to vertex 12, outside 1..11 of the instance", 1},
        {"a clause of another kind", good.solution, with_line(good.cnf, "-1 -4 0", "-1 4 0"), good.binary,
         "invalid: {C}:28: a clause of positive and negative literals is none of the clauses of a colouring", 1},
        {"K + 1 unlike the claimed bound", with_line(good.solution, "x 4 exhaustive 11 20", "x 3 exhaustive 11 20"),
         good.cnf, good.binary,
         "invalid: {C}:1: the CNF asks for a colouring with 3 colours, whose refutation proves the bound 4, not the 3 "
         "of {S}:8",
         1},
        {"no bound of the exhaustive search claimed", with_line(good.solution, "x 4 exhaustive 11 20", "x 2 clique"),
         good.cnf, good.binary,
         "invalid: {S}:8: the proof files refute a CNF, but the solution file claims no lower bound of the exhaustive "
         "search (an 'x L exhaustive N M' line)",
         1},
        {"a lemma that is not implied, text", good.solution, good.cnf, "-19 0\n" + good.text,
         std::string("invalid: {D}:1: lemma 1 (step 1) ") + not_implied, 1},
        {"a lemma that is not implied, binary", good.solution, good.cnf, std::string("a\x27\0", 3) + good.binary,
         std::string("invalid: {D}: byte 0: lemma 1 (step 1) ") + not_implied, 1},
        {"a lemma that needs a clause the proof deleted", good.solution, good.cnf,
         "d -15 -18 0\n-15 -18 0\n" + good.text, std::string("invalid: {D}:2: lemma 1 (step 2) ") + not_implied, 1},
        // A clause unit at the top level stays, as the reason of the literal it fixes.
        {"the deletion of a fixed vertex's unit", good.solution, good.cnf, "d 19 0\n" + good.text, proved, 0},
        {"a RAT lemma refuted by the unit before it", good.solution, good.cnf, "34 0\n-34 0\n" + good.text,
         std::string("invalid: {D}:2: lemma 2 (step 2) ") + not_implied, 1},
        {"a truncated binary proof", good.solution, good.cnf, tail_cut,
         "invalid: {D}: byte " + std::to_string(tail_cut.size() - 1) + ": the proof ends inside this step (truncated)",
         1},
        {"a truncated text proof", good.solution, good.cnf, with_line(with_line(good.text, "0", ""), "-3 0", "-3"),
         "invalid: {D}:50: the proof ends inside the step of this line (truncated)", 1},
        {"a proof that never derives the empty clause", good.solution, good.cnf,
         good.binary.substr(0, good.binary.size() - 2),
         "invalid: {D}: the proof ends without deriving the empty clause (28 lemmas checked)", 1},
        {"a text proof with garbage", good.solution, good.cnf, with_line(good.text, "-33 0", "-33 x 0"),
         "invalid: {D}:31: 'x' is not a literal of a text DRAT proof (an integer, 0 ends a step, below 2^30 in size)",
         1},
        {"a text proof with a step of bytes", good.solution, good.cnf, "\x01\x02 0\n",
         "invalid: {D}:1: '\x01\x02' is not a literal of a text DRAT proof (an integer, 0 ends a step, below 2^30 in "
         "size)",
         1},
    };
    const std::string graph = fixture("mycielski-5-cycle.col");
    for (const Fault_row& row : rows) {
        SCOPED_TRACE(row.fault);
        Scratch_folder folder;
        const std::string solution = folder.write("g.sol", row.solution);
        const std::string cnf = folder.write("p.cnf", row.cnf);
        const std::string drat = folder.write("p.drat", row.drat);
        // Cuts ".cnf" off; the check finds both files by this prefix, so they must differ only in
        // their extension.
        const std::string prefix = cnf.substr(0, cnf.size() - 4);
        const Run_result run = run_proof_check({"--proof", prefix, graph, solution});
        EXPECT_EQ(run.status, row.status) << run.err;
        // A refusal is a verdict and goes to standard output, compared here in full. The paths are
        // known only now that the row's folder exists, hence the placeholders.
        EXPECT_EQ(run.out, expanded(row.out, {{"{S}", solution}, {"{C}", cnf}, {"{D}", drat}, {"{G}", graph}}) + "\n");
    }
}

// Files that cannot be read stop the check (exit 2); -v tells each step on standard error.
TEST(BoundProof, MissingFilesAndProgress) {
    const Pair good;
    const std::string graph = fixture("mycielski-5-cycle.col");
    Scratch_folder folder;
    const std::string solution = folder.write("g.sol", good.solution);
    const std::string cnf = folder.write("p.cnf", good.cnf);
    const std::string prefix = cnf.substr(0, cnf.size() - 4);
    // p.drat is not written yet, so the CNF opens and the proof does not. An unreadable file is an
    // error with status 2, unlike the status 1 of a refused proof.
    const Run_result no_proof = run_proof_check({"--proof", prefix, graph, solution});
    EXPECT_EQ(no_proof.status, 2);
    EXPECT_EQ(no_proof.out, "error: " + prefix + ".drat: cannot open: No such file or directory\n");
    // Neither file exists under this prefix, and the CNF is the one reported.
    const Run_result no_cnf = run_proof_check({"--proof", prefix + "-none", graph, solution});
    EXPECT_EQ(no_cnf.status, 2);
    EXPECT_EQ(no_cnf.out, "error: " + prefix + "-none.cnf: cannot open: No such file or directory\n");

    folder.write("p.drat", good.binary);
    const Run_result verbose = run_proof_check({"-v", "--proof", prefix, graph, solution});
    EXPECT_EQ(verbose.status, 0);
    // Fragments only: the rest of each line is left open. The 29 lemmas include the empty clause,
    // one more than the 28 counted when the proof is cut before it.
    for (const char* said : {"p.cnf: 11 vertices in 3 colours, 73 clauses read (", "p.drat: a binary DRAT proof (",
                             "p.drat: the empty clause derived; 29 lemmas checked (0 RAT), 22 deletions (7 kept as "
                             "units of the top level"})
        EXPECT_NE(verbose.err.find(said), std::string::npos) << said << "\n" << verbose.err;
    // Wrong command lines: -v without --proof, no solution file, --proof given twice, and --proof
    // without its prefix. The first list spells out its type so that the loop can deduce it for
    // the plain braces after it.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"-v", graph, solution},
                                                {"--proof", prefix, graph},
                                                {"--proof", prefix, "--proof", prefix, graph, solution},
                                                {graph, solution, "--proof"}}) {
        const Run_result run = run_proof_check(bad);
        EXPECT_EQ(run.status, 2) << ::testing::PrintToString(bad);
        // Unlike a file that cannot be opened, a wrong command line leaves standard output empty.
        EXPECT_EQ(run.out, "");
    }
}

} // namespace
