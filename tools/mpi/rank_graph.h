// What one rank of sparsecol-mpi holds of the graph, and the exchanges between ranks.
//
// The vertices 1..n are dealt out in blocks of consecutive numbers: rank r owns block_size
// vertices from r * block_size + 1 on (the last ranks fewer, or none). A rank keeps the whole
// neighbour list of every vertex it owns and, for the neighbours that other ranks own (its
// ghosts), only their numbers and the values that the algorithms exchange (levels, colours).
// Within a rank a vertex is a local index: 0..owned-1 for its own vertices in number order,
// owned + p for the ghost at position p of the ghost table.
#pragma once

#include <mpi.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

struct Free_entries {
    void operator()(uint32_t* block) const { std::free(block); }
};

// Where an owned vertex stands in another rank's ghost table: that rank and the position within
// the part of its table that this rank owns (its ghost_begin[this rank] being position 0).
struct Ghost_copy {
    uint32_t rank;
    uint32_t slot;
};

struct Rank_graph {
    int rank = 0;
    int ranks = 1;
    uint32_t n = 0;          // vertices of the graph
    uint32_t block_size = 1; // vertices per rank: n / ranks rounded up, at least 1
    uint32_t first = 1;      // the first vertex owned (its number in the file)
    uint32_t owned = 0;      // vertices owned: first .. first + owned - 1
    uint64_t edges = 0;      // distinct edges of the whole graph

    // The list of owned vertex v is entries[offsets[v] .. offsets[v+1]), each neighbour once, as
    // local indices in increasing order (so its owned neighbours first); the block is taken with
    // malloc so that it can shrink in place.
    std::vector<uint64_t> offsets;
    std::unique_ptr<uint32_t[], Free_entries> entries;

    std::vector<uint32_t> ghost_ids;   // the ghosts' vertex numbers, increasing (so grouped by owner)
    std::vector<uint32_t> ghost_begin; // ranks+1: owner r's ghosts are positions ghost_begin[r] ..< ghost_begin[r+1]

    // The ghost copies of owned vertex v: copies[copy_offsets[v] .. copy_offsets[v+1]), by rank.
    std::vector<uint64_t> copy_offsets;
    std::vector<Ghost_copy> copies;

    uint32_t ghosts() const { return static_cast<uint32_t>(ghost_ids.size()); }
    uint64_t degree(uint32_t v) const { return offsets[v + 1] - offsets[v]; }
    const uint32_t* list_begin(uint32_t v) const { return entries.get() + offsets[v]; }
    const uint32_t* list_end(uint32_t v) const { return entries.get() + offsets[v + 1]; }
    // The end of the owned neighbours at the front of v's list.
    const uint32_t* owned_end(uint32_t v) const { return std::lower_bound(list_begin(v), list_end(v), owned); }
    // The vertex number of a local index.
    uint32_t number(uint32_t local) const { return local < owned ? first + local : ghost_ids[local - owned]; }
    int owner_of(uint32_t vertex) const { return static_cast<int>((vertex - 1) / block_size); }
    // The local index of a vertex at its owner.
    uint32_t index_at_owner(uint32_t vertex) const { return (vertex - 1) % block_size; }
    // The local index here of the ghost that rank source owns and lists at slot.
    uint32_t ghost_from(int source, uint32_t slot) const { return owned + ghost_begin[source] + slot; }
};

// The first vertex and the number of vertices that rank owns of n in blocks of block_size.
uint32_t block_first(uint32_t block_size, int rank);
uint32_t block_owned(uint32_t n, uint32_t block_size, int rank);

// Sends to every rank its part of out (parts[r] items for rank r, in rank order) and returns
// what every rank sent here, in rank order, with got[r] the items from rank r. With notes, each
// rank's note also reaches every rank (notes[r] from rank r), in the same collective step as the
// counts, so that a loop of rounds learns the state of all ranks without a step of its own.
template <class T>
std::vector<T> exchange(const std::vector<T>& out, const std::vector<int>& parts, std::vector<int>& got,
                        uint64_t note = 0, std::vector<uint64_t>* notes = nullptr);

// Items bound for ranks, gathered one by one and sent at once.
template <class T> class Mailbox {
  public:
    explicit Mailbox(int ranks) : boxes_(static_cast<std::size_t>(ranks)) {}
    void post(int rank, const T& item) { boxes_[static_cast<std::size_t>(rank)].push_back(item); }
    std::size_t posted() const {
        std::size_t total = 0;
        for (const auto& box : boxes_) total += box.size();
        return total;
    }
    // Sends everything posted (the boxes are emptied) and returns what arrived, got[r] from rank
    // r; note and notes as for exchange.
    std::vector<T> deliver(std::vector<int>& got, uint64_t note = 0, std::vector<uint64_t>* notes = nullptr);

  private:
    std::vector<std::vector<T>> boxes_;
};

// Sends every ghost's value: values holds owned + ghosts slots; the owned ones are sent, the
// ghost ones are overwritten with what their owners sent.
void share_ghost_values(const Rank_graph& graph, std::vector<uint32_t>& values);

uint64_t sum_over_ranks(uint64_t value);
uint64_t max_over_ranks(uint64_t value);

// What one rank tells another before the items: how many, and its note.
struct Exchange_head {
    uint64_t count;
    uint64_t note;
};

template <class T>
std::vector<T> exchange(const std::vector<T>& out, const std::vector<int>& parts, std::vector<int>& got, uint64_t note,
                        std::vector<uint64_t>* notes) {
    const auto ranks = parts.size();
    std::vector<Exchange_head> heads(ranks), arrived(ranks);
    for (std::size_t r = 0; r < ranks; ++r) heads[r] = {static_cast<uint64_t>(parts[r]), note};
    MPI_Alltoall(heads.data(), sizeof(Exchange_head), MPI_BYTE, arrived.data(), sizeof(Exchange_head), MPI_BYTE,
                 MPI_COMM_WORLD);
    got.assign(ranks, 0);
    if (notes != nullptr) notes->assign(ranks, 0);
    for (std::size_t r = 0; r < ranks; ++r) {
        got[r] = static_cast<int>(arrived[r].count);
        if (notes != nullptr) (*notes)[r] = arrived[r].note;
    }
    std::vector<int> send_bytes(ranks), send_at(ranks), receive_bytes(ranks), receive_at(ranks);
    int sent = 0;
    int received = 0;
    for (std::size_t r = 0; r < ranks; ++r) {
        send_bytes[r] = parts[r] * static_cast<int>(sizeof(T));
        send_at[r] = sent;
        sent += send_bytes[r];
        receive_bytes[r] = got[r] * static_cast<int>(sizeof(T));
        receive_at[r] = received;
        received += receive_bytes[r];
    }
    std::vector<T> in(static_cast<std::size_t>(received) / sizeof(T));
    MPI_Alltoallv(out.data(), send_bytes.data(), send_at.data(), MPI_BYTE, in.data(), receive_bytes.data(),
                  receive_at.data(), MPI_BYTE, MPI_COMM_WORLD);
    return in;
}

template <class T>
std::vector<T> Mailbox<T>::deliver(std::vector<int>& got, uint64_t note, std::vector<uint64_t>* notes) {
    std::vector<T> out;
    out.reserve(posted());
    std::vector<int> parts;
    for (auto& box : boxes_) {
        parts.push_back(static_cast<int>(box.size()));
        out.insert(out.end(), box.begin(), box.end());
        box.clear();
    }
    return exchange(out, parts, got, note, notes);
}
