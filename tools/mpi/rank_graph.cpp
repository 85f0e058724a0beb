// The block layout of the vertices and the exchanges of values between ranks. Reads a rank's
// ghost tables and copies; writes only the values it is given.
#include "rank_graph.h"

#include <algorithm>

uint32_t block_first(uint32_t block_size, int rank) {
    return static_cast<uint32_t>(static_cast<uint64_t>(block_size) * static_cast<uint64_t>(rank) + 1);
}

uint32_t block_owned(uint32_t n, uint32_t block_size, int rank) {
    // Worked out in 64 bits so that a block starting far past n cannot wrap round and pass the
    // test below.
    const uint64_t first = static_cast<uint64_t>(block_size) * static_cast<uint64_t>(rank) + 1;
    // With n = 5 and blocks of 2, ranks 0 to 2 own 2, 2 and 1 vertices; rank 3 would start at 7,
    // where n - first + 1 would wrap.
    if (first > n) return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(block_size, n - first + 1));
}

void share_ghost_values(const Rank_graph& graph, std::vector<uint32_t>& values) {
    const auto ranks = static_cast<std::size_t>(graph.ranks);
    std::vector<int> parts(ranks, 0);
    for (const Ghost_copy& copy : graph.copies) ++parts[copy.rank];
    std::vector<std::size_t> start(ranks, 0);
    for (std::size_t r = 1; r < ranks; ++r) start[r] = start[r - 1] + static_cast<std::size_t>(parts[r - 1]);
    std::vector<uint32_t> out(graph.copies.size());
    // Each value is written at its slot in the receiver's ghost order, so no vertex numbers need
    // to travel with it.
    for (uint32_t v = 0; v < graph.owned; ++v)
        for (uint64_t c = graph.copy_offsets[v]; c < graph.copy_offsets[v + 1]; ++c)
            out[start[graph.copies[c].rank] + graph.copies[c].slot] = values[v];
    std::vector<int> got;
    const std::vector<uint32_t> in = exchange(out, parts, got);
    // Arrivals come in rank order and ghosts are grouped by owner, so one copy fills the ghost
    // part.
    std::copy(in.begin(), in.end(), values.begin() + graph.owned);
}

// Collective: every rank must call it with the same op, and all get the same result.
static uint64_t reduced(uint64_t value, MPI_Op op) {
    uint64_t result = 0;
    MPI_Allreduce(&value, &result, 1, MPI_UINT64_T, op, MPI_COMM_WORLD);
    return result;
}

uint64_t sum_over_ranks(uint64_t value) {
    return reduced(value, MPI_SUM);
}
uint64_t max_over_ranks(uint64_t value) {
    return reduced(value, MPI_MAX);
}
