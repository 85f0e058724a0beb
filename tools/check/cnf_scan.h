// The CNF of a query that sparsecol -P writes, read and tested against the instance:
//
//   c sparsecol: has this core of N vertices and M edges a colouring with K colours?
//   c variable v*K+c+1 says core vertex v (0-based) has colour c (0..K-1)
//   c vertex i V      core vertex i (0, 1, ... in order) is instance vertex V, one line each
//   p cnf VARIABLES CLAUSES
//   clauses           DIMACS, over the variables of the map
//
// Other comment lines, anywhere, are passed over. Every clause must be one that every colouring
// of the instance with K colours satisfies once its colours are renamed to suit the fixed
// vertices: an at-least-one clause (one vertex, all K colours, positive); a conflict clause (two
// negative literals of one colour, on two vertices that an edge of the instance joins); an
// at-most-one clause (two negative literals of one vertex); a positive unit that fixes a vertex
// to a colour, where the fixed vertices are pairwise adjacent in the instance and have distinct
// colours. A refutation of such a CNF shows that the instance has no colouring with K colours.
#pragma once

#include "instance_scan.h"
#include "refutation.h"
#include "text_input.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace check {

class Cnf_scan {
  public:
    // n: the instance's vertex count; each clause that passes goes to the refutation.
    Cnf_scan(int64_t n, Refutation& refutation) : n_(n), refutation_(refutation) {}

    // Reads the whole CNF; the first fault of its own (a line that is not one of the above, a
    // map outside the instance, a clause of another kind), or nothing.
    std::optional<Fault> read(Text_input& in);

    int32_t colours() const { return k_; }
    uint64_t colours_line() const { return header_line_; }
    int32_t vertices() const { return static_cast<int32_t>(vertex_.size()); }
    uint64_t clauses() const { return clauses_; }

    // After read: one edge of the instance, which may join a pair that a clause needs adjacent.
    void see_edge(int64_t u, int64_t v) {
        const int32_t a = index_[static_cast<std::size_t>(u)];
        const int32_t b = index_[static_cast<std::size_t>(v)];
        if (a >= 0 && b >= 0) mark_adjacent(a, b);
    }
    // Once every edge has been seen: the first clause (by line) whose pair no edge joins.
    std::optional<Fault> missing_edge(const std::string& graph_path) const;

  private:
    // A pair of core vertices that must be adjacent: key a * size + b (a < b), the first line
    // that needs it, and whether that line fixes a vertex (else it is a conflict clause).
    struct Need {
        uint64_t key;
        uint64_t line;
        bool fixed;
    };
    struct Fixed {
        int32_t vertex;
        int32_t colour;
        uint64_t line;
    };

    std::optional<Fault> comment(std::string_view text, uint64_t line);
    std::optional<Fault> problem_line(std::string_view text, uint64_t line);
    std::optional<Fault> clause(uint64_t line);
    std::optional<Fault> positive_clause(uint64_t line);
    std::optional<Fault> negative_pair(uint64_t line);
    std::optional<Fault> fixed_vertex(int32_t vertex, int32_t colour, uint64_t line);
    void need(int32_t a, int32_t b, uint64_t line, bool fixed);
    void mark_adjacent(int32_t a, int32_t b);
    void sort_needs();
    std::string vertex_name(int32_t core) const;
    Fault fault(uint64_t line, std::string what) const { return Fault{line, std::move(what)}; }

    int64_t n_;
    Refutation& refutation_;
    int32_t k_ = 0;                    // K, from the first comment line (0: not read yet)
    int64_t stated_vertices_ = 0;      // N of that line
    uint64_t header_line_ = 0;         // its line
    bool mapped_ = false;              // the variable line has been read
    std::vector<int32_t> vertex_;      // per core vertex: its instance vertex
    std::vector<int32_t> index_;       // per instance vertex 1..n: its core vertex, -1 for none
    uint64_t problem_line_ = 0;        // the p line
    int64_t stated_variables_ = 0;     // VARIABLES of the p line
    int64_t stated_clauses_ = 0;       // CLAUSES of the p line
    uint64_t clauses_ = 0;             // clauses read
    std::vector<int32_t> literals_;    // the clause being read
    uint64_t clause_line_ = 0;         // the line on which it began
    std::vector<Fixed> fixed_;         // the positive units, in file order
    std::vector<int32_t> fixer_;       // per colour: the index in fixed_ of the vertex fixed to it, -1
    std::vector<uint8_t> seen_colour_; // scratch of positive_clause, left all 0
    std::vector<Need> needs_;          // after read: sorted by key, one per key
    std::vector<uint8_t> adjacent_;    // per need: an edge joins its pair
};

} // namespace check
