// Collecting the edges of a graph and turning them into the sorted list of distinct edges
// u < v over vertices 1..N that the solver's format wants.
//
// An edge is held as one 64-bit key (u << low_bits) | v with u < v, where low_bits is the bit
// width of N, so that keys sort as the pairs (u, v) do; N is limited to 2^32 - 1.
#pragma once

#include <cstdint>
#include <vector>

// The finished graph.
struct Edge_list {
    uint64_t vertex_count = 0;
    unsigned low_bits = 1;
    std::vector<uint64_t> keys; // sorted, distinct
    // input_ids[k] is the input's id of vertex k + 1; empty when vertex v is input id v.
    std::vector<int64_t> input_ids;
    uint64_t entries = 0;   // edge entries read, loops included
    uint64_t loops = 0;     // entries joining a vertex to itself, dropped
    uint64_t repeats = 0;   // entries dropped as repeats of an edge already taken
    uint64_t one_sided = 0; // edges listed at one end only, where both ends should list them

    uint64_t edge_count() const { return keys.size(); }
    uint64_t first_end(uint64_t key) const { return key >> low_bits; }
    uint64_t second_end(uint64_t key) const { return key & ((uint64_t{1} << low_bits) - 1); }
};

inline constexpr uint64_t most_vertices = (uint64_t{1} << 32) - 1;

// Edges between vertices already numbered 1..n (METIS, Matrix Market).
class Numbered_edges {
  public:
    explicit Numbered_edges(uint64_t n); // n at most most_vertices
    void add(uint64_t u, uint64_t v) {
        ++entries_;
        if (u == v) {
            ++loops_;
            return;
        }
        if (u > v) std::swap(u, v);
        keys_.push_back((u << low_bits_) | v);
    }
    // Sorts and drops repeats. With listed_at_both_ends (METIS), every edge is expected twice,
    // once from each end: a second entry is no repeat, a single one counts as one-sided.
    Edge_list finish(bool listed_at_both_ends);

  private:
    uint64_t n_;
    unsigned low_bits_;
    uint64_t entries_ = 0;
    uint64_t loops_ = 0;
    std::vector<uint64_t> keys_;
};

// Edges between vertices named by any 64-bit integers (SNAP and plain edge lists). The
// vertices are the distinct ids named, loops included, numbered 1..N in ascending order.
class Named_edges {
  public:
    void add(int64_t u, int64_t v) {
        ends_.push_back(static_cast<uint64_t>(u));
        ends_.push_back(static_cast<uint64_t>(v));
        if (u < smallest_) smallest_ = u;
        if (u > largest_) largest_ = u;
        if (v < smallest_) smallest_ = v;
        if (v > largest_) largest_ = v;
    }
    // Renumbers, sorts and drops loops and repeats. Throws Input_error (line 0) when the
    // input names more than most_vertices distinct ids.
    Edge_list finish();

  private:
    std::vector<uint64_t> ends_; // the two ids of each entry, as unsigned bit patterns
    int64_t smallest_ = INT64_MAX;
    int64_t largest_ = INT64_MIN;
};

// Sorts keys whose values are below 2^bits (exposed for the benchmark of the tool).
void sort_keys(std::vector<uint64_t>& keys, unsigned bits);
