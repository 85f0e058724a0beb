/*
 * Checks a colouring or a vertex list against a plain edge list, which can be read from an
 * instance file, using nothing but the arguments, so a verdict does not rest on the solver's
 * state.
 */
#include "support/independent_check.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

bool is_proper_colouring(int64_t n, const Edge_list& edges, const std::vector<stored_t>& colours,
                         uint64_t colour_count) {
    // Slot 0 counts towards the size, so n = 3 needs 4 entries; with n = 0 an empty vector passes
    // too.
    if (colours.size() != static_cast<std::size_t>(n) + 1) return n == 0;
    for (int64_t v = 1; v <= n; ++v)
        if (colours[v] < 0 || static_cast<uint64_t>(colours[v]) >= colour_count) return false;
    for (const auto& [u, v] : edges)
        if (colours[u] == colours[v]) return false;
    return true;
}

bool is_clique(int64_t n, const Edge_list& edges, const std::vector<stored_t>& vertices) {
    const std::set<int64_t> distinct(vertices.begin(), vertices.end());
    if (distinct.size() != vertices.size()) return false;
    if (!distinct.empty() && (*distinct.begin() < 1 || *distinct.rbegin() > n)) return false;
    // Pairs are stored smaller end first, so (2, 5) and (5, 2) count once; three vertices need 3 *
    // 2 / 2 = 3 pairs, and an empty list needs none.
    std::set<std::pair<int64_t, int64_t>> joined;
    for (const auto& [u, v] : edges)
        if (distinct.count(u) && distinct.count(v)) joined.emplace(std::min(u, v), std::max(u, v));
    const uint64_t k = vertices.size();
    return joined.size() == k * (k - 1) / 2;
}

bool read_plain_instance(const std::string& path, int64_t& n, Edge_list& edges) {
    std::ifstream in(path);
    std::string line;
    bool header = false;
    edges.clear();
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string tag;
        if (!(fields >> tag)) continue;
        // The format word and the edge count are not checked; edges before a readable header are
        // skipped.
        if (tag == "p") {
            std::string format;
            header = static_cast<bool>(fields >> format >> n);
        } else if (tag == "e" && header) {
            int64_t u = 0, v = 0;
            if (!(fields >> u >> v)) return false;
            edges.emplace_back(u, v);
        }
    }
    return header;
}
