// The lexical rules that the instance file and the solution file share: whitespace is space,
// \t, \n, \v, \f and \r; a word is a run of any other bytes; an integer is an optional sign
// and decimal digits that fit in a signed 64-bit number, ending at the first byte that is not
// a digit.
#pragma once

#include <cstdint>
#include <string_view>

namespace check {

inline bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads an integer at the front of text and drops it from text; false when text does not
// begin with one (no digits, or too large for 64 bits).
bool take_integer(std::string_view& text, int64_t& value);

// Drops leading whitespace, then reads the word that follows; false when none follows.
bool take_word(std::string_view& text, std::string_view& word);

} // namespace check
