// The process-wide search state that every algorithm of the solver reads and writes.
//
// Vertices are the numbers 1..n of the instance file, stored as stored_t; every per-vertex
// container has n+1 slots and slot 0 is never a vertex. Colours are stored_t values 0, 1, ...;
// -1 means uncoloured (in colourings) or absent (in position tables). Per-colour containers
// also have n+1 slots, since n vertices never need more than n colours. Every stored value lies
// in -1..n, which the reader guarantees by refusing n above most_stored_vertices; arithmetic that
// can leave that range (counts, sums, draws, comparisons with the 64-bit scalars) widens first.
//
// Neighbour lists are simple once the reader has returned: no vertex lists itself and no
// neighbour stands twice in one list.
//
// Scratch containers are left in the state their comment gives between two operations, and
// every user resets what it touched by walking the same lists again, never by sweeping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

// The stored width of vertices, colours, positions in vertex arrays and per-vertex or
// per-colour counters.
using stored_t = int32_t;

// The largest vertex count whose n+1 slots, and every vertex, colour and position, fit in stored_t.
inline constexpr int64_t most_stored_vertices = int64_t{std::numeric_limits<stored_t>::max()} - 1;

// A vertex set with constant-time removal by exchange with the last element.
// Invariant: index[vec[p]] == p for every position p of vec; every other slot of index is -1.
struct Vertex_vec_with_index {
    std::vector<stored_t> vec;   // the members, in the order that appends and removals leave
    std::vector<stored_t> index; // n+1 slots: position of each vertex in vec, or -1

    // Adds v (not a member) at the end of vec.
    void append(stored_t v) {
        index[v] = static_cast<stored_t>(vec.size());
        vec.push_back(v);
    }

    // Removes member v: the last element takes v's position. Also right when v is last.
    void remove(stored_t v) {
        const stored_t last = vec.back();
        index[last] = index[v];
        vec[index[v]] = last;
        vec.pop_back();
        index[v] = -1;
    }
};

// A neighbour list: a slice of neighbour_entries that this list alone uses. It only shrinks
// from the back; moving it hands the slice over and leaves the source empty, so a list is never
// copied and no two lists share an entry. It holds at most n-1 entries (the lists are simple),
// so its size is kept in 32 bits; the header is packed to 12 bytes, its pointer aligned to 4.
#pragma pack(push, 4)
class Neighbour_list {
  public:
    Neighbour_list() = default;
    Neighbour_list(stored_t* first, std::size_t size) : first_(first), size_(static_cast<uint32_t>(size)) {}
    Neighbour_list(const Neighbour_list&) = delete;
    Neighbour_list& operator=(const Neighbour_list&) = delete;
    Neighbour_list(Neighbour_list&& other) noexcept : first_(other.first_), size_(other.size_) {
        other.first_ = nullptr;
        other.size_ = 0;
    }
    Neighbour_list& operator=(Neighbour_list&& other) noexcept {
        if (this == &other) return *this;
        first_ = other.first_;
        size_ = other.size_;
        other.first_ = nullptr;
        other.size_ = 0;
        return *this;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    stored_t& operator[](std::size_t p) { return first_[p]; }
    const stored_t& operator[](std::size_t p) const { return first_[p]; }
    stored_t* begin() { return first_; }
    stored_t* end() { return first_ + size_; }
    const stored_t* begin() const { return first_; }
    const stored_t* end() const { return first_ + size_; }
    stored_t* data() { return first_; }
    const stored_t* data() const { return first_; }
    stored_t& front() { return first_[0]; }
    const stored_t& front() const { return first_[0]; }
    stored_t& back() { return first_[size_ - 1]; }
    const stored_t& back() const { return first_[size_ - 1]; }
    void pop_back() { --size_; }

  private:
    stored_t* first_ = nullptr;
    uint32_t size_ = 0;
};
#pragma pack(pop)
static_assert(sizeof(Neighbour_list) == 12);

// A growable list of stored_t whose header is one pointer: null while the list has never held an
// entry, else a block that holds its size, its capacity and its entries. clear() keeps the block,
// so a list takes again as many entries as it ever held without allocating. A list holds at most
// n-1 entries, so size and capacity are kept in 32 bits.
class Compact_list {
  public:
    Compact_list() = default;
    Compact_list(const Compact_list&) = delete;
    Compact_list& operator=(const Compact_list&) = delete;
    Compact_list(Compact_list&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    Compact_list& operator=(Compact_list&& other) noexcept {
        std::swap(block_, other.block_);
        return *this;
    }
    ~Compact_list() { std::free(block_); }

    std::size_t size() const { return block_ == nullptr ? 0 : block_->size; }
    std::size_t capacity() const { return block_ == nullptr ? 0 : block_->capacity; }
    bool empty() const { return size() == 0; }
    const stored_t* begin() const { return block_ == nullptr ? nullptr : block_->entries(); }
    const stored_t* end() const { return begin() + size(); }
    stored_t front() const { return block_->entries()[0]; }
    void push_back(stored_t v) {
        if (block_ == nullptr || block_->size == block_->capacity) grow();
        block_->entries()[block_->size++] = v;
    }
    void clear() {
        if (block_ != nullptr) block_->size = 0;
    }

  private:
    // The entries follow the block's two counts.
    struct Block {
        uint32_t size;
        uint32_t capacity;
        stored_t* entries() { return reinterpret_cast<stored_t*>(this + 1); }
        const stored_t* entries() const { return reinterpret_cast<const stored_t*>(this + 1); }
    };

    // Doubles the capacity (4 entries at first), the entries kept; throws std::bad_alloc when no
    // memory is left.
    void grow();

    Block* block_ = nullptr;
};
static_assert(sizeof(Compact_list) == sizeof(void*));

// Releases a block taken with std::malloc or std::calloc.
struct Free_block {
    template <class T> void operator()(T* block) const { std::free(block); }
};

// Graph.
// The entries of every neighbour list in one block, list after list in vertex order.
extern std::unique_ptr<stored_t[], Free_block> neighbour_entries;
// n+1 lists: neighbours in the reduced graph; removed vertices have empty lists; its length n+1 never changes.
extern std::vector<Neighbour_list> adjacency_list;
// Vertices not yet removed by the reduction; vec starts as 1..n.
extern Vertex_vec_with_index remaining_vertex;

// Colourings and bounds.
// n+1 slots: colouring of the current pass; all -1 between passes.
extern std::vector<stored_t> vertex_color;
// Colours opened by the current pass (0..color_num-1).
extern uint64_t color_num;
// The incumbent over all n vertices; empty until the first commit, then n+1.
extern std::vector<stored_t> best_vertex_color;
// Colours of the incumbent; n+1 while there is no colouring yet.
extern uint64_t best_color_num;
// Largest clique found so far: the lower bound, only ever raised.
extern int64_t max_clique_size;
// The vertices of the largest clique found, max_clique_size of them once a clique was found.
extern std::vector<stored_t> best_clique;
// Processor seconds from start_t to the incumbent (or to proving it optimal).
extern double best_time;
// Processor seconds from start_t to the last successful reduction.
extern double reduce_time;
// The value of clock() at the start of the search.
extern std::clock_t start_t;

// Parameters of the clique search.
// Random samples per pick in the clique search; 1 at start, doubled or reset by the search loop.
extern uint64_t bms_count;
// The clique search tries (remaining vertices / proportion) start vertices, at least one.
extern int32_t proportion;

// Scratch containers, sized n+1 by the reader.
// One mark per vertex or per colour; all clear between operations.
extern std::vector<bool> indicator;
// Per colour, coloured neighbours of the vertex being coloured; all 0 between vertices.
extern std::vector<stored_t> color_indicator;
// Per colour, those neighbours; all empty between vertices, storage kept.
extern std::vector<Compact_list> conflict_vertex_in_color;
// Per vertex: candidate degree (clique search), saturation degree (saturation pass), current degree
// (core ordering) or position in one neighbour list (reduction); no invariant, every user sets the
// slots it reads before reading.
extern std::vector<stored_t> candidate_degree;

// Orderings.
// The remaining vertices in core order, rebuilt by every core-order pass.
extern std::vector<stored_t> vertex_sorted;
// Saturation pass: uncoloured vertices grouped in buckets, then the coloured tail.
extern std::vector<stored_t> vertex_vec;
// n+1 slots: position of each vertex in vertex_vec; all 0 after the reader.
extern std::vector<stored_t> index_vertex_vec;
// Saturation pass: first position of each bucket in vertex_vec.
extern std::vector<stored_t> sat_begin_pos;

// Reduction stacks: one frame per successful reduction, oldest first, never popped; equal lengths between operations.
// The vertices removed together, in the order taken.
extern std::vector<std::vector<stored_t>> all_independent_set;
// The bound with which they were removed.
extern std::vector<uint64_t> all_lb;
// Each removed vertex's neighbour list at its removal.
extern std::vector<std::vector<Neighbour_list>> all_independent_set_adjacency_list;

// Returns every global above to its program-start state (empty containers, zero scalars), so
// that one process can load several instances in turn (tests, fuzzing).
void clear_shared_state();

// Processor seconds since start_t, as every reported time is computed. Reads the clock once.
double seconds_since_start();
// The same processor seconds since start_t, read through clock_gettime (the clock that the C
// library's clock() reads) rather than clock(): for the figures of -v alone, so that asking for
// them adds no call of clock() and a run under a replaced clock() makes the same calls with or
// without -v.
double progress_seconds_since_start();
