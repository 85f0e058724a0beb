// The exact phase's tabu search through the built executable: on the planted graph the search
// alone needs 6 colours at -t 0, and the tabu search reaches the planted 4 before the SAT query
// proves that 3 do not suffice; the same seed gives the same colouring.
#include "support/run_binary.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The colouring lines of a solution file ("l vertex colour"), without the header and comments.
std::string colouring_lines(const std::string& text) {
    const std::size_t at = text.find("\nl ");
    return at == std::string::npos ? "" : text.substr(at + 1);
}

TEST(LocalSearch, ReachesThePlantedColouringAndRepeatsItselfWithTheSameSeed) {
    std::string colourings[2];
    for (std::string& colouring : colourings) {
        const std::string solution = write_temp_file("");
        const Run_result run = run_sparsecol(
            {"-f", fixture("planted-4-colouring-40.col"), "-s", "5", "-t", "0", "-x", "1", "-v", "-o", solution});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(" color num = 4\nmaxclique size = 3\nlower bound = 4\noptimal solution found\n"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.err.find("c exact tabu 4 colours: core 40 vertices 228 edges, coloured, iterations "),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(" tabu coloured: colours 4 bound 3\n"), std::string::npos) << run.err;
        EXPECT_EQ(run_check(fixture("planted-4-colouring-40.col"), solution).status, 0);
        colouring = colouring_lines(slurp(solution));
        EXPECT_FALSE(colouring.empty());
    }
    EXPECT_EQ(colourings[0], colourings[1]);
}

} // namespace
