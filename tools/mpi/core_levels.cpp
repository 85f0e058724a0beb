// The distributed peeling by rounds (an approximate degeneracy order: the vertices of degree at
// most the average leave together, round after round, so that the rounds are few and the order
// follows the cores). Reads a rank's lists; writes only the levels it returns.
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
    Peeling(const Rank_graph& graph, std::size_t message_budget)
        : graph_(graph), message_budget_(message_budget), degree_(graph.owned), place_(graph.owned) {
        uint64_t most = 0;
        for (uint32_t v = 0; v < graph.owned; ++v) {
            degree_[v] = static_cast<uint32_t>(graph.degree(v));
            most = std::max<uint64_t>(most, degree_[v]);
            degree_sum_ += degree_[v];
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

    // Every round takes every remaining vertex whose degree is at most k, k being the average
    // degree of the remaining vertices over all ranks, rounded down (never less than it was): at
    // least the vertex of least degree leaves, and the rounds are few.
    std::vector<uint32_t> run() {
        std::vector<uint32_t> level(graph_.owned, 0);
        uint64_t k = 0;
        for (uint32_t levels = 1;; ++levels) {
            const uint64_t mine[2] = {graph_.owned - front_, degree_sum_};
            uint64_t all[2] = {0, 0};
            MPI_Allreduce(mine, all, 2, MPI_UINT64_T, MPI_SUM, MPI_COMM_WORLD);
            if (all[0] == 0) break;
            k = std::max(k, all[1] / all[0]);
            const uint32_t end = first_above(k);
            uint32_t next = front_;
            front_ = end;
            // The round's vertices leave in steps of at most message_budget messages; each
            // exchange's note tells whether a rank has more, and the round ends when none has.
            for (bool more = true; more;) {
                Mailbox<uint32_t> lowered(graph_.ranks);
                for (; next < end && lowered.posted() < message_budget_; ++next)
                    leave(order_[next], levels, k, level, lowered);
                std::vector<int> got;
                std::vector<uint64_t> notes;
                for (const uint32_t w : lowered.deliver(got, next < end ? 1 : 0, &notes)) lower(w, k);
                more = std::any_of(notes.begin(), notes.end(), [](uint64_t note) { return note != 0; });
            }
        }
        return level;
    }

  private:
    // Vertex v leaves at the level: the degrees of its neighbours that remain fall, those owned
    // elsewhere by a message.
    void leave(uint32_t v, uint32_t levels, uint64_t k, std::vector<uint32_t>& level, Mailbox<uint32_t>& lowered) {
        level[v] = levels;
        degree_sum_ -= degree_[v];
        for (const uint32_t* w = graph_.list_begin(v); w != graph_.list_end(v); ++w) {
            if (*w < graph_.owned) {
                lower(*w, k);
                continue;
            }
            const uint32_t vertex = graph_.number(*w);
            lowered.post(graph_.owner_of(vertex), graph_.index_at_owner(vertex));
        }
    }

    // The first place after the remaining vertices of degree at most k.
    uint32_t first_above(uint64_t k) const {
        if (k + 1 >= bin_.size()) return graph_.owned;
        return std::max(front_, bin_[k + 1]);
    }

    // One neighbour fewer for w, if it remains.
    void lower(uint32_t w, uint64_t k) {
        if (place_[w] < front_) return;
        --degree_sum_;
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
    std::size_t message_budget_;   // messages that leave a rank in one exchange, at most (and one list more)
    std::vector<uint32_t> degree_; // of each owned vertex, among the remaining ones (stale once it left)
    std::vector<uint32_t> place_;  // of each owned vertex in order_
    std::vector<uint32_t> order_;  // the owned vertices: those that left, then the rest by degree
    std::vector<uint32_t> bin_;    // bin_[d], d > k: the first place of degree d among the remaining
    uint32_t front_ = 0;           // the vertices at places before front_ have left
    uint64_t degree_sum_ = 0;      // of the degrees of the remaining vertices
};

} // namespace

std::vector<uint32_t> peel_levels(const Rank_graph& graph, std::size_t message_budget) {
    return Peeling(graph, message_budget).run();
}
