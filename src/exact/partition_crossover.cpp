// The greedy partition crossover. Reads the two parents, writes only the child it returns.
//
// Each parent's classes are listed once (members[c] in vertex order); size[c] counts the members
// of class c not yet placed in the child. Placing a vertex lowers the size of its class in both
// parents, so that the largest class is read off the sizes; a chosen class's members are walked
// once, skipping those already placed, so a crossover costs O(n + k^2).
#include "exact/partition_crossover.h"

namespace {

// One parent's classes over the vertices not yet placed.
struct Parent_classes {
    const std::vector<int32_t>& colour;
    std::vector<std::vector<int32_t>> members;
    std::vector<int64_t> size;

    Parent_classes(const std::vector<int32_t>& parent, int32_t k)
        : colour(parent), members(static_cast<std::size_t>(k)), size(static_cast<std::size_t>(k), 0) {
        for (std::size_t v = 0; v < parent.size(); ++v) {
            members[parent[v]].push_back(static_cast<int32_t>(v));
            ++size[parent[v]];
        }
    }
};

} // namespace

// The class of p with the most vertices not yet placed, ties drawn uniformly.
static int32_t largest_class(const Parent_classes& p, std::mt19937_64& random) {
    int32_t largest = 0;
    uint64_t ties = 0;
    for (int32_t c = 0; c < static_cast<int32_t>(p.size.size()); ++c) {
        if (p.size[c] < p.size[largest]) continue;
        if (p.size[c] > p.size[largest]) {
            largest = c;
            ties = 1;
        } else if (std::uniform_int_distribution<uint64_t>(0, ties++)(random) == 0) {
            largest = c;
        }
    }
    return largest;
}

std::vector<int32_t> greedy_partition_crossover(const std::vector<int32_t>& first, const std::vector<int32_t>& second,
                                                int32_t k, std::mt19937_64& random) {
    Parent_classes parents[2] = {Parent_classes(first, k), Parent_classes(second, k)};
    std::vector<int32_t> child(first.size(), -1);
    for (int32_t step = 0; step < k; ++step) {
        Parent_classes& giver = parents[step % 2];
        const int32_t c = largest_class(giver, random);
        if (giver.size[c] == 0) break;
        for (const int32_t v : giver.members[c]) {
            if (child[v] >= 0) continue;
            child[v] = step;
            for (Parent_classes& p : parents) --p.size[p.colour[v]];
        }
    }
    for (int32_t& c : child)
        if (c < 0) c = std::uniform_int_distribution<int32_t>(0, k - 1)(random);
    return child;
}
