// The clique search among the owned vertices. Reads a rank's lists; writes nothing but the
// clique it returns. Its random numbers come from a generator of its own, seeded from the seed
// and the rank.
//
// A start's candidates are its owned neighbours; each step draws up to samples candidates (all
// of them when there are no more), picks the one with the most candidates in its list (the first
// drawn on ties), adds it to the clique and keeps only the candidates in its list. A start is
// given up as soon as its clique and candidates together cannot beat the best one. The search
// counts the entries it reads and takes no new start once they reach work_per_entry times the
// rank's list entries: a bound on its time that, unlike a clock, gives the same clique for the
// same seed.
#include "distributed_colouring.h"

#include <algorithm>
#include <bit>
#include <random>

namespace {

// The entries the search may read, per entry of the rank's lists.
constexpr uint64_t work_per_entry = 16;

class Clique_search {
  public:
    Clique_search(const Rank_graph& graph, uint64_t seed) : graph_(graph), mark_(graph.owned, 0) {
        random_.seed(tie_break(seed, static_cast<uint32_t>(graph.rank)));
    }

    std::vector<uint32_t> run(uint64_t proportion, uint64_t samples) {
        const uint32_t m = graph_.owned;
        if (m == 0) return {};
        best_ = {0};
        std::vector<uint32_t> starts(m);
        for (uint32_t v = 0; v < m; ++v) starts[v] = v;
        const uint64_t tries = std::max<uint64_t>(1, m / proportion);
        const uint64_t budget = work_per_entry * graph_.offsets[m] + m;
        for (uint64_t t = 0; t < tries && t < m && work_ < budget; ++t) {
            std::uniform_int_distribution<uint64_t> pick(t, m - 1);
            std::swap(starts[t], starts[pick(random_)]);
            grow(starts[t], samples);
        }
        std::vector<uint32_t> clique;
        for (const uint32_t v : best_) clique.push_back(graph_.number(v));
        std::sort(clique.begin(), clique.end());
        return clique;
    }

  private:
    // The number of candidates in v's list, from the cheaper side: the marks of v's owned
    // neighbours, read in order, or each candidate looked up in v's list (sorted), a search that
    // costs about four reads in order per step.
    uint64_t candidate_degree(uint32_t v, const std::vector<uint32_t>& candidates) {
        const uint32_t* const begin = graph_.list_begin(v);
        const uint32_t* const end = graph_.owned_end(v);
        const auto length = static_cast<uint64_t>(end - begin);
        uint64_t count = 0;
        const uint64_t search = 4 * candidates.size() * static_cast<uint64_t>(std::bit_width(length));
        if (length <= search) {
            work_ += length;
            for (const uint32_t* w = begin; w != end; ++w) count += mark_[*w];
            return count;
        }
        work_ += search;
        for (const uint32_t c : candidates) count += std::binary_search(begin, end, c);
        return count;
    }

    uint32_t choose(const std::vector<uint32_t>& candidates, uint64_t samples) {
        const bool all = candidates.size() <= samples;
        const uint64_t draws = all ? candidates.size() : samples;
        std::uniform_int_distribution<std::size_t> pick(0, candidates.size() - 1);
        uint32_t chosen = 0;
        uint64_t chosen_degree = 0;
        for (uint64_t d = 0; d < draws; ++d) {
            const uint32_t y = all ? candidates[d] : candidates[pick(random_)];
            const uint64_t degree = candidate_degree(y, candidates);
            if (d == 0 || degree > chosen_degree) {
                chosen = y;
                chosen_degree = degree;
            }
        }
        return chosen;
    }

    void grow(uint32_t start, uint64_t samples) {
        std::vector<uint32_t> clique = {start};
        std::vector<uint32_t> candidates;
        candidates.assign(graph_.list_begin(start), graph_.owned_end(start));
        while (!candidates.empty() && clique.size() + candidates.size() > best_.size()) {
            for (const uint32_t c : candidates) mark_[c] = 1;
            const uint32_t chosen = choose(candidates, samples);
            for (const uint32_t c : candidates) mark_[c] = 0;
            clique.push_back(chosen);
            const uint32_t* const end = graph_.owned_end(chosen);
            work_ += 2 * static_cast<uint64_t>(end - graph_.list_begin(chosen)) + candidates.size();
            for (const uint32_t* w = graph_.list_begin(chosen); w != end; ++w) mark_[*w] = 1;
            std::erase_if(candidates, [this](uint32_t c) { return mark_[c] == 0; });
            for (const uint32_t* w = graph_.list_begin(chosen); w != end; ++w) mark_[*w] = 0;
        }
        if (clique.size() > best_.size()) best_ = std::move(clique);
    }

    const Rank_graph& graph_;
    std::vector<uint8_t> mark_; // 1 for a candidate of the clique being grown, else 0; all 0 between steps
    std::mt19937_64 random_;
    std::vector<uint32_t> best_;
    uint64_t work_ = 0; // entries read so far
};

} // namespace

std::vector<uint32_t> local_clique(const Rank_graph& graph, uint64_t seed, uint64_t proportion, uint64_t samples) {
    return Clique_search(graph, seed).run(proportion, samples);
}
