// sparsecol-mpi: colours a graph too large for one machine on the ranks of an MPI job
// (mpirun -np P sparsecol-mpi -f FILE [-s SEED] [-o FILE] [-v]), with the solver's input
// rules, messages, report lines, solution file and exit statuses.
//
// The run: the options, the distributed reading (rank 0 echoes the header line), the k-core
// levels, the Jones-Plassmann colouring in their order, class recolouring rounds while they
// lower the colour count, the clique search on every rank, the report at rank 0, the
// distributed check, and with -o the solution file. Times are wall-clock seconds from the end of
// the reading. Every rank ends with the same exit status.
#include "distributed_colouring.h"
#include "distributed_read.h"
#include "gathered_solution.h"

#include "driver/options.h"
#include "driver/solution_file.h"
#include "state/messages.h"

#include <chrono>
#include <csignal>
#include <getopt.h>
#include <iostream>
#include <new>
#include <sys/resource.h>

namespace {

struct Mpi_settings {
    std::string file;          // -f
    uint64_t seed = 1;         // -s: seeds the ordering's tie-breaks and the clique search
    std::string solution_file; // -o, empty for none
    bool verbose = false;      // -v: progress lines on standard error (rank 0)
    bool help = false;         // -h, --help
};

// The clique search's parameters: the solver's defaults (-b 64, -p 100).
constexpr uint64_t clique_samples = 64;
constexpr uint64_t clique_proportion = 100;
// Edges per rank in one round of the reading: 2^21 over all ranks, so that a round's buffers stay
// near 2^21 edges whatever the number of ranks.
constexpr uint64_t round_edges_total = uint64_t{1} << 21;
// Messages that leave a rank in one exchange of the peeling and the colouring.
constexpr std::size_t colouring_messages = std::size_t{1} << 21;
// The dense core that rank 0 colours alone before the rounds, when there are several ranks: up to
// an eighth of a rank's share of the list entries, and at least this many.
constexpr uint64_t least_core_entries = uint64_t{1} << 20;
// The class recolouring rounds: the orders of the classes, taken in turn, and the most rounds;
// they stop at the first round that lowers nothing.
constexpr Class_order recolouring_orders[] = {Class_order::reverse, Class_order::largest_first, Class_order::shuffled};
constexpr int most_recolouring_rounds = 30;

const char* const synopsis =
    "sparsecol-mpi -f FILE [-s SEED] [-o SOLUTION] [-v]   (under mpirun -np P)\n"
    "  -f FILE       the instance file, in the DIMACS edge format\n"
    "  -s SEED       seed of the colouring order's tie-breaks and the clique search (default 1)\n"
    "  -o SOLUTION   after the check, write the colouring and the clique to SOLUTION (- for "
    "standard output)\n"
    "  -v            progress lines on standard error\n"
    "  -h            this synopsis (also --help)\n";

bool parse(int argc, char** argv, Mpi_settings& settings, bool speaks) {
    static const option long_options[] = {{"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
    opterr = speaks ? 1 : 0;
    int letter = 0;
    while ((letter = getopt_long(argc, argv, "f:s:o:vh", long_options, nullptr)) != -1) {
        switch (letter) {
        case 'f':
            settings.file = optarg;
            break;
        case 's':
            settings.seed = static_cast<uint32_t>(option_value(optarg));
            break;
        case 'o':
            if (*optarg == '\0') {
                if (speaks) explain("-o needs a file name (- for standard output)");
                return false;
            }
            settings.solution_file = optarg;
            break;
        case 'v':
            settings.verbose = true;
            break;
        case 'h':
            if (speaks) std::cerr << synopsis << std::flush;
            return false;
        default:
            return false;
        }
    }
    return true;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A progress line on standard error, from rank 0.
void progress(const Rank_graph& graph, bool verbose, const std::string& text) {
    if (verbose && graph.rank == 0) std::cerr << "sparsecol-mpi: " << text << std::endl;
}

// The largest clique over the ranks, at rank 0 (the lowest rank's on ties); its size everywhere.
std::vector<uint32_t> largest_clique(const Rank_graph& graph, std::vector<uint32_t> mine, uint64_t& size) {
    struct {
        int size;
        int rank;
    } local{static_cast<int>(mine.size()), graph.rank}, best{0, 0};
    MPI_Allreduce(&local, &best, 1, MPI_2INT, MPI_MAXLOC, MPI_COMM_WORLD);
    size = static_cast<uint64_t>(best.size);
    if (best.rank == 0) return mine;
    if (graph.rank == best.rank)
        MPI_Send(mine.data(), best.size, MPI_UINT32_T, 0, 4, MPI_COMM_WORLD);
    else if (graph.rank == 0) {
        mine.resize(static_cast<std::size_t>(best.size));
        MPI_Recv(mine.data(), best.size, MPI_UINT32_T, best.rank, 4, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    }
    return mine;
}

// The most memory this process has held at once (its peak resident set).
uint64_t peak_bytes() {
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

// The largest value over the owned vertices of all ranks.
uint32_t colour_count(const Rank_graph& graph, const std::vector<uint32_t>& colours) {
    uint32_t most = 0;
    for (uint32_t v = 0; v < graph.owned; ++v) most = std::max(most, colours[v]);
    return static_cast<uint32_t>(max_over_ranks(most));
}

// The report's lines after the header: no reduction (the whole graph at time 0), the colouring,
// the clique, and whether they meet.
void print_report(const Rank_graph& graph, double colour_time, uint32_t colours, uint64_t clique) {
    std::cout << 0 << ' ' << "p e " << graph.n << ' ' << graph.edges << std::endl;
    std::cout << colour_time << ' ' << "color num = " << colours << std::endl;
    std::cout << "maxclique size = " << clique << std::endl;
    if (colours == clique)
        std::cout << message::optimal << std::endl;
    else if (colours > clique)
        std::cout << std::endl;
}

// The colouring and when it was found, in seconds from the end of the reading.
struct Colouring {
    std::vector<uint32_t> colours; // of every owned vertex and ghost
    uint32_t count = 0;
    double time = 0;
};

// The levels, with the ghosts' sent by their owners, and the Jones-Plassmann colouring in their
// order.
Colouring colour_in_level_order(const Mpi_settings& settings, const Rank_graph& graph,
                                std::chrono::steady_clock::time_point start) {
    std::vector<uint32_t> levels = peel_levels(graph, colouring_messages);
    levels.resize(graph.owned + graph.ghosts(), 0);
    share_ghost_values(graph, levels);
    progress(graph, settings.verbose,
             std::to_string(colour_count(graph, levels)) + " levels at " + std::to_string(seconds_since(start)) + " s");
    uint64_t rounds = 0;
    // One rank has no rounds to save.
    const uint64_t core_entries =
        graph.ranks == 1 ? 0 : std::max(least_core_entries, 2 * graph.edges / static_cast<uint64_t>(graph.ranks) / 8);
    Colouring result;
    result.colours = jones_plassmann(graph, levels, settings.seed, colouring_messages, core_entries, rounds);
    result.count = colour_count(graph, result.colours);
    result.time = seconds_since(start);
    progress(graph, settings.verbose,
             std::to_string(result.count) + " colours at " + std::to_string(result.time) + " s, " +
                 std::to_string(rounds) + " rounds");
    return result;
}

// Class recolouring rounds, the orders in turn, up to the first that lowers nothing.
void recolour(const Mpi_settings& settings, const Rank_graph& graph, std::chrono::steady_clock::time_point start,
              Colouring& colouring) {
    const int orders = static_cast<int>(std::size(recolouring_orders));
    for (int round = 0; round < most_recolouring_rounds && colouring.count > 0; ++round) {
        const Class_order order = recolouring_orders[round % orders];
        const uint64_t shuffle_seed = tie_break(settings.seed, static_cast<uint32_t>(round));
        const std::vector<uint32_t> classes =
            class_order(graph, colouring.colours, colouring.count, order, shuffle_seed);
        const uint32_t lowered = recolour_by_classes(graph, colouring.colours, colouring.count, classes);
        if (lowered >= colouring.count) break;
        colouring.count = lowered;
        colouring.time = seconds_since(start);
        progress(graph, settings.verbose,
                 std::to_string(colouring.count) + " colours at " + std::to_string(colouring.time) + " s, recolouring");
    }
}

// The check, then the solution file (with the clique, which rank 0 holds); the exit status on
// every rank.
int check_and_write(const Mpi_settings& settings, const Rank_graph& graph, const Colouring& colouring,
                    const std::vector<uint32_t>& clique, uint64_t clique_size) {
    const bool proper =
        colouring_is_proper(graph, colouring.colours, colouring.count) && colouring.count >= clique_size;
    int status = 0;
    if (!proper) {
        if (graph.rank == 0) say_wrong_answer();
        status = 1;
    } else if (!settings.solution_file.empty()) {
        const Solution_claim claim{settings.file, settings.seed, colouring.count, clique};
        status = write_gathered_solution(settings.solution_file, claim, graph, colouring.colours) ? 0 : 1;
    }
    progress(graph, settings.verbose,
             "largest rank's peak: " + std::to_string(max_over_ranks(peak_bytes())) + " bytes");
    if (graph.rank == 0 && !std::cout) {
        explain("standard output: write failed");
        status = 1;
    }
    MPI_Bcast(&status, 1, MPI_INT, 0, MPI_COMM_WORLD);
    return status;
}

// Everything after the reading; returns the exit status (the same on every rank).
int colour_and_report(const Mpi_settings& settings, const Rank_graph& graph) {
    const auto start = std::chrono::steady_clock::now();
    Colouring colouring = colour_in_level_order(settings, graph, start);
    recolour(settings, graph, start, colouring);
    uint64_t clique_size = 0;
    const std::vector<uint32_t> clique =
        largest_clique(graph, local_clique(graph, settings.seed, clique_proportion, clique_samples), clique_size);
    progress(graph, settings.verbose,
             "clique of " + std::to_string(clique_size) + " at " + std::to_string(seconds_since(start)) + " s");
    if (graph.rank == 0) print_report(graph, colouring.time, colouring.count, clique_size);
    return check_and_write(settings, graph, colouring, clique, clique_size);
}

int run(int argc, char** argv) {
    int rank = 0;
    int ranks = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);
    Mpi_settings settings;
    if (!parse(argc, argv, settings, rank == 0)) {
        if (rank == 0) say_usage();
        return 1;
    }
    int acceptable = 1;
    if (rank == 0) {
        Settings solver;
        solver.file = settings.file;
        solver.solution_file = settings.solution_file;
        acceptable = solution_file_acceptable(solver);
    }
    MPI_Bcast(&acceptable, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (!acceptable) return 1;
    Rank_graph graph;
    const auto read_start = std::chrono::steady_clock::now();
    const Read_outcome outcome = read_distributed(
        settings.file, graph, std::max<uint64_t>(round_edges_total / static_cast<uint64_t>(ranks), 4096));
    if (rank == 0)
        for (const Input_fault& note : outcome.notes) explain(settings.file, note.line, "warning: " + note.what);
    if (outcome.fault) {
        if (rank == 0) {
            say_in_file_error();
            explain(settings.file, outcome.fault->line, outcome.fault->what);
        }
        return 1;
    }
    progress(graph, settings.verbose,
             "read " + std::to_string(graph.n) + " vertices, " + std::to_string(graph.edges) + " edges in " +
                 std::to_string(seconds_since(read_start)) +
                 " s; largest rank: " + std::to_string(max_over_ranks(graph.offsets[graph.owned])) + " entries, " +
                 std::to_string(max_over_ranks(graph.ghosts())) + " ghosts");
    return colour_and_report(settings, graph);
}

} // namespace

int main(int argc, char** argv) {
    MPI_Init(&argc, &argv);
    // A closed standard output shows as a failed write, checked at the end.
    std::signal(SIGPIPE, SIG_IGN);
    int status = 1;
    try {
        status = run(argc, argv);
    } catch (const std::bad_alloc&) {
        explain("out of memory");
        MPI_Abort(MPI_COMM_WORLD, 1);
    }
    MPI_Finalize();
    return status;
}
