// A differential oracle for Token_reader: the same operations, run on a Token_reader and on a
// std::istream over the same bytes, must give the same results. read_line is compared with
// std::getline (success and the line's bytes), skip_word with extraction of a std::string
// (success), read_integer with extraction of an int64_t (success and value), and read_triples,
// the step that the reader and the checker take (with its fast path for plain triples), with
// the extraction of a word and two int64_t (edge, end when the word fails, incomplete when an
// integer fails; the two values of an edge). A triple of the script is read as a batch of one;
// the edge section after the script in batches of several, each triple of a batch compared in
// turn. After every word, integer or triple, Token_reader's token_line (for a triple of a
// batch, the line it gives the triple) must be the line on which the stream found the last
// token that it began to extract, counted from the bytes.
//
// The comparison stops at the first operation that fails on both sides: after a failed
// extraction the stream is unusable and Token_reader does not say what it consumed, and the
// reader and the checker never go on after one either.
//
// Used by the unit test (an std::ifstream on the file) and by the fuzz target (an
// std::istringstream on the bytes).
#pragma once

#include "state/instance_format.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace token_oracle {

enum class Op : unsigned char { line, word, integer, triple };

inline const char* op_name(Op op) {
    switch (op) {
    case Op::line: return "read_line";
    case Op::word: return "skip_word";
    case Op::integer: return "read_integer";
    case Op::triple: return "read_triples";
    }
    return "?";
}

inline const char* triple_name(Triple t) {
    switch (t) {
    case Triple::edge: return "edge";
    case Triple::end: return "end";
    case Triple::incomplete: return "incomplete";
    }
    return "?";
}

inline bool is_stream_blank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline std::string printable(const std::string& s, std::size_t limit = 80) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < s.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') out += static_cast<char>(c);
        else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (s.size() > limit) out += "...(" + std::to_string(s.size()) + " bytes)";
    return out;
}

class Comparison {
  public:
    Comparison(Token_reader& ours, std::istream& reference, const std::string& bytes)
        : ours_(ours), reference_(reference), bytes_(bytes) {}

    // Runs the script, then, when then_triples is set, read_triple over and over as the edge
    // section is read, until an operation fails on both sides. Returns an empty string when
    // the two agree throughout, else a description of the first difference.
    std::string run(const std::vector<Op>& script, bool then_triples) {
        for (const Op op : script) {
            if (!step(op)) return difference_;
        }
        while (then_triples && triple(position(), edge_section_batch)) {
        }
        return difference_;
    }

    // Runs the pattern over and over until an operation fails on both sides.
    std::string repeat(const std::vector<Op>& pattern) {
        for (bool going = !pattern.empty(); going;) {
            for (const Op op : pattern) {
                if (!(going = step(op))) break;
            }
        }
        return difference_;
    }

  private:
    // One operation on both sides. False when the comparison ends (both failed, or a
    // difference, which is then recorded).
    bool step(Op op) {
        // Where the stream stood before a word or an integer, to find the token's line. Lines
        // need no position: asking the stream costs a system call on a file.
        const std::size_t before = op == Op::line ? unknown : position();
        bool ours_ok = false;
        bool reference_ok = false;
        std::string ours_line;
        std::string reference_line;
        int64_t ours_value = 0;
        int64_t reference_value = 0;
        switch (op) {
        case Op::line:
            ours_ok = ours_.read_line(ours_line);
            reference_ok = static_cast<bool>(std::getline(reference_, reference_line));
            break;
        case Op::word: {
            std::string word;
            ours_ok = ours_.skip_word();
            reference_ok = static_cast<bool>(reference_ >> word);
            note_token(before);
            break;
        }
        case Op::integer:
            ours_ok = ours_.read_integer(ours_value);
            reference_ok = static_cast<bool>(reference_ >> reference_value);
            note_token(before);
            break;
        case Op::triple:
            return triple(before, 1);
        }
        ++done_;
        if (ours_ok != reference_ok)
            return differ(op, before, std::string("Token_reader ") + (ours_ok ? "succeeded" : "failed") +
                                          ", the stream " + (reference_ok ? "succeeded" : "failed"));
        if (op == Op::line && ours_ok && ours_line != reference_line)
            return differ(op, before, "line \"" + printable(ours_line) + "\" against \"" +
                                          printable(reference_line) + "\"");
        if (op == Op::integer && ours_ok && ours_value != reference_value)
            return differ(op, before, "value " + std::to_string(ours_value) + " against " +
                                          std::to_string(reference_value));
        if (op != Op::line && !token_line_agrees()) return differ(op, before, token_line_difference());
        if (ours_.read_error() != 0) return differ(op, before, "read_error " + std::to_string(ours_.read_error()));
        return ours_ok;
    }

    // The next triple on both sides: on Token_reader's, the next of the current batch, or of a
    // new batch of up to capacity triples once it is used up, or how the last batch ended.
    bool triple(std::size_t before, std::size_t capacity) {
        if (next_ == batch_.size() && ours_status_ == Triple::edge) {
            ours_status_ = read_triples(ours_, batch_, capacity);
            next_ = 0;
        }
        const bool from_batch = next_ < batch_.size();
        const Triple ours = from_batch ? Triple::edge : ours_status_;
        const Edge_triple ours_edge = from_batch ? batch_[next_++] : Edge_triple{0, 0, 0};
        const int64_t ours_u = ours_edge.u;
        const int64_t ours_v = ours_edge.v;
        std::string word;
        int64_t u = 0;
        int64_t v = 0;
        Triple reference = Triple::end;
        note_token(before);
        if (reference_ >> word) {
            reference = Triple::incomplete;
            note_token(position());
            if (reference_ >> u) {
                note_token(position());
                if (reference_ >> v) reference = Triple::edge;
            }
        }
        ++done_;
        if (ours != reference)
            return differ(Op::triple, before, std::string("Token_reader ") + triple_name(ours) + ", the stream " +
                                                  triple_name(reference));
        if (ours == Triple::edge && (ours_u != u || ours_v != v))
            return differ(Op::triple, before, "edge " + std::to_string(ours_u) + " " + std::to_string(ours_v) +
                                                  " against " + std::to_string(u) + " " + std::to_string(v));
        if (from_batch && ours_edge.line != expected_token_line_)
            return differ(Op::triple, before, "triple on line " + std::to_string(ours_edge.line) +
                                                  ", its last token is on line " + std::to_string(expected_token_line_));
        if (!from_batch && !token_line_agrees()) return differ(Op::triple, before, token_line_difference());
        if (ours_.read_error() != 0)
            return differ(Op::triple, before, "read_error " + std::to_string(ours_.read_error()));
        return ours == Triple::edge;
    }

    // An extraction starting at offset from begins a token when a byte that is not blank
    // follows; token_line must then become that byte's line.
    void note_token(std::size_t from) {
        // The bytes from blank_from_ up to blank_to_ are blanks: a long run is scanned once.
        if (from < blank_from_ || from > blank_to_) {
            blank_from_ = blank_to_ = from;
            while (blank_to_ < bytes_.size() && is_stream_blank(static_cast<unsigned char>(bytes_[blank_to_])))
                ++blank_to_;
        }
        if (blank_to_ < bytes_.size()) expected_token_line_ = line_at(blank_to_);
    }

    bool token_line_agrees() const { return ours_.token_line() == expected_token_line_; }

    std::string token_line_difference() const {
        return "token_line " + std::to_string(ours_.token_line()) + ", the token is on line " +
               std::to_string(expected_token_line_);
    }

    // Where the stream stands, as an offset into the bytes; read from its buffer so that the
    // stream's own state is not touched. At the end of the bytes once the stream has failed.
    std::size_t position() {
        if (!reference_) return bytes_.size();
        const auto at = reference_.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
        return at < 0 ? bytes_.size() : static_cast<std::size_t>(at);
    }

    // Line (from 1) of the byte at offset p; offsets asked for never decrease.
    uint64_t line_at(std::size_t p) {
        for (; counted_ < p; ++counted_) {
            if (bytes_[counted_] == '\n') ++line_;
        }
        return line_;
    }

    bool differ(Op op, std::size_t offset, const std::string& what) {
        const char* where = " at offset ";
        if (offset == unknown) {
            where = " ending at offset ";
            offset = position();
        }
        difference_ = "operation " + std::to_string(done_) + " (" + op_name(op) + ")" + where +
                      std::to_string(offset) + " (\"" + printable(bytes_.substr(offset, 24)) + "\"): " + what;
        return false;
    }

    static constexpr std::size_t unknown = static_cast<std::size_t>(-1);
    // Triples per batch in the edge section: enough for the fast path to take several in a row.
    static constexpr std::size_t edge_section_batch = 37;

    Token_reader& ours_;
    std::istream& reference_;
    const std::string& bytes_;
    std::string difference_;
    uint64_t done_ = 0;
    uint64_t expected_token_line_ = 0;
    std::size_t counted_ = 0;
    std::size_t blank_from_ = 1;
    std::size_t blank_to_ = 0;
    uint64_t line_ = 1;
    std::vector<Edge_triple> batch_;
    std::size_t next_ = 0;
    Triple ours_status_ = Triple::edge;
};

} // namespace token_oracle
