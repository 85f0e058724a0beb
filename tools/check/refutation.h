// The check of a DRAT refutation, forward: the clauses of the formula, then every step of the
// proof in its order; a lemma must be implied by the clauses alive at that point (RUP: unit
// propagation of its negation ends in a conflict) or be RAT on its first literal (every
// resolvent on that literal with a clause alive is RUP), and is then added; a deletion removes
// one clause equal to the one it names. The proof is refuted once the empty clause has been
// added. Propagation uses two watched literals per clause; the literals that the alive clauses
// imply by themselves (the top level) stay assigned between lemmas.
//
// One deletion is not carried out, as in the standard checkers: that of a clause that is unit at
// the top level (one literal true, every other false), as the reason of every top-level literal
// is (solvers drop clauses satisfied at the top level, the reasons of their units among them, and
// keep the units). Keeping a clause that a proof deletes never makes a lemma pass that would fail
// otherwise but for RAT, where it only adds resolvents to test, so the check stays sound.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace check {

class Refutation {
  public:
    // room: the bytes that the clauses, watches and per-variable tables may take.
    explicit Refutation(uint64_t room) : room_(room) { arena_.push_back(0); }

    // A clause of the formula, as DIMACS literals (no 0), before the first step.
    void add_clause(std::span<const int32_t> literals);
    // A lemma of the proof: true when it is RUP or RAT on its first literal, and then added.
    bool add_lemma(std::span<const int32_t> literals);
    // A deletion of the proof; one that names no alive clause is counted and passed over.
    void delete_clause(std::span<const int32_t> literals);

    // The empty clause has been added.
    bool refuted() const { return refuted_; }
    // The clauses and tables outgrew the room; nothing more is checked.
    bool out_of_room() const { return out_of_room_; }

    uint64_t lemmas() const { return lemmas_; }
    uint64_t rat_lemmas() const { return rat_lemmas_; }
    uint64_t deletions() const { return deletions_; }
    uint64_t kept_units() const { return kept_units_; }
    uint64_t unmatched_deletions() const { return unmatched_deletions_; }

  private:
    // A literal: 2 * variable + 1 when negative; variables from 1.
    using Lit = uint32_t;
    // A watch of a clause on one of its two first literals; blocker is another literal of the
    // clause (for a binary clause, the other one), whose truth makes the visit needless.
    struct Watch {
        uint32_t clause;
        Lit blocker;
    };

    // The layout of a clause at offset c of the arena: arena_[c] its size with the flags below,
    // arena_[c+1] its hash, arena_[c+2] the next clause of its hash bucket (0: none), then its
    // literals, the two watched ones first.
    static constexpr uint32_t deleted_flag = 1u << 31;
    static constexpr uint32_t size_mask = (1u << 30) - 1;
    static constexpr uint32_t header = 3;

    static Lit literal_of(int32_t dimacs);
    bool prepare(std::span<const int32_t> literals);
    void grow_variables(uint32_t variable);
    uint32_t hash_of(const std::vector<Lit>& literals) const;
    uint32_t store(const std::vector<Lit>& literals);
    void attach(uint32_t clause);
    void assign(Lit literal, uint32_t reason);
    bool propagate();
    void backtrack(std::size_t length);
    bool negation_conflicts(const std::vector<Lit>& literals, Lit skip);
    bool rat_on_first(const std::vector<Lit>& lemma);
    uint32_t find(const std::vector<Lit>& literals, uint32_t*& link);
    bool is_top_level_unit(uint32_t clause) const;
    void rehash(std::size_t buckets);
    void collect_garbage();
    uint64_t bytes_held() const;

    uint64_t room_;
    std::vector<uint32_t> arena_;             // the clauses; offset 0 holds no clause
    std::vector<int8_t> value_;               // per literal: 1 true, -1 false, 0 unassigned
    std::vector<uint32_t> reason_;            // per variable: the clause that implied it (valid while assigned)
    std::vector<uint8_t> mark_;               // per literal: scratch of find and prepare, left all 0
    std::vector<std::vector<Watch>> watches_; // per literal: the clauses watching it (a deleted one's
                                              // watches go when propagation meets them)
    std::vector<Lit> trail_;                  // the assigned literals, the top level first
    std::size_t propagated_ = 0;              // trail_[0 .. propagated_) have been propagated
    std::vector<uint32_t> bucket_;            // per hash bucket (a power of two of them): its first clause
    std::vector<Lit> literals_;               // scratch: the clause in hand, without repeated literals
    uint64_t alive_ = 0;                      // clauses alive
    uint64_t garbage_ = 0;                    // arena entries of deleted clauses
    uint64_t watch_entries_ = 0;              // watches added since the last collection (an estimate of memory)
    bool inconsistent_ = false;               // the top level has a conflict: every lemma is implied
    bool refuted_ = false;
    bool out_of_room_ = false;
    uint64_t lemmas_ = 0;
    uint64_t rat_lemmas_ = 0;
    uint64_t deletions_ = 0;
    uint64_t kept_units_ = 0;
    uint64_t unmatched_deletions_ = 0;
};

} // namespace check
