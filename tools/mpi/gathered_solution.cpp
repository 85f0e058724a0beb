// The gathering of the colours at rank 0 and the solution file. Reads every rank's colours of its
// own vertices; writes the file at rank 0 with Output_file, as the solver writes its own.
#include "gathered_solution.h"

#include "state/messages.h"
#include "state/output_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Colours per message from a rank to rank 0.
constexpr uint32_t gather_block = uint32_t{1} << 18;

void write_colours(std::FILE* out, uint32_t first, const uint32_t* colours, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) std::fprintf(out, "l %u %u\n", first + i, colours[i]);
}

// Every rank's colours in vertex order, block by block, to rank 0's file (out: nullptr elsewhere).
void gather_colours(std::FILE* out, const Rank_graph& graph, const std::vector<uint32_t>& colours) {
    if (graph.rank != 0) {
        for (uint32_t at = 0; at < graph.owned; at += gather_block)
            MPI_Send(colours.data() + at, static_cast<int>(std::min(gather_block, graph.owned - at)), MPI_UINT32_T, 0,
                     3, MPI_COMM_WORLD);
        return;
    }
    write_colours(out, graph.first, colours.data(), graph.owned);
    std::vector<uint32_t> block(gather_block);
    for (int r = 1; r < graph.ranks; ++r) {
        const uint32_t first = block_first(graph.block_size, r);
        const uint32_t owned = block_owned(graph.n, graph.block_size, r);
        for (uint32_t at = 0; at < owned; at += gather_block) {
            const uint32_t count = std::min(gather_block, owned - at);
            MPI_Recv(block.data(), static_cast<int>(count), MPI_UINT32_T, r, 3, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
            write_colours(out, first + at, block.data(), count);
        }
    }
}

// The instance's name on one comment line.
std::string one_line(const std::string& text) {
    std::string line = text;
    for (char& c : line)
        if (static_cast<unsigned char>(c) < ' ' || c == '\x7f') c = '?';
    return line;
}

} // namespace

bool write_gathered_solution(const std::string& target, const Solution_claim& claim, const Rank_graph& graph,
                             const std::vector<uint32_t>& colours) {
    Output_file file(".sparsecol-solution-");
    int opened = graph.rank == 0 ? file.open(target) : 1;
    MPI_Bcast(&opened, 1, MPI_INT, 0, MPI_COMM_WORLD);
    std::FILE* const out = graph.rank == 0 && opened ? file.stream() : nullptr;
    if (opened) {
        if (out != nullptr) {
            std::fprintf(out, "c solution of sparsecol-mpi\n");
            std::fprintf(out, "c instance %s\n", one_line(claim.instance).c_str());
            std::fprintf(out, "c seed %llu\n", static_cast<unsigned long long>(claim.seed));
            std::fprintf(out, "c ranks %d\n", graph.ranks);
            std::fprintf(out, "s col %u\n", claim.colour_count);
            std::fprintf(out, "b %zu\n", claim.clique.size());
        }
        gather_colours(out, graph, colours);
    }
    int written = 0;
    if (graph.rank == 0) {
        if (opened) {
            std::fprintf(out, "k %zu\n", claim.clique.size());
            for (const uint32_t v : claim.clique) std::fprintf(out, "q %u\n", v);
        }
        written = opened && file.commit();
        if (!written)
            explain(target == "-" ? "standard output" : target,
                    std::string("cannot write the solution: ") + std::strerror(file.error()));
    }
    MPI_Bcast(&written, 1, MPI_INT, 0, MPI_COMM_WORLD);
    return written != 0;
}
