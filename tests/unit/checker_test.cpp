// verify_fast against the instance file: proper colourings pass, every kind of improper one
// fails, and files that changed after loading fail without reading outside the incumbent.
#include "state/shared_state.h"
#include "state/solution_checker.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Colours = std::vector<stored_t>;

// The path 1-2-3-4 and the isolated vertex 5, loaded into the shared state.
const Edge_list path_edges = {{1, 2}, {2, 3}, {3, 4}};

struct Checker : testing::Test {
    std::string file;

    void SetUp() override { file = load_graph(5, path_edges); }
    void TearDown() override { unlink(file.c_str()); }

    bool check(const Colours& colours, uint64_t colour_count) {
        best_vertex_color = colours;
        best_color_num = colour_count;
        return verify_fast(file);
    }
    void rewrite(const std::string& text) { std::ofstream(file, std::ios::binary | std::ios::trunc) << text; }
    void append(const std::string& text) { std::ofstream(file, std::ios::binary | std::ios::app) << text; }
};

TEST_F(Checker, ColouringsOfTheLoadedGraph) {
    struct Row {
        const char* name;
        Colours colours; // slot 0 first
        uint64_t colour_count;
        bool proper;
    };
    const Row rows[] = {
        {"two colours", {-1, 0, 1, 0, 1, 0}, 2, true},
        {"fewer colours used than counted", {-1, 0, 1, 0, 1, 0}, 3, true},
        {"every vertex its own colour", {-1, 4, 3, 2, 1, 0}, 5, true},
        {"slot 0 holds anything", {7, 0, 1, 0, 1, 0}, 2, true},
        {"an inner vertex uncoloured", {-1, 0, -1, 0, 1, 0}, 2, false},
        {"the isolated vertex uncoloured", {-1, 0, 1, 0, 1, -1}, 2, false},
        {"a colour equal to the count", {-1, 0, 1, 0, 1, 2}, 2, false},
        {"a colour above the count", {-1, 0, 1, 0, 7, 0}, 2, false},
        {"the first vertex out of range", {-1, 2, 1, 0, 1, 0}, 2, false},
        {"the last vertex out of range", {-1, 0, 1, 0, 1, 2}, 2, false},
        {"one monochromatic edge", {-1, 0, 1, 1, 0, 0}, 2, false},
        {"the last edge monochromatic", {-1, 0, 1, 0, 0, 1}, 2, false},
        {"everything in one colour", {-1, 0, 0, 0, 0, 0}, 1, false},
        {"zero colours", {-1, 0, 1, 0, 1, 0}, 0, false},
        {"uncoloured vertex and monochromatic edge", {-1, 0, 0, -1, 1, 0}, 2, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(check(row.colours, row.colour_count), row.proper);
    }
}

TEST_F(Checker, NoColouringAtAllFails) {
    best_vertex_color.clear(); // no pass ever completed
    best_color_num = adjacency_list.size();
    EXPECT_FALSE(verify_fast(file));
    EXPECT_FALSE(check({-1, 0, 1}, 2)); // a colouring shorter than the graph
}

// A file changed after loading must not pass, and must not make the checker read outside the
// incumbent (which the sanitizer build would catch).
TEST_F(Checker, FileChangedAfterLoadingFails) {
    const Colours proper = {-1, 0, 1, 0, 1, 0};
    struct Row {
        const char* name;
        std::string text;
        bool appended; // appended to the loaded file, or replacing it
    };
    const Row rows[] = {
        {"a vertex above n", "e 4 6\n", true},
        {"a vertex far above n", "e 1 1000000000000\n", true},
        {"vertex 0", "e 0 1\n", true},
        {"a negative vertex", "e -1 2\n", true},
        {"an edge from a vertex to itself", "e 2 2\n", true},
        {"an edge between two vertices of one colour", "e 1 3\n", true},
        {"a larger vertex count", "p edge 6 3\ne 1 2\ne 2 3\ne 3 4\n", false},
        {"a smaller vertex count", "p edge 4 3\ne 1 2\ne 2 3\ne 3 4\n", false},
        {"a vertex count of 0", "p edge 0 0\n", false},
        {"a negative vertex count", "p edge -1 0\n", false},
        {"no vertex count", "p edge\ne 1 2\n", false},
        {"no header any more", "c gone\ne 1 2\n", false},
        {"an empty file", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp(); // a fresh file and graph for every row
        if (row.appended)
            append(row.text);
        else
            rewrite(row.text);
        EXPECT_FALSE(check(proper, 2));
    }
}

// The edge test reads the triples as the reader does and stops at the same place: edges behind
// an incomplete triple were never loaded, and are not tested.
TEST_F(Checker, EdgesBehindTheEndOfTheReadingAreNotTested) {
    append("c the reading ends here\ne 1 3\n");
    EXPECT_TRUE(check({-1, 0, 1, 0, 1, 0}, 2));
    rewrite("p edge 5 3\ne 1 2 e 2 3\ne\n3 4 e 1\n");
    EXPECT_TRUE(check({-1, 0, 1, 0, 1, 0}, 2)) << "triples across lines, the last one cut";
    rewrite("p edge 5 3\ne 1 2\ne 2 3\ne 3 4\ne 1 x\n");
    EXPECT_TRUE(check({-1, 0, 1, 0, 1, 0}, 2));
}

TEST_F(Checker, RepeatedEdgesInTheFileAreTestedLikeTheFirst) {
    append("e 2 1\ne 4 3\n");
    EXPECT_TRUE(check({-1, 0, 1, 0, 1, 0}, 2));
    EXPECT_FALSE(check({-1, 0, 1, 2, 2, 0}, 3));
}

// Without vertices no vertex is tested; the edge test alone decides.
TEST(CheckerWithoutVertices, EdgesDecide) {
    const std::string file = load_graph(0, {});
    best_vertex_color.clear();
    best_color_num = 0;
    EXPECT_TRUE(verify_fast(file));
    best_vertex_color = {-1};
    EXPECT_TRUE(verify_fast(file));
    std::ofstream(file, std::ios::app) << "e 1 2\n";
    EXPECT_FALSE(verify_fast(file)) << "an edge cannot join vertices of an empty graph";
    unlink(file.c_str());
}

// A file that cannot be opened ends the process: "verify: in_file error" on standard output
// (sent to standard error here, where the death test looks), exit status 1.
void check_with_stdout_on_stderr(const std::string& file) {
    std::cout.flush();
    dup2(2, 1);
    verify_fast(file);
}

TEST(CheckerDeathTest, FileThatCannotBeOpenedEndsTheProcess) {
    const std::string file = load_graph(3, {{1, 2}});
    best_vertex_color = {-1, 0, 1, 0};
    best_color_num = 2;
    unlink(file.c_str());
    EXPECT_EXIT(check_with_stdout_on_stderr(file), testing::ExitedWithCode(1), "^verify: in_file error\n$");
    EXPECT_EXIT(check_with_stdout_on_stderr(""), testing::ExitedWithCode(1), "^verify: in_file error\n$");
}

} // namespace
