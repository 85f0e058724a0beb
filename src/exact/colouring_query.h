// One query of the exact phase: does a core have a colouring with k colours? Answered by
// CaDiCaL within a budget.
#pragma once

#include "exact/core_graph.h"
#include "exact/phase_budget.h"

#include <cstdint>
#include <cstdio>
#include <vector>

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

// Solves the encoding of core in k colours with fixed (pairwise adjacent core vertices, at most
// k) given colours 0, 1, ...; the answer is unknown when the budget ran out first. hint gives per
// core vertex a colour in 0..k-1 for the solver to try first, or -1; empty for none.
Query_result solve_colouring_query(const Core_graph& core, int32_t k, const std::vector<int32_t>& fixed,
                                   const std::vector<int32_t>& hint, const Phase_budget& budget,
                                   const Query_evidence& evidence = {});
