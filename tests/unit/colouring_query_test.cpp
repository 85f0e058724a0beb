// The building of a SAT query within a budget: the encoding handed out in pieces is the whole
// encoding in its order, a query whose budget is used up before it is built answers nothing and
// is built and answered by a later attempt, and the SAT method keeps such a query and resumes it.
#include "exact/colouring_encoding.h"
#include "exact/colouring_query.h"
#include "exact/instance_graph.h"
#include "exact/sat_method.h"
#include "state/shared_state.h"
#include "state/stop_flags.h"
#include "support/independent_check.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Clause = std::vector<int32_t>;

// The encoding written out from its definition: the fixed vertices' unit clauses, every
// vertex's clause of its k colours, then per edge u < w (by u, then by w in u's row) and colour
// the clause that u and w do not both have it.
std::vector<Clause> encoding_by_definition(const Core_graph& graph, int32_t k, const std::vector<int32_t>& fixed) {
    std::vector<Clause> clauses;
    for (std::size_t i = 0; i < fixed.size(); ++i) clauses.push_back({fixed[i] * k + static_cast<int32_t>(i) + 1});
    for (int32_t v = 0; v < graph.size(); ++v) {
        Clause clause;
        for (int32_t c = 0; c < k; ++c) clause.push_back(v * k + c + 1);
        clauses.push_back(clause);
    }
    for (int32_t u = 0; u < graph.size(); ++u)
        for (int64_t p = graph.row_start[u]; p < graph.row_start[u + 1]; ++p)
            if (const int32_t w = graph.neighbour[p]; w > u)
                for (int32_t c = 0; c < k; ++c) clauses.push_back({-(u * k + c + 1), -(w * k + c + 1)});
    return clauses;
}

// Collects the clauses that a cursor hands out.
struct Clause_sink {
    std::vector<Clause> clauses;
    Clause open;
    void operator()(int32_t literal) {
        if (literal != 0) {
            open.push_back(literal);
            return;
        }
        clauses.push_back(open);
        open.clear();
    }
};

// A random graph with the triangle 1, 2, 3 (the fixed vertices) as a core.
Core_graph graph_with_triangle(int64_t n, std::mt19937& rng) {
    Edge_list edges = random_edges(n, 0.3, rng);
    std::erase_if(edges, [](const auto& edge) { return edge.second <= 3; });
    edges.insert(edges.end(), {{1, 2}, {1, 3}, {2, 3}});
    load_graph(n, edges);
    return whole_graph();
}

TEST(EncodingCursor, PiecesOfAnySizeMakeTheWholeEncodingInOrder) {
    std::mt19937 rng(3);
    const Core_graph graph = graph_with_triangle(40, rng);
    const std::vector<int32_t> fixed = {0, 1, 2};
    const int32_t k = 4;
    const std::vector<Clause> expected = encoding_by_definition(graph, k, fixed);
    int64_t expected_literals = 0;
    for (const Clause& clause : expected) expected_literals += static_cast<int64_t>(clause.size());
    for (const int64_t piece : {int64_t{1}, int64_t{5}, int64_t{97}, int64_t{1000}, int64_t{1} << 40}) {
        SCOPED_TRACE(piece);
        Encoding_cursor cursor(graph, k, fixed);
        EXPECT_EQ(cursor.literals_total(), expected_literals);
        Clause_sink sink;
        int pieces = 0;
        for (bool complete = false; !complete; ++pieces) {
            const int64_t before = cursor.literals_added();
            complete = cursor.add_rows(piece, std::ref(sink));
            if (!complete) {
                EXPECT_GE(cursor.literals_added() - before, piece) << "a piece short of its size";
            }
            ASSERT_LE(pieces, expected_literals) << "no progress";
        }
        EXPECT_TRUE(sink.open.empty()) << "a piece ended inside a clause";
        EXPECT_EQ(sink.clauses, expected);
        EXPECT_EQ(cursor.literals_added(), expected_literals);
        EXPECT_EQ(pieces > 1, piece < expected_literals);
    }
}

// Odd cycles and odd wheels have no colouring one colour short of their chromatic number.
struct Query_case {
    const char* name;
    int64_t n;
    Edge_list edges;
    int32_t chromatic;
};

std::vector<Query_case> query_cases() {
    const Edge_list c5 = {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}};
    Edge_list w5 = c5;
    for (int64_t v = 1; v <= 5; ++v) w5.emplace_back(v, 6);
    return {{"cycle of 5", 5, c5, 3}, {"wheel of 5 spokes", 6, w5, 4}};
}

// With its budget used up before the first block (by its time or by a stop that a signal asked
// for), a query adds nothing and answers nothing; a later attempt with time builds it and answers.
TEST(ColouringQuery, UsedUpBudgetLeavesTheQueryUnbuiltAndALaterAttemptAnswers) {
    for (const Query_case& graph_case : query_cases())
        for (const int32_t k : {graph_case.chromatic - 1, graph_case.chromatic})
            for (const bool by_signal : {false, true}) {
                SCOPED_TRACE(testing::Message() << graph_case.name << ", k " << k << (by_signal ? ", signal" : ""));
                load_graph(graph_case.n, graph_case.edges);
                const Core_graph graph = whole_graph();
                Colouring_query query(graph, k, {0, 1}, {});
                search_stop_requested = by_signal ? 1 : 0;
                const Phase_budget used_up(by_signal ? 100 : 0);
                EXPECT_FALSE(query.build(used_up));
                EXPECT_FALSE(query.built());
                EXPECT_EQ(query.literals_added(), 0);
                EXPECT_EQ(query.solve(used_up).answer, Query_answer::unknown);
                search_stop_requested = 0;
                const Query_result result = query.solve(Phase_budget(100));
                EXPECT_TRUE(query.built());
                EXPECT_EQ(query.literals_added(), query.literals_total());
                if (k < graph_case.chromatic) {
                    EXPECT_EQ(result.answer, Query_answer::not_colourable);
                    continue;
                }
                ASSERT_EQ(result.answer, Query_answer::colourable);
                std::vector<stored_t> colour = {-1};
                colour.insert(colour.end(), result.colour.begin(), result.colour.end());
                EXPECT_TRUE(is_proper_colouring(graph_case.n, graph_case.edges, colour, static_cast<uint64_t>(k)));
            }
}

// The SAT method's attempt at the lower end of the odd wheel (clique 3, incumbent 4 colours):
// cut off before its building, it says so under -v, keeps the query and proves nothing; the
// next attempt resumes it and raises the bound to 4.
TEST(SatMethod, QueryCutOffWhileBuildingIsKeptAndResumed) {
    const Query_case wheel = query_cases()[1];
    load_graph_for_search(wheel.n, wheel.edges);
    best_vertex_color = {-1, 0, 1, 0, 1, 2, 3};
    best_color_num = 4;
    max_clique_size = 3;
    Phase_state state;
    state.graph = whole_graph();
    state.clique = {0, 1, 5};
    state.bound.value = 3;
    state.phase_end = 1e9;
    state.verbose = true;
    state.check = [] { return true; };
    Sat_history history;
    Sat_method lower(Sat_method::End::lower, history);

    search_stop_requested = 1;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(lower.attempt(state, Phase_budget(100)));
    const std::string said = testing::internal::GetCapturedStderr();
    search_stop_requested = 0;
    EXPECT_NE(said.find("c exact query 3 colours: core 6 vertices 10 edges, unknown (budget used up while "
                        "building: 0 of 81 literals added), time "),
              std::string::npos)
        << said;
    EXPECT_EQ(state.bound.value, 3);
    ASSERT_TRUE(history.live.contains({3, 3}));
    EXPECT_FALSE(history.live.at({3, 3}).query->built());

    testing::internal::CaptureStderr();
    EXPECT_TRUE(lower.attempt(state, Phase_budget(100)));
    const std::string answered = testing::internal::GetCapturedStderr();
    EXPECT_NE(answered.find("c exact query 3 colours: core 6 vertices 10 edges, not colourable, time "),
              std::string::npos)
        << answered;
    EXPECT_EQ(state.bound.value, 4);
    EXPECT_TRUE(history.live.empty());
}

} // namespace
