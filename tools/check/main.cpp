// sparsecol-check: verifies a solution file written by sparsecol -o against its instance file,
// with readers of its own, so that a fault of the solver's reader or checker is not repeated
// here. Prints one line: "valid: K colours, clique size S" (with ", optimal (proved)" when the
// two meet, or the lower bound that the solver's exhaustive search claims, which it reports as a
// claim), "invalid: FILE:LINE: fault" or "error: FILE:LINE: reason". Exit status 0 valid,
// 1 invalid, 2 a file that cannot be read (or an instance the solver refuses) or a bad command
// line.
#include "verdict.h"

#include <cstdio>
#include <string>

static const char* const usage_text =
    "usage: sparsecol-check GRAPH SOLUTION\n"
    "\n"
    "Checks a solution file of sparsecol -o against its instance file (plain or gzip): every\n"
    "vertex 1..n has exactly one colour in 1..K, the file's s col line states K and every\n"
    "colour is used, no edge joins two vertices of one colour, and the clique of its k and q\n"
    "lines names distinct, pairwise adjacent vertices, as many as it states.\n"
    "Exit status: 0 valid, 1 invalid, 2 unreadable file or bad command line.\n";

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') {
        std::fputs("sparsecol-check: expected two file names\n", stderr);
        std::fputs(usage_text, stderr);
        return 2;
    }
    const check::Verdict verdict = check::check_solution(argv[1], argv[2]);
    std::fflush(stdout);
    for (const std::string& warning : verdict.warnings) std::fprintf(stderr, "sparsecol-check: %s\n", warning.c_str());
    std::printf("%s\n", verdict.text.c_str());
    if (std::fflush(stdout) != 0) return 2;
    return static_cast<int>(verdict.outcome);
}
