/*
 * Builds small graphs for tests in two forms: the shared solver state, filled by writing an
 * instance file and passing it through the instance reader, and a Core_graph assembled directly in
 * memory. Edge lists count vertices from 1, the core's local vertices from 0. Temporary file names
 * and list entries are kept in objects of static lifetime, so they outlast the call that made
 * them.
 */
#include "support/test_graph.h"

#include "state/instance_reader.h"
#include "state/shared_state.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <unistd.h>

namespace {
// The temporary files of this test process, removed when it ends.
struct Temporary_files {
    std::vector<std::string> paths;
    // Runs at normal process exit. A file that a test has already unlinked only makes unlink fail,
    // which is ignored.
    ~Temporary_files() {
        for (const std::string& path : paths) unlink(path.c_str());
    }
};
Temporary_files temporary_files;

// The entries of the lists that tests make, never moved while the process runs.
std::deque<std::vector<stored_t>> held_entries;
} // namespace

std::vector<stored_t> entries_of(const Neighbour_list& list) {
    return {list.begin(), list.end()};
}

Entry_lists entries_of(const std::vector<Neighbour_list>& lists) {
    Entry_lists entries;
    for (const Neighbour_list& list : lists) entries.push_back(entries_of(list));
    return entries;
}

std::vector<Entry_lists> entries_of(const std::vector<std::vector<Neighbour_list>>& frames) {
    std::vector<Entry_lists> entries;
    for (const std::vector<Neighbour_list>& frame : frames) entries.push_back(entries_of(frame));
    return entries;
}

std::vector<Neighbour_list> held_lists(const Entry_lists& lists) {
    std::vector<Neighbour_list> held;
    for (const std::vector<stored_t>& entries : lists) {
        // The list is built on this copy, not on the argument, which may be gone after the call.
        // Growing a deque at its end leaves earlier elements in place, so pointers into them stay
        // valid.
        std::vector<stored_t>& kept = held_entries.emplace_back(entries);
        held.emplace_back(kept.data(), kept.size());
    }
    return held;
}

std::vector<std::vector<Neighbour_list>> held_frames(const std::vector<Entry_lists>& frames) {
    std::vector<std::vector<Neighbour_list>> held;
    for (const Entry_lists& frame : frames) held.push_back(held_lists(frame));
    return held;
}

std::string write_temp_file(const std::string& text, const std::string& suffix) {
    std::string path = temporary_template("sparsecol-test") + suffix;
    // The X's must stand directly before the suffix, whose length mkstemps needs to find them: 4
    // for ".col".
    const int fd = mkstemps(path.data(), static_cast<int>(suffix.size()));
    EXPECT_GE(fd, 0);
    close(fd);
    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    temporary_files.paths.push_back(path);
    return path;
}

std::string instance_text(int64_t n, const Edge_list& edges) {
    std::string text = "p edge " + std::to_string(n) + " " + std::to_string(edges.size()) + "\n";
    for (const auto& [u, v] : edges) text += "e " + std::to_string(u) + " " + std::to_string(v) + "\n";
    return text;
}

std::string load_graph(int64_t n, const Edge_list& edges) {
    clear_shared_state();
    bms_count = 1;
    proportion = 100;
    const std::string path = write_temp_file(instance_text(n, edges));
    const Read_outcome outcome = read_instance(path);
    EXPECT_FALSE(outcome.fault.has_value()) << (outcome.fault ? outcome.fault->what : "");
    return path;
}

std::string load_graph_for_search(int64_t n, const Edge_list& edges) {
    std::string path = load_graph(n, edges);
    // Slot 0 belongs to no vertex, so the size is n + 1, one more than the colours any colouring
    // of n vertices can need.
    best_color_num = adjacency_list.size();
    start_t = std::clock();
    return path;
}

Core_graph core_of(int64_t n, const Edge_list& edges) {
    std::vector<std::vector<int32_t>> rows(static_cast<std::size_t>(n));
    for (const auto& [u, w] : edges) {
        rows[u - 1].push_back(static_cast<int32_t>(w - 1));
        rows[w - 1].push_back(static_cast<int32_t>(u - 1));
    }
    // Rows are laid end to end, with row v between row_start[v] and row_start[v + 1]. For n = 3
    // and edges 1-2, 2-3, row_start is 0, 1, 3, 4 and neighbour is 1, 0, 2, 1. Each row keeps the
    // order of the edge list, and repeated edges stay repeated.
    Core_graph core;
    core.row_start.push_back(0);
    for (int64_t v = 0; v < n; ++v) {
        core.vertex.push_back(static_cast<int32_t>(v + 1));
        core.neighbour.insert(core.neighbour.end(), rows[v].begin(), rows[v].end());
        core.row_start.push_back(static_cast<int64_t>(core.neighbour.size()));
    }
    return core;
}

// Needs a colour entry for each local vertex. With k = 0 only an empty core passes.
bool proper_in(const Core_graph& core, const std::vector<int32_t>& colour, int32_t k) {
    for (int32_t v = 0; v < core.size(); ++v) {
        if (colour[v] < 0 || colour[v] >= k) return false;
        for (int64_t p = core.row_start[v]; p < core.row_start[v + 1]; ++p)
            if (colour[core.neighbour[p]] == colour[v]) return false;
    }
    return true;
}

// Each pair appears once, smaller vertex first: n = 4 gives 6 edges, n = 0 or 1 none.
Edge_list clique(int64_t n) {
    Edge_list edges;
    for (int64_t u = 1; u <= n; ++u)
        for (int64_t w = u + 1; w <= n; ++w) edges.emplace_back(u, w);
    return edges;
}
