// Integers and words at the front of a piece of text.
#include "tokens.h"

namespace check {

bool take_integer(std::string_view& text, int64_t& value) {
    std::size_t at = 0;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    // The negative range reaches one further, so -9223372036854775808 is accepted while
    // +9223372036854775808 is not.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    const std::size_t first_digit = at;
    uint64_t magnitude = 0;
    for (; at < text.size() && is_digit(text[at]); ++at) {
        const auto digit = static_cast<uint64_t>(text[at] - '0');
        // Tests before multiplying, so magnitude cannot wrap: after 922337203685477580 a positive
        // number may end in 7 but not 8.
        if (magnitude > (limit - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    if (at == first_digit) return false;
    // Negating while unsigned avoids signed overflow for 2^63; value and text change only from
    // here on, so a failed call leaves both untouched.
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    text.remove_prefix(at);
    return true;
}

bool take_word(std::string_view& text, std::string_view& word) {
    std::size_t begin = 0;
    while (begin < text.size() && is_space(text[begin])) ++begin;
    std::size_t end = begin;
    while (end < text.size() && !is_space(text[end])) ++end;
    if (end == begin) return false;
    // The word shares the bytes of text and lives no longer than they do.
    word = text.substr(begin, end - begin);
    text.remove_prefix(end);
    return true;
}

} // namespace check
