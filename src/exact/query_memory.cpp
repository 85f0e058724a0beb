// The memory estimate of a query. CaDiCaL keeps every clause with a header, its literals and two
// watches, and per variable its assignment, phases, scores and links; measured on the encodings
// of the shared graphs (peak resident size over literals added: 59 to 69 bytes), the
// total stays below query_bytes_per_literal per literal once learnt clauses are counted too.
#include "exact/query_memory.h"

#include "exact/colouring_encoding.h"
#include "state/memory_admission.h"

#include <climits>

static constexpr uint64_t query_bytes_per_literal = 80;
static constexpr uint64_t query_fixed_bytes = uint64_t{64} << 20;

uint64_t query_bytes(int64_t n, int64_t m, int32_t k) {
    const Encoding_size size = encoding_size(n, m, k);
    return static_cast<uint64_t>(size.literals) * query_bytes_per_literal + query_fixed_bytes;
}

std::optional<std::string> query_numbering_shortfall(int64_t n, int64_t m, int32_t k) {
    const Encoding_size size = encoding_size(n, m, k);
    if (size.variables >= INT_MAX)
        return std::to_string(size.variables) + " variables, more than the solver can number";
    return std::nullopt;
}

std::optional<std::string> query_shortfall(int64_t n, int64_t m, int32_t k) {
    if (auto numbering = query_numbering_shortfall(n, m, k)) return numbering;
    const uint64_t need = query_bytes(n, m, k);
    const Memory_room room = measure_memory_room();
    if (need <= room.bytes) return std::nullopt;
    return "needs about " + std::to_string(need >> 20) + " MiB, " + std::to_string(room.bytes >> 20) + " MiB left (" +
           room.limit + ")";
}
