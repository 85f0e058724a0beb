// Fuzz target: arbitrary bytes as the DRAT proof (binary or text) of the Groetzsch graph's CNF in
// 3 colours, checked by sparsecol-check's refutation against a plain reference written here:
// no watches, no arena, the top level recomputed from the alive clauses before every step by
// propagating until nothing changes. Both must give every step the same verdict (a lemma
// implied or not, the empty clause derived) under the same rules: a deletion that names no alive
// clause, or a clause unit at the top level, is passed over; a conflict at the top level implies
// every lemma after it. A crash, a sanitizer report or any difference is a finding.
#include "fuzz_input_file.h"

#include "proof_steps.h"
#include "refutation.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The clauses of the CNF that sparsecol -P writes for the Groetzsch graph (11 vertices, 20 edges)
// in 3 colours, vertex 7 fixed to colour 0 and vertex 3 to colour 1 (tests/data/proof/groetzsch.cnf).
const char* const formula = "19 0\n8 0\n"
                            "1 2 3 0\n4 5 6 0\n7 8 9 0\n10 11 12 0\n13 14 15 0\n16 17 18 0\n19 20 21 0\n"
                            "22 23 24 0\n25 26 27 0\n28 29 30 0\n31 32 33 0\n";
// The edges of the graph's core, 0-based; their conflict clauses follow the at-least-one clauses.
const int edges[20][2] = {{0, 1}, {0, 4}, {0, 6}, {0, 9}, {1, 2}, {1, 5},  {1, 7},  {2, 3},  {2, 6},  {2, 8},
                          {3, 4}, {3, 7}, {3, 9}, {4, 5}, {4, 8}, {5, 10}, {6, 10}, {7, 10}, {8, 10}, {9, 10}};

Fuzz_input_file* input_file = nullptr;

[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "fuzz_proof: %s\n", what.c_str());
    std::abort();
}

using Clause = std::vector<int32_t>; // sorted, each literal once

Clause normal(const std::vector<int32_t>& literals) {
    Clause clause = literals;
    std::sort(clause.begin(), clause.end());
    clause.erase(std::unique(clause.begin(), clause.end()), clause.end());
    return clause;
}

// The reference: the alive clauses as a list, assignments as a map from variable to value.
class Reference {
  public:
    // Adds a clause; a conflict at the top level then stays, as in the checker.
    void add(const Clause& clause) {
        alive_.push_back(clause);
        std::map<int32_t, bool> values;
        inconsistent_ = inconsistent_ || !propagate(values);
    }

    bool implied(const Clause& lemma) {
        if (inconsistent_) return true;
        std::map<int32_t, bool> values;
        propagate(values);
        if (!assume_negation(lemma, 0, values) || !propagate(values)) return true;
        if (lemma.empty()) return false;
        const int32_t pivot = first_;
        for (const Clause& other : alive_) {
            if (std::find(other.begin(), other.end(), -pivot) == other.end()) continue;
            std::map<int32_t, bool> resolvent = values;
            if (assume_negation(other, -pivot, resolvent) && propagate(resolvent)) return false;
        }
        return true;
    }

    void remove(const Clause& clause) {
        const auto at = std::find(alive_.begin(), alive_.end(), clause);
        if (at == alive_.end()) return;
        std::map<int32_t, bool> values;
        propagate(values);
        std::size_t true_literals = 0;
        bool assigned = true;
        for (const int32_t l : clause) {
            const auto value = values.find(std::abs(l));
            if (value == values.end())
                assigned = false;
            else if (value->second == (l > 0))
                ++true_literals;
        }
        if (assigned && true_literals == 1) return; // unit at the top level: kept
        alive_.erase(at);
    }

    int32_t first_ = 0; // the lemma's first literal as written (the RAT pivot)

  private:
    static int value_of(const std::map<int32_t, bool>& values, int32_t l) {
        const auto at = values.find(std::abs(l));
        if (at == values.end()) return 0;
        return at->second == (l > 0) ? 1 : -1;
    }
    // Assigns the negation of every literal but skip; false when one is true already.
    static bool assume_negation(const Clause& clause, int32_t skip, std::map<int32_t, bool>& values) {
        for (const int32_t l : clause) {
            if (l == skip) continue;
            if (value_of(values, l) > 0) return false;
            values[std::abs(l)] = l < 0;
        }
        return true;
    }
    // Unit propagation over every alive clause until nothing changes; false at a conflict.
    bool propagate(std::map<int32_t, bool>& values) const {
        for (bool changed = true; changed;) {
            changed = false;
            for (const Clause& clause : alive_) {
                int32_t open = 0;
                int open_count = 0;
                bool satisfied = false;
                for (const int32_t l : clause) {
                    const int v = value_of(values, l);
                    satisfied = satisfied || v > 0;
                    if (v == 0) {
                        open = l;
                        ++open_count;
                    }
                }
                if (satisfied) continue;
                if (open_count == 0) return false;
                if (open_count == 1) {
                    values[std::abs(open)] = open > 0;
                    changed = true;
                }
            }
        }
        return true;
    }

    std::vector<Clause> alive_;
    bool inconsistent_ = false;
};

std::vector<std::vector<int32_t>> formula_clauses() {
    std::vector<std::vector<int32_t>> clauses;
    std::istringstream in(formula);
    std::vector<int32_t> clause;
    for (int32_t l; in >> l;) {
        if (l != 0) {
            clause.push_back(l);
            continue;
        }
        clauses.push_back(clause);
        clause.clear();
    }
    for (const auto& edge : edges)
        for (int c = 0; c < 3; ++c) clauses.push_back({-(edge[0] * 3 + c + 1), -(edge[1] * 3 + c + 1)});
    return clauses;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    input_file = new Fuzz_input_file;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::vector<std::vector<int32_t>> clauses = formula_clauses();
    check::Refutation refutation(uint64_t{1} << 28);
    Reference reference;
    for (const auto& clause : clauses) {
        refutation.add_clause(clause);
        reference.add(normal(clause));
    }
    check::Text_input in(input_file->hold(data, size));
    check::Proof_steps steps(in);
    check::Proof_step step;
    // Literals of variables beyond the formula's stay few, so that the reference stays quick.
    for (int count = 0; count < 2000 && !refutation.refuted() && steps.next(step); ++count) {
        for (int32_t& l : step.literals)
            if (std::abs(l) > 40) l = l > 0 ? 40 : -40;
        const Clause clause = normal(step.literals);
        if (step.deletion) {
            refutation.delete_clause(step.literals);
            reference.remove(clause);
            continue;
        }
        reference.first_ = step.literals.empty() ? 0 : step.literals.front();
        const bool expected = reference.implied(clause);
        if (refutation.add_lemma(step.literals) != expected)
            finding("lemma " + std::to_string(refutation.lemmas()) + (expected ? " refused" : " accepted") +
                    ", the reference says otherwise");
        if (!expected) break;
        if (!clause.empty())
            reference.add(clause);
        else if (!refutation.refuted())
            finding("the empty clause was accepted but not recorded");
    }
    return 0;
}
