// The CNF against the instance, in two halves: read() goes once over the CNF's lines, reading the
// map from its comments and sorting every clause into its kind (handing each to the refutation),
// and collects the pairs of core vertices that must be adjacent; the instance's edge pass then
// marks the pairs that its edges join, and missing_edge names the first clause left unjoined.
#include "cnf_scan.h"

#include "tokens.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace check {

// Bytes of a line that are kept: far more than a clause of the largest colour count needs. A
// longer line is refused, a comment aside.
static constexpr std::size_t line_limit = std::size_t{1} << 24;

// The integer fields after the words already taken, exactly count of them and nothing else.
static bool only_integers(std::string_view text, int64_t* values, int count) {
    // Each integer must end at a blank or at the end of the text, so "3 12abc" fails for two
    // fields. After a failure, values may already hold the earlier fields.
    for (int i = 0; i < count; ++i) {
        while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
        if (!take_integer(text, values[i]) || (!text.empty() && !is_space(text.front()))) return false;
    }
    // Only receives the word that must not be there: a further field makes the result false.
    std::string_view rest;
    return !take_word(text, rest);
}

// Gives both numberings, the instance's vertex from 1 and the core index from 0. core must be an
// index of the map; for literals, the range test in clause() sees to that.
std::string Cnf_scan::vertex_name(int32_t core) const {
    return "vertex " + std::to_string(vertex_[static_cast<std::size_t>(core)]) + " (core vertex " +
           std::to_string(core) + ")";
}

// The comments that carry the map: the question (N and K), the variable numbering and the
// vertex lines ("c vertex i V", two integers); any other comment says nothing to the check.
std::optional<Fault> Cnf_scan::comment(std::string_view text, uint64_t line) {
    // sscanf needs a terminating NUL, which a string_view doesn't promise.
    const std::string copy(text);
    long long vertices = 0;
    long long edges = 0;
    int colours = 0;
    int last = 0;
    char end = 0;
    // sscanf counts conversions only and would not tell whether the text after the last number
    // matched. The closing %c does: it is filled only once " colours" has matched, and must then
    // be the question mark.
    if (std::sscanf(copy.c_str(),
                    "c sparsecol: has this core of %lld vertices and %lld edges a colouring with %d "
                    "colours%c",
                    &vertices, &edges, &colours, &end) == 4 &&
        end == '?') {
        if (k_ != 0)
            return fault(line, "a second question line (the first is line " + std::to_string(header_line_) + ")");
        // K of at least 1 matters beyond this line, because every literal is later divided by k_.
        if (colours < 1 || vertices < 0) return fault(line, "the question names no colours or vertices");
        k_ = colours;
        stated_vertices_ = vertices;
        header_line_ = line;
        return std::nullopt;
    }
    if (std::sscanf(copy.c_str(), "c variable v*%d+c+1 says core vertex v (0-based) has colour c (0..%d%c", &colours,
                    &last, &end) == 3 &&
        end == ')') {
        if (k_ == 0) return fault(line, "the variable map comes before the question line that states K");
        // For K = 5 the line must read v*5+c+1 with colours 0..4. Any other numbering would make
        // the divisions by k_ name the wrong vertices and colours.
        if (colours != k_ || last != k_ - 1)
            return fault(line, "the variable map is not that of the " + std::to_string(k_) +
                                   " colours of the question (line " + std::to_string(header_line_) + ")");
        mapped_ = true;
        return std::nullopt;
    }
    std::string_view rest = text;
    std::string_view word;
    take_word(rest, word);
    // The first word is the c of the comment and is dropped; the second decides whether this is a
    // vertex line.
    if (!take_word(rest, word) || word != "vertex") return std::nullopt;
    int64_t values[2] = {0, 0};
    if (!only_integers(rest, values, 2)) return std::nullopt; // a comment of another kind
    if (!mapped_) return fault(line, "a vertex line before the variable map");
    // The map is closed by the p line: the range of the variables and the keys of need() are
    // computed from vertex_.size(), and would change their meaning if it grew.
    if (problem_line_ != 0) return fault(line, "a vertex line after the p line");
    // Indices must run 0, 1, 2 and so on, so that a core vertex's index is its position in
    // vertex_.
    if (values[0] != static_cast<int64_t>(vertex_.size()))
        return fault(line, "core vertex " + std::to_string(values[0]) + " out of order: the next is " +
                               std::to_string(vertex_.size()));
    const int64_t v = values[1];
    if (v < 1 || v > n_)
        return fault(line, "core vertex " + std::to_string(values[0]) + " is mapped to vertex " + std::to_string(v) +
                               ", outside 1.." + std::to_string(n_) + " of the instance");
    // index_ is the inverse of vertex_, with -1 for an instance vertex that is not in the core.
    int32_t& index = index_[static_cast<std::size_t>(v)];
    if (index >= 0)
        return fault(line, "vertex " + std::to_string(v) + " is mapped twice (core vertices " + std::to_string(index) +
                               " and " + std::to_string(values[0]) + ")");
    // Tested before the vertex is added. A product below 2^30 plus one more K stays below 2^31, so
    // every variable of the map fits an int32_t.
    if (static_cast<int64_t>(vertex_.size()) * k_ >= (int64_t{1} << 30))
        return fault(line, "the map has more variables than the check can hold (2^30)");
    index = static_cast<int32_t>(vertex_.size());
    vertex_.push_back(static_cast<int32_t>(v));
    return std::nullopt;
}

// Accepts the p line only when the question, the variable map and all the vertices it announced
// have been read. From here on K and the map are fixed, and clauses may be decoded.
std::optional<Fault> Cnf_scan::problem_line(std::string_view text, uint64_t line) {
    std::string_view word;
    int64_t values[2] = {0, 0};
    take_word(text, word);
    if (!take_word(text, word) || word != "cnf" || !only_integers(text, values, 2) || values[0] < 0 || values[1] < 0)
        return fault(line, "not a p line of a CNF ('p cnf VARIABLES CLAUSES')");
    if (problem_line_ != 0)
        return fault(line, "a second p line (the first is line " + std::to_string(problem_line_) + ")");
    if (k_ == 0)
        return fault(line, "no question line ('c sparsecol: has this core ... a colouring with K colours?') "
                           "before the p line: the number of colours is not stated");
    if (!mapped_) return fault(line, "no variable map ('c variable v*K+c+1 says ...') before the p line");
    if (stated_vertices_ != static_cast<int64_t>(vertex_.size()))
        return fault(line, "the question names " + std::to_string(stated_vertices_) + " core vertices, the map " +
                               std::to_string(vertex_.size()));
    problem_line_ = line;
    stated_variables_ = values[0];
    stated_clauses_ = values[1];
    // One slot for each colour: fixer_ holds a position in fixed_, or -1 while the colour is free,
    // and seen_colour_ is all zero between clauses.
    fixer_.assign(static_cast<std::size_t>(k_), -1);
    seen_colour_.assign(static_cast<std::size_t>(k_), 0);
    return std::nullopt;
}

// Notes that a and b must be adjacent, under a key that is the same for either order. With 10 core
// vertices, the pair 7 and 3 gets 3 * 10 + 7 = 37; mark_adjacent builds the same key and
// missing_edge splits it again, so the three must change together.
void Cnf_scan::need(int32_t a, int32_t b, uint64_t line, bool fixed) {
    const uint64_t key = static_cast<uint64_t>(std::min(a, b)) * vertex_.size() + static_cast<uint64_t>(std::max(a, b));
    // The K conflict clauses of an edge come together: one need for them all.
    if (!needs_.empty() && needs_.back().key == key) return;
    needs_.push_back({key, line, fixed});
}

// Giving some vertices fixed colours loses no colouring only if they are pairwise adjacent: they
// then have different colours in any colouring, and the colours can be renamed to match. So a
// vertex and a colour may each be fixed once, which also keeps fixed_ at K entries or fewer.
std::optional<Fault> Cnf_scan::fixed_vertex(int32_t vertex, int32_t colour, uint64_t line) {
    for (const Fixed& earlier : fixed_)
        if (earlier.vertex == vertex)
            return fault(line,
                         vertex_name(vertex) + " is fixed twice (first on line " + std::to_string(earlier.line) + ")");
    const int32_t other = fixer_[static_cast<std::size_t>(colour)];
    if (other >= 0)
        return fault(line, vertex_name(vertex) + " and " + vertex_name(fixed_[static_cast<std::size_t>(other)].vertex) +
                               " are both fixed to colour " + std::to_string(colour) + " (line " +
                               std::to_string(fixed_[static_cast<std::size_t>(other)].line) + ")");
    // Pairs the new vertex with each earlier one, so four fixed vertices ask for all six edges of
    // their clique.
    for (const Fixed& earlier : fixed_) need(earlier.vertex, vertex, line, true);
    fixer_[static_cast<std::size_t>(colour)] = static_cast<int32_t>(fixed_.size());
    fixed_.push_back({vertex, colour, line});
    return std::nullopt;
}

// A clause of positive literals: a fixing unit, or the at-least-one clause of one vertex.
std::optional<Fault> Cnf_scan::positive_clause(uint64_t line) {
    // Undoes variable = v*K+c+1: for K = 5, literal 14 gives 13 / 5 = 2 and 13 % 5 = 3, core
    // vertex 2 in colour 3.
    const int32_t first = (literals_[0] - 1) / k_;
    // With K = 1 an at-least-one clause is a single literal too. It is then taken as such and goes
    // on below, since it holds for any vertex and asks for no edge.
    if (literals_.size() == 1 && k_ > 1) return fixed_vertex(first, (literals_[0] - 1) % k_, line);
    // The first fault is kept rather than returned at once, so that the loop at the end can clear
    // the marks for the next clause. A literal that is repeated only sets its mark twice and is
    // accepted.
    std::optional<Fault> found;
    for (const int32_t l : literals_) {
        if ((l - 1) / k_ != first && !found)
            found = fault(line, "a positive clause over " + vertex_name(first) + " and " + vertex_name((l - 1) / k_) +
                                    ": an at-least-one clause names one vertex");
        seen_colour_[static_cast<std::size_t>((l - 1) % k_)] = 1;
    }
    for (int32_t c = 0; c < k_ && !found; ++c)
        if (!seen_colour_[static_cast<std::size_t>(c)])
            found = fault(line, "the at-least-one clause of " + vertex_name(first) + " lacks colour " +
                                    std::to_string(c) + " of 0.." + std::to_string(k_ - 1));
    for (const int32_t l : literals_) seen_colour_[static_cast<std::size_t>((l - 1) % k_)] = 0;
    return found;
}

// Two negative literals: a conflict clause (two vertices, one colour) or an at-most-one clause.
std::optional<Fault> Cnf_scan::negative_pair(uint64_t line) {
    // The negations can't overflow, because read() refuses INT32_MIN. For K = 5, -14 and -9 are
    // vertices 2 and 1, both in colour 3: a conflict clause. -14 and -12 are vertex 2 in colours 3
    // and 1: an at-most-one clause.
    const int32_t a = (-literals_[0] - 1) / k_;
    const int32_t b = (-literals_[1] - 1) / k_;
    const int32_t colour_a = (-literals_[0] - 1) % k_;
    const int32_t colour_b = (-literals_[1] - 1) % k_;
    // Holds for every colouring whatever the edges are, so it needs nothing from the instance.
    if (a == b && colour_a != colour_b) return std::nullopt;
    if (a != b && colour_a == colour_b) {
        // Such a clause is justified only by an edge between the two vertices, which the edge pass
        // has yet to show.
        need(a, b, line, false);
        return std::nullopt;
    }
    if (a == b) return fault(line, "a negative clause that names one literal twice");
    return fault(line, "a negative clause on " + vertex_name(a) + " in colour " + std::to_string(colour_a) + " and " +
                           vertex_name(b) + " in colour " + std::to_string(colour_b) +
                           ": a conflict clause has one colour, an at-most-one clause one vertex");
}

// Hands a clause to the refutation only if it fits one of the known kinds. An unjustified clause
// could make the CNF refutable although the instance has a K-colouring. line is where the clause
// began.
std::optional<Fault> Cnf_scan::clause(uint64_t line) {
    ++clauses_;
    const int64_t variables = static_cast<int64_t>(vertex_.size()) * k_;
    std::size_t negative = 0;
    // The range has to be tested before the kinds, which use the decoded vertices and colours as
    // indices without testing them again.
    for (const int32_t l : literals_) {
        const int64_t variable = l < 0 ? -static_cast<int64_t>(l) : l;
        if (variable > variables)
            return fault(line, "literal " + std::to_string(l) + " is outside the map (" +
                                   std::to_string(vertex_.size()) + " vertices in " + std::to_string(k_) +
                                   " colours: variables 1.." + std::to_string(variables) + ")");
        if (variable > stated_variables_)
            return fault(line, "literal " + std::to_string(l) + " is beyond the " + std::to_string(stated_variables_) +
                                   " variables of the p line");
        negative += l < 0 ? 1 : 0;
    }
    std::optional<Fault> found;
    // An empty clause would by itself refute the CNF, whatever the instance.
    if (literals_.empty())
        found = fault(line, "an empty clause is none of the clauses of a colouring");
    else if (negative == 0)
        found = positive_clause(line);
    else if (negative == literals_.size() && negative == 2)
        found = negative_pair(line);
    else if (negative == literals_.size())
        found = fault(line, "a negative clause of " + std::to_string(negative) +
                                " literals: conflict and at-most-one clauses have two");
    else
        found = fault(line, "a clause of positive and negative literals is none of the clauses of a colouring");
    if (!found) refutation_.add_clause(literals_);
    return found;
}

// The needs are sorted and the marks sized only on success, so mark_adjacent and missing_edge may
// be used only after this has returned nothing.
std::optional<Fault> Cnf_scan::read(Text_input& in) {
    // One slot more than there are vertices, since they are numbered from 1; slot 0 stays unused.
    index_.assign(static_cast<std::size_t>(n_) + 1, -1);
    std::string text;
    bool cut = false;
    for (uint64_t line = 1; in.read_line(text, line_limit, &cut); ++line) {
        std::string_view rest = text;
        std::string_view word;
        if (!take_word(rest, word)) continue;
        if (word == "c") {
            if (auto found = comment(text, line)) return found;
            continue;
        }
        // Comes after the comments, so that only other lines are refused for their length. A
        // clause cut short could lose literals unnoticed.
        if (cut) return fault(line, "a line longer than " + std::to_string(line_limit) + " bytes");
        if (word == "p") {
            if (auto found = problem_line(text, line)) return found;
            continue;
        }
        if (problem_line_ == 0) return fault(line, "a clause before the p line");
        rest = text;
        // Clauses need not match lines: "1 2", then "3 0 -1 -4 0" on the next line, are two
        // clauses. literals_ and clause_line_ therefore carry over from one line to the next.
        for (;;) {
            while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
            if (rest.empty()) break;
            int64_t value = 0;
            if (!take_integer(rest, value) || (!rest.empty() && !is_space(rest.front())) || value < INT32_MIN + 1 ||
                value > INT32_MAX)
                return fault(line, "not a clause line (DIMACS literals, 0 ends a clause)");
            // Set by the first number of a clause, even if that is the closing 0, so that faults
            // name the line where the clause starts. Any value but 0 means that a clause is open.
            if (literals_.empty() && clause_line_ == 0) clause_line_ = line;
            if (value != 0) {
                literals_.push_back(static_cast<int32_t>(value));
                continue;
            }
            if (auto found = clause(clause_line_)) return found;
            literals_.clear();
            clause_line_ = 0;
        }
    }
    // Has to come first: a failed read ends the loop like the end of the file does, and would
    // otherwise pass for a missing p line or a truncated clause.
    if (!in.failure().empty()) return fault(0, in.failure());
    if (problem_line_ == 0) return fault(0, "no p line: not a CNF");
    if (clause_line_ != 0) return fault(clause_line_, "the last clause has no closing 0 (truncated)");
    if (static_cast<int64_t>(clauses_) != stated_clauses_)
        return fault(problem_line_, "the p line states " + std::to_string(stated_clauses_) + " clauses, the file has " +
                                        std::to_string(clauses_));
    sort_needs();
    return std::nullopt;
}

void Cnf_scan::sort_needs() {
    std::sort(needs_.begin(), needs_.end(),
              [](const Need& a, const Need& b) { return a.key != b.key ? a.key < b.key : a.line < b.line; });
    needs_.erase(std::unique(needs_.begin(), needs_.end(), [](const Need& a, const Need& b) { return a.key == b.key; }),
                 needs_.end());
    adjacent_.assign(needs_.size(), 0);
}

// Takes core indices in either order, and the same edge may come more than once. An edge that no
// clause asks for is passed over: leaving clauses out only makes the CNF easier to satisfy, so its
// refutation still counts.
void Cnf_scan::mark_adjacent(int32_t a, int32_t b) {
    const uint64_t key = static_cast<uint64_t>(std::min(a, b)) * vertex_.size() + static_cast<uint64_t>(std::max(a, b));
    const auto at =
        std::lower_bound(needs_.begin(), needs_.end(), key, [](const Need& need, uint64_t k) { return need.key < k; });
    if (at != needs_.end() && at->key == key) adjacent_[static_cast<std::size_t>(at - needs_.begin())] = 1;
}

// needs_ is in the order of its keys, so finding the earliest line in the file takes a pass over
// all of it.
std::optional<Fault> Cnf_scan::missing_edge(const std::string& graph_path) const {
    const Need* first = nullptr;
    for (std::size_t i = 0; i < needs_.size(); ++i)
        if (!adjacent_[i] && (first == nullptr || needs_[i].line < first->line)) first = &needs_[i];
    if (first == nullptr) return std::nullopt;
    // Undoes the key of need(): with 10 core vertices, 37 gives 3 and 7. The size can't be 0 here,
    // because a need exists only if the map has vertices.
    const auto a = static_cast<int32_t>(first->key / vertex_.size());
    const auto b = static_cast<int32_t>(first->key % vertex_.size());
    const std::string pair = vertex_name(a) + " and " + vertex_name(b);
    if (first->fixed)
        return fault(first->line,
                     "the fixed " + pair + " are not adjacent in " + graph_path + ": fixed vertices must be a clique");
    return fault(first->line, "a conflict clause on " + pair + ", which no edge of " + graph_path + " joins");
}

} // namespace check
