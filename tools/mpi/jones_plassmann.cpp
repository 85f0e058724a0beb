// The Jones-Plassmann colouring. Reads a rank's lists, ghost copies and the levels; writes only
// the colours it returns.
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
          waiting_(graph.owned, 0) {
        for (uint32_t v = 0; v < graph.owned; ++v) {
            for (const uint32_t* w = graph.list_begin(v); w != graph.list_end(v); ++w) waiting_[v] += before(*w, v);
            if (waiting_[v] == 0) ready_.push_back(v);
        }
    }

    std::vector<uint32_t> run(std::size_t message_budget, uint64_t& rounds) {
        uint64_t uncoloured = graph_.owned;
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
                                      std::size_t message_budget, uint64_t& rounds) {
    return Colouring(graph, levels, seed).run(message_budget, rounds);
}
