// The check of a solution file: the header of the instance gives n; the solution file is read
// whole (the colour of every vertex, the clique) and tested for its own faults; then the edge
// section of the instance is read once, in batches, testing each edge against the colouring and
// collecting the edges between clique vertices, which must join every pair of them.
#include "verdict.h"

#include <algorithm>
#include <new>
#include <unordered_map>

namespace check {

static std::string where(const std::string& path, uint64_t line) {
    return line == 0 ? path : path + ":" + std::to_string(line);
}

static Verdict verdict(Outcome outcome, const std::string& path, const Fault& fault) {
    const char* const label = outcome == Outcome::invalid ? "invalid: " : "error: ";
    return {outcome, label + where(path, fault.line) + ": " + fault.what, {}};
}

static Verdict valid(const Claim& claim) {
    std::string text =
        "valid: " + std::to_string(claim.colours) + " colours, clique size " + std::to_string(claim.clique.size());
    if (claim.colours == claim.clique.size()) {
        text += ", optimal (proved)";
    } else if (claim.exhaustive) {
        text += ", lower bound " + std::to_string(claim.lower_bound) +
                " claimed by the solver's exhaustive search (not checked here)";
        if (claim.colours == static_cast<uint64_t>(claim.lower_bound)) text += ", optimal if that claim holds";
    }
    return {Outcome::valid, text, {}};
}

// Triples per batch: enough to fetch the colours of the edges ahead while one is tested.
static constexpr std::size_t batch_size = 4096;
static constexpr std::size_t fetch_ahead = 16;

// Where each clique vertex stands among the q lines.
static std::unordered_map<int64_t, uint64_t> clique_positions(const Claim& claim) {
    std::unordered_map<int64_t, uint64_t> position;
    for (std::size_t i = 0; i < claim.clique.size(); ++i) position.emplace(claim.clique[i], i);
    return position;
}

// The first pair of clique vertices (by their order in the file) that no edge joins, given
// the sorted keys i * size + j (i < j) of the pairs that edges join.
static std::optional<Fault> missing_pair(const Claim& claim, std::vector<uint64_t>& joined) {
    std::sort(joined.begin(), joined.end());
    joined.erase(std::unique(joined.begin(), joined.end()), joined.end());
    const uint64_t size = claim.clique.size();
    std::size_t next = 0;
    for (uint64_t i = 0; i < size; ++i)
        for (uint64_t j = i + 1; j < size; ++j) {
            if (next < joined.size() && joined[next] == i * size + j) {
                ++next;
                continue;
            }
            return Fault{claim.clique_lines[j], "clique vertices " + std::to_string(claim.clique[i]) + " and " +
                                                    std::to_string(claim.clique[j]) + " are not adjacent (q lines " +
                                                    std::to_string(claim.clique_lines[i]) + " and " +
                                                    std::to_string(claim.clique_lines[j]) + ")"};
        }
    return std::nullopt;
}

static Fault monochromatic(const Edge& e, uint32_t colour, const Claim& claim, const std::string& solution_path) {
    return {e.line, "edge " + std::to_string(e.u) + " " + std::to_string(e.v) + " joins two vertices of colour " +
                        std::to_string(colour) + " (lines " +
                        std::to_string(claim.colour_line[static_cast<std::size_t>(e.u)]) + " and " +
                        std::to_string(claim.colour_line[static_cast<std::size_t>(e.v)]) + " of " + solution_path +
                        ")"};
}

Verdict check_edges(Instance_scan& scan, const std::string& graph_path, int64_t n, const Claim& claim,
                    const std::string& solution_path) {
    const uint32_t* const colour = claim.colour.data();
    const std::unordered_map<int64_t, uint64_t> position = clique_positions(claim);
    const uint64_t clique_size = claim.clique.size();
    std::vector<uint64_t> joined;
    std::vector<Edge> batch;
    batch.reserve(batch_size);
    uint64_t edges_read = 0; // an edge given twice counted twice: at least the instance's edges
    for (bool more = true; more;) {
        more = scan.read_edges(batch, batch_size, n);
        edges_read += batch.size();
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (i + fetch_ahead < batch.size()) {
                __builtin_prefetch(colour + batch[i + fetch_ahead].u);
                __builtin_prefetch(colour + batch[i + fetch_ahead].v);
            }
            const uint32_t a = colour[batch[i].u];
            const uint32_t b = colour[batch[i].v];
            if (((a ^ b) & colour_bits) == 0)
                return verdict(Outcome::invalid, graph_path,
                               monochromatic(batch[i], a & colour_bits, claim, solution_path));
            if ((a & b & in_clique) != 0) {
                const uint64_t p = position.at(batch[i].u);
                const uint64_t q = position.at(batch[i].v);
                joined.push_back(std::min(p, q) * clique_size + std::max(p, q));
            }
        }
        if (scan.refusal()) return verdict(Outcome::error, graph_path, *scan.refusal());
    }
    Verdict result = valid(claim);
    if (auto fault = missing_pair(claim, joined))
        result = verdict(Outcome::invalid, solution_path, *fault);
    else if (claim.exhaustive && static_cast<uint64_t>(claim.core_edges) > edges_read)
        result =
            verdict(Outcome::invalid, solution_path,
                    {claim.lower_bound_line, "x " + std::to_string(claim.lower_bound) + " exhaustive names a core of " +
                                                 std::to_string(claim.core_edges) + " edges, more than the " +
                                                 std::to_string(edges_read) + " of the instance"});
    if (scan.stop())
        result.warnings.push_back(where(graph_path, scan.stop()->line) + ": warning: " + scan.stop()->what);
    return result;
}

static Verdict check_files(const std::string& graph_path, const std::string& solution_path) {
    Text_input graph(graph_path);
    if (!graph.is_open()) return verdict(Outcome::error, graph_path, {0, graph.failure()});
    Instance_scan scan(graph);
    int64_t n = 0;
    if (auto fault = scan.read_header(n)) return verdict(Outcome::error, graph_path, *fault);

    Text_input solution(solution_path);
    if (!solution.is_open()) return verdict(Outcome::error, solution_path, {0, solution.failure()});
    Claim claim;
    const std::optional<Fault> fault = read_claim(solution, n, claim);
    if (!solution.failure().empty()) return verdict(Outcome::error, solution_path, {0, solution.failure()});
    if (fault) return verdict(Outcome::invalid, solution_path, *fault);
    return check_edges(scan, graph_path, n, claim, solution_path);
}

Verdict check_solution(const std::string& graph_path, const std::string& solution_path) {
    try {
        return check_files(graph_path, solution_path);
    } catch (const std::bad_alloc&) {
        return verdict(Outcome::error, graph_path, {0, "not enough memory for this graph"});
    }
}

} // namespace check
