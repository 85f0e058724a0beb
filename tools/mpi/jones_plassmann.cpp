// The Jones-Plassmann colouring. Reads a rank's lists, ghost copies and the levels; writes only
// the colours it returns.
//
// The dense core (the first vertices of the order, up to a number of list entries among
// themselves) is gathered at rank 0 and coloured there first: the order's longest chains lie in
// it, and would cost a round for each step from rank to rank.
//
// waiting[v] counts the neighbours of owned v of higher priority still without a colour; v is
// ready at 0. A rank colours its ready vertices, and those they make ready here, until its
// messages reach the budget; then a round of messages tells each ghost copy of a vertex coloured
// its colour, and each owner of a neighbour of lower priority that its neighbour waits for one
// fewer. Colours arrive before the counts fall, so a vertex made ready by a message finds the
// colours of all its neighbours of higher priority.
#include "distributed_colouring.h"

#include <algorithm>

namespace {

// A colour for a ghost (slot in the sender's part of the ghost table, colour from 1), or, with
// colour 0, one neighbour fewer to wait for for the owned vertex with that index.
struct Colour_message {
    uint32_t index;
    uint32_t colour;
};

class Colouring {
  public:
    Colouring(const Rank_graph& graph, const std::vector<uint32_t>& levels, uint64_t seed)
        : graph_(graph), levels_(levels), seed_(seed), colour_(graph.owned + graph.ghosts(), 0),
          waiting_(graph.owned, 0) {}

    std::vector<uint32_t> run(std::size_t message_budget, uint64_t core_entries, uint64_t& rounds) {
        colour_core(core_entries);
        uint64_t uncoloured = 0;
        for (uint32_t v = 0; v < graph_.owned; ++v) {
            if (colour_[v] != 0) continue;
            ++uncoloured;
            for (const uint32_t* w = graph_.list_begin(v); w != graph_.list_end(v); ++w)
                waiting_[v] += colour_[*w] == 0 && before(*w, v);
            if (waiting_[v] == 0) ready_.push_back(v);
        }
        // Each round's exchange tells every rank, in its note, how many vertices each rank has
        // left to colour; the rounds end when none has any.
        for (rounds = 1;; ++rounds) {
            Mailbox<Colour_message> mail(graph_.ranks);
            while (!ready_.empty() && mail.posted() < message_budget) {
                const uint32_t v = ready_.back();
                ready_.pop_back();
                colour(v, mail);
                --uncoloured;
            }
            std::vector<int> got;
            std::vector<uint64_t> left;
            const std::vector<Colour_message> arrived = mail.deliver(got, uncoloured, &left);
            take_colours(arrived, got);
            for (const Colour_message& m : arrived)
                if (m.colour == 0 && --waiting_[m.index] == 0) ready_.push_back(m.index);
            if (std::all_of(left.begin(), left.end(), [](uint64_t count) { return count == 0; })) break;
        }
        return std::move(colour_);
    }

  private:
    // A vertex's place in the order in coarse steps: its level, then the top bits of its
    // tie-break. A vertex of larger key comes earlier; the vertices of keys from some key on are
    // a prefix of the order.
    static constexpr int key_tie_bits = 12;
    uint64_t key(uint32_t local) const {
        return uint64_t{levels_[local]} << key_tie_bits | tie_break(seed_, graph_.number(local)) >> (64 - key_tie_bits);
    }

    // The least key from which on the vertices' lists among themselves hold at most core_entries
    // entries over all ranks (above every key: no core): those vertices come first in the order,
    // and their colours depend on nothing else.
    uint64_t core_key(uint64_t core_entries) const {
        uint32_t highest = 0;
        for (uint32_t v = 0; v < graph_.owned; ++v) highest = std::max(highest, levels_[v]);
        const uint64_t keys = (max_over_ranks(highest) + 1) << key_tie_bits;
        std::vector<uint64_t> mine(keys, 0);
        for (uint32_t v = 0; v < graph_.owned; ++v)
            for (const uint32_t* w = graph_.list_begin(v); w != graph_.list_end(v); ++w)
                ++mine[std::min(key(v), key(*w))];
        std::vector<uint64_t> all(keys, 0);
        MPI_Allreduce(mine.data(), all.data(), static_cast<int>(keys), MPI_UINT64_T, MPI_SUM, MPI_COMM_WORLD);
        uint64_t top = keys;
        for (uint64_t within = 0; top > 0 && within + all[top - 1] <= core_entries;) within += all[--top];
        return top;
    }

    // The core (the vertices from core_key on) gathered at rank 0 and coloured there greedily in
    // the order, which is what the rounds would give it; the colours go back to the owners and
    // to the ghost copies. Each rank sends, for each of its core vertices, its number, its level,
    // the count of its core neighbours and their numbers.
    void colour_core(uint64_t core_entries) {
        const uint64_t top = core_key(core_entries);
        std::vector<uint32_t> mine;
        std::vector<uint32_t> core;
        for (uint32_t v = 0; v < graph_.owned; ++v) {
            if (key(v) < top) continue;
            core.push_back(v);
            mine.insert(mine.end(), {graph_.number(v), levels_[v], 0});
            const std::size_t count_at = mine.size() - 1;
            for (const uint32_t* w = graph_.list_begin(v); w != graph_.list_end(v); ++w)
                if (key(*w) >= top) {
                    mine.push_back(graph_.number(*w));
                    ++mine[count_at];
                }
        }
        const std::vector<int> sizes = gathered_sizes(static_cast<int>(mine.size()));
        std::vector<uint32_t> all(graph_.rank == 0 ? sum_of(sizes) : 0);
        std::vector<int> at = starts(sizes);
        MPI_Gatherv(mine.data(), static_cast<int>(mine.size()), MPI_UINT32_T, all.data(), sizes.data(), at.data(),
                    MPI_UINT32_T, 0, MPI_COMM_WORLD);
        const std::vector<int> counts = gathered_sizes(static_cast<int>(core.size()));
        std::vector<uint32_t> colours = graph_.rank == 0 ? greedy_in_order(all) : std::vector<uint32_t>();
        std::vector<uint32_t> back(core.size());
        at = starts(counts);
        MPI_Scatterv(colours.data(), counts.data(), at.data(), MPI_UINT32_T, back.data(), static_cast<int>(back.size()),
                     MPI_UINT32_T, 0, MPI_COMM_WORLD);
        for (std::size_t i = 0; i < core.size(); ++i) colour_[core[i]] = back[i];
        share_ghost_values(graph_, colour_);
    }

    // Every rank's value, at rank 0 (elsewhere, zeros).
    std::vector<int> gathered_sizes(int value) const {
        std::vector<int> sizes(static_cast<std::size_t>(graph_.ranks), 0);
        MPI_Gather(&value, 1, MPI_INT, sizes.data(), 1, MPI_INT, 0, MPI_COMM_WORLD);
        return sizes;
    }
    static std::vector<int> starts(const std::vector<int>& sizes) {
        std::vector<int> at(sizes.size(), 0);
        for (std::size_t r = 1; r < sizes.size(); ++r) at[r] = at[r - 1] + sizes[r - 1];
        return at;
    }
    static std::size_t sum_of(const std::vector<int>& sizes) {
        std::size_t total = 0;
        for (const int size : sizes) total += static_cast<std::size_t>(size);
        return total;
    }

    // The greedy colouring of the gathered core in the order; its colours in the order the
    // vertices came (rank by rank).
    std::vector<uint32_t> greedy_in_order(const std::vector<uint32_t>& all) const {
        std::vector<std::size_t> record; // where each vertex's record begins
        for (std::size_t at = 0; at < all.size(); at += 3 + all[at + 2]) record.push_back(at);
        std::vector<uint32_t> by_number(record.size());
        for (uint32_t i = 0; i < record.size(); ++i) by_number[i] = i;
        std::sort(by_number.begin(), by_number.end(),
                  [&](uint32_t a, uint32_t b) { return all[record[a]] < all[record[b]]; });
        std::vector<uint32_t> order(by_number);
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            return comes_before(all[record[a] + 1], all[record[a]], all[record[b] + 1], all[record[b]], seed_);
        });
        const auto index_of = [&](uint32_t vertex) {
            return *std::lower_bound(by_number.begin(), by_number.end(), vertex,
                                     [&](uint32_t i, uint32_t x) { return all[record[i]] < x; });
        };
        std::vector<uint32_t> colour(record.size(), 0);
        std::vector<uint64_t> used;
        uint64_t stamp = 0;
        for (const uint32_t i : order) {
            ++stamp;
            const std::size_t at = record[i];
            for (uint32_t k = 0; k < all[at + 2]; ++k) {
                const uint32_t c = colour[index_of(all[at + 3 + k])];
                if (c >= used.size()) used.resize(c + 1, 0);
                used[c] = stamp;
            }
            uint32_t least = 1;
            while (least < used.size() && used[least] == stamp) ++least;
            colour[i] = least;
        }
        return colour;
    }

    // Whether owned vertex or ghost a is coloured before b.
    bool before(uint32_t a, uint32_t b) const {
        return comes_before(levels_[a], graph_.number(a), levels_[b], graph_.number(b), seed_);
    }

    // Colours ready v with the least colour that no neighbour has. All neighbours before v in
    // the order have their colours, and none after it has one yet, so a neighbour without a
    // colour is one that waits for v: its count falls, here or by a message to its owner.
    void colour(uint32_t v, Mailbox<Colour_message>& mail) {
        ++stamp_;
        for (const uint32_t* w = graph_.list_begin(v); w != graph_.list_end(v); ++w) {
            const uint32_t c = colour_[*w];
            if (c != 0) {
                if (c >= used_.size()) used_.resize(c + 1, 0);
                used_[c] = stamp_;
            } else if (*w < graph_.owned) {
                if (--waiting_[*w] == 0) ready_.push_back(*w);
            } else {
                const uint32_t vertex = graph_.number(*w);
                mail.post(graph_.owner_of(vertex), {graph_.index_at_owner(vertex), 0});
            }
        }
        uint32_t least = 1;
        while (least < used_.size() && used_[least] == stamp_) ++least;
        colour_[v] = least;
        for (uint64_t c = graph_.copy_offsets[v]; c < graph_.copy_offsets[v + 1]; ++c)
            mail.post(static_cast<int>(graph_.copies[c].rank), {graph_.copies[c].slot, least});
    }

    void take_colours(const std::vector<Colour_message>& arrived, const std::vector<int>& got) {
        std::size_t at = 0;
        for (int source = 0; source < graph_.ranks; ++source)
            for (int i = 0; i < got[static_cast<std::size_t>(source)]; ++i, ++at)
                if (arrived[at].colour != 0) colour_[graph_.ghost_from(source, arrived[at].index)] = arrived[at].colour;
    }

    const Rank_graph& graph_;
    const std::vector<uint32_t>& levels_; // of every owned vertex and ghost
    uint64_t seed_;
    std::vector<uint32_t> colour_;  // of every owned vertex and ghost, 0 while it has none
    std::vector<uint32_t> waiting_; // of every owned vertex not yet coloured
    std::vector<uint32_t> ready_;   // owned vertices with waiting 0, not yet coloured
    std::vector<uint64_t> used_;    // used_[c] == stamp_: colour c is taken by a neighbour
    uint64_t stamp_ = 0;
};

} // namespace

uint64_t tie_break(uint64_t seed, uint32_t vertex) {
    uint64_t z = seed * 0x9e3779b97f4a7c15ULL + vertex + 0x632be59bd9b4e019ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::vector<uint32_t> jones_plassmann(const Rank_graph& graph, const std::vector<uint32_t>& levels, uint64_t seed,
                                      std::size_t message_budget, uint64_t core_entries, uint64_t& rounds) {
    return Colouring(graph, levels, seed).run(message_budget, core_entries, rounds);
}
