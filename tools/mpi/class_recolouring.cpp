// The recolouring by classes (one round of iterated greedy). Reads a rank's lists and ghost
// copies; replaces the colours it is given.
//
// The classes are taken in the order given. While class c is taken, a neighbour in a class taken
// before has its new colour already (owned here, or sent in an earlier step), one in a class
// still to come has none yet (0), and none is in class c, since a class is an independent set.
// Each step ends with the new colours of the class sent to their ghost copies.
#include "distributed_colouring.h"

#include <algorithm>
#include <random>

namespace {

struct Ghost_colour {
    uint32_t slot;
    uint32_t colour;
};

} // namespace

std::vector<uint32_t> class_order(const Rank_graph& graph, const std::vector<uint32_t>& colours, uint32_t colour_count,
                                  Class_order order, uint64_t seed) {
    std::vector<uint32_t> classes(colour_count);
    for (uint32_t c = 0; c < colour_count; ++c) classes[c] = colour_count - c;
    if (order == Class_order::reverse) return classes;
    if (order == Class_order::shuffled) {
        std::mt19937_64 random(seed);
        std::shuffle(classes.begin(), classes.end(), random);
        return classes;
    }
    std::vector<uint64_t> mine(static_cast<std::size_t>(colour_count) + 1, 0);
    for (uint32_t v = 0; v < graph.owned; ++v) ++mine[colours[v]];
    std::vector<uint64_t> size(mine.size(), 0);
    MPI_Allreduce(mine.data(), size.data(), static_cast<int>(mine.size()), MPI_UINT64_T, MPI_SUM, MPI_COMM_WORLD);
    std::stable_sort(classes.begin(), classes.end(), [&size](uint32_t a, uint32_t b) { return size[a] > size[b]; });
    return classes;
}

uint32_t recolour_by_classes(const Rank_graph& graph, std::vector<uint32_t>& colours, uint32_t colour_count,
                             const std::vector<uint32_t>& order) {
    // The owned vertices by old colour: class c is by_class[class_begin[c] .. class_begin[c+1]).
    std::vector<uint64_t> class_begin(static_cast<std::size_t>(colour_count) + 2, 0);
    for (uint32_t v = 0; v < graph.owned; ++v) ++class_begin[colours[v] + 1];
    for (std::size_t c = 1; c < class_begin.size(); ++c) class_begin[c] += class_begin[c - 1];
    std::vector<uint32_t> by_class(graph.owned);
    {
        std::vector<uint64_t> next(class_begin.begin(), class_begin.end() - 1);
        for (uint32_t v = 0; v < graph.owned; ++v) by_class[next[colours[v]]++] = v;
    }
    std::vector<uint32_t> fresh(colours.size(), 0);
    std::vector<uint64_t> used;
    uint64_t stamp = 0;
    uint32_t most = 0;
    for (const uint32_t c : order) {
        Mailbox<Ghost_colour> mail(graph.ranks);
        for (uint64_t i = class_begin[c]; i < class_begin[c + 1]; ++i) {
            const uint32_t v = by_class[i];
            ++stamp;
            for (const uint32_t* w = graph.list_begin(v); w != graph.list_end(v); ++w) {
                const uint32_t taken = fresh[*w];
                if (taken >= used.size()) used.resize(taken + 1, 0);
                used[taken] = stamp;
            }
            uint32_t least = 1;
            while (least < used.size() && used[least] == stamp) ++least;
            fresh[v] = least;
            most = std::max(most, least);
            for (uint64_t k = graph.copy_offsets[v]; k < graph.copy_offsets[v + 1]; ++k)
                mail.post(static_cast<int>(graph.copies[k].rank), {graph.copies[k].slot, least});
        }
        std::vector<int> got;
        const std::vector<Ghost_colour> arrived = mail.deliver(got);
        std::size_t at = 0;
        for (int source = 0; source < graph.ranks; ++source)
            for (int k = 0; k < got[static_cast<std::size_t>(source)]; ++k, ++at)
                fresh[graph.ghost_from(source, arrived[at].slot)] = arrived[at].colour;
    }
    colours = std::move(fresh);
    return static_cast<uint32_t>(max_over_ranks(most));
}
