// The solution file: one pass over its lines records every claim, then the claims are tested
// for the faults that need no graph (every vertex coloured, every colour used, the clique's
// size).
#include "solution_scan.h"

#include "tokens.h"

#include <string_view>

namespace check {

static const char* const not_a_solution_line =
    "not a line of a solution file (c ..., s col K, b B, x L clique, x L exhaustive N M, l V C, k S or q V)";

// The fields of one line: the integers after its first word, exactly count of them, and
// nothing else but blanks.
static bool integers(std::string_view fields, int64_t* values, int count) {
    // Each number must end at a blank or at the end of the line, so "3x" fails. On failure, values
    // may already hold the numbers read before the fault.
    for (int i = 0; i < count; ++i) {
        while (!fields.empty() && is_space(fields.front())) fields.remove_prefix(1);
        if (!take_integer(fields, values[i]) || (!fields.empty() && !is_space(fields.front()))) return false;
    }
    std::string_view rest;
    // A word left over is a surplus field: "l 1 2 3" fails here, after its two numbers were read.
    return !take_word(fields, rest);
}

static std::string vertex_outside(int64_t v, int64_t n) {
    return "vertex " + std::to_string(v) + " is outside 1.." + std::to_string(n);
}

static std::string again(const char* what, uint64_t first_line) {
    return std::string("second ") + what + " line (the first is line " + std::to_string(first_line) + ")";
}

namespace {

// Reads the lines into the claim, stopping at the first fault.
class Claim_reader {
  public:
    // The claim is filled in place, and its two per-vertex tables must already have n+1 entries,
    // because the line handlers index them by vertex number.
    Claim_reader(int64_t n, Claim& claim) : n_(n), claim_(claim) {}

    std::optional<Fault> line(std::string_view text, uint64_t number) {
        number_ = number;
        std::string_view word;
        // Blank lines and comments may stand anywhere. Only the exact word c opens a comment; a
        // first word such as "cc" is refused below.
        if (!take_word(text, word) || word == "c") return std::nullopt;
        if (word == "s") return colour_count(text);
        // With the length fixed at one, the switch on the first character decides on the whole
        // word, so "lx" is not taken for an l line.
        if (word.size() != 1) return fault(not_a_solution_line);
        int64_t values[2] = {0, 0};
        switch (word.front()) {
        case 'b':
            if (!integers(text, values, 1)) return fault(not_a_solution_line);
            return bound(values[0]);
        case 'x':
            return lower_bound(text);
        case 'l':
            if (!integers(text, values, 2)) return fault(not_a_solution_line);
            return vertex_colour(values[0], values[1]);
        case 'k':
            if (!integers(text, values, 1)) return fault(not_a_solution_line);
            return clique_size(values[0]);
        case 'q':
            if (!integers(text, values, 1)) return fault(not_a_solution_line);
            return clique_vertex(values[0]);
        default:
            return fault(not_a_solution_line);
        }
    }

  private:
    std::optional<Fault> fault(std::string what) const { return Fault{number_, std::move(what)}; }

    std::optional<Fault> colour_count(std::string_view text) {
        std::string_view col;
        int64_t k = 0;
        if (!take_word(text, col) || col != "col" || !integers(text, &k, 1)) return fault(not_a_solution_line);
        // Lines are numbered from 1, so 0 in a claim's line field means that no such line has been
        // seen; the other handlers use the same convention.
        if (claim_.colours_line != 0) return fault(again("s", claim_.colours_line));
        if (k < 0) return fault("negative colour count " + std::to_string(k));
        // Since each colour must be used, K cannot exceed n. This also bounds the table that
        // incomplete sizes by K.
        if (k > n_)
            return fault("s col " + std::to_string(k) + " states more colours than the " + std::to_string(n_) +
                         " vertices can use");
        claim_.colours = static_cast<uint64_t>(k);
        claim_.colours_line = number_;
        return std::nullopt;
    }

    // Only repetition and sign are tested here. The comparison with the clique size waits for
    // incomplete, because the k line may come later.
    std::optional<Fault> bound(int64_t b) {
        if (claim_.bound_line != 0) return fault(again("b", claim_.bound_line));
        if (b < 0) return fault("negative bound " + std::to_string(b));
        claim_.bound = b;
        claim_.bound_line = number_;
        return std::nullopt;
    }

    // "x L clique" or "x L exhaustive N M".
    std::optional<Fault> lower_bound(std::string_view text) {
        int64_t values[2] = {0, 0};
        std::string_view how;
        while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
        if (!take_integer(text, values[0]) || (!text.empty() && !is_space(text.front())) || !take_word(text, how))
            return fault(not_a_solution_line);
        // L is saved first because integers overwrites values: for "x 7 exhaustive 20 95", l stays
        // 7 while values becomes 20 and 95.
        const int64_t l = values[0];
        // The clique form allows nothing after its word; the exhaustive form needs exactly two
        // numbers, neither negative.
        if (how == "clique") {
            std::string_view rest;
            if (take_word(text, rest)) return fault(not_a_solution_line);
        } else if (how != "exhaustive" || !integers(text, values, 2) || values[0] < 0 || values[1] < 0) {
            return fault(not_a_solution_line);
        }
        if (claim_.lower_bound_line != 0) return fault(again("x", claim_.lower_bound_line));
        if (l < 0) return fault("negative lower bound " + std::to_string(l));
        claim_.lower_bound = l;
        claim_.exhaustive = how == "exhaustive";
        claim_.core_vertices = claim_.exhaustive ? values[0] : 0;
        claim_.core_edges = claim_.exhaustive ? values[1] : 0;
        claim_.lower_bound_line = number_;
        return std::nullopt;
    }

    std::optional<Fault> vertex_colour(int64_t v, int64_t c) {
        // The colour's range can be tested only once K is known, so the s line must precede every
        // l line.
        if (claim_.colours_line == 0) return fault("l line before the s col line");
        if (v < 1 || v > n_) return fault(vertex_outside(v, n_));
        if (c < 1 || static_cast<uint64_t>(c) > claim_.colours)
            return fault("colour " + std::to_string(c) + " of vertex " + std::to_string(v) + " is outside 1.." +
                         std::to_string(claim_.colours));
        // One slot holds both the vertex's colour and its clique mark. Testing only the colour
        // bits lets a q line for a vertex come before its l line without looking like an earlier
        // colour.
        uint32_t& slot = claim_.colour[static_cast<std::size_t>(v)];
        if ((slot & colour_bits) != 0)
            return fault("vertex " + std::to_string(v) + " coloured twice (first on line " +
                         std::to_string(claim_.colour_line[static_cast<std::size_t>(v)]) + ")");
        // The colour bits are zero at this point, so the OR stores c exactly and keeps a clique
        // mark already set.
        slot |= static_cast<uint32_t>(c);
        claim_.colour_line[static_cast<std::size_t>(v)] = number_;
        return std::nullopt;
    }

    std::optional<Fault> clique_size(int64_t s) {
        if (claim_.clique_size_line != 0) return fault(again("k", claim_.clique_size_line));
        if (s < 0) return fault("negative clique size " + std::to_string(s));
        claim_.clique_size = s;
        claim_.clique_size_line = number_;
        return std::nullopt;
    }

    std::optional<Fault> clique_vertex(int64_t v) {
        if (claim_.clique_size_line == 0) return fault("q line before the k line");
        if (v < 1 || v > n_) return fault(vertex_outside(v, n_));
        // This test comes before the one for repetition, so a surplus q line is reported as
        // surplus even if it repeats a vertex. After "k 0" the first q line is already refused.
        if (static_cast<int64_t>(claim_.clique.size()) == claim_.clique_size)
            return fault("more q lines than the k line states (" + std::to_string(claim_.clique_size) + ", line " +
                         std::to_string(claim_.clique_size_line) + ")");
        uint32_t& slot = claim_.colour[static_cast<std::size_t>(v)];
        if ((slot & in_clique) != 0) {
            // The search needs no end test: the mark is set only together with an entry in clique,
            // so v is found. It runs only for a repeated vertex, and the position found also
            // indexes clique_lines.
            std::size_t first = 0;
            while (claim_.clique[first] != v) ++first;
            return fault("vertex " + std::to_string(v) + " is twice in the clique (first on line " +
                         std::to_string(claim_.clique_lines[first]) + ")");
        }
        slot |= in_clique;
        claim_.clique.push_back(v);
        claim_.clique_lines.push_back(number_);
        return std::nullopt;
    }

    int64_t n_;
    Claim& claim_;
    uint64_t number_ = 0;
};

} // namespace

// The faults of the x line against the instance, the colouring and the clique: the core of an
// exhaustive claim is a subgraph, so it has at most the instance's n vertices and can have no
// more edges than its vertices allow; a bound above the colour count is refuted by the colouring
// itself, one below the clique's size cannot be the largest proved, and one said to be the
// clique's must be its size. (The instance's own edge count is tested once the edges are read.)
static std::optional<Fault> lower_bound_fault(int64_t n, const Claim& claim) {
    if (claim.lower_bound_line == 0) return std::nullopt;
    const std::string l = "x " + std::to_string(claim.lower_bound);
    const int64_t core = claim.core_vertices;
    if (claim.exhaustive && core > n)
        return Fault{claim.lower_bound_line, l + " exhaustive names a core of " + std::to_string(core) +
                                                 " vertices, more than the " + std::to_string(n) + " of the instance"};
    if (claim.exhaustive && claim.core_edges > core * (core - 1) / 2)
        return Fault{claim.lower_bound_line, l + " exhaustive names a core of " + std::to_string(claim.core_edges) +
                                                 " edges, more than its " + std::to_string(core) +
                                                 " vertices can have"};
    if (static_cast<uint64_t>(claim.lower_bound) > claim.colours)
        return Fault{claim.lower_bound_line,
                     l + " claims more colours than the " + std::to_string(claim.colours) + " of the colouring given"};
    const auto clique = static_cast<int64_t>(claim.clique.size());
    if (claim.lower_bound < clique)
        return Fault{claim.lower_bound_line,
                     l + " is below the size " + std::to_string(clique) + " of the clique given"};
    if (!claim.exhaustive && claim.lower_bound != clique)
        return Fault{claim.lower_bound_line,
                     l + " clique differs from the size " + std::to_string(clique) + " of the clique given"};
    return std::nullopt;
}

// The faults that show only once the whole file is read.
static std::optional<Fault> incomplete(int64_t n, const Claim& claim) {
    if (claim.colours_line == 0) return Fault{0, "no s col line: the number of colours is not stated"};
    for (int64_t v = 1; v <= n; ++v)
        if ((claim.colour[static_cast<std::size_t>(v)] & colour_bits) == 0)
            return Fault{0, "vertex " + std::to_string(v) + " has no colour (no l line)"};
    std::vector<bool> used(claim.colours + 1, false);
    for (int64_t v = 1; v <= n; ++v) used[claim.colour[static_cast<std::size_t>(v)] & colour_bits] = true;
    for (uint64_t c = 1; c <= claim.colours; ++c)
        if (!used[c])
            return Fault{claim.colours_line, "s col " + std::to_string(claim.colours) + " states " +
                                                 std::to_string(claim.colours) + " colours, but no vertex has colour " +
                                                 std::to_string(c)};
    if (claim.clique_size_line != 0 && static_cast<int64_t>(claim.clique.size()) != claim.clique_size)
        return Fault{claim.clique_size_line,
                     "k " + std::to_string(claim.clique_size) + " states " + std::to_string(claim.clique_size) +
                         " clique vertices, the file names " + std::to_string(claim.clique.size())};
    if (claim.bound_line != 0 && claim.clique_size_line == 0 && claim.bound > 0)
        return Fault{claim.bound_line, "b " + std::to_string(claim.bound) +
                                           " claims a clique bound that no clique in the file shows (no k line)"};
    if (claim.bound_line != 0 && claim.clique_size_line != 0 && claim.bound != claim.clique_size)
        return Fault{claim.bound_line, "b " + std::to_string(claim.bound) + " differs from the size " +
                                           std::to_string(claim.clique_size) + " of the clique given"};
    return lower_bound_fault(n, claim);
}

// Bytes of a line that the reading keeps: far more than any line but a comment needs. Of a longer
// line the rest is read past unseen, so that no line can fill the memory.
static constexpr std::size_t line_limit = std::size_t{1} << 16;

// Whether the kept start of a line that was cut is that of a comment line, which may be as long
// as it likes.
static bool is_comment(std::string_view text) {
    std::string_view word;
    // A kept start made only of blanks has no first word, so such a cut line is refused as too
    // long, not skipped as blank.
    return take_word(text, word) && word == "c";
}

std::optional<Fault> read_claim(Text_input& in, int64_t n, Claim& claim) {
    // With n+1 entries, vertex v sits at index v. Only the two tables are reset here, so the
    // caller must pass a fresh claim: an old line number would make a first line look like a
    // second one.
    claim.colour.assign(static_cast<std::size_t>(n) + 1, 0);
    claim.colour_line.assign(static_cast<std::size_t>(n) + 1, 0);
    Claim_reader reader(n, claim);
    std::string text;
    bool cut = false;
    for (uint64_t number = 1; in.read_line(text, line_limit, &cut); ++number) {
        // A cut line must not reach the reader, because the cut may fall inside a number and leave
        // a shorter one that still parses. A cut comment may pass, since its text is ignored.
        if (cut && !is_comment(text))
            return Fault{number, "line longer than " + std::to_string(line_limit) + " bytes: " + not_a_solution_line};
        if (auto fault = reader.line(text, number)) return fault;
    }
    // The loop also ends when reading fails, so this is tested before incomplete; otherwise
    // vertices in the unread part would be reported as having no colour.
    if (!in.failure().empty()) return Fault{0, in.failure()};
    return incomplete(n, claim);
}

} // namespace check
