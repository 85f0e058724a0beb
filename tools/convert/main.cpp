// sparsecol-convert: reads a graph as a SNAP edge list, a Matrix Market coordinate file, a
// METIS graph file or a plain list of "u v" lines, plain or gzip-compressed, and writes it in
// sparsecol's input format: comment lines, "p edge N M", then "e u v" with u < v, sorted,
// without loops or repeated edges. Ids of edge lists are renumbered 1..N in ascending order;
// the numbers of METIS and Matrix Market files are kept.
#include "formats.h"
#include "line_reader.h"
#include "output.h"
#include "state/output_file.h"
#include "state/temporary_files.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <getopt.h>
#include <iostream>
#include <new>
#include <string>
#include <unistd.h>

static const char* const usage_line = "usage: sparsecol-convert [-F FORMAT] [-o OUT] [-m MAPFILE] INPUT\n";
static const char* const usage_text =
    "usage: sparsecol-convert [-F FORMAT] [-o OUT] [-m MAPFILE] INPUT\n"
    "\n"
    "Converts a graph file into sparsecol's input format (p edge N M, then e u v lines).\n"
    "INPUT may be gzip-compressed; - reads standard input.\n"
    "\n"
    "  -F FORMAT  snap, mtx, metis, plain or auto (default auto: detected from the content\n"
    "             and the file name)\n"
    "  -o OUT     write to OUT instead of standard output (- is standard output; a regular\n"
    "             file is replaced only once it is written in full; OUT may be INPUT)\n"
    "  -m MAPFILE write the input id of each vertex to MAPFILE (lines \"new old\") instead\n"
    "             of \"c map new old\" lines in the output; not the same file as OUT\n"
    "  -h, --help show this text\n"
    "\n"
    "Formats: snap: two ids a line, # or % comment lines, further columns ignored;\n"
    "plain: exactly two ids a line; both renumber the ids 1..N in ascending order.\n"
    "mtx: Matrix Market coordinate, square, pattern/integer/real/complex, any symmetry.\n"
    "metis: header n m [fmt [ncon]], line i lists the neighbours of vertex i (weights skipped).\n"
    "Self-loops and repeated edges are dropped and counted on standard error.\n";

static int usage_error(const std::string& why) {
    std::cerr << "sparsecol-convert: " << why << '\n' << usage_line << "(-h describes the options)\n";
    return 1;
}

static void say(const std::string& where, uint64_t line, const std::string& what) {
    std::cerr << "sparsecol-convert: " << one_line(where);
    if (line > 0) std::cerr << ':' << line;
    std::cerr << ": " << what << '\n';
}

struct Command {
    std::string input;
    std::string output = "-"; // - for standard output
    std::string map_file;     // empty: the ids go into the output as c map lines
    std::optional<Format> format; // empty: detect
};

// Parses the command line; a status to exit with when the run ends here.
static std::optional<int> parse(int argc, char** argv, Command& command) {
    static const option long_options[] = {{"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
    int letter = 0;
    opterr = 0;
    while ((letter = getopt_long(argc, argv, ":F:o:m:h", long_options, nullptr)) != -1) {
        switch (letter) {
        case 'F': {
            bool is_auto = false;
            command.format = format_named(optarg, is_auto);
            if (!command.format && !is_auto)
                return usage_error(std::string("unknown format '") + one_line(optarg) +
                                   "' (snap, mtx, metis, plain or auto)");
            break;
        }
        case 'o':
        case 'm':
            if (*optarg == '\0')
                return usage_error(std::string("option -") + static_cast<char>(letter) +
                                   " needs a file name (- for standard output)");
            (letter == 'o' ? command.output : command.map_file) = optarg;
            break;
        case 'h': std::cout << usage_text; return 0;
        case ':': return usage_error(std::string("option -") + static_cast<char>(optopt) + " needs a value");
        default:
            if (optopt == 0) return usage_error(std::string("unknown option ") + one_line(argv[optind - 1]));
            return usage_error(std::string("unknown option -") + static_cast<char>(optopt));
        }
    }
    if (optind == argc) return usage_error("no input file");
    if (optind + 1 < argc) return usage_error("one input file at a time");
    command.input = argv[optind];
    if (command.input.empty()) return usage_error("empty input file name");
    if (!command.map_file.empty() && same_file(command.map_file, command.output))
        return usage_error("-m and -o name the same file '" + one_line(command.map_file) + "'");
    // The input is read whole before the outputs are written, so -o may replace it; the id map
    // never may, since the graph would then be lost for good.
    if (!command.map_file.empty() && command.input != "-" && same_file(command.map_file, command.input))
        return usage_error("-m names the input file '" + one_line(command.input) +
                           "': the id map would replace the graph it maps");
    return std::nullopt;
}

static std::string summary(const Converted& converted, const Output_plan& plan) {
    const Edge_list& edges = converted.edges;
    return std::string(format_name(plan.format)) + (plan.compressed ? " (gzip)" : "") + ", " +
           counted(edges.vertex_count, "vertex", "vertices") + ", " + counted(edges.edge_count(), "edge", "edges") +
           "; dropped " + counted(edges.loops, "self-loop", "self-loops") + " and " +
           counted(edges.repeats, "repeated edge", "repeated edges");
}

// Whether each output can be written, found out before the input is read: false after saying
// why one cannot.
static bool outputs_acceptable(const Command& command) {
    for (const std::string* path : {&command.map_file, &command.output}) {
        if (path->empty()) continue;
        const char* const cannot_write = path == &command.map_file ? "cannot write the id map" : "cannot write";
        const std::string refusal = Output_file(temporary_prefix).refusal(*path, cannot_write);
        if (refusal.empty()) continue;
        say(*path == "-" ? "standard output" : *path, 0, refusal);
        return false;
    }
    return true;
}

static int run(const Command& command) {
    const std::string& name = command.input == "-" ? "standard input" : command.input;
    if (!outputs_acceptable(command)) return 1;
    Output_plan plan;
    plan.input_name = command.input;
    plan.map_file = command.map_file;
    Converted converted;
    try {
        Line_reader in(command.input);
        plan.detected = !command.format;
        const Detected detected = command.format ? Detected{*command.format, false} : detect_format(in, command.input);
        plan.format = detected.format;
        converted = read_input(in, plan.format, detected.judged);
        plan.compressed = in.compressed();
    } catch (const Input_error& error) {
        say(name, error.line, error.what);
        return 1;
    }
    for (const Input_error& note : converted.notes) say(name, note.line, "note: " + note.what);
    if (!command.map_file.empty() && !write_id_map(command.map_file, converted, plan)) {
        say(command.map_file == "-" ? "standard output" : command.map_file, 0,
            std::string("cannot write the id map: ") + std::strerror(errno));
        return 1;
    }
    if (!write_graph(command.output, converted, plan)) {
        say(command.output == "-" ? "standard output" : command.output, 0,
            std::string("cannot write: ") + std::strerror(errno));
        return 1;
    }
    say(name, 0, summary(converted, plan));
    return 0;
}

int main(int argc, char** argv) {
    Command command;
    if (const std::optional<int> status = parse(argc, argv, command)) return *status;
    // Every signal that ends the process removes the temporary file of an output being written
    // first; a write beyond the file size limit fails instead of ending it.
    remove_temporaries_on_signals();
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return run(command);
    } catch (const std::bad_alloc&) {
        say(command.input, 0, "not enough memory for this graph");
        return 1;
    }
}
