// The command line: one table of options, parsed with getopt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the command line sets besides the shared parameters (proportion, the random seed).
struct Settings {
    std::string file;               // -f: the instance file
    int64_t bms_ceiling = 64;       // -b: the largest value to which bms_count is doubled
    int64_t time_limit = 60;        // -t: processor seconds of search
    int64_t exact_seconds = 0;      // -x: processor seconds of the exact phase after the search, 0 for none
    std::string proof_file;         // -P: where the proof of the bound goes (PROOF.cnf, PROOF.drat), empty for nowhere
    std::optional<uint32_t> seed;   // -s: the last seed given, for the solution file
    std::string solution_file;      // -o: where the checked colouring goes (- standard output), empty for nowhere
    std::optional<int32_t> threads; // -j: threads of the exact phase (and at most as many for reading and the check)
    bool verbose = false;           // -v: progress lines on standard error
    bool help = false;              // -h or --help: the synopsis of the options was asked for
};

// Parses the options in order, applying each at once (-s seeds the generator, -p sets
// proportion). Returns false after writing the reason on standard error when the command line
// cannot be run: an unknown option or a missing value (getopt's own diagnostic), -p 0, a
// negative -b, -j below 1, an empty -o or -P, or -P without -x above 0. -h or --help writes the
// synopsis of the options and returns false at once.
bool parse_options(int argc, char** argv, Settings& settings);

// A decimal option value as the solver reads it: strtol's result cut to its low 32 bits, read
// as a two's-complement signed number. Not a number gives 0; trailing characters are ignored.
int32_t option_value(const char* text);
