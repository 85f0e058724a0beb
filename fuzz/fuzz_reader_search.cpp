// Fuzz target: the whole run on arbitrary bytes as the instance file. The reader loads the
// file; when it accepts it, one iteration of the search (time limit 0) colours the graph and
// the checker tests the colouring. Any accepted file must end with a proper colouring that
// the checker passes and that uses at least as many colours as the clique found; a crash, a
// sanitizer report, a leak or a failed check is a finding.
//
// The reader and the colouring are also checked here, apart from the solver's own checker,
// against the edges that formatted stream extraction finds in the same bytes (header search by
// lines, then word and two integers until the first incomplete triple): every edge so found
// must join two vertices of 1..n, since the reader refuses anything else; the neighbour lists
// must hold exactly these edges, each neighbour once in the order of its first appearance; and
// every edge must join two vertices of different colours.
//
// Inputs whose header announces more than max_vertices vertices are skipped before the reader
// sees them: a header can ask for any n up to 2^63 and the reader then sizes its containers to
// n+1 slots, which would make the fuzzer spend its time and memory on allocation (and
// AddressSanitizer aborts on allocations it cannot serve instead of failing them). Counts above
// most_stored_vertices still go through: the reader refuses them from the header, beyond the
// stored width, so that refusal is fuzzed without allocating. Running out of memory on a large n
// is left to a test under
// a memory limit. Inputs above max_bytes are skipped as well (run.sh also caps -max_len).
//
// An input that begins with the gzip bytes is decompressed by the reader; the edges are then
// those of the text that zlib's gzread gives, the limits apply to that text, and the reader
// must refuse the data when gzread finds them damaged or truncated.
#include "fuzz_input_file.h"
#include "gzip_text.h"

#include "driver/search_loop.h"
#include "state/instance_reader.h"
#include "state/shared_state.h"
#include "state/solution_checker.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int64_t max_vertices = 100000;
constexpr std::size_t max_bytes = std::size_t{1} << 20;

Fuzz_input_file* input_file = nullptr;

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "fuzz_reader_search: %s\n", what);
    std::abort();
}

// The instance as formatted stream extraction sees it: n from the first line whose first word
// is "p" (no n when there is no such line or its third token is no integer), then the edges.
struct Stream_instance {
    bool has_n = false;
    int64_t n = 0;
    std::istringstream rest;
};

void read_header(const std::string& bytes, Stream_instance& instance) {
    instance.rest.str(bytes);
    std::string line;
    while (std::getline(instance.rest, line)) {
        std::istringstream fields(line);
        std::string first;
        std::string second;
        if (!(fields >> first) || first != "p") continue;
        instance.has_n = static_cast<bool>(fields >> second >> instance.n);
        return;
    }
}

using Edges = std::vector<std::pair<int64_t, int64_t>>;

Edges read_edges(Stream_instance& instance) {
    Edges edges;
    std::string word;
    int64_t u = 0;
    int64_t v = 0;
    while (instance.rest >> word >> u >> v) {
        if (u < 1 || u > instance.n || v < 1 || v > instance.n || u == v)
            finding("the reader accepted an edge that is no edge between two vertices of 1..n");
        edges.emplace_back(u, v);
    }
    return edges;
}

bool same_lists(const std::vector<std::vector<int64_t>>& expected) {
    if (adjacency_list.size() != expected.size()) return false;
    for (std::size_t v = 0; v < expected.size(); ++v)
        if (!std::equal(adjacency_list[v].begin(), adjacency_list[v].end(), expected[v].begin(), expected[v].end()))
            return false;
    return true;
}

void check_graph(int64_t n, const Edges& edges) {
    std::vector<std::vector<int64_t>> expected(static_cast<std::size_t>(n) + 1);
    std::set<std::pair<int64_t, int64_t>> seen;
    for (const auto& [u, v] : edges) {
        if (seen.emplace(u, v).second) expected[u].push_back(v);
        if (seen.emplace(v, u).second) expected[v].push_back(u);
    }
    if (!same_lists(expected)) finding("the neighbour lists are not the file's edges");
    if (remaining_vertex.vec.size() != static_cast<std::size_t>(n)) finding("remaining_vertex is not 1..n");
    for (int64_t v = 1; v <= n; ++v) {
        if (remaining_vertex.vec[v - 1] != v || remaining_vertex.index[v] != v - 1)
            finding("remaining_vertex is not 1..n");
    }
}

void check_colouring(int64_t n, const Edges& edges) {
    if (n == 0) return;
    if (best_vertex_color.size() != static_cast<std::size_t>(n) + 1) finding("no colouring after one iteration");
    if (best_color_num > static_cast<uint64_t>(n)) finding("more colours than vertices");
    for (int64_t v = 1; v <= n; ++v) {
        const int64_t colour = best_vertex_color[v];
        if (colour < 0 || colour >= static_cast<int64_t>(best_color_num)) finding("vertex without a valid colour");
    }
    for (const auto& [u, v] : edges) {
        if (best_vertex_color[u] == best_vertex_color[v]) finding("an edge joins two vertices of one colour");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader echoes the header line on standard output; libFuzzer reports on standard error.
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0) std::abort();
    close(null);
    input_file = new Fuzz_input_file;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > max_bytes) return -1;
    const std::string& path = input_file->hold(data, size);
    std::string text(reinterpret_cast<const char*>(data), size);
    bool damaged = false;
    if (starts_as_gzip_bytes(text)) {
        Gzip_text packed = gzip_text(path, max_bytes);
        if (packed.text.size() > max_bytes) return -1;
        text = std::move(packed.text);
        damaged = !packed.whole;
    }
    Stream_instance instance;
    read_header(text, instance);
    if (instance.has_n && instance.n > max_vertices && instance.n <= most_stored_vertices) return -1;

    clear_shared_state();
    bms_count = 1;
    proportion = 100;
    // The clique search and the saturation pass draw from rand: the same input always makes
    // the same choices, different inputs different ones.
    unsigned seed = 1;
    for (std::size_t i = 0; i < size; ++i) seed = seed * 31 + data[i];
    srandom(seed);

    const Read_outcome outcome = read_instance(path);
    if (outcome.fault) {
        clear_shared_state();
        return 0;
    }
    if (damaged) finding("the reader accepted damaged or truncated gzip data");
    if (!instance.has_n || instance.n < 0) finding("the reader accepted a file without a usable vertex count");
    const Edges edges = read_edges(instance);
    check_graph(instance.n, edges);
    run_search(64, 0);
    if (!verify_fast(path)) finding("verify_fast refused the colouring of an accepted file");
    if (best_color_num < static_cast<uint64_t>(max_clique_size)) finding("fewer colours than the clique size");
    check_colouring(instance.n, edges);
    clear_shared_state();
    return 0;
}
