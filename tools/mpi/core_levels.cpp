// The distributed k-core peeling by rounds. Reads a rank's lists; writes only the levels it
// returns.
//
// Each rank keeps its remaining vertices in one array sorted by current degree, with the first
// place of each degree's bucket, as the solver's core ordering does: the vertices before front
// have left, and those from front on are sorted by degree. A round takes every vertex at front..
// whose degree is at most k, then lowers the degrees of their neighbours that remain: those owned
// here at once, the others by a message to their owners. A degree at most k needs no move, since
// all such vertices leave in the next round together.
#include "distributed_colouring.h"

#include <algorithm>

namespace {

class Peeling {
  public:
    explicit Peeling(const Rank_graph& graph) : graph_(graph), degree_(graph.owned), place_(graph.owned) {
        uint64_t most = 0;
        for (uint32_t v = 0; v < graph.owned; ++v) {
            degree_[v] = static_cast<uint32_t>(graph.degree(v));
            most = std::max<uint64_t>(most, degree_[v]);
        }
        bin_.assign(most + 2, 0);
        for (uint32_t v = 0; v < graph.owned; ++v) ++bin_[degree_[v] + 1];
        for (std::size_t d = 1; d < bin_.size(); ++d) bin_[d] += bin_[d - 1];
        order_.resize(graph.owned);
        std::vector<uint32_t> next(bin_.begin(), bin_.end() - 1);
        for (uint32_t v = 0; v < graph.owned; ++v) {
            place_[v] = next[degree_[v]]++;
            order_[place_[v]] = v;
        }
    }

    // Every round's exchange also tells each rank, in its note, whether the others took a vertex
    // and the least degree they held before it: a round in which no rank took one raises k to the
    // least degree over all ranks (none left: the peeling is done); every other round is a level.
    std::vector<uint32_t> run() {
        std::vector<uint32_t> level(graph_.owned, 0);
        uint32_t levels = 0;
        uint64_t k = 0;
        constexpr uint64_t took = uint64_t{1} << 63;
        constexpr uint64_t none_left = UINT32_MAX;
        for (;;) {
            const uint64_t least = front_ < graph_.owned ? degree_[order_[front_]] : none_left;
            const uint32_t end = first_above(k);
            const uint32_t leaving = front_;
            front_ = end;
            Mailbox<uint32_t> lowered(graph_.ranks);
            for (uint32_t p = leaving; p < end; ++p) {
                const uint32_t v = order_[p];
                level[v] = levels + 1;
                for (const uint32_t* w = graph_.list_begin(v); w != graph_.list_end(v); ++w) {
                    if (*w < graph_.owned) {
                        lower(*w, k);
                        continue;
                    }
                    const uint32_t vertex = graph_.number(*w);
                    lowered.post(graph_.owner_of(vertex), graph_.index_at_owner(vertex));
                }
            }
            std::vector<int> got;
            std::vector<uint64_t> notes;
            for (const uint32_t w : lowered.deliver(got, (end > leaving ? took : 0) | least, &notes)) lower(w, k);
            uint64_t least_of_all = none_left;
            bool any_took = false;
            for (const uint64_t note : notes) {
                any_took |= (note & took) != 0;
                least_of_all = std::min(least_of_all, note & ~took);
            }
            if (any_took)
                ++levels;
            else if (least_of_all == none_left)
                break;
            else
                k = std::max(k, least_of_all);
        }
        return level;
    }

  private:
    // The first place after the remaining vertices of degree at most k.
    uint32_t first_above(uint64_t k) const {
        if (k + 1 >= bin_.size()) return graph_.owned;
        return std::max(front_, bin_[k + 1]);
    }

    // One neighbour fewer for w, if it remains.
    void lower(uint32_t w, uint64_t k) {
        if (place_[w] < front_) return;
        const uint32_t d = degree_[w];
        if (d > k) {
            const uint32_t first = bin_[d];
            const uint32_t other = order_[first];
            order_[place_[w]] = other;
            place_[other] = place_[w];
            order_[first] = w;
            place_[w] = first;
            ++bin_[d];
        }
        degree_[w] = d - 1;
    }

    const Rank_graph& graph_;
    std::vector<uint32_t> degree_; // of each owned vertex, among the remaining ones (stale once it left)
    std::vector<uint32_t> place_;  // of each owned vertex in order_
    std::vector<uint32_t> order_;  // the owned vertices: those that left, then the rest by degree
    std::vector<uint32_t> bin_;    // bin_[d], d > k: the first place of degree d among the remaining
    uint32_t front_ = 0;           // the vertices at places before front_ have left
};

} // namespace

std::vector<uint32_t> peel_levels(const Rank_graph& graph) {
    return Peeling(graph).run();
}
