// Fuzz target: the solver's reader against sparsecol-check's reader on arbitrary bytes as the
// instance file. Both must refuse the same files, with the same reason on the same line; on a
// file both accept they must hold the same distinct edges and stop their edge section at the
// same line. Then the checker must pass the colouring that gives every vertex its own colour,
// and find the fault once the ends of one edge share a colour. A crash, a sanitizer report or
// any difference is a finding.
//
// Inputs whose header announces more than max_vertices vertices (up to most_stored_vertices) are
// skipped, as in fuzz_reader_search, so that fuzzing does not turn into allocating.
#include "fuzz_input_file.h"

#include "state/instance_reader.h"
#include "state/shared_state.h"
#include "verdict.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace {

constexpr int64_t max_vertices = 100000;
constexpr std::size_t max_bytes = std::size_t{1} << 20;

Fuzz_input_file* input_file = nullptr;

[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "fuzz_check: %s\n", what.c_str());
    std::abort();
}

using Edges = std::set<std::pair<int64_t, int64_t>>;

// What the checker's reader makes of the file.
struct Checker_view {
    std::optional<check::Fault> refusal;
    std::optional<check::Fault> stop;
    int64_t n = 0;
    Edges edges;
};

Checker_view read_as_checker(const std::string& path) {
    Checker_view view;
    check::Text_input in(path);
    check::Instance_scan scan(in);
    if ((view.refusal = scan.read_header(view.n))) return view;
    std::vector<check::Edge> batch;
    for (bool more = true; more;) {
        more = scan.read_edges(batch, 4096, view.n);
        for (const check::Edge& e : batch) view.edges.emplace(std::min(e.u, e.v), std::max(e.u, e.v));
    }
    view.refusal = scan.refusal();
    view.stop = scan.stop();
    return view;
}

Edges edges_of_solver() {
    Edges edges;
    for (std::size_t u = 0; u < adjacency_list.size(); ++u)
        for (const int64_t v : adjacency_list[u])
            if (static_cast<int64_t>(u) < v) edges.emplace(static_cast<int64_t>(u), v);
    return edges;
}

std::string text_of(const std::optional<check::Fault>& fault) {
    return fault ? std::to_string(fault->line) + ": " + fault->what : "none";
}

std::string text_of(const std::optional<Input_fault>& fault) {
    return fault ? std::to_string(fault->line) + ": " + fault->what : "none";
}

// Whether two refusals agree: the same text, or both for memory on the same line, where each
// program gives its own estimate and room.
bool same_refusal(const std::string& solver, const std::string& checker) {
    const std::size_t memory = solver.find(": not enough memory");
    if (memory == std::string::npos) return solver == checker;
    return checker.compare(0, memory + 19, solver, 0, memory + 19) == 0;
}

// The solver's note that the edge section ended early, if any.
std::optional<Input_fault> stop_note(const Read_outcome& outcome) {
    for (const Input_fault& note : outcome.notes)
        if (note.what.starts_with("edge reading stopped here")) return note;
    return std::nullopt;
}

// The colouring v -> v (all colours distinct), then the same with the ends of one edge alike.
void check_verdicts(const std::string& path, const Checker_view& view) {
    check::Claim claim;
    claim.colours = static_cast<uint64_t>(view.n);
    claim.colours_line = 1;
    claim.colour.resize(static_cast<std::size_t>(view.n) + 1);
    claim.colour_line.assign(static_cast<std::size_t>(view.n) + 1, 1);
    for (int64_t v = 0; v <= view.n; ++v) claim.colour[static_cast<std::size_t>(v)] = static_cast<uint32_t>(v);
    const auto verdict_of = [&](const check::Claim& c) {
        check::Text_input in(path);
        check::Instance_scan scan(in);
        int64_t n = 0;
        if (scan.read_header(n)) finding("the header read differently the second time");
        return check::check_edges(scan, path, n, c, "solution").outcome;
    };
    if (verdict_of(claim) != check::Outcome::valid) finding("the colouring with distinct colours is not valid");
    if (view.edges.empty()) return;
    const auto [u, v] = *view.edges.begin();
    claim.colour[static_cast<std::size_t>(v)] = claim.colour[static_cast<std::size_t>(u)];
    if (verdict_of(claim) != check::Outcome::invalid) finding("a monochromatic edge was not found");
}

bool announces_many_vertices(const uint8_t* data, std::size_t size) {
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    while (std::getline(text, line)) {
        std::istringstream fields(line);
        std::string first;
        std::string second;
        int64_t n = 0;
        if (!(fields >> first) || first != "p") continue;
        return fields >> second >> n && n > max_vertices && n <= most_stored_vertices;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > max_bytes || announces_many_vertices(data, size)) return -1;
    if (input_file == nullptr) input_file = new Fuzz_input_file;
    const std::string& path = input_file->hold(data, size);

    clear_shared_state();
    std::ostringstream echo;
    std::streambuf* const saved = std::cout.rdbuf(echo.rdbuf());
    const Read_outcome solver = read_instance(path);
    std::cout.rdbuf(saved);
    const Checker_view checker = read_as_checker(path);

    if (!same_refusal(text_of(solver.fault), text_of(checker.refusal)))
        finding("refused differently: solver " + text_of(solver.fault) + ", checker " + text_of(checker.refusal));
    if (solver.fault) return 0;
    if (text_of(stop_note(solver)) != text_of(checker.stop))
        finding("edge section ended differently: solver " + text_of(stop_note(solver)) + ", checker " +
                text_of(checker.stop));
    if (static_cast<int64_t>(adjacency_list.size()) != checker.n + 1) finding("another vertex count");
    if (edges_of_solver() != checker.edges) finding("other edges");
    check_verdicts(path, checker);
    return 0;
}
