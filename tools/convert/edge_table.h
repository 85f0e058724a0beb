// Collecting the edges of a graph and turning them into the sorted list of distinct edges
// u < v over vertices 1..N that the solver's format wants.
//
// An edge is held as one 64-bit key (u << low_bits) | v with u < v, where low_bits is the bit
// width of N, so that keys sort as the pairs (u, v) do; N is limited to 2^32 - 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include <sys/mman.h>

// Large arrays come straight from mmap with transparent huge pages asked for: filling a
// gigabyte of edges then takes a few hundred page faults instead of a quarter million.
template <class T> struct Huge_page_allocator {
    using value_type = T;
    static constexpr std::size_t mapped_from = std::size_t{1} << 22;
    Huge_page_allocator() = default;
    template <class U> Huge_page_allocator(const Huge_page_allocator<U>&) {}
    T* allocate(std::size_t count) {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < mapped_from) return static_cast<T*>(::operator new(bytes));
        void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) throw std::bad_alloc();
        madvise(memory, bytes, MADV_HUGEPAGE);
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t count) {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < mapped_from)
            ::operator delete(memory);
        else
            munmap(memory, bytes);
    }
    template <class U> bool operator==(const Huge_page_allocator<U>&) const { return true; }
};

using Word_array = std::vector<uint64_t, Huge_page_allocator<uint64_t>>;

// The finished graph.
struct Edge_list {
    uint64_t vertex_count = 0;
    unsigned low_bits = 1;
    Word_array keys; // sorted, distinct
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

// What the tables of edges between vertices already numbered 1..n share: the key width and
// the counts of entries and loops.
class Numbered_table {
  protected:
    explicit Numbered_table(uint64_t n); // n at most most_vertices
    // Counts one entry; false for a loop, which is counted and dropped.
    bool count_entry(uint64_t u, uint64_t v) {
        ++entries_;
        if (u != v) return true;
        ++loops_;
        return false;
    }
    uint64_t key(uint64_t smaller, uint64_t larger) const { return (smaller << low_bits_) | larger; }
    // The list over vertices 1..n with the counts, its keys still to be given.
    Edge_list started_list() const;

    uint64_t n_;
    unsigned low_bits_;
    uint64_t entries_ = 0;
    uint64_t loops_ = 0;
};

// Edges between vertices already numbered 1..n (Matrix Market).
class Numbered_edges : Numbered_table {
  public:
    explicit Numbered_edges(uint64_t n) : Numbered_table(n) {}
    void add(uint64_t u, uint64_t v) {
        if (!count_entry(u, v)) return;
        if (u > v) std::swap(u, v);
        keys_.push_back(key(u, v));
    }
    // Sorts and drops repeats.
    Edge_list finish();

  private:
    Word_array keys_;
};

// Edges of a graph given as neighbour lists of vertices numbered 1..n (METIS), where every
// edge is listed once from each end. The entries listed by the smaller end and those listed
// by the larger end are kept apart, so that an edge listed twice from one end and never from
// the other still counts as listed at one end only.
class Listed_edges : Numbered_table {
  public:
    explicit Listed_edges(uint64_t n) : Numbered_table(n) {}
    // Vertex v lists neighbour u.
    void add(uint64_t v, uint64_t u) {
        if (!count_entry(v, u)) return;
        if (v < u)
            from_smaller_.push_back(key(v, u));
        else
            from_larger_.push_back(key(u, v));
    }
    uint64_t entries() const { return entries_; }
    // Sorts and merges the two listings: an edge listed from both ends is one edge, every
    // further listing from either end a repeat; an edge listed from one end only counts as
    // one-sided (and its further listings as repeats).
    Edge_list finish();

  private:
    Word_array from_smaller_;
    Word_array from_larger_;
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
    bool empty() const { return ends_.empty(); }
    // Renumbers, sorts and drops loops and repeats. Throws Input_error (line 0) when the
    // input names more than most_vertices distinct ids.
    Edge_list finish();

  private:
    Word_array ends_; // the two ids of each entry, as unsigned bit patterns
    int64_t smallest_ = INT64_MAX;
    int64_t largest_ = INT64_MIN;
};

// Sorts keys whose values are below 2^bits (exposed for the benchmark of the tool).
void sort_keys(Word_array& keys, unsigned bits);
