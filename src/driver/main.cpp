// sparsecol: colours a large sparse graph with as few colours as it finds within a limit of
// processor time, proves a lower bound with a clique, reports both and checks its colouring.
//
// The run: options, reading the instance (its header line echoed), the search, with -x the
// exact phase, the report, the check, and with -o the solution file. The exit status is 0
// exactly when the reported colouring passes the check (and, with -o and -P, their files were
// written) and standard output took the report.
#include "driver/options.h"
#include "driver/report.h"
#include "driver/search_loop.h"
#include "driver/solution_file.h"
#include "exact/exact_phase.h"
#include "state/instance_reader.h"
#include "state/messages.h"
#include "state/parallel_scan.h"
#include "state/shared_state.h"
#include "state/solution_checker.h"
#include "state/stop_flags.h"
#include "state/temporary_files.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <new>

// Before the search holds a colouring (while the file is read, or in the first iteration) a
// SIGINT or SIGTERM ends the process at once: there is nothing to report yet. After, the first
// one ends the search after its current iteration, exactly as the time limit would, and the
// second ends the process at once.
static void request_stop(int signal_number) {
    const int saved_errno = errno;
    if (!search_has_colouring) {
        say_interrupted();
        end_by_signal(signal_number);
    } else if (search_stop_requested) {
        end_by_signal(signal_number);
    } else {
        search_stop_requested = 1;
    }
    errno = saved_errno;
}

// Every signal that ends the process removes the temporary files first (end_by_signal); SIGINT
// and SIGTERM, as above, may first ask the search to stop.
static void install_signal_handlers() {
    remove_temporaries_on_signals();
    struct sigaction action = {};
    action.sa_handler = request_stop;
    action.sa_mask = ending_signals();
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed standard output shows as a failed write, checked below, not as a fatal signal;
    // so does a solution file beyond the file size limit.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

// A closed standard descriptor is held by a read-only /dev/null, so that no file opened later
// takes its number (and receives the report): writes to it still fail, as they would closed.
static void hold_standard_descriptors() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor)
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDONLY);
}

static bool output_lost() {
    if (std::cout) return false;
    explain("standard output: write failed");
    return true;
}

// What the exact phase takes of the command line.
static Phase_settings phase_settings(const Settings& settings) {
    Phase_settings phase;
    phase.seconds = settings.exact_seconds;
    phase.seed = settings.seed.value_or(1);
    phase.verbose = settings.verbose;
    phase.proof_file = settings.proof_file;
    phase.threads = static_cast<unsigned>(settings.threads.value_or(1));
    return phase;
}

static int run(int argc, char** argv) {
    bms_count = 1;
    proportion = 100;
    Settings settings;
    if (!parse_options(argc, argv, settings)) {
        say_usage();
        return 1;
    }
    if (!solution_file_acceptable(settings) || !proof_files_acceptable(settings)) return 1;
    install_signal_handlers();
    if (settings.threads) pass_thread_limit(static_cast<unsigned>(*settings.threads));
    build(settings.file);
    // Without a solution file of its own, a run whose standard output is lost has nothing left
    // to give; with one, the colouring is still worth the search.
    const bool solution_apart = !settings.solution_file.empty() && settings.solution_file != "-";
    if (!solution_apart && output_lost()) return 1;
    run_search(settings.bms_ceiling, settings.time_limit, settings.verbose);
    search_has_colouring = 1;
    const Exact_outcome exact =
        run_exact_phase(phase_settings(settings), [&settings] { return verify_file(settings.file); });
    const bool exact_run = settings.exact_seconds > 0;
    print_report(exact_run ? std::optional<int64_t>(exact.bound.value) : std::nullopt);
    if (best_color_num < static_cast<uint64_t>(exact.bound.value) || !verify_fast(settings.file)) {
        say_wrong_answer();
        return 1;
    }
    // The solution file first: a lost standard output must not cost the colouring.
    const bool written = settings.solution_file.empty() || write_solution(settings, exact_run ? &exact.bound : nullptr);
    if (output_lost()) return 1;
    return written && !exact.proof_failed ? 0 : 1;
}

int main(int argc, char** argv) {
    hold_standard_descriptors();
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        explain("out of memory");
        return 1;
    }
}
