// sparsecol: colours a large sparse graph with as few colours as it finds within a limit of
// processor time, proves a lower bound with a clique, reports both and checks its colouring.
//
// The run: options, reading the instance (its header line echoed), the search, the report,
// the check, and with -o the solution file. The exit status is 0 exactly when the reported
// colouring passes the check (and, with -o, was written).
#include "driver/options.h"
#include "driver/report.h"
#include "driver/search_loop.h"
#include "driver/solution_file.h"
#include "state/instance_reader.h"
#include "state/messages.h"
#include "state/shared_state.h"
#include "state/solution_checker.h"

#include <csignal>
#include <iostream>
#include <new>

// The first SIGINT or SIGTERM ends the search after its current iteration; the second ends
// the process at once, by the signal's default action.
static void request_stop(int signal_number) {
    if (search_stop_requested) {
        std::signal(signal_number, SIG_DFL);
        std::raise(signal_number);
        return;
    }
    search_stop_requested = 1;
}

static void install_signal_handlers() {
    struct sigaction action = {};
    action.sa_handler = request_stop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed standard output shows as a failed write, checked below, not as a fatal signal.
    std::signal(SIGPIPE, SIG_IGN);
}

static bool output_lost() {
    if (std::cout) return false;
    explain("standard output: write failed");
    return true;
}

static int run(int argc, char** argv) {
    bms_count = 1;
    proportion = 100;
    Settings settings;
    if (!parse_options(argc, argv, settings)) {
        say_usage();
        return 1;
    }
    install_signal_handlers();
    build(settings.file);
    if (output_lost()) return 1;
    run_search(settings.bms_ceiling, settings.time_limit, settings.verbose);
    print_report();
    if (best_color_num < static_cast<uint64_t>(max_clique_size) || !verify_fast(settings.file)) {
        say_wrong_answer();
        return 1;
    }
    if (output_lost()) return 1;
    if (!settings.solution_file.empty() && !write_solution(settings)) return 1;
    return 0;
}

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        explain("out of memory");
        return 1;
    }
}
