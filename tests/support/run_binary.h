// Running the built sparsecol executable and capturing what it writes.
#pragma once

#include <string>
#include <vector>

struct Run_result {
    std::string out; // standard output
    std::string err; // standard error
    int status = -1; // exit status, or 128 + signal number when killed by a signal
};

// Runs the executable (SPARSECOL_BINARY unless given) with these arguments, standard input
// from /dev/null, and waits for it.
Run_result run_sparsecol(const std::vector<std::string>& args, const std::string& binary = SPARSECOL_BINARY);

// Starts the solver with standard output in a file and standard error on /dev/null, sends the
// signal after delay_ms milliseconds (once it has read the graph), and returns the exit status
// and the output. A run still going 20 seconds later is killed.
Run_result run_and_signal(const std::vector<std::string>& args, int signal_number, int delay_ms = 500);

// The start of a shell command that runs the rest of it as a user other than root, for tests of
// what such a user meets: nothing when the tests run as one already, else setpriv to nobody.
std::string as_other_user();

// Whether as_other_user() works here: as root it needs setpriv, and nobody must be able to run
// the built executables where they stand.
bool can_run_as_other_user();

// Runs sparsecol-check on an instance file and a solution file.
Run_result run_check(const std::string& graph, const std::string& solution);

// The output with the leading time of the report lines ("<time> p e", "<time> color num")
// replaced by "T", so that runs can be compared exactly.
std::string without_times(const std::string& out);

// The whole content of a file, empty when it cannot be read.
std::string slurp(const std::string& path);

// Path of a fixture under tests/data.
std::string fixture(const std::string& name);
