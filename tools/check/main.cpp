// sparsecol-check: verifies a solution file written by sparsecol -o against its instance file,
// with readers of its own, so that a fault of the solver's reader or checker is not repeated
// here; with --proof PREFIX also the lower bound of the exhaustive search, from the CNF and DRAT
// proof that sparsecol -P PREFIX wrote. Prints one line: "valid: K colours, clique size S" (with
// ", optimal (proved)" when the two meet, or the lower bound that the solver's exhaustive search
// claims, reported as a claim unless its proof was checked), "invalid: FILE:LINE: fault" or
// "error: FILE:LINE: reason". Exit status 0 valid, 1 invalid, 2 a file that cannot be read (or an
// instance the solver refuses) or a bad command line.
#include "verdict.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

static const char* const usage_text =
    "usage: sparsecol-check GRAPH SOLUTION\n"
    "       sparsecol-check [-v] --proof PREFIX GRAPH SOLUTION\n"
    "\n"
    "Checks a solution file of sparsecol -o against its instance file (plain or gzip): every\n"
    "vertex 1..n has exactly one colour in 1..K, the file's s col line states K and every\n"
    "colour is used, no edge joins two vertices of one colour, and the clique of its k and q\n"
    "lines names distinct, pairwise adjacent vertices, as many as it states.\n"
    "With --proof PREFIX, the files of sparsecol -P PREFIX prove the solution file's lower\n"
    "bound L of the exhaustive search: every clause of PREFIX.cnf belongs to the colourings\n"
    "of GRAPH with L-1 colours, and the DRAT proof PREFIX.drat (binary or text) refutes it.\n"
    "-v prints the progress of that check on standard error.\n"
    "Exit status: 0 valid, 1 invalid, 2 unreadable file or bad command line.\n";

// The command line: the two file names, and the options of the bound's proof.
struct Command {
    std::vector<std::string> files;
    check::Proof_request request; // its prefix and -v
    bool proof = false;           // --proof was given
};

static std::optional<Command> parse(int argc, char** argv) {
    Command command;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-v") {
            command.request.verbose = true;
        } else if (arg == "--proof" && i + 1 < argc && !command.proof) {
            command.proof = true;
            command.request.prefix = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            return std::nullopt;
        } else {
            command.files.push_back(arg);
        }
    }
    if (command.files.size() != 2 || (command.request.verbose && !command.proof)) return std::nullopt;
    return command;
}

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    const std::optional<Command> command = parse(argc, argv);
    if (!command) {
        std::fputs("sparsecol-check: expected two file names, after --proof PREFIX and -v when given\n", stderr);
        std::fputs(usage_text, stderr);
        return 2;
    }
    const check::Verdict verdict = check::check_solution(command->files[0], command->files[1],
                                                         command->proof ? &command->request : nullptr);
    std::fflush(stdout);
    for (const std::string& warning : verdict.warnings) std::fprintf(stderr, "sparsecol-check: %s\n", warning.c_str());
    std::printf("%s\n", verdict.text.c_str());
    if (std::fflush(stdout) != 0) return 2;
    return static_cast<int>(verdict.outcome);
}
