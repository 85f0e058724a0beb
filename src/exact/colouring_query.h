// One query of the exact phase: does a core have a colouring with k colours? Answered by
// CaDiCaL within a budget.
#pragma once

#include "exact/colouring_encoding.h"
#include "exact/core_graph.h"
#include "exact/phase_budget.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace CaDiCaL {
class Solver;
}

enum class Query_answer { colourable, not_colourable, unknown };

struct Query_result {
    Query_answer answer = Query_answer::unknown;
    std::vector<int32_t> colour; // colourable: per core vertex its colour in 0..k-1; else empty
};

// Where a query writes the evidence of its answer: the CNF as given to the solver (DIMACS, with
// comment lines naming the instance vertex of every core vertex) and the DRAT proof that the
// solver traces. Either may be null.
struct Query_evidence {
    std::FILE* cnf = nullptr;
    std::FILE* drat = nullptr;
};

// One query, kept between attempts: the solver holds the encoding of core in k colours with fixed
// (pairwise adjacent core vertices, at most k) given colours 0, 1, ..., and what it has learnt, so
// that an attempt cut off by its budget is resumed, not started again, by the next one. The
// encoding goes into the solver in blocks, within the budget of the attempts, so that building a
// large query never runs past a budget either: a query is first built (possibly over several
// attempts), then solved. hint gives per core vertex a colour in 0..k-1 for the solver to try
// first, or -1; empty for none. The evidence, when given, receives the CNF as it is built and the
// proof as the solver goes. core must outlive the query. configuration 0 runs CaDiCaL as it
// comes; another (a member of a portfolio on one query) seeds its solver with that number and,
// when it is odd, tunes it for refutations (CaDiCaL's "unsat" configuration).
class Colouring_query {
  public:
    Colouring_query(const Core_graph& core, int32_t k, const std::vector<int32_t>& fixed, std::vector<int32_t> hint,
                    const Query_evidence& evidence = {}, int32_t configuration = 0);
    ~Colouring_query();
    Colouring_query(const Colouring_query&) = delete;
    Colouring_query& operator=(const Colouring_query&) = delete;

    // Goes on adding the encoding to the solver, block by block with the budget tested before
    // each block, until it is all in or the budget is exhausted. Returns whether it is all in.
    bool build(const Phase_budget& budget);
    bool built() const { return encoding_.complete(); }
    // Literals of the encoding added so far, and in all (the zeros that end clauses not counted).
    int64_t literals_added() const { return encoding_.literals_added(); }
    int64_t literals_total() const { return encoding_.literals_total(); }

    // Builds what is left, then goes on solving until an answer or the end of budget (the answer
    // is unknown when either ends first).
    Query_result solve(const Phase_budget& budget);

  private:
    std::unique_ptr<CaDiCaL::Solver> solver_;
    Encoding_cursor encoding_;
    std::vector<int32_t> hint_; // given to the solver once the encoding is all in
    std::FILE* cnf_;
    int32_t vertices_;
    int32_t k_;
    bool proof_;
};
