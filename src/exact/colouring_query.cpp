// The query: the encoding goes block by block into a CaDiCaL solver (and, asked for, into a
// DIMACS file), within the budgets of one or more attempts; once it is all in, each attempt runs
// the solver until it answers or the budget's terminator stops it (CaDiCaL resumes with its
// learnt clauses), and a model is read back as one colour per vertex.
#include "exact/colouring_query.h"

#include "exact/colouring_encoding.h"

#include <cadical.hpp>

// Stops the solver once the budget is exhausted: its time is used up or a signal asked for a stop.
class Budget_terminator : public CaDiCaL::Terminator {
  public:
    explicit Budget_terminator(const Phase_budget& budget) : budget_(budget) {}
    bool terminate() override { return budget_.exhausted(); }

  private:
    const Phase_budget& budget_;
};

// The DIMACS header and the vertex names of the query's CNF.
static void write_cnf_header(std::FILE* cnf, const Core_graph& core, int32_t k, std::size_t fixed) {
    const Encoding_size size = encoding_size(core.size(), core.edge_count(), k);
    std::fprintf(cnf, "c sparsecol: has this core of %d vertices and %lld edges a colouring with %d colours?\n",
                 core.size(), static_cast<long long>(core.edge_count()), k);
    std::fprintf(cnf, "c variable v*%d+c+1 says core vertex v (0-based) has colour c (0..%d)\n", k, k - 1);
    for (int32_t v = 0; v < core.size(); ++v) std::fprintf(cnf, "c vertex %d %d\n", v, core.vertex[v]);
    std::fprintf(cnf, "p cnf %lld %lld\n", static_cast<long long>(size.variables),
                 static_cast<long long>(size.clauses + static_cast<int64_t>(fixed)));
}

// Sets the solver's first choice of every variable: false, but true for the hinted colour.
static void set_phases(CaDiCaL::Solver& solver, int32_t k, const std::vector<int32_t>& hint) {
    for (std::size_t v = 0; v < hint.size(); ++v)
        for (int32_t c = 0; c < k; ++c) {
            const int32_t variable = colour_variable(static_cast<int32_t>(v), c, k);
            solver.phase(c == hint[v] ? variable : -variable);
        }
}

// Literals of the encoding added between two tests of the budget: a few milliseconds of work.
static constexpr int64_t build_block_literals = int64_t{1} << 16;

Colouring_query::Colouring_query(const Core_graph& core, int32_t k, const std::vector<int32_t>& fixed,
                                 std::vector<int32_t> hint, const Query_evidence& evidence, int32_t configuration)
    : solver_(std::make_unique<CaDiCaL::Solver>()), encoding_(core, k, fixed), hint_(std::move(hint)),
      cnf_(evidence.cnf), vertices_(core.size()), k_(k), proof_(evidence.drat != nullptr) {
    CaDiCaL::Solver& solver = *solver_;
    if (configuration % 2 == 1) solver.configure("unsat");
    if (configuration != 0) solver.set("seed", configuration);
    solver.set("quiet", 1);
    if (evidence.drat) solver.trace_proof(evidence.drat, "proof");
    if (cnf_) write_cnf_header(cnf_, core, k, fixed.size());
    solver.reserve(static_cast<int>(encoding_size(core.size(), core.edge_count(), k).variables));
}

Colouring_query::~Colouring_query() = default;

bool Colouring_query::build(const Phase_budget& budget) {
    if (encoding_.complete()) return true;
    const auto add = [&](int32_t literal) {
        solver_->add(literal);
        if (!cnf_) return;
        if (literal == 0)
            std::fputs("0\n", cnf_);
        else
            std::fprintf(cnf_, "%d ", literal);
    };
    while (!budget.exhausted())
        if (encoding_.add_rows(build_block_literals, add)) {
            set_phases(*solver_, k_, hint_);
            hint_ = {};
            return true;
        }
    return false;
}

Query_result Colouring_query::solve(const Phase_budget& budget) {
    if (!build(budget)) return {};
    Budget_terminator terminator(budget);
    solver_->connect_terminator(&terminator);
    const int status = solver_->solve();
    solver_->disconnect_terminator();
    if (proof_) solver_->flush_proof_trace();
    Query_result result;
    if (status == 10) {
        result.answer = Query_answer::colourable;
        result.colour = decode_colouring(vertices_, k_, [&](int32_t v) { return solver_->val(v) > 0; });
    } else if (status == 20) {
        result.answer = Query_answer::not_colourable;
    }
    return result;
}
