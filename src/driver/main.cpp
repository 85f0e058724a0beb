// sparsecol: colours a large sparse graph with as few colours as it finds within a limit of
// processor time, proves a lower bound with a clique, reports both and checks its colouring.
//
// The run: options, reading the instance (its header line echoed), the search, the report,
// the check. The exit status is 0 exactly when the reported colouring passes the check.
#include "driver/options.h"
#include "driver/report.h"
#include "driver/search_loop.h"
#include "state/instance_reader.h"
#include "state/messages.h"
#include "state/shared_state.h"
#include "state/solution_checker.h"

#include <new>

static int run(int argc, char** argv) {
    bms_count = 1;
    proportion = 100;
    Settings settings;
    if (!parse_options(argc, argv, settings)) {
        say_usage();
        return 1;
    }
    build(settings.file);
    run_search(settings.bms_ceiling, settings.time_limit);
    print_report();
    if (best_color_num < static_cast<uint64_t>(max_clique_size) || !verify_fast(settings.file)) {
        say_wrong_answer();
        return 1;
    }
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
