// The solution checker. Reads the instance file, or the edges held in memory, and the incumbent
// (best_vertex_color, best_color_num); writes nothing. It never uses adjacency_list's entries, which no longer
// hold the edges of reduced vertices; only its length, the loaded vertex count n+1.
#include "state/solution_checker.h"

#include "state/instance_format.h"
#include "state/instance_source.h"
#include "state/messages.h"
#include "state/parallel_passes.h"
#include "state/shared_state.h"

#include <cstdlib>

static bool every_vertex_coloured(int64_t n) {
    if (n == 0) return true;
    if (best_vertex_color.size() != static_cast<std::size_t>(n) + 1) return false;
    for (int64_t v = 1; v <= n; ++v) {
        const int64_t colour = best_vertex_color[v];
        if (colour < 0 || colour >= static_cast<int64_t>(best_color_num)) return false;
    }
    return true;
}

// Whether every triple joins vertices 1..n of different colours; a regular file is read on
// threads. The colours of an edge a little
// further on are fetched ahead, so that the scattered reads overlap.
static bool no_edge_monochromatic(Token_reader& in, int64_t n, const Scan_shape& shape) {
    if (in.reads_regular_file()) return section_colouring_proper(section_after_header(in), n, shape);
    constexpr std::size_t ahead = 16;
    std::vector<Edge_triple> batch;
    batch.reserve(triple_batch);
    Triple status = Triple::edge;
    while (status == Triple::edge) {
        status = read_triples(in, batch, triple_batch);
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const int64_t u = batch[i].u;
            const int64_t v = batch[i].v;
            if (u < 1 || u > n || v < 1 || v > n) return false;
            if (i + ahead < batch.size()) {
                const Edge_triple& next = batch[i + ahead];
                if (next.u >= 1 && next.u <= n) prefetch(&best_vertex_color[next.u]);
                if (next.v >= 1 && next.v <= n) prefetch(&best_vertex_color[next.v]);
            }
            if (best_vertex_color[u] == best_vertex_color[v]) return false;
        }
    }
    return in.read_error() == 0;
}

// The check proper, on the file as it is now.
static bool colouring_fits(Token_reader& in, const Scan_shape& shape) {
    const std::optional<Instance_header> header = find_header(in);
    if (!header || !header->n) return false;
    const int64_t n = *header->n;
    if (n < 0 || static_cast<uint64_t>(n) + 1 != adjacency_list.size()) return false;
    return every_vertex_coloured(n) && no_edge_monochromatic(in, n, shape);
}

bool verify_fast(std::string file) {
    const std::optional<bool> proper = verify_file(file);
    if (!proper) {
        say_verify_in_file_error();
        std::exit(1);
    }
    if (*proper) return true;
    const std::string change = change_since_reading(file);
    if (!change.empty()) explain(file, change);
    return false;
}

std::optional<bool> verify_file(const std::string& file, const Scan_shape& shape) {
    Token_reader in(instance_path(file));
    if (!in.is_open()) return std::nullopt;
    return colouring_fits(in, shape);
}

bool verify_edges(int64_t n, const int64_t* ends, std::size_t edge_count) {
    if (n < 0 || static_cast<uint64_t>(n) + 1 != adjacency_list.size() || !every_vertex_coloured(n)) return false;
    for (std::size_t k = 0; k < 2 * edge_count; k += 2) {
        const int64_t u = ends[k];
        const int64_t v = ends[k + 1];
        if (u < 1 || u > n || v < 1 || v > n || best_vertex_color[u] == best_vertex_color[v]) return false;
    }
    return true;
}
