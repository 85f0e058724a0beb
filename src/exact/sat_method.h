// The SAT queries of the exact phase as methods of its schedule.
#pragma once

#include "exact/colouring_query.h"
#include "exact/core_peeling.h"
#include "exact/exact_phase.h"
#include "exact/proof_files.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

// A query cut off by its budget, kept for its K with its core and its proof files, so that the
// next attempt at that K resumes it. degree is that of the core asked about: K for the K-core,
// whose colouring colours the whole graph; above K for a denser core of it (a subgraph), which
// can only refute K. The query writes into the proof files' streams, its solver until it is
// destroyed: it is declared after them, so that it goes first, and is reset before they are kept.
struct Live_query {
    int32_t degree;
    Peeled_core peeled;
    std::unique_ptr<Proof_files> proof;
    std::unique_ptr<Colouring_query> query;
    Memory_ticket memory; // on a thread of the phase: the query's room, while it lives
};

// The speed at which the queries of a phase were built: the literals added and the processor
// seconds that adding them took, summed over every attempt that added some.
struct Build_rate {
    int64_t literals = 0;
    double seconds = 0;

    void add(int64_t more_literals, double more_seconds);
    // Whether enough literals were measured for the speed to say something.
    bool measured() const;
    // The processor seconds that adding `more` literals would take at this speed, once measured.
    double seconds_for(int64_t more) const;
};

// What the queries of one phase share: the live queries by K and the degree of their core; the
// K whose query does not fit in memory (or whose colouring failed the check), which are not asked
// again; the speed of building; the sizes of the whole graph's cores (found at the first need);
// per K, the degree of the core that the lower end asks about next, once a denser core proved
// colourable; and whether a core denser than the K-core refuted some K.
struct Sat_history {
    std::map<std::pair<int32_t, int32_t>, Live_query> live;
    std::set<int32_t> unfit;
    Build_rate rate;
    std::optional<Core_sizes> cores;
    std::map<int32_t, int32_t> lower_degree;
    bool dense_core_refuted = false;

    // Drops the live queries whose K is no longer between the bound and the colours.
    void drop_stale(int64_t bound, uint64_t colours);
};

// Asks whether the K-core of the whole graph has a K-colouring, for K at one end of the gap
// between the bound L and the incumbent's C colours: the lower end (K = L, while L < C) or the
// upper end (K = C-1, while C-1 > L, so that the two ends never ask the same K). A "no" raises
// the bound to K+1 (and, with -P, keeps the proof files); a "yes" colours the peeled vertices
// back and commits the colouring. The lower end asks first about denser cores, which answer
// "no" much sooner when they already need K+1 colours (soc-blogcatalog3, K = 35: 10 s on its
// 447 vertices of degree 114 and more, against 63 s on the 3612 of the 35-core): the innermost
// core first, then after each "yes" (which says nothing of the graph) a core of at least twice
// as many vertices, and last the K-core; a core is skipped when it has more than half the
// vertices of the K-core (core_degree_after). An attempt that settles its K goes on with the
// next K of its end within what is left of its share, so that a run of quick answers does not
// wait a round each. A query cut off by its budget is resumed by the next attempt at its K
// (on the same core), from either end; so is one whose building the budget cut off. A query is
// not begun (nor its building resumed) with a share shorter than what adding the rest of its
// encoding would take at the speed measured so far: it could not answer, and the share goes to
// the other methods. Near the end of the phase an attempt ends early by the time of one of the solver's
// passes over all the query's clauses, which the terminator cannot cut short, so that the phase
// holds its budget. A query whose estimated memory exceeds the room left (once the other live
// queries are dropped) is skipped, and its K is not tried again.
//
// On a thread of the phase (-j N) a lower end may be a variant: it asks K = L + offset (L once
// that reaches C), so that threads ask several K at once (a refutation of L + offset proves
// L + offset + 1), and its
// solver runs in another configuration (a portfolio on one query). An upper end on a thread of
// its own goes on asking K = C-1 on the K-core when C-1 reaches L, while the lower ends walk the
// denser cores at that K.
//
// Each lower end, on threads, also starts a K core_step cores further along its way from the
// innermost core to the K-core, and may take smaller steps along it (core_growth), so that the
// threads ask several cores at once; a core found K-colourable by any thread is passed over by
// all, with every denser one.
struct Sat_variant {
    int32_t offset = 0;          // the lower end asks K = L + offset
    int32_t solver = 0;          // the solver's configuration (Colouring_query): 0 is CaDiCaL's default
    int32_t core_step = 0;       // the lower end's first core at a K: this many cores after the innermost
    double core_growth = 2;      // each core it asks has at least this many times the vertices of the last
    bool upper_at_bound = false; // the upper end asks K = C-1 also when it is L (a thread of its own)
};

class Sat_method : public Phase_method {
  public:
    enum class End { lower, upper };
    Sat_method(End end, Sat_history& history, Sat_variant variant = {})
        : end_(end), history_(history), variant_(variant) {}

    std::optional<int32_t> next_target(const Phase_state& state, double share) const override;
    // Settles one K after another within budget; returns whether it settled the first.
    bool attempt(Phase_state& state, const Phase_budget& budget) override;
    // The lower end weighs three times the upper, and six times once a core denser than the
    // K-core refuted a K: on the shared graphs its queries answer more often within the budget,
    // and on a denser core sooner still (docs/benchmarks.md).
    double weight() const override;

  private:
    // Marks k as not to be asked again, saying why under -v; returns false.
    bool skipped(const Phase_state& state, int32_t k, int32_t degree, const Core_graph& core, const std::string& why);
    // The sizes of the whole graph's cores.
    const Core_sizes& cores(const Phase_state& state) const;
    // The degree of the core that k's query asks about: K at the upper end, else the lower
    // end's next one.
    int32_t query_degree(const Phase_state& state, int32_t k) const;
    // The live query for k on the core of that degree, begun when there is none (its encoding
    // not yet added); null when it does not fit in memory.
    Live_query* live_query(Phase_state& state, int32_t k, int32_t degree);
    // The literals of k's query: those that building it still has to add (the rest of a live
    // query's encoding, else the whole encoding of its core) and all.
    struct Encoding_work {
        int64_t left;
        int64_t total;
    };
    Encoding_work encoding_work(const Phase_state& state, int32_t k) const;
    // One attempt at k's query, on the core that query_degree gives, within budget: whether it
    // settled k; nothing when a core denser than the k-core proved colourable, which leaves the
    // next core to be asked.
    std::optional<bool> attempt_on_core(Phase_state& state, int32_t k, const Phase_budget& budget);
    // Asks k's query on one core after another, while denser cores prove colourable, within
    // budget; returns whether it settled k.
    bool settle(Phase_state& state, int32_t k, const Phase_budget& budget);
    // The processor seconds that an attempt at k's query may take out of share: the share, but
    // ending at the latest one of the solver's whole passes over the query's clauses before the
    // phase ends (the passes do not ask the terminator); 0 when that leaves less than the rest of
    // its building. The whole share as long as no speed of building was measured.
    double usable_seconds(const Phase_state& state, int32_t k, double share) const;
    // Adds what is left of query's encoding within budget, counting the time in the build rate.
    void build(Colouring_query& query, const Phase_budget& budget);

    // The room of a query of need bytes on a thread of the phase, the thread's other live
    // queries dropped when they stand in its way; false, with the reason in why (and k marked
    // unfit when the room can never hold it), when it has none.
    bool reserve_room(Phase_state& state, int32_t k, int32_t degree, const Core_graph& core, uint64_t need,
                      Memory_ticket& ticket);

    End end_;
    Sat_history& history_;
    Sat_variant variant_;
};
