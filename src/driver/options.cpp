// The option table and its parser. Every option but -v and -h takes a value; the last one given
// counts. The table also gives the synopsis that -h (or --help) writes on standard error.
#include "driver/options.h"

#include "state/messages.h"
#include "state/shared_state.h"

#include <algorithm>
#include <cstdlib>
#include <getopt.h>
#include <iostream>
#include <unistd.h>

// The cast through uint32_t keeps the low 32 bits, so a large value wraps instead of being
// clamped: 4294967295 gives -1 and 4294967296 gives 0. Callers must check ranges on the wrapped
// result.
int32_t option_value(const char* text) {
    return static_cast<int32_t>(static_cast<uint32_t>(std::strtol(text, nullptr, 10)));
}

// One row drives the getopt string, the synopsis and the dispatch, so a new option needs only a
// new row, plus a check in parse_options if its range is limited.
struct Option_row {
    char letter;
    const char* value_name; // nullptr for an option without value
    const char* help;       // one line of the synopsis
    void (*apply)(Settings& settings, const char* value);
};

// A negative seed is kept as its unsigned form, -1 as 4294967295, and the same number goes to the
// generator and to settings. With glibc, rand shares its state with random, so this also fixes the
// picks of the saturation colouring.
static void seed_generator(Settings& settings, const char* value) {
    const auto seed = static_cast<uint32_t>(option_value(value));
    srandom(seed);
    settings.seed = seed;
}

// Defaults are those of Settings, of proportion (100, set by the driver) and of the generator.
static const Option_row option_table[] = {
    {'f', "FILE", "the instance file, in the DIMACS edge format",
     [](Settings& s, const char* value) { s.file = value; }},
    {'s', "SEED", "seed of the random generator, seeded at once (default: its initial state)", seed_generator},
    {'t', "SECONDS", "limit of processor time of the search, in whole seconds (default 60)",
     [](Settings& s, const char* value) { s.time_limit = option_value(value); }},
    {'x', "SECONDS", "after a search that proved nothing, an exact phase of up to SECONDS more (default 0: none)",
     [](Settings& s, const char* value) { s.exact_seconds = option_value(value); }},
    {'b', "COUNT", "largest number of random samples per pick of the clique search (default 64)",
     [](Settings& s, const char* value) { s.bms_ceiling = option_value(value); }},
    {'p', "P", "the clique search tries one start per P remaining vertices (default 100)",
     [](Settings&, const char* value) { proportion = option_value(value); }},
    {'o', "SOLUTION", "after the check, write the colouring and the clique to SOLUTION (- for standard output)",
     [](Settings& s, const char* value) { s.solution_file = value; }},
    {'P', "PROOF", "write the CNF and the DRAT proof of the query that proved the bound to PROOF.cnf, PROOF.drat",
     [](Settings& s, const char* value) { s.proof_file = value; }},
    {'j', "N", "run the exact phase on N threads, reading and the check on at most N (default: 1 for the phase)",
     [](Settings& s, const char* value) { s.threads = option_value(value); }},
    {'v', nullptr, "progress lines on standard error", [](Settings& s, const char*) { s.verbose = true; }},
    {'h', nullptr, "this synopsis (also --help)", [](Settings& s, const char*) { s.help = true; }},
};

// The options, one line each, for -h.
static std::string synopsis() {
    std::string text = "sparsecol -f FILE [-s SEED] [-t SECONDS] [-x SECONDS] [-b COUNT] [-p P] [-o SOLUTION] [-P "
                       "PROOF] [-j N] [-v]\n";
    for (const Option_row& row : option_table) {
        std::string option = std::string("  -") + row.letter;
        if (row.value_name) option += std::string(" ") + row.value_name;
        // Pads to column 15, or by one blank when the option text is longer: "  -f FILE" has 9
        // characters and gets 6 blanks.
        option.resize(std::max<std::size_t>(option.size() + 1, 15), ' ');
        text += option + row.help + "\n";
    }
    return text;
}

// A colon after a letter tells getopt that a value must follow; the present table gives
// "f:s:t:x:b:p:o:P:j:vh".
static std::string getopt_string() {
    std::string letters;
    for (const Option_row& row : option_table) {
        letters += row.letter;
        if (row.value_name) letters += ':';
    }
    return letters;
}

// Finds nothing for '?', which getopt returns after reporting an unknown option or a missing
// value; parse_options then stops.
static const Option_row* find_row(int letter) {
    for (const Option_row& row : option_table)
        if (row.letter == letter) return &row;
    return nullptr;
}

bool parse_options(int argc, char** argv, Settings& settings) {
    const std::string letters = getopt_string();
    static const option long_options[] = {{"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
    int letter = 0;
    while ((letter = getopt_long(argc, argv, letters.c_str(), long_options, nullptr)) != -1) {
        const Option_row* row = find_row(letter);
        if (row == nullptr) return false;
        // An empty name is refused here because an empty solution_file later means that no file
        // was asked for. A further -o on the same command line does not rescue it.
        if (letter == 'o' && *optarg == '\0') {
            explain("-o needs a file name (- for standard output)");
            return false;
        }
        if (letter == 'P' && *optarg == '\0') {
            explain("-P needs a file name: the proof goes to that name with .cnf and .drat appended");
            return false;
        }
        // For -v and -h optarg is null, which their rows ignore.
        row->apply(settings, optarg);
        if (settings.help) {
            std::cerr << synopsis() << std::flush;
            return false;
        }
    }
    // The range checks wait for the end of the loop because only the last value counts: "-p 0 -p
    // 50" passes. Text that is not a number arrives here as 0.
    if (proportion == 0) {
        explain("-p must not be 0: the clique search tries one start per p remaining vertices");
        return false;
    }
    if (settings.threads && *settings.threads < 1) {
        explain("-j must be at least 1: it is the number of threads of the exact phase");
        return false;
    }
    // The search loop compares the ceiling as unsigned, where -1 would be the largest value and
    // the doubling would not return to 1. A ceiling of 0 is accepted and keeps the count at 1.
    if (settings.bms_ceiling < 0) {
        explain("-b must not be negative: it is the largest sample count of the clique search");
        return false;
    }
    // Tested after parsing, so -P may come before -x.
    if (!settings.proof_file.empty() && settings.exact_seconds <= 0) {
        explain("-P needs -x: the proof files are those of a bound that the exact phase proves");
        return false;
    }
    return true;
}
