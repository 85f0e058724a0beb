/*
 * Recomputes from the graph and the current colours what the saturation pass should have stored,
 * and compares it with the shared state, reporting the first mismatch. Uncoloured vertices must
 * fill the front of vertex_vec in buckets of rising saturation degree, with sat_begin_pos marking
 * where each bucket starts, and coloured vertices must form the tail. saturation_layout_holds
 * describes the moment before a pick, so it fails once every vertex is coloured.
 * colour_scratch_clear separately checks that the scratch arrays are back at their empty values.
 * Both only read the shared state.
 */
#include "support/saturation_layout.h"

#include "state/shared_state.h"

#include <algorithm>
#include <set>
#include <sstream>

// Vertices and colours are printed in position order, the latter as vertex:colour with -1 for
// uncoloured, so a bucket boundary can be matched to the vertices around it.
static std::string layout_text() {
    std::ostringstream text;
    text << " [vertex_vec";
    for (const int64_t x : vertex_vec) text << ' ' << x;
    text << "; sat_begin_pos";
    for (const uint64_t s : sat_begin_pos) text << ' ' << s;
    text << "; colours";
    for (const int64_t x : vertex_vec) text << ' ' << x << ':' << vertex_color[x];
    text << ']';
    return text.str();
}

// The set counts a colour once however many neighbours have it: neighbours coloured 0, 0 and 2
// plus an uncoloured one give degree 2.
static uint64_t saturation_degree(int64_t x) {
    std::set<int64_t> colours;
    for (const int64_t w : adjacency_list[x])
        if (vertex_color[w] != -1) colours.insert(vertex_color[w]);
    return colours.size();
}

::testing::AssertionResult saturation_layout_holds() {
    using ::testing::AssertionFailure;
    const uint64_t m = vertex_vec.size();
    // Slot 0 of adjacency_list belongs to no vertex, hence the - 1.
    const auto n = static_cast<int64_t>(adjacency_list.size()) - 1;

    // Sorted copies are compared, so the live order stays untouched and a lost, foreign or
    // duplicated vertex shows up as a difference.
    std::vector<stored_t> members = vertex_vec, expected_members = vertex_sorted;
    std::sort(members.begin(), members.end());
    std::sort(expected_members.begin(), expected_members.end());
    if (members != expected_members)
        return AssertionFailure() << "vertex_vec is not a permutation of vertex_sorted" << layout_text();
    for (uint64_t p = 0; p < m; ++p) {
        const int64_t x = vertex_vec[p];
        if (x < 1 || x > n) return AssertionFailure() << "position " << p << " holds " << x << layout_text();
        // index_vertex_vec must be the inverse of vertex_vec: a swap of two vertices has to update
        // both.
        if (static_cast<uint64_t>(index_vertex_vec[x]) != p)
            return AssertionFailure() << "index_vertex_vec[" << x << "] = " << index_vertex_vec[x]
                                      << ", vertex stands at " << p << layout_text();
    }

    // Coloured vertices are only counted; leaving them out of top matters because they no longer
    // belong to a bucket.
    uint64_t coloured = 0, top = 0;
    std::vector<uint64_t> degree(adjacency_list.size(), 0);
    for (const int64_t x : vertex_vec) {
        if (vertex_color[x] != -1) {
            ++coloured;
            continue;
        }
        degree[x] = saturation_degree(x);
        top = std::max(top, degree[x]);
    }
    if (coloured == m) return AssertionFailure() << "a pick starts with no uncoloured vertex" << layout_text();
    const uint64_t tail = m - coloured;

    // Bucket top ends where entry top + 1 says, so top + 2 entries are needed. With 5 vertices, 2
    // of them coloured, and top = 1, the tail starts at 3, and {0, 1, 3} puts position 0 in bucket
    // 0 and positions 1 and 2 in bucket 1. Longer arrays are accepted, and their further entries
    // are not examined.
    if (sat_begin_pos.size() < top + 2)
        return AssertionFailure() << "sat_begin_pos has " << sat_begin_pos.size() << " entries, top degree is " << top
                                  << layout_text();
    if (sat_begin_pos[0] != 0) return AssertionFailure() << "sat_begin_pos[0] = " << sat_begin_pos[0] << layout_text();
    if (static_cast<uint64_t>(sat_begin_pos[top + 1]) != tail)
        return AssertionFailure() << "sat_begin_pos[" << top + 1 << "] = " << sat_begin_pos[top + 1]
                                  << ", the tail starts at " << tail << layout_text();
    for (uint64_t s = 0; s <= top; ++s) {
        if (sat_begin_pos[s] > sat_begin_pos[s + 1])
            return AssertionFailure() << "bucket " << s << " runs backwards" << layout_text();
        for (auto p = static_cast<uint64_t>(sat_begin_pos[s]); p < static_cast<uint64_t>(sat_begin_pos[s + 1]); ++p) {
            const int64_t x = vertex_vec[p];
            if (vertex_color[x] != -1)
                return AssertionFailure() << "coloured vertex " << x << " in bucket " << s << layout_text();
            if (degree[x] != s)
                return AssertionFailure() << "vertex " << x << " of saturation degree " << degree[x] << " in bucket "
                                          << s << layout_text();
            // The stored degree is compared as well as the position, since either could go stale
            // without the other.
            if (candidate_degree[x] != static_cast<int64_t>(s))
                return AssertionFailure() << "candidate_degree[" << x << "] = " << candidate_degree[x] << ", degree "
                                          << s << layout_text();
        }
    }
    for (uint64_t p = tail; p < m; ++p)
        if (vertex_color[vertex_vec[p]] == -1)
            return AssertionFailure() << "uncoloured vertex " << vertex_vec[p] << " in the tail" << layout_text();
    if (sat_begin_pos[top] == sat_begin_pos[top + 1])
        return AssertionFailure() << "top bucket " << top << " is empty" << layout_text();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult colour_scratch_clear() {
    // Every slot is examined, not just those of colours in use, so a leftover from an earlier step
    // is found wherever it lies.
    for (std::size_t c = 0; c < color_indicator.size(); ++c)
        if (color_indicator[c] != 0)
            return ::testing::AssertionFailure() << "color_indicator[" << c << "] = " << color_indicator[c];
    for (std::size_t c = 0; c < conflict_vertex_in_color.size(); ++c)
        if (!conflict_vertex_in_color[c].empty())
            return ::testing::AssertionFailure() << "conflict_vertex_in_color[" << c << "] holds "
                                                 << conflict_vertex_in_color[c].size() << " vertices";
    for (std::size_t c = 0; c < indicator.size(); ++c)
        if (indicator[c]) return ::testing::AssertionFailure() << "indicator bit " << c << " is set";
    return ::testing::AssertionSuccess();
}
