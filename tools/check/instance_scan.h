// The instance file, read with the solver's rules but by code of its own: lines are skipped up
// to the header line, the first whose first word is exactly "p"; its third word is n. After it
// the edge section is a flat stream of triples, a word and two vertex numbers, which ends at
// the first triple that cannot be read in full. A vertex outside 1..n and an edge from a
// vertex to itself are refused, with the solver's words (and its clues to a header that lines
// ending in CR alone or a byte order mark hide).
#pragma once

#include "text_input.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace check {

// What is wrong, and the line (from 1) of the file that shows it; 0 names no line.
struct Fault {
    uint64_t line = 0;
    std::string what;
};

// One edge triple and the line on which its second vertex stands.
struct Edge {
    int64_t u;
    int64_t v;
    uint64_t line;
};

class Instance_scan {
  public:
    explicit Instance_scan(Text_input& in) : in_(in) {}

    // Finds the header line and returns n, or the fault that refuses the file.
    std::optional<Fault> read_header(int64_t& n);
    // Reads up to capacity triples into batch (emptied first), refusing a vertex outside 1..n
    // and a loop. False once the edge section has ended (the batch may still hold edges).
    bool read_edges(std::vector<Edge>& batch, std::size_t capacity, int64_t n);
    // Set when read_edges refused a triple or a read failed; the edges before it are in the batch.
    const std::optional<Fault>& refusal() const { return refusal_; }
    // Set when the edge section ended on a triple that could not be read in full.
    const std::optional<Fault>& stop() const { return stop_; }

  private:
    bool skip_space();
    bool skip_word();
    bool read_integer(int64_t& value);
    bool read_triple(int64_t& u, int64_t& v);
    // Reads plain triples into batch while they lie well inside the buffer; returns the bytes
    // left in the buffer.
    std::size_t read_short_triples(std::vector<Edge>& batch, std::size_t capacity, int64_t n);
    Fault refusal_of(int64_t u, int64_t v, int64_t n, uint64_t line) const;

    Text_input& in_;
    uint64_t line_ = 1;        // the line of the next byte
    uint64_t token_line_ = 0;  // the line on which the last token began
    uint64_t word_line_ = 0;   // the line on which the last word read byte by byte began
    std::string count_origin_; // " (vertex count N read from 'WORD')" when the count's word held more
    std::optional<Fault> refusal_;
    std::optional<Fault> stop_;
};

} // namespace check
