// The solution file. Reads best_vertex_color, best_color_num, max_clique_size, best_clique and
// the length of adjacency_list; writes nothing of the shared state. What a name stands for
// (standard output, a device, a file to replace) is Output_file's; the content is
// write_colouring's.
#include "driver/solution_file.h"

#include "exact/proof_files.h"
#include "state/messages.h"
#include "state/output_file.h"
#include "state/shared_state.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

// The text with every control character replaced, so that it stays on one comment line.
static std::string one_line(const std::string& text) {
    std::string line = text;
    for (char& c : line)
        if (static_cast<unsigned char>(c) < ' ' || c == '\x7f') c = '?';
    return line;
}

// The x line and the comment that says it in words.
static void write_lower_bound(std::FILE* out, const Proved_bound& bound) {
    const auto value = static_cast<long long>(bound.value);
    if (bound.refuted_colours == 0) {
        std::fprintf(out, "c lower bound %lld: the clique below\n", value);
        std::fprintf(out, "x %lld clique\n", value);
        return;
    }
    std::fprintf(out, "c lower bound %lld: the exhaustive search found no colouring with %d colours of the %d-core\n",
                 value, bound.refuted_colours, bound.core_degree);
    std::fprintf(out, "x %lld exhaustive %d %lld\n", value, bound.core_vertices,
                 static_cast<long long>(bound.core_edges));
}

static void write_colouring(std::FILE* out, const Settings& settings, const Proved_bound* lower_bound) {
    std::fprintf(out, "c solution of sparsecol\n");
    std::fprintf(out, "c instance %s\n", one_line(settings.file).c_str());
    if (settings.seed == 0u)
        std::fprintf(out, "c seed 0 (srandom takes 0 as 1: the same run as seed 1)\n");
    else if (settings.seed)
        std::fprintf(out, "c seed %u\n", *settings.seed);
    else
        std::fprintf(out, "c seed none (the generator's initial state)\n");
    std::fprintf(out, "c options -t %lld -b %lld -p %d", static_cast<long long>(settings.time_limit),
                 static_cast<long long>(settings.bms_ceiling), proportion);
    if (settings.exact_seconds > 0) std::fprintf(out, " -x %lld", static_cast<long long>(settings.exact_seconds));
    if (settings.threads && *settings.threads > 1) std::fprintf(out, " -j %d", *settings.threads);
    std::fputc('\n', out);
    std::fprintf(out, "s col %llu\n", static_cast<unsigned long long>(best_color_num));
    std::fprintf(out, "b %lld\n", static_cast<long long>(max_clique_size));
    if (lower_bound) write_lower_bound(out, *lower_bound);
    const std::size_t n = adjacency_list.size() - 1;
    for (std::size_t v = 1; v <= n; ++v)
        std::fprintf(out, "l %zu %lld\n", v, static_cast<long long>(best_vertex_color[v] + 1));
    std::fprintf(out, "k %zu\n", best_clique.size());
    for (const stored_t v : best_clique) std::fprintf(out, "q %lld\n", static_cast<long long>(v));
}

static bool fail(const std::string& target, int error) {
    explain(target == "-" ? "standard output" : target,
            std::string("cannot write the solution: ") + std::strerror(error));
    return false;
}

// The prefix of the temporary file beside a solution file being written.
static const char* const temporary_prefix = ".sparsecol-solution-";

bool write_solution(const Settings& settings, const Proved_bound* lower_bound) {
    Output_file out(temporary_prefix);
    if (!out.open(settings.solution_file)) return fail(settings.solution_file, out.error());
    write_colouring(out.stream(), settings, lower_bound);
    if (!out.commit()) return fail(settings.solution_file, out.error());
    return true;
}

// Whether standard output is the instance file itself (sparsecol -f g.col >> g.col), into which
// the report would be written while the file is read and checked. A stream that carries the
// instance in and the report out (a socket on both) is not a file that the report could harm.
static bool instance_is_standard_output(const std::string& file) {
    struct stat instance;
    return !file.empty() && stat(file.c_str(), &instance) == 0 && S_ISREG(instance.st_mode) && same_file(file, "-");
}

// Whether an output of the option may take the name as far as the instance is concerned: false,
// after writing the reason, for a directory (or a name ending in a slash) and for the instance
// file itself. Reading and writing one terminal (a character device) harms nothing; any other
// file that is the instance would be replaced by the output. output names what the option writes,
// for the message.
static bool apart_from_instance(const std::string& target, const Settings& settings, const char* option,
                                const char* output) {
    if (names_directory(target)) {
        explain(target, std::string("is a directory: ") + option + " names the file to write " + output + " to");
        return false;
    }
    bool character_device = false;
    if (!settings.file.empty() && same_file(settings.file, target, &character_device) && !character_device) {
        explain(target,
                std::string("is the instance file: ") + option + " needs another name, or the graph would be replaced");
        return false;
    }
    return true;
}

// The reason, when there is one, and whether there was none.
static bool unrefused(const std::string& target, const std::string& refusal) {
    if (!refusal.empty()) explain(target, refusal);
    return refusal.empty();
}

bool solution_file_acceptable(const Settings& settings) {
    if (instance_is_standard_output(settings.file)) {
        explain(settings.file, "is also standard output: the report would be written into the instance file; "
                               "send standard output elsewhere");
        return false;
    }
    const std::string& target = settings.solution_file;
    if (target.empty() || target == "-") return true;
    return apart_from_instance(target, settings, "-o", "the solution") &&
           unrefused(target, Output_file(temporary_prefix).refusal(target, "cannot write the solution"));
}

// One file of the proof pair, beside the other one, named other.
static bool proof_file_acceptable(const std::string& target, const std::string& other, const Settings& settings) {
    if (!apart_from_instance(target, settings, "-P", "the proof")) return false;
    if (!settings.solution_file.empty() && same_file(settings.solution_file, target)) {
        explain(target, "is also the solution file of -o: -P needs another name, or one would replace the other");
        return false;
    }
    if (same_file(target, other)) {
        explain(target, "is the same file as " + other + ": the CNF and the proof need a file each");
        return false;
    }
    return unrefused(target, Proof_files::refusal(target));
}

bool proof_files_acceptable(const Settings& settings) {
    const std::string& prefix = settings.proof_file;
    if (prefix.empty()) return true;
    if (prefix.back() == '/') {
        explain(prefix, "names a folder: -P takes a prefix of file names, PREFIX.cnf and PREFIX.drat");
        return false;
    }
    const std::string cnf = Proof_files::cnf_name(prefix);
    const std::string drat = Proof_files::drat_name(prefix);
    return proof_file_acceptable(cnf, drat, settings) && proof_file_acceptable(drat, cnf, settings);
}
