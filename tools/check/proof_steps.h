// The steps of a DRAT proof, read one at a time from a file in either format:
//
//   binary (as CaDiCaL writes it): a step is the byte 'a' (a lemma) or 'd' (a deletion), then its
//   literals, each 2 * variable (+ 1 when negative) in 7-bit groups, the lowest first, every group
//   but the last with the high bit set, then a 0 byte;
//   text: a step is "d" (a deletion) or nothing (a lemma), then DIMACS literals ended by 0, spread
//   over lines as they like; a line whose first word is "c" is a comment.
//
// The file is binary when its first mebibyte holds a NUL byte (every binary step ends with one, no
// text holds one), text otherwise. It may be gzip-compressed, as the instance may.
#pragma once

#include "instance_scan.h"
#include "text_input.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace check {

struct Proof_step {
    bool deletion = false;
    std::vector<int32_t> literals; // DIMACS, without the closing 0
    uint64_t position = 0;         // where the step begins: the line (text) or byte offset (binary)
};

class Proof_steps {
  public:
    explicit Proof_steps(Text_input& in);

    bool binary() const { return binary_; }
    // The next step; false at the end of the file or at a fault.
    bool next(Proof_step& step);
    // Why reading stopped before the end of the file: bytes that are not a step, a step cut off
    // by the end of the file, a variable beyond 2^30 - 1, or a read failure. Its line is the
    // step's line in a text proof, 0 in a binary one (whose offset the text names).
    const std::optional<Fault>& fault() const { return fault_; }

  private:
    bool next_binary(Proof_step& step);
    bool next_text(Proof_step& step);
    bool stop(uint64_t line, std::string what);

    Text_input& in_;
    bool binary_ = false;
    uint64_t offset_ = 0; // binary: bytes read before cursor()
    uint64_t line_ = 1;   // text: the line of cursor()
    std::optional<Fault> fault_;
};

} // namespace check
