// sparsecol-convert from outside: the same graph given as a SNAP edge list, a Matrix Market
// file and a METIS file (plain or gzip) comes out as the same edges, which sparsecol then
// colours; ids are renumbered with their map; loops and repeats are counted; bad input is
// refused with the file and line.
#include "sanitizer_build.h"
#include "support/run_binary.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

Run_result convert(const std::vector<std::string>& args) {
    return run_sparsecol(args, SPARSECOL_CONVERT_BINARY);
}

// The output without its comment lines: the header and the edges.
std::string without_comments(const std::string& text) {
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (!line.starts_with("c ")) kept += line + "\n";
    return kept;
}

// A fresh folder for one test's files, removed afterwards.
class Convert : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = temporary_template("sparsecol-convert-test");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }
    std::string write_gzip(const std::string& name, const std::string& text) const {
        gzFile out = gzopen(path(name).c_str(), "wb");
        EXPECT_NE(out, nullptr);
        EXPECT_EQ(gzwrite(out, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
        gzclose(out);
        return path(name);
    }

    fs::path folder_;
};

const std::string petersen_edges = slurp(fixture("convert/petersen.col"));

std::string summary(const std::string& file, const std::string& rest) {
    return "sparsecol-convert: " + file + ": " + rest + "\n";
}

} // namespace

// ---------------------------------------------------------------------------------------------
// One graph, every format

TEST_F(Convert, EveryFormatOfThePetersenGraphGivesTheSameEdgesAndSparsecolColoursThem) {
    const std::string snap = slurp(fixture("convert/petersen.snap"));
    // Weighted METIS (fmt 11: a vertex weight first, a weight after each neighbour), and the
    // same graph as a general real matrix holding both orientations of every edge.
    const std::string weighted_metis = "10 15 11\n"
                                       "7 2 1 5 1 6 1\n7 1 1 3 1 7 1\n7 2 1 4 1 8 1\n7 3 1 5 1 9 1\n7 1 1 4 1 10 1\n"
                                       "7 1 1 8 1 9 1\n7 2 1 9 1 10 1\n7 3 1 6 1 10 1\n7 4 1 6 1 7 1\n7 5 1 7 1 8 1\n";
    std::string general_matrix = "%%MatrixMarket matrix coordinate real general\n10 10 30\n";
    std::string plain;
    std::istringstream expected(petersen_edges);
    for (std::string line; std::getline(expected, line);) {
        std::istringstream fields(line);
        std::string word, u, v;
        if (!(fields >> word >> u >> v) || word != "e") continue;
        general_matrix += u + " " + v + " 0.5\n" + v + " " + u + " -2e3\n";
        plain += u + " " + v + "\n";
    }
    struct Row {
        std::string input;
        std::vector<std::string> options;
        std::string what; // the summary after the file name
    };
    const std::vector<Row> rows = {
        {fixture("convert/petersen.snap"),
         {},
         "snap, 10 vertices, 15 edges; dropped 1 self-loop and 15 repeated edges"},
        {fixture("convert/petersen.mtx"), {}, "mtx, 10 vertices, 15 edges; dropped 0 self-loops and 0 repeated edges"},
        {fixture("convert/petersen.graph"),
         {},
         "metis, 10 vertices, 15 edges; dropped 0 self-loops and 0 repeated edges"},
        {write_gzip("petersen.snap.gz", snap),
         {},
         "snap (gzip), 10 vertices, 15 edges; dropped 1 self-loop and 15 repeated edges"},
        {write_gzip("petersen-mtx.gz", slurp(fixture("convert/petersen.mtx"))),
         {},
         "mtx (gzip), 10 vertices, 15 edges; dropped 0 self-loops and 0 repeated edges"},
        {write_gzip("petersen.graph.gz", slurp(fixture("convert/petersen.graph"))),
         {},
         "metis (gzip), 10 vertices, 15 edges; dropped 0 self-loops and 0 repeated edges"},
        {write("weighted.txt", weighted_metis),
         {"-F", "metis"},
         "metis, 10 vertices, 15 edges; dropped 0 self-loops and 0 repeated edges"},
        {write("general.mtx", general_matrix),
         {},
         "mtx, 10 vertices, 15 edges; dropped 0 self-loops and 15 repeated edges"},
        {write("plain.txt", plain), {}, "plain, 10 vertices, 15 edges; dropped 0 self-loops and 0 repeated edges"},
        {write("plain-as-snap.txt", plain),
         {"-F", "snap"},
         "snap, 10 vertices, 15 edges; dropped 0 self-loops and 0 repeated edges"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        const std::string out = path("out.col");
        std::vector<std::string> args = row.options;
        args.insert(args.end(), {"-o", out, row.input});
        const Run_result run = convert(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, summary(row.input, row.what));
        EXPECT_EQ(without_comments(slurp(out)), petersen_edges);

        const Run_result solved = run_sparsecol({"-f", out, "-t", "0"});
        EXPECT_EQ(solved.status, 0) << solved.out << solved.err;
        EXPECT_TRUE(solved.out.starts_with("p edge 10 15\n")) << solved.out;
    }
}

// Standard output without -o, and standard input for the name -.
TEST_F(Convert, StandardOutputAndStandardInput) {
    const Run_result to_file = convert({"-o", path("out.col"), fixture("convert/petersen.graph")});
    const Run_result to_stdout = convert({fixture("convert/petersen.graph")});
    EXPECT_EQ(to_file.status, 0);
    EXPECT_EQ(to_stdout.status, 0);
    EXPECT_EQ(to_stdout.out, slurp(path("out.col")));

    // The runner's standard input is empty: nothing to convert.
    const Run_result from_stdin = convert({"-"});
    EXPECT_EQ(from_stdin.status, 1);
    EXPECT_EQ(from_stdin.out, "");
    EXPECT_EQ(from_stdin.err, "sparsecol-convert: standard input: the input is empty: nothing to convert\n");
}

// ---------------------------------------------------------------------------------------------
// Renumbering

// Any 64-bit ids, 0, negative and huge included, become 1..N in ascending order; the map is
// in c lines before the header, or with -m in a side file.
TEST_F(Convert, EdgeListIdsAreRenumberedInAscendingOrderWithTheirMap) {
    const std::string input = write("ids.txt", "# ids as they come\n"
                                               "0 7\n"
                                               "7 -3\n"
                                               "1000000000000 0\n"
                                               "-9223372036854775808 9223372036854775807\n");
    const Run_result run = convert({"-o", path("out.col"), input});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(slurp(path("out.col")),
              "c converted by sparsecol-convert from " + input +
                  "\n"
                  "c input format: snap (detected)\n"
                  "c input: 5 lines, 4 edge entries\n"
                  "c dropped: 0 self-loops, 0 repeated edges\n"
                  "c vertices renumbered 1..6 in ascending order of the input ids; a line \"c map NEW OLD\" "
                  "gives each vertex's input id\n"
                  "c map 1 -9223372036854775808\n"
                  "c map 2 -3\n"
                  "c map 3 0\n"
                  "c map 4 7\n"
                  "c map 5 1000000000000\n"
                  "c map 6 9223372036854775807\n"
                  "p edge 6 4\n"
                  "e 1 6\n"
                  "e 2 4\n"
                  "e 3 4\n"
                  "e 3 5\n");

    const Run_result mapped = convert({"-m", path("ids.map"), "-o", path("mapped.col"), input});
    EXPECT_EQ(mapped.status, 0) << mapped.err;
    EXPECT_EQ(slurp(path("ids.map")), "# sparsecol-convert ids of " + input +
                                          ": vertex number, input id\n"
                                          "1 -9223372036854775808\n2 -3\n3 0\n4 7\n5 1000000000000\n"
                                          "6 9223372036854775807\n");
    const std::string side = slurp(path("mapped.col"));
    EXPECT_EQ(side.find("c map"), std::string::npos) << side;
    EXPECT_NE(side.find("the input ids are in " + path("ids.map")), std::string::npos) << side;
    EXPECT_EQ(without_comments(side), without_comments(slurp(path("out.col"))));
}

// Ids spread far apart (beyond what a bit table over their range would cover) and ids that
// are already 1..N, which keep their numbers and need no map.
TEST_F(Convert, SparseAndAlreadyConsecutiveIds) {
    const Run_result sparse = convert({write("sparse.txt", "5000000000000000000 -5000000000000000000\n"
                                                           "12 5000000000000000000\n")});
    EXPECT_EQ(sparse.status, 0) << sparse.err;
    EXPECT_NE(sparse.out.find("c map 1 -5000000000000000000\nc map 2 12\nc map 3 5000000000000000000\n"
                              "p edge 3 2\ne 1 3\ne 2 3\n"),
              std::string::npos)
        << sparse.out;

    const Run_result kept = convert({write("kept.txt", "3 1\n2 3\n")});
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(kept.out.find("c map"), std::string::npos) << kept.out;
    EXPECT_NE(kept.out.find("c vertex numbers are the input's own\np edge 3 2\ne 1 3\ne 2 3\n"), std::string::npos)
        << kept.out;
}

// Random edge lists large enough for the radix sort, with ids in a narrow range (numbered
// through a bit table) and spread over all 64 bits (numbered by search), against a reference
// built here with std::set.
TEST_F(Convert, RandomEdgeListsMatchAReferenceConversion) {
    struct Row {
        const char* name;
        int64_t low;
        uint64_t spread; // ids are low + (random % spread), wrapping
    };
    const std::vector<Row> rows = {
        {"narrow", -500, 3000},
        {"wide", INT64_MIN, UINT64_MAX},
    };
    uint64_t state = 0x9e3779b97f4a7c15u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string text;
        std::set<int64_t> ids;
        std::vector<std::pair<int64_t, int64_t>> entries;
        for (int i = 0; i < 20000; ++i) {
            const auto u = static_cast<int64_t>(static_cast<uint64_t>(row.low) + next() % row.spread);
            // Repeats and loops on purpose: every tenth entry reuses an earlier end.
            const int64_t v = i % 10 == 9 ? entries[next() % entries.size()].first
                                          : static_cast<int64_t>(static_cast<uint64_t>(row.low) + next() % row.spread);
            entries.push_back({u, v});
            ids.insert(u);
            ids.insert(v);
            text += std::to_string(u) + "\t" + std::to_string(v) + "\n";
        }
        std::map<int64_t, uint64_t> number;
        for (const int64_t id : ids) number.emplace(id, number.size() + 1);
        std::set<std::pair<uint64_t, uint64_t>> edges;
        uint64_t loops = 0;
        for (const auto& [u, v] : entries) {
            const uint64_t a = number[u];
            const uint64_t b = number[v];
            if (a == b)
                ++loops;
            else
                edges.insert({std::min(a, b), std::max(a, b)});
        }
        std::string expected = "p edge " + std::to_string(ids.size()) + " " + std::to_string(edges.size()) + "\n";
        for (const auto& [a, b] : edges) expected += "e " + std::to_string(a) + " " + std::to_string(b) + "\n";

        const std::string input = write(std::string(row.name) + ".txt", text);
        const Run_result run = convert({"-m", path("ids.map"), input});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(without_comments(run.out), expected);
        const uint64_t repeats = entries.size() - loops - edges.size();
        EXPECT_TRUE(run.err.ends_with("dropped " + std::to_string(loops) + " self-loop" + (loops == 1 ? "" : "s") +
                                      " and " + std::to_string(repeats) + " repeated edge" + (repeats == 1 ? "" : "s") +
                                      "\n"))
            << run.err;
        std::string map = "# sparsecol-convert ids of " + input + ": vertex number, input id\n";
        for (const auto& [id, k] : number) map += std::to_string(k) + " " + std::to_string(id) + "\n";
        EXPECT_EQ(slurp(path("ids.map")), map);
    }
}

// METIS and Matrix Market number their vertices themselves: isolated ones stay, numbers stay.
TEST_F(Convert, NumberedFormatsKeepIsolatedVerticesAndTheirNumbers) {
    const std::string expected = "p edge 5 2\ne 2 4\ne 4 5\n";
    const Run_result metis = convert({write("iso.graph", "5 2\n\n4\n\n2 5\n4\n")});
    EXPECT_EQ(metis.status, 0) << metis.err;
    EXPECT_EQ(without_comments(metis.out), expected);
    const Run_result mtx =
        convert({write("iso.mtx", "%%MatrixMarket matrix coordinate integer symmetric\n5 5 2\n4 2 1\n5 4 -3\n")});
    EXPECT_EQ(mtx.status, 0) << mtx.err;
    EXPECT_EQ(without_comments(mtx.out), expected);
}

// ---------------------------------------------------------------------------------------------
// Loops and repeats

TEST_F(Convert, LoopsAndRepeatedEdgesAreDroppedAndCounted) {
    struct Row {
        const char* name;
        std::string text;
        std::string edges;
        std::string counts; // the summary's end
    };
    const std::vector<Row> rows = {
        {"edges.txt", "1 2\n2 1\n1 2\n3 3\n2 3\n", "p edge 3 2\ne 1 2\ne 2 3\n",
         "dropped 1 self-loop and 2 repeated edges"},
        {"loops.txt", "# a loop names a vertex too\n4 4\n4 5\n5 5\n", "p edge 2 1\ne 1 2\n",
         "dropped 2 self-loops and 0 repeated edges"},
        // Each edge is listed from both ends; only a third listing is a repeat.
        {"twice.graph", "3 2\n2 2 3\n1 2\n1\n", "p edge 3 2\ne 1 2\ne 1 3\n",
         "dropped 1 self-loop and 1 repeated edge"},
        {"diagonal.mtx", "%%MatrixMarket matrix coordinate pattern general\n3 3 5\n1 1\n2 1\n1 2\n3 2\n2 3\n",
         "p edge 3 2\ne 1 2\ne 2 3\n", "dropped 1 self-loop and 2 repeated edges"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string input = write(row.name, row.text);
        const Run_result run = convert({input});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(without_comments(run.out), row.edges);
        EXPECT_TRUE(run.err.ends_with(row.counts + "\n")) << run.err;
    }
}

// Notes that do not stop the conversion: a METIS edge listed at one end only, and a header
// whose edge count differs from the file.
TEST_F(Convert, MetisInconsistenciesAreNotedAndKept) {
    const std::string input = write("odd.graph", "3 3\n2 3\n3\n1 2\n");
    const Run_result run = convert({input});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(without_comments(run.out), "p edge 3 3\ne 1 2\ne 1 3\ne 2 3\n");
    EXPECT_EQ(run.err, "sparsecol-convert: " + input + ": note: edges listed at one end only (kept): 1\n" +
                           summary(input, "metis, 3 vertices, 3 edges; dropped 0 self-loops and 0 repeated edges"));

    const std::string counted = write("count.graph", "3 5\n2\n1 3\n2\n");
    const Run_result miscounted = convert({counted});
    EXPECT_EQ(miscounted.status, 0);
    EXPECT_TRUE(miscounted.err.starts_with("sparsecol-convert: " + counted +
                                           ":1: note: the header gives 5 edges, the file holds 2\n"))
        << miscounted.err;
}

// ---------------------------------------------------------------------------------------------
// Detection

TEST_F(Convert, TheFormatIsDetectedFromTheContentAndTheName) {
    struct Row {
        const char* name;
        const char* text;
        const char* format;
    };
    const std::vector<Row> rows = {
        {"a.txt", "%%MatrixMarket matrix coordinate pattern symmetric\n2 2 1\n2 1\n", "mtx"},
        {"b.mtx", "%%matrixmarket MATRIX Coordinate Pattern General\n2 2 1\n1 2\n", "mtx"},
        {"c.txt", "# SNAP\n1 2\n", "snap"},
        {"d.txt", "% sym unweighted\n% 1 2 2\n1 2\n2 3\n", "snap"}, // KONECT writes % comments
        {"e.txt", "1 2 1199145600\n2 3 1199145601\n", "snap"},      // extra columns
        {"f.txt", "1 2\n2 3\n", "plain"},
        {"g.txt", "3 2\n2\n1 3\n2\n", "metis"}, // line lengths an edge list would not have
        {"h.txt", "% comment\n3 2\n2 3\n1\n1\n", "metis"},
        {"i.txt", "3 1 1\n2 5\n1 5\n\n", "metis"},    // a weighted header, an empty vertex line
        {"j.graph", "3 3\n2 3\n1 3\n1 2\n", "metis"}, // only the name tells
        {"k.txt", "3 3\n2 3\n1 3\n1 2\n", "plain"},   // the same text without it: an edge list (with a note)
        {"l.metis.gz", "2 1\n2\n1\n", "metis"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string input = write(row.name, row.text);
        const Run_result run = convert({input});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("sparsecol-convert: " + input + ": " + row.format + ","), std::string::npos) << run.err;
        EXPECT_NE(run.out.find(std::string("c input format: ") + row.format + " (detected)"), std::string::npos);
    }
}

// ---------------------------------------------------------------------------------------------
// Files as people have them

namespace {

// The k x k grid as a METIS file (neighbours in ascending order): bipartite, 2k(k-1) edges.
std::string metis_grid(int k, int edges_in_header = -1) {
    std::string body;
    for (int r = 0; r < k; ++r)
        for (int c = 0; c < k; ++c) {
            const int v = r * k + c + 1;
            std::string line;
            for (const int u : {v - k, v - 1, v + 1, v + k}) {
                const bool beside = (u == v - 1 && c > 0) || (u == v + 1 && c + 1 < k);
                const bool above_below = (u == v - k && r > 0) || (u == v + k && r + 1 < k);
                if (!beside && !above_below) continue;
                if (!line.empty()) line += ' ';
                line += std::to_string(u);
            }
            body += line + "\n";
        }
    const int m = edges_in_header >= 0 ? edges_in_header : 2 * k * (k - 1);
    return std::to_string(k * k) + " " + std::to_string(m) + "\n" + body;
}

// The path 1-2-...-n as "u v" lines, with a comment line after line `comment_after`.
std::string path_with_comment(int n, int comment_after) {
    std::string text;
    for (int i = 1; i < n; ++i) {
        text += std::to_string(i) + " " + std::to_string(i + 1) + "\n";
        if (i == comment_after) text += "# a comment, late\n";
    }
    return text;
}

// The star around vertex 1 with n vertices, as METIS: the second line holds n - 1 neighbours.
std::string metis_star(int n) {
    std::string text = std::to_string(n) + " " + std::to_string(n - 1) + "\n";
    for (int u = 2; u <= n; ++u) text += std::to_string(u) + (u == n ? "\n" : " ");
    for (int u = 2; u <= n; ++u) text += "1\n";
    return text;
}

// The cycle 1..n as METIS, every line two neighbours, and the chord n-2 to n listed from both
// ends on the last lines: the start looks like an edge list, the whole file is METIS.
std::string metis_cycle_with_late_chord(int n) {
    std::string text = std::to_string(n) + " " + std::to_string(n + 1) + "\n";
    for (int v = 1; v <= n; ++v) {
        text += std::to_string(v == 1 ? n : v - 1) + " " + std::to_string(v == n ? 1 : v + 1);
        if (v == n - 2 || v == n) {
            text += ' ';
            text += std::to_string(v == n ? n - 2 : n);
        }
        text += '\n';
    }
    return text;
}

} // namespace

// Each row: an input, what standard error must say (the lines after "sparsecol-convert: FILE"),
// the exit status and, where it matters, the graph written.
TEST_F(Convert, FilesAsPeopleHaveThemAreReadAsTheyAreMeant) {
    const std::string first = slurp(write_gzip("first.gz", "1 2\n2 3\n"));
    const std::string second = slurp(write_gzip("second.gz", "3 4\n4 1\n"));
    std::string damaged = second;
    damaged[damaged.size() - 1] ^= 0x40; // the length in the member's trailer
    struct Row {
        std::string name;
        std::string text;
        std::vector<std::string> err; // each line after "sparsecol-convert: FILE"
        int status;
        std::string edges; // the output without comment lines; empty: not compared
    };
    const std::string done = "; dropped 0 self-loops and 0 repeated edges";
    const std::vector<Row> rows = {
        // METIS whatever the size: the sample of a small file is the whole file.
        {"grid-44.txt", metis_grid(44), {": metis, 1936 vertices, 3784 edges" + done}, 0, ""},
        {"grid-45.txt", metis_grid(45), {": metis, 2025 vertices, 3960 edges" + done}, 0, ""},
        {"grid-100.txt", metis_grid(100), {": metis, 10000 vertices, 19800 edges" + done}, 0, ""},
        // A header whose edge count disagrees with the lines rules METIS out: the 5-cycle.
        {"cycle.txt",
         "5 1\n1 2\n2 3\n3 4\n4 5\n\n",
         {": plain, 5 vertices, 5 edges" + done},
         0,
         "p edge 5 5\ne 1 2\ne 1 5\ne 2 3\ne 3 4\ne 4 5\n"},
        // A comment line after the first 2000 lines, within and beyond the 2 MiB sample: SNAP.
        {"late-comment.txt", path_with_comment(2600, 2500), {": snap, 2600 vertices, 2599 edges" + done}, 0, ""},
        {"later-comment.txt",
         path_with_comment(250000, 240000),
         {": snap, 250000 vertices, 249999 edges" + done},
         0,
         ""},
        // The second line is over 4 MiB: METIS all the same.
        {"star.txt", metis_star(700000), {": metis, 700000 vertices, 699999 edges" + done}, 0, ""},
        // METIS but for the header's counts, with lines of varying length: ambiguous, naming -F.
        {"grid-miscounted.txt",
         metis_grid(100, 19801),
         {":1: the file is neither clearly METIS nor clearly an edge list: its lines read as METIS with this line as "
          "the header, but the header gives 10000 vertices and 19801 edges (39602 neighbours), the file has 10000 "
          "vertex lines listing 39600 neighbours, and an edge list has no lines of varying length: -F metis or -F "
          "snap chooses the format"},
         1,
         ""},
        // METIS from the start of a file larger than the sample; its end contradicts the header.
        {"large-grid-miscounted.txt",
         metis_grid(400, 319201),
         {":1: the header gives 319201 edges, which METIS lists from both ends, but the file lists 638400 neighbours "
          "(read as metis; -F chooses the format)"},
         1,
         ""},
        // The start looks like an edge list, the whole file is METIS: said, naming -F.
        {"cycle-with-chord.txt",
         metis_cycle_with_late_chord(200000),
         {": the whole file reads as a METIS graph (line 1 its header), not as the edge list its start looked "
          "like: -F metis reads it as METIS, -F snap as an edge list"},
         1,
         ""},
        // Both readings fit: read as an edge list, with a note naming -F.
        {"triangle-or-edges.txt",
         "3 3\n2 3\n1 3\n1 2\n",
         {":1: note: the file also reads as a METIS graph with this line as its header; -F metis reads it so",
          ": plain, 3 vertices, 3 edges; dropped 1 self-loop and 0 repeated edges"},
         0,
         ""},
        // gzip: every member is read; damage or trailing data after any member is refused.
        {"two-members.gz",
         first + second,
         {": plain (gzip), 4 vertices, 4 edges" + done},
         0,
         "p edge 4 4\ne 1 2\ne 1 4\ne 2 3\ne 3 4\n"},
        {"damaged-second-member.gz",
         first + damaged,
         {": damaged gzip data in member 2: incorrect length check"},
         1,
         ""},
        {"trailing-garbage.gz",
         first + "garbage\n",
         {": data after gzip member 1 that is not gzip data (trailing garbage?)"},
         1,
         ""},
        {"zero-padding.gz", first + std::string(512, '\0'), {": plain (gzip), 3 vertices, 2 edges" + done}, 0, ""},
        // Line ends CR, LF and CR LF, mixed.
        {"cr.txt", "1 2\r2 3\r3 1\r", {": plain, 3 vertices, 3 edges" + done}, 0, "p edge 3 3\ne 1 2\ne 1 3\ne 2 3\n"},
        {"mixed.txt",
         "# SNAP\r\n1 2\r\n2 3\n3 1\r",
         {": snap, 3 vertices, 3 edges" + done},
         0,
         "p edge 3 3\ne 1 2\ne 1 3\ne 2 3\n"},
        // Nothing to convert.
        {"empty.txt", "", {": the input is empty: nothing to convert"}, 1, ""},
        {"empty.gz", slurp(write_gzip("nothing.gz", "")), {": the input is empty: nothing to convert"}, 1, ""},
        // A UTF-8 byte order mark before the first line is skipped.
        {"bom.txt",
         "\xEF\xBB\xBF"
         "0 1\n1 2\n",
         {": plain, 3 vertices, 2 edges" + done},
         0,
         "p edge 3 2\ne 1 2\ne 2 3\n"},
        {"bom.mtx",
         "\xEF\xBB\xBF%%MatrixMarket matrix coordinate pattern symmetric\n2 2 1\n2 1\n",
         {": mtx, 2 vertices, 1 edge" + done},
         0,
         "p edge 2 1\ne 1 2\n"},
        // A real value with a plus sign, as C's strtod reads it.
        {"plus.mtx",
         "%%MatrixMarket matrix coordinate real general\n3 3 2\n1 2 +1.5\n2 3 -2\n",
         {": mtx, 3 vertices, 2 edges" + done},
         0,
         ""},
        // An edge listed twice at one end and never at the other is one-sided.
        {"twice-at-one-end.graph",
         "2 1\n2 2\n\n",
         {": note: edges listed at one end only (kept): 1",
          ": metis, 2 vertices, 1 edge; dropped 0 self-loops and 1 repeated edge"},
         0,
         "p edge 2 1\ne 1 2\n"},
        // Counts of one are singular.
        {"one-entry.mtx",
         "%%MatrixMarket matrix coordinate pattern general\n2 2 1\n",
         {":2: the file ends after 0 of 1 entry"},
         1,
         ""},
        {"one-vertex.graph", "1 0\n\n\n1\n", {":4: more vertex lines than the 1 vertex of the header"}, 1, ""},
        // No line takes more memory than a MiB, beyond which a comment line is cut and any other
        // refused (a METIS vertex line, as star.txt's, lists all its neighbours however many).
        {"long-comment.txt",
         "# " + std::string(20'000'000, 'x') + "\n1 2\n2 3\n",
         {": snap, 3 vertices, 2 edges" + done},
         0,
         "p edge 3 2\ne 1 2\ne 2 3\n"},
        {"long-line.txt",
         std::string(20'000'000, 'x') + "\n1 2\n",
         {":1: line longer than 1 MiB that is not a comment line (# or %): no line of this format is (read as plain "
          "edge list; -F chooses the format)"},
         1,
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string input = write(row.name, row.text);
        const Run_result run = convert({input});
        std::string err;
        for (const std::string& line : row.err) err += "sparsecol-convert: " + input + line + "\n";
        EXPECT_EQ(run.err, err);
        EXPECT_EQ(run.status, row.status);
        if (row.status != 0) {
            EXPECT_TRUE(run.out.empty());
        }
        if (!row.edges.empty()) {
            EXPECT_EQ(without_comments(run.out), row.edges);
        }
    }
}

// The comment lines count in the singular where a count is one.
TEST_F(Convert, CommentLinesCountInTheSingular) {
    const Run_result loop = convert({write("loop.txt", "1 1\n")});
    EXPECT_EQ(loop.status, 0) << loop.err;
    EXPECT_NE(loop.out.find("c input: 1 line, 1 edge entry\nc dropped: 1 self-loop, 0 repeated edges\n"),
              std::string::npos)
        << loop.out;
    const Run_result repeat = convert({write("repeat.txt", "1 2\n2 1\n")});
    EXPECT_NE(repeat.out.find("c input: 2 lines, 2 edge entries\nc dropped: 0 self-loops, 1 repeated edge\n"),
              std::string::npos)
        << repeat.out;
}

// ---------------------------------------------------------------------------------------------
// Bad input

TEST_F(Convert, BadInputIsRefusedNamingTheFileAndLine) {
    struct Row {
        std::string text;
        std::vector<std::string> options;
        const char* where; // ":<line>: <what>" after the file name, or ": <what>" for no line
    };
    const std::string banner = "%%MatrixMarket matrix coordinate pattern general\n";
    const std::vector<Row> rows = {
        {"1 2\n2 x\n", {}, ":2: vertex id 'x' is not an integer (read as snap edge list; -F chooses the format)"},
        {"1 2\n3\n",
         {},
         ":2: expected two vertex ids, found one field (read as snap edge list; -F chooses the format)"},
        {"1 99999999999999999999\n",
         {},
         ":1: vertex id '99999999999999999999' does not fit in 64 bits (read as snap edge list; -F chooses the "
         "format)"},
        {"1 2\n2 3 4\n",
         {"-F", "plain"},
         ":2: expected two vertex ids, found more fields (-F snap ignores extra columns)"},
        {"# c\n1 2\n", {"-F", "plain"}, ":1: a plain edge list has no comment lines (-F snap reads them)"},
        {"c a graph\np edge 2 1\ne 1 2\n",
         {},
         ":1: this looks like a DIMACS file (c and p lines), which sparsecol reads as it is (read as snap edge list; "
         "-F chooses the format)"},
        {"1 2\n", {"-F", "mtx"}, ":1: not a Matrix Market file: the first line must begin with %%MatrixMarket"},
        {"%%MatrixMarket matrix coordinate pattern\n",
         {},
         ":1: the header needs five words: %%MatrixMarket matrix coordinate <field> <symmetry>"},
        {"%%MatrixMarket matrix array real general\n2 2\n",
         {},
         ":1: a dense (array) matrix is not supported: a graph needs the coordinate format"},
        {"%%MatrixMarket matrix coordinate boolean general\n",
         {},
         ":1: field 'boolean' is not pattern, integer, real or complex"},
        {"%%MatrixMarket matrix coordinate real upper\n",
         {},
         ":1: symmetry 'upper' is not general, symmetric, skew-symmetric or hermitian"},
        {(banner + "% no size line\n"), {}, ":2: the file ends before the size line (rows columns entries)"},
        {(banner + "3 4 1\n1 2\n"), {}, ":2: the matrix is 3 x 4: only a square matrix is a graph"},
        {(banner + "3 3\n"), {}, ":2: the size line needs three numbers: rows columns entries"},
        {(banner + "3 3 1\n1 4\n"), {}, ":3: column index 4 is outside 1..3"},
        {(banner + "3 3 1\n0 1\n"), {}, ":3: row index 0 is outside 1..3"},
        {(banner + "3 3 2\n1 2\n"), {}, ":3: the file ends after 1 of 2 entries"},
        {(banner + "3 3 1\n1 2\n2 3\n"), {}, ":4: more entries than the 1 of the size line"},
        {(banner + "3 3 1\n1 2 1\n"), {}, ":3: unexpected field '1' after the entry (the matrix is pattern)"},
        {"%%MatrixMarket matrix coordinate real general\n3 3 1\n1 2\n",
         {},
         ":3: the entry has no value (the matrix is real)"},
        {"%%MatrixMarket matrix coordinate real general\n3 3 1\n1 2 x1\n", {}, ":3: value 'x1' is not a number"},
        {"%%MatrixMarket matrix coordinate integer general\n3 3 1\n1 2 1.5\n", {}, ":3: value '1.5' is not an integer"},
        {"3 2\n2\n1 4\n2\n", {"-F", "metis"}, ":3: neighbour 4 is outside 1..3"},
        {"3 2\n2\n1 3\n", {"-F", "metis"}, ":3: the file ends after 2 of the 3 vertex lines"},
        {"2 1\n2\n1\n1\n", {"-F", "metis"}, ":4: more vertex lines than the 2 vertices of the header"},
        {"2 1 1\n2 1\n1\n", {"-F", "metis"}, ":3: neighbour 1 has no edge weight"},
        {"2 1 10\n\n1 1\n", {"-F", "metis"}, ":2: vertex 1 needs 1 size or weight field before its neighbours"},
        {"2 1 2\n2\n1\n", {"-F", "metis"}, ":1: fmt '2' is not one of 0, 1, 10, 11, 100, 101, 110, 111"},
        {"2 -1\n2\n1\n", {"-F", "metis"}, ":1: the header's edge count '-1' is not a non-negative integer"},
        {"2\n2\n1\n", {"-F", "metis"}, ":1: the header line needs 2 to 4 fields (n m [fmt [ncon]]), it has 1"},
        {"% only comments\n", {"-F", "metis"}, ":1: the file ends before the header line (n m [fmt [ncon]])"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const std::string input = write("bad.txt", row.text);
        const std::string out = path("never.col");
        std::vector<std::string> args = row.options;
        args.insert(args.end(), {"-o", out, input});
        const Run_result run = convert(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "sparsecol-convert: " + input + row.where + "\n");
        EXPECT_FALSE(fs::exists(out));
    }
}

// An input of a few hundred kilobytes that holds one comment line of 300 MB is read in a
// bounded amount of memory (here, an address space of 200 MB).
TEST_F(Convert, AGzipBombOfACommentLineIsReadInBoundedMemory) {
    if (sanitizer_build) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
    const std::string bomb = write_gzip("bomb.txt.gz", "# " + std::string(300'000'000, 'x') + "\n1 2\n2 3\n");
    const std::string out = path("bomb.col");
    const std::string script =
        std::string("ulimit -v 200000; exec '") + SPARSECOL_CONVERT_BINARY + "' -o '" + out + "' '" + bomb + "'";
    const Run_result run = run_sparsecol({"-c", script}, "/bin/sh");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(without_comments(slurp(out)), "p edge 3 2\ne 1 2\ne 2 3\n");
}

TEST_F(Convert, DamagedGzipAndMissingFilesAreRefused) {
    std::string lines;
    for (int i = 1; i <= 2000; ++i) lines += std::to_string(i) + " " + std::to_string(i + 1) + "\n";
    const std::string whole = slurp(write_gzip("whole.gz", lines));
    const std::string cut = write("cut.gz", whole.substr(0, whole.size() / 2));
    const Run_result truncated = convert({cut});
    EXPECT_EQ(truncated.status, 1);
    EXPECT_EQ(truncated.err, "sparsecol-convert: " + cut + ": the gzip data ends early (truncated file?)\n");

    const Run_result missing = convert({path("no-such-file")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "sparsecol-convert: " + path("no-such-file") + ": cannot open: No such file or directory\n");
}

// ---------------------------------------------------------------------------------------------
// Command line

TEST_F(Convert, CommandLine) {
    const Run_result help = convert({"-h"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: sparsecol-convert [-F FORMAT] [-o OUT] [-m MAPFILE] INPUT\n")) << help.out;
    const Run_result long_help = convert({"--help"});
    EXPECT_EQ(long_help.status, 0);
    EXPECT_EQ(long_help.out, help.out);
    EXPECT_EQ(long_help.err, "");

    struct Row {
        std::vector<std::string> args;
        const char* reason;
    };
    const std::vector<Row> rows = {
        {{}, "no input file"},
        {{"a", "b"}, "one input file at a time"},
        {{"-x", "a"}, "unknown option -x"},
        {{"--frobnicate", "a"}, "unknown option --frobnicate"},
        {{"a", "-o"}, "option -o needs a value"},
        {{"-F", "dimacs", "a"}, "unknown format 'dimacs' (snap, mtx, metis, plain or auto)"},
    };
    for (const Row& row : rows) {
        const Run_result run = convert(row.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with(std::string("sparsecol-convert: ") + row.reason + "\nusage: ")) << run.err;
    }

    // -F auto is the default; an unwritable output is refused before the input is read.
    const Run_result automatic = convert({"-F", "auto", fixture("convert/petersen.mtx")});
    EXPECT_EQ(automatic.status, 0);
    const Run_result unwritable = convert({"-o", path("no-folder/out.col"), fixture("convert/petersen.mtx")});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.err,
              "sparsecol-convert: " + path("no-folder/out.col") + ": cannot write: No such file or directory\n");
}
