// Reading the steps of a DRAT proof straight from the input's buffer, so that a proof of any
// length streams through a buffer of a few mebibytes.
#include "proof_steps.h"

#include "tokens.h"

#include <cstring>

namespace check {

// Above it a variable cannot be a literal of the checker (2 * variable + 1 must fit in 31 bits).
static constexpr int64_t largest_variable = (int64_t{1} << 30) - 1;
// Bytes looked at for a NUL when telling the formats apart, and asked of the input at a time.
static constexpr std::size_t window = std::size_t{1} << 20;

// An empty input has no NUL among its 0 bytes, so it is read as text. The cursor stays at the
// start, so the bytes searched here are read again as the first steps.
Proof_steps::Proof_steps(Text_input& in) : in_(in) {
    const std::size_t available = in_.ensure(window);
    binary_ = std::memchr(in_.cursor(), '\0', available) != nullptr;
}

// Returning false lets a caller record the fault and end its reading in one return statement.
bool Proof_steps::stop(uint64_t line, std::string what) {
    fault_ = Fault{line, std::move(what)};
    return false;
}

// The next byte of the input, -1 at its end.
static int next_byte(Text_input& in) {
    // Refills only once the buffer is used up. A -1 covers a failed read too, so callers look at
    // failure() to tell the two apart.
    if (in.cursor() == in.limit() && in.ensure(window) == 0) return -1;
    // Without the unsigned cast a byte such as 0xff could come out as -1 and pass for the end.
    const auto byte = static_cast<unsigned char>(*in.cursor());
    in.advance_to(in.cursor() + 1);
    return byte;
}

static std::string byte_name(int byte) {
    static const char* const digits = "0123456789abcdef";
    return std::string("0x") + digits[byte >> 4] + digits[byte & 15];
}

bool Proof_steps::next_binary(Proof_step& step) {
    const int kind = next_byte(in_);
    // The end is regular only here, between two steps; inside a step it is a fault.
    if (kind < 0) return in_.failure().empty() ? false : stop(0, in_.failure());
    step.position = offset_++;
    const std::string at = "byte " + std::to_string(step.position) + ": ";
    if (kind != 'a' && kind != 'd')
        return stop(0, at + byte_name(kind) + " begins no step of a binary DRAT proof ('a' or 'd')");
    step.deletion = kind == 'd';
    step.literals.clear();
    for (;;) {
        uint64_t code = 0;
        int byte = 0;
        for (int shift = 0;; shift += 7) {
            byte = next_byte(in_);
            if (byte < 0)
                return stop(0,
                            in_.failure().empty() ? at + "the proof ends inside this step (truncated)" : in_.failure());
            ++offset_;
            // Five groups, at shifts 0 to 28, carry 35 bits, more than any allowed literal needs.
            // A sixth is refused before it is shifted, which also bounds the shift on endless
            // high-bit bytes.
            if (shift > 28)
                return stop(0, at + "a literal of this step is beyond variable " + std::to_string(largest_variable));
            // The bytes 0x83 0x01 give 3 + (1 << 7) = 131: variable 65, odd, so literal -65.
            code |= static_cast<uint64_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) break;
        }
        if (code == 0) return true;
        const auto variable = static_cast<int64_t>(code >> 1);
        if (variable == 0) return stop(0, at + "a literal of this step names variable 0");
        // Five groups can still name a variable up to 2^34 - 1, so this test must come before the
        // narrowing to 32 bits.
        if (variable > largest_variable)
            return stop(0, at + "a literal of this step is beyond variable " + std::to_string(largest_variable));
        step.literals.push_back(static_cast<int32_t>((code & 1) ? -variable : variable));
    }
}

// The word at the cursor, for a message: up to 20 bytes, up to the next blank.
static std::string word_at(Text_input& in) {
    in.ensure(64);
    std::string word;
    for (const char* p = in.cursor(); p < in.limit() && !is_space(*p) && word.size() < 20; ++p) word += *p;
    return word;
}

static std::string quoted(const std::string& word) {
    std::string text(1, '\'');
    text += word;
    text += '\'';
    return text;
}

// Words are taken one by one, with begun telling whether a step is open. It decides whether "c"
// and "d" are special and whether the end of the input is a truncation.
bool Proof_steps::next_text(Proof_step& step) {
    step.literals.clear();
    step.deletion = false;
    bool begun = false;
    for (;;) {
        // The next word.
        int byte = 0;
        while ((in_.cursor() < in_.limit() || in_.ensure(window) > 0) && is_space(*in_.cursor())) {
            if (*in_.cursor() == '\n') ++line_;
            in_.advance_to(in_.cursor() + 1);
        }
        if (in_.cursor() == in_.limit()) {
            if (!in_.failure().empty()) return stop(line_, in_.failure());
            // Names the line where the step began, which may lie well before the last line read.
            return begun ? stop(step.position, "the proof ends inside the step of this line (truncated)") : false;
        }
        in_.ensure(64);
        byte = static_cast<unsigned char>(*in_.cursor());
        // Only a whole word "c" between steps opens a comment; inside a step it is refused as a
        // literal.
        if (!begun && byte == 'c' && (in_.cursor() + 1 == in_.limit() || is_space(in_.cursor()[1]))) {
            while ((byte = next_byte(in_)) >= 0 && byte != '\n') {
            }
            ++line_;
            continue;
        }
        if (!begun) {
            begun = true;
            step.position = line_;
            // A second "d" in the same step finds begun set and fails as a literal.
            if (byte == 'd' && (in_.cursor() + 1 == in_.limit() || is_space(in_.cursor()[1]))) {
                step.deletion = true;
                in_.advance_to(in_.cursor() + 1);
                continue;
            }
        }
        in_.ensure(32);
        std::string_view text(in_.cursor(), static_cast<std::size_t>(in_.limit() - in_.cursor()));
        const std::size_t before = text.size();
        int64_t value = 0;
        // The whole word must be the number, so "12x" is refused, and the range makes the cast
        // below lossless.
        if (!take_integer(text, value) || (!text.empty() && !is_space(text.front())) || value < -largest_variable ||
            value > largest_variable)
            return stop(line_, quoted(word_at(in_)) + " is not a literal of a text DRAT proof (an integer, 0 "
                                                      "ends a step, below 2^30 in size)");
        // take_integer shortens the view: with "-12 0" left, 5 bytes become 2 and the cursor moves
        // by 3.
        in_.advance_to(in_.cursor() + (before - text.size()));
        // A lone "0" therefore yields a step with no literals, the empty clause.
        if (value == 0) return true;
        step.literals.push_back(static_cast<int32_t>(value));
    }
}

// A fault is final: later calls return false without touching the input. After a false, step may
// hold part of a step.
bool Proof_steps::next(Proof_step& step) {
    if (fault_) return false;
    return binary_ ? next_binary(step) : next_text(step);
}

} // namespace check
