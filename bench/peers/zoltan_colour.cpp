// sparsecol-peer-zoltan: Zoltan's distributed distance-1 colouring on the graph that
// sparsecol-mpi's reader loads, for the benchmark beside sparsecol-mpi.
//
//   mpirun -np P sparsecol-peer-zoltan -f FILE [-r ITERATIONS]
//
// Every rank reads its byte range of the file as sparsecol-mpi does (the same code), so that the
// two hold the same vertices and lists; Zoltan is then given them through its callbacks, with
// GRAPH_BUILD_TYPE=FAST_NO_DUP and RECOLORING_NUM_OF_ITERATIONS=ITERATIONS (default 0), and the
// colouring is checked by sparsecol-mpi's distributed check. The fast graph builds take a global
// id for an index: vertex v is id v - 1, so that the ids run from 0 over the ranks in order. Rank 0 prints one line:
//   read S colour S check S colours K proper 0|1 peak_bytes B (the largest rank's peak)
// with wall-clock seconds. Exit status 0 when the colouring is proper.
#include "distributed_colouring.h"
#include "distributed_read.h"

#include <zoltan.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

int object_count(void* data, int* error) {
    *error = ZOLTAN_OK;
    return static_cast<int>(static_cast<const Rank_graph*>(data)->owned);
}

void object_list(void* data, int, int, ZOLTAN_ID_PTR global_ids, ZOLTAN_ID_PTR local_ids, int, float*, int* error) {
    const auto& graph = *static_cast<const Rank_graph*>(data);
    for (uint32_t v = 0; v < graph.owned; ++v) {
        global_ids[v] = graph.first - 1 + v;
        local_ids[v] = v;
    }
    *error = ZOLTAN_OK;
}

void edge_counts(void* data, int, int, int count, ZOLTAN_ID_PTR, ZOLTAN_ID_PTR local_ids, int* edges, int* error) {
    const auto& graph = *static_cast<const Rank_graph*>(data);
    for (int i = 0; i < count; ++i) edges[i] = static_cast<int>(graph.degree(static_cast<uint32_t>(local_ids[i])));
    *error = ZOLTAN_OK;
}

void edge_lists(void* data, int, int, int count, ZOLTAN_ID_PTR, ZOLTAN_ID_PTR local_ids, int*, ZOLTAN_ID_PTR neighbours,
                int* owners, int, float*, int* error) {
    const auto& graph = *static_cast<const Rank_graph*>(data);
    std::size_t at = 0;
    for (int i = 0; i < count; ++i) {
        const auto v = static_cast<uint32_t>(local_ids[i]);
        for (const uint32_t* w = graph.list_begin(v); w != graph.list_end(v); ++w, ++at) {
            neighbours[at] = graph.number(*w) - 1;
            owners[at] = graph.owner_of(graph.number(*w));
        }
    }
    *error = ZOLTAN_OK;
}

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

uint64_t peak_bytes() {
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

int run(int argc, char** argv) {
    std::string file;
    std::string iterations = "0";
    for (int option = 0; (option = getopt(argc, argv, "f:r:")) != -1;) {
        if (option == 'f')
            file = optarg;
        else if (option == 'r')
            iterations = optarg;
        else
            return 2;
    }
    float version = 0;
    Zoltan_Initialize(argc, argv, &version);
    auto start = std::chrono::steady_clock::now();
    Rank_graph graph;
    if (read_distributed(file, graph,
                         std::max<uint64_t>((uint64_t{1} << 21) / static_cast<uint64_t>(graph.ranks), 4096))
            .fault)
        return 1;
    const double read = since(start);
    start = std::chrono::steady_clock::now();
    Zoltan_Struct* zoltan = Zoltan_Create(MPI_COMM_WORLD);
    Zoltan_Set_Param(zoltan, "DEBUG_LEVEL", "0");
    Zoltan_Set_Param(zoltan, "NUM_GID_ENTRIES", "1");
    Zoltan_Set_Param(zoltan, "NUM_LID_ENTRIES", "1");
    Zoltan_Set_Param(zoltan, "COLORING_PROBLEM", "DISTANCE-1");
    Zoltan_Set_Param(zoltan, "GRAPH_BUILD_TYPE", "FAST_NO_DUP");
    Zoltan_Set_Param(zoltan, "RECOLORING_NUM_OF_ITERATIONS", iterations.c_str());
    Zoltan_Set_Num_Obj_Fn(zoltan, object_count, &graph);
    Zoltan_Set_Obj_List_Fn(zoltan, object_list, &graph);
    Zoltan_Set_Num_Edges_Multi_Fn(zoltan, edge_counts, &graph);
    Zoltan_Set_Edge_List_Multi_Fn(zoltan, edge_lists, &graph);
    std::vector<ZOLTAN_ID_TYPE> ids(graph.owned);
    for (uint32_t v = 0; v < graph.owned; ++v) ids[v] = graph.first - 1 + v;
    std::vector<int> zoltan_colours(graph.owned);
    const int status = Zoltan_Color(zoltan, 1, static_cast<int>(graph.owned), ids.data(), zoltan_colours.data());
    Zoltan_Destroy(&zoltan);
    const double colour = since(start);
    start = std::chrono::steady_clock::now();
    std::vector<uint32_t> colours(graph.owned + graph.ghosts(), 0);
    uint32_t most = 0;
    for (uint32_t v = 0; v < graph.owned; ++v) {
        colours[v] = static_cast<uint32_t>(zoltan_colours[v]);
        most = std::max(most, colours[v]);
    }
    const auto count = static_cast<uint32_t>(max_over_ranks(most));
    const bool proper = status == ZOLTAN_OK && colouring_is_proper(graph, colours, count);
    const double check = since(start);
    const uint64_t peak = max_over_ranks(peak_bytes());
    if (graph.rank == 0)
        std::printf("read %.2f colour %.2f check %.2f colours %u proper %d peak_bytes %llu\n", read, colour, check,
                    count, proper ? 1 : 0, static_cast<unsigned long long>(peak));
    return proper ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    MPI_Init(&argc, &argv);
    const int status = run(argc, argv);
    MPI_Finalize();
    return status;
}
