// The option table and its parser. Every option but -v takes a value; the last one given counts.
#include "driver/options.h"

#include "state/messages.h"
#include "state/shared_state.h"

#include <cstdlib>
#include <unistd.h>

int32_t option_value(const char* text) {
    return static_cast<int32_t>(static_cast<uint32_t>(std::strtol(text, nullptr, 10)));
}

struct Option_row {
    char letter;
    bool takes_value;
    void (*apply)(Settings& settings, const char* value);
};

static void seed_generator(Settings& settings, const char* value) {
    const auto seed = static_cast<uint32_t>(option_value(value));
    srandom(seed);
    settings.seed = seed;
}

// Defaults are those of Settings, of proportion (100, set by the driver) and of the generator.
static const Option_row option_table[] = {
    // -f FILE: the instance file.
    {'f', true, [](Settings& s, const char* value) { s.file = value; }},
    // -s SEED: seeds the random generator at once.
    {'s', true, seed_generator},
    // -b COUNT: the largest sample count of the clique search.
    {'b', true, [](Settings& s, const char* value) { s.bms_ceiling = option_value(value); }},
    // -p P: one clique start per P remaining vertices.
    {'p', true, [](Settings&, const char* value) { proportion = option_value(value); }},
    // -t SECONDS: the time limit in processor seconds.
    {'t', true, [](Settings& s, const char* value) { s.time_limit = option_value(value); }},
    // -o FILE: where to write the checked colouring; - for standard output.
    {'o', true, [](Settings& s, const char* value) { s.solution_file = value; }},
    // -v: progress lines on standard error.
    {'v', false, [](Settings& s, const char*) { s.verbose = true; }},
};

static std::string getopt_string() {
    std::string letters;
    for (const Option_row& row : option_table) {
        letters += row.letter;
        if (row.takes_value) letters += ':';
    }
    return letters;
}

static const Option_row* find_row(int letter) {
    for (const Option_row& row : option_table)
        if (row.letter == letter) return &row;
    return nullptr;
}

bool parse_options(int argc, char** argv, Settings& settings) {
    const std::string letters = getopt_string();
    int letter = 0;
    while ((letter = getopt(argc, argv, letters.c_str())) != -1) {
        const Option_row* row = find_row(letter);
        if (row == nullptr) return false;
        if (letter == 'o' && *optarg == '\0') {
            explain("-o needs a file name (- for standard output)");
            return false;
        }
        row->apply(settings, optarg);
    }
    if (proportion == 0) {
        explain("-p must not be 0: the clique search tries one start per p remaining vertices");
        return false;
    }
    if (settings.bms_ceiling < 0) {
        explain("-b must not be negative: it is the largest sample count of the clique search");
        return false;
    }
    return true;
}
