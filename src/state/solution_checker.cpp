// The solution checker. Reads the instance file and the incumbent (best_vertex_color,
// best_color_num); writes nothing. It never uses adjacency_list's entries, which no longer
// hold the edges of reduced vertices; only its length, the loaded vertex count n+1.
#include "state/solution_checker.h"

#include "state/instance_format.h"
#include "state/messages.h"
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

static bool no_edge_monochromatic(Token_reader& in, int64_t n) {
    int64_t u = 0;
    int64_t v = 0;
    while (read_triple(in, u, v) == Triple::edge) {
        if (u < 1 || u > n || v < 1 || v > n) return false;
        if (best_vertex_color[u] == best_vertex_color[v]) return false;
    }
    return in.read_error() == 0;
}

bool verify_fast(std::string file) {
    Token_reader in(file);
    if (!in.is_open()) {
        say_verify_in_file_error();
        std::exit(1);
    }
    const std::optional<Instance_header> header = find_header(in);
    if (!header || !header->n) return false;
    const int64_t n = *header->n;
    if (n < 0 || static_cast<uint64_t>(n) + 1 != adjacency_list.size()) return false;
    return every_vertex_coloured(n) && no_edge_monochromatic(in, n);
}
