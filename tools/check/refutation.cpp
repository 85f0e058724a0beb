// The forward DRAT check. Reads the clauses and steps handed to it; keeps the alive clauses in one
// arena, found again by a hash of their literal sets (order and repeats aside) for deletions, and
// the top-level assignment on the trail. A lemma is tested on top of the top level and the trail
// is cut back to it afterwards; the scratch marks are left all clear.
#include "refutation.h"

#include <algorithm>

namespace check {

// Set in Watch::clause for a binary clause, whose blocker is its other literal: the arena is
// visited only to see that the clause is alive. Arena offsets stay below it.
static constexpr uint32_t binary_flag = 1u << 31;

Refutation::Lit Refutation::literal_of(int32_t dimacs) {
    return dimacs > 0 ? 2 * static_cast<uint32_t>(dimacs) : 2 * static_cast<uint32_t>(-dimacs) + 1;
}

void Refutation::grow_variables(uint32_t variable) {
    if (variable < reason_.size()) return;
    const std::size_t count = std::max<std::size_t>(variable + 1, 2 * reason_.size());
    const uint64_t more = (count - reason_.size()) * (2 * sizeof(int8_t) + sizeof(uint32_t) + 2 * sizeof(uint8_t) +
                                                      2 * sizeof(std::vector<Watch>));
    if (bytes_held() + more > room_) {
        out_of_room_ = true;
        return;
    }
    value_.resize(2 * count, 0);
    mark_.resize(2 * count, 0);
    watches_.resize(2 * count);
    reason_.resize(count, 0);
}

// Fills literals_ with the clause's literals, each once, in their first order. False when the
// tables cannot grow to its variables.
bool Refutation::prepare(std::span<const int32_t> literals) {
    literals_.clear();
    for (const int32_t d : literals) {
        const Lit l = literal_of(d);
        grow_variables(l >> 1);
        if (out_of_room_) break;
        if (mark_[l]) continue;
        mark_[l] = 1;
        literals_.push_back(l);
    }
    for (const Lit l : literals_) mark_[l] = 0;
    return !out_of_room_;
}

// The same for every order of the same literals.
uint32_t Refutation::hash_of(const std::vector<Lit>& literals) const {
    uint64_t sum = 0;
    for (const Lit l : literals) {
        uint64_t x = (l + 0x9e3779b97f4a7c15ull) * 0xbf58476d1ce4e5b9ull;
        x ^= x >> 31;
        sum += x * 0x94d049bb133111ebull;
    }
    return static_cast<uint32_t>(sum >> 32);
}

uint64_t Refutation::bytes_held() const {
    return arena_.capacity() * sizeof(uint32_t) + watch_entries_ * sizeof(Watch) + value_.size() + mark_.size() +
           reason_.size() * sizeof(uint32_t) + watches_.size() * sizeof(std::vector<Watch>) +
           bucket_.size() * sizeof(uint32_t) + trail_.capacity() * sizeof(Lit);
}

// Appends the clause to the arena and its hash bucket; 0 when the room does not hold it.
uint32_t Refutation::store(const std::vector<Lit>& literals) {
    const std::size_t need = header + literals.size();
    if (arena_.size() + need > arena_.capacity()) {
        const std::size_t capacity = std::max(2 * arena_.capacity(), arena_.size() + need);
        if (capacity >= binary_flag || bytes_held() + (capacity - arena_.capacity()) * sizeof(uint32_t) > room_) {
            out_of_room_ = true;
            return 0;
        }
        arena_.reserve(capacity);
    }
    if (alive_ >= bucket_.size()) rehash(std::max<std::size_t>(1024, 2 * bucket_.size()));
    const auto clause = static_cast<uint32_t>(arena_.size());
    const uint32_t hash = hash_of(literals);
    uint32_t& head = bucket_[hash & (bucket_.size() - 1)];
    arena_.push_back(static_cast<uint32_t>(literals.size()));
    arena_.push_back(hash);
    arena_.push_back(head);
    arena_.insert(arena_.end(), literals.begin(), literals.end());
    head = clause;
    ++alive_;
    return clause;
}

void Refutation::assign(Lit literal, uint32_t reason) {
    value_[literal] = 1;
    value_[literal ^ 1] = -1;
    reason_[literal >> 1] = reason;
    trail_.push_back(literal);
}

void Refutation::backtrack(std::size_t length) {
    for (std::size_t i = length; i < trail_.size(); ++i) {
        value_[trail_[i]] = 0;
        value_[trail_[i] ^ 1] = 0;
    }
    trail_.resize(length);
    propagated_ = length;
}

// Watches a clause just stored, at the top level: a true literal or else unassigned ones go
// first; a clause with one literal left unassigned and none true implies it, one with none left
// makes the top level inconsistent.
void Refutation::attach(uint32_t clause) {
    const uint32_t size = arena_[clause] & size_mask;
    Lit* const lits = arena_.data() + clause + header;
    const auto rank = [&](Lit l) { return value_[l] + 1; };
    for (uint32_t front = 0; front < std::min<uint32_t>(size, 2); ++front)
        for (uint32_t k = front + 1; k < size && rank(lits[front]) < 2; ++k)
            if (rank(lits[k]) > rank(lits[front])) std::swap(lits[front], lits[k]);
    if (size == 0 || value_[lits[0]] < 0) {
        inconsistent_ = true;
        return;
    }
    if (size >= 2) {
        const uint32_t watch = size == 2 ? clause | binary_flag : clause;
        watches_[lits[0]].push_back({watch, lits[1]});
        watches_[lits[1]].push_back({watch, lits[0]});
        watch_entries_ += 2;
    }
    if (value_[lits[0]] == 0 && (size == 1 || value_[lits[1]] < 0)) {
        assign(lits[0], clause);
        if (!propagate()) inconsistent_ = true;
    }
}

bool Refutation::propagate() {
    while (propagated_ < trail_.size()) {
        const Lit falsified = trail_[propagated_++] ^ 1;
        std::vector<Watch>& list = watches_[falsified];
        Watch* const begin = list.data();
        Watch* const end = begin + list.size();
        Watch* kept = begin;
        bool conflict = false;
        Watch* w = begin;
        for (; w != end && !conflict; ++w) {
            const Lit blocker = w->blocker;
            if (value_[blocker] > 0) {
                *kept++ = *w;
                continue;
            }
            if (w->clause & binary_flag) {
                if (arena_[w->clause & ~binary_flag] & deleted_flag) continue;
                *kept++ = *w;
                if (value_[blocker] < 0)
                    conflict = true;
                else
                    assign(blocker, w->clause & ~binary_flag);
                continue;
            }
            uint32_t* const c = arena_.data() + w->clause;
            if (c[0] & deleted_flag) continue;
            Lit* const lits = c + header;
            const uint32_t size = c[0] & size_mask;
            if (lits[0] == falsified) std::swap(lits[0], lits[1]);
            const Lit first = lits[0];
            if (value_[first] > 0) {
                *kept++ = {w->clause, first};
                continue;
            }
            uint32_t k = 2;
            while (k < size && value_[lits[k]] < 0) ++k;
            if (k < size) {
                lits[1] = lits[k];
                lits[k] = falsified;
                watches_[lits[1]].push_back({w->clause, first});
                ++watch_entries_;
                continue;
            }
            *kept++ = {w->clause, first};
            if (value_[first] < 0)
                conflict = true;
            else
                assign(first, w->clause);
        }
        while (w != end) *kept++ = *w++;
        list.resize(static_cast<std::size_t>(kept - begin));
        if (conflict) return false;
    }
    return true;
}

// Assigns the negation of every literal but skip and propagates: true when that conflicts (a
// literal already true conflicts at once).
bool Refutation::negation_conflicts(const std::vector<Lit>& literals, Lit skip) {
    for (const Lit l : literals) {
        if (l == skip) continue;
        if (value_[l] > 0) return true;
        if (value_[l] == 0) assign(l ^ 1, 0);
    }
    return !propagate();
}

// With the negation of the lemma assigned and propagated without conflict: whether every
// resolvent of the lemma on its first literal p with an alive clause holding -p is RUP.
bool Refutation::rat_on_first(const std::vector<Lit>& lemma) {
    const Lit pivot = lemma.front() ^ 1;
    const std::size_t mid = trail_.size();
    for (std::size_t c = 1; c < arena_.size(); c += header + (arena_[c] & size_mask)) {
        if (arena_[c] & deleted_flag) continue;
        const uint32_t size = arena_[c] & size_mask;
        const Lit* const lits = arena_.data() + c + header;
        if (std::find(lits, lits + size, pivot) == lits + size) continue;
        const std::vector<Lit> rest(lits, lits + size);
        const bool conflict = negation_conflicts(rest, pivot);
        backtrack(mid);
        if (!conflict) return false;
    }
    return true;
}

void Refutation::add_clause(std::span<const int32_t> literals) {
    if (!prepare(literals)) return;
    const uint32_t clause = store(literals_);
    if (clause != 0) attach(clause);
}

bool Refutation::add_lemma(std::span<const int32_t> literals) {
    ++lemmas_;
    if (!prepare(literals)) return true;
    if (!inconsistent_) {
        const std::size_t top = trail_.size();
        bool implied = negation_conflicts(literals_, 0);
        if (!implied && !literals_.empty()) {
            implied = rat_on_first(literals_);
            rat_lemmas_ += implied ? 1 : 0;
        }
        backtrack(top);
        if (!implied) return false;
    }
    if (literals_.empty()) {
        refuted_ = true;
        return true;
    }
    const uint32_t clause = store(literals_);
    if (clause != 0) attach(clause);
    return true;
}

// The alive clause with exactly these literals, 0 for none; link is then the slot that points
// to it in its hash chain.
uint32_t Refutation::find(const std::vector<Lit>& literals, uint32_t*& link) {
    if (bucket_.empty()) return 0;
    for (const Lit l : literals) mark_[l] = 1;
    link = &bucket_[hash_of(literals) & (bucket_.size() - 1)];
    uint32_t found = 0;
    while (*link != 0 && found == 0) {
        const uint32_t c = *link;
        const uint32_t size = arena_[c] & size_mask;
        const Lit* const lits = arena_.data() + c + header;
        if (size == literals.size() && std::all_of(lits, lits + size, [&](Lit l) { return mark_[l] != 0; }))
            found = c;
        else
            link = &arena_[c + 2];
    }
    for (const Lit l : literals) mark_[l] = 0;
    return found;
}

// Whether the clause is unit at the top level: one literal true, every other false. The reason of
// every top-level literal is such a clause.
bool Refutation::is_top_level_unit(uint32_t clause) const {
    const uint32_t size = arena_[clause] & size_mask;
    const Lit* const lits = arena_.data() + clause + header;
    uint32_t true_literals = 0;
    for (uint32_t i = 0; i < size; ++i) {
        if (value_[lits[i]] == 0) return false;
        true_literals += value_[lits[i]] > 0 ? 1 : 0;
    }
    return true_literals == 1;
}

void Refutation::delete_clause(std::span<const int32_t> literals) {
    ++deletions_;
    if (!prepare(literals)) return;
    uint32_t* link = nullptr;
    const uint32_t clause = find(literals_, link);
    if (clause == 0) {
        ++unmatched_deletions_;
        return;
    }
    if (is_top_level_unit(clause)) {
        ++kept_units_;
        return;
    }
    *link = arena_[clause + 2];
    const uint32_t size = arena_[clause] & size_mask;
    arena_[clause] |= deleted_flag;
    --alive_;
    garbage_ += header + size;
    if (garbage_ > (1u << 20) && 2 * garbage_ > arena_.size()) collect_garbage();
}

void Refutation::rehash(std::size_t buckets) {
    bucket_.assign(buckets, 0);
    for (std::size_t c = 1; c < arena_.size(); c += header + (arena_[c] & size_mask)) {
        if (arena_[c] & deleted_flag) continue;
        uint32_t& head = bucket_[arena_[c + 1] & (buckets - 1)];
        arena_[c + 2] = head;
        head = static_cast<uint32_t>(c);
    }
}

// Moves the alive clauses together, at the top level: every watch is made again on the first
// two literals of its clause, and the reasons of the top-level literals follow their clauses.
void Refutation::collect_garbage() {
    std::vector<uint32_t> fresh;
    fresh.reserve(arena_.size() - garbage_);
    fresh.push_back(0);
    for (std::size_t c = 1; c < arena_.size(); c += header + (arena_[c] & size_mask)) {
        if (arena_[c] & deleted_flag) continue;
        const uint32_t size = arena_[c] & size_mask;
        const auto moved = static_cast<uint32_t>(fresh.size());
        fresh.insert(fresh.end(), arena_.begin() + static_cast<std::ptrdiff_t>(c),
                     arena_.begin() + static_cast<std::ptrdiff_t>(c + header + size));
        arena_[c + 2] = moved; // the forwarding address, read below
    }
    for (const Lit l : trail_)
        if (reason_[l >> 1] != 0) reason_[l >> 1] = arena_[reason_[l >> 1] + 2];
    arena_.swap(fresh);
    garbage_ = 0;
    for (std::vector<Watch>& list : watches_) list.clear();
    watch_entries_ = 0;
    for (std::size_t c = 1; c < arena_.size(); c += header + (arena_[c] & size_mask)) {
        const uint32_t size = arena_[c] & size_mask;
        if (size < 2) continue;
        const Lit* const lits = arena_.data() + c + header;
        const uint32_t watch = size == 2 ? static_cast<uint32_t>(c) | binary_flag : static_cast<uint32_t>(c);
        watches_[lits[0]].push_back({watch, lits[1]});
        watches_[lits[1]].push_back({watch, lits[0]});
        watch_entries_ += 2;
    }
    rehash(bucket_.size());
}

} // namespace check
