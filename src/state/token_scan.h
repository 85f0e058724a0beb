// The byte-level steps of the token scan that the sequential Token_reader and the parallel edge
// section scan share: blanks, digit runs read eight bytes at a time, and plain triples. Each works
// on a block that ends in a NUL sentinel followed by zero padding, which is neither a digit nor a
// blank, so that no loop needs a bounds test.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace token_scan {

inline bool is_blank(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// At most 18 digits always fit in a signed 64-bit number.
inline constexpr int safe_digits = 18;

static_assert(std::endian::native == std::endian::little, "the digit scan reads eight bytes as one number");

// Skips blanks from p, counting line feeds; stops at any other byte, the sentinel included.
[[gnu::always_inline]] inline const char* skip_blanks(const char* p, uint64_t& lines) {
    while (is_blank(static_cast<unsigned char>(*p))) lines += *p++ == '\n';
    return p;
}

// Of the eight bytes read as one little-endian number, the high bit of every byte that is not
// a digit. A byte only carries into or borrows from the bytes after it, and digits do neither,
// so the lowest bit set is exact even when later ones are not.
inline uint64_t non_digit_bits(uint64_t bytes) {
    return ((bytes + 0x4646464646464646) | (bytes - 0x3030303030303030)) & 0x8080808080808080;
}

// The value of eight digit values (0..9, the first in the lowest byte) read as one number.
inline uint64_t eight_digit_value(uint64_t digits) {
    digits = digits * 10 + (digits >> 8);
    return (((digits & 0x000000FF000000FF) * 0x000F424000000064) +
            (((digits >> 16) & 0x000000FF000000FF) * 0x0000271000000001)) >>
           32;
}

// A sign and 1 to 18 digits from p, followed by a byte that is not a digit; nullptr otherwise.
// Reads up to 19 bytes past the sign, so p must lie that far inside the block.
[[gnu::always_inline]] inline const char* plain_number(const char* p, int64_t& value) {
    // The sign is taken by a branch, rarely taken, so that the common unsigned number waits for
    // one load only.
    uint64_t bytes = 0;
    std::memcpy(&bytes, p, sizeof bytes);
    const char first = static_cast<char>(bytes & 0xFF);
    const bool negative = first == '-';
    if (__builtin_expect(negative || first == '+', 0)) {
        ++p;
        std::memcpy(&bytes, p, sizeof bytes);
    }
    const uint64_t stops = non_digit_bits(bytes);
    uint64_t magnitude = 0;
    if (stops != 0) {
        const int digits = std::countr_zero(stops) / 8;
        if (digits == 0) return nullptr;
        magnitude = eight_digit_value((bytes - 0x3030303030303030) << (64 - 8 * digits));
        p += digits;
    } else {
        const char* const first = p;
        magnitude = eight_digit_value(bytes - 0x3030303030303030);
        p += 8;
        while (is_digit(*p) && p - first < safe_digits) magnitude = magnitude * 10 + static_cast<uint64_t>(*p++ - '0');
        if (is_digit(*p)) return nullptr;
    }
    value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return p;
}

// One plain triple from p, which lies at least reach bytes before the end of the block: a
// word and two plain numbers, each token starting before far. nullptr when the triple is not
// plain; lines then holds no meaning.
[[gnu::always_inline]] inline const char* plain_triple(const char* p, const char* far, int64_t& u, int64_t& v,
                                                       uint64_t& lines) {
    p = skip_blanks(p, lines);
    if (p >= far) return nullptr;
    if (is_blank(static_cast<unsigned char>(p[1]))) {
        ++p;
    } else {
        while (*p != '\0' && !is_blank(static_cast<unsigned char>(*p)) && p < far) ++p;
        if (!is_blank(static_cast<unsigned char>(*p))) return nullptr;
    }
    p = skip_blanks(p, lines);
    if (p >= far || !(p = plain_number(p, u))) return nullptr;
    p = skip_blanks(p, lines);
    if (p >= far || !(p = plain_number(p, v)) || p >= far) return nullptr;
    return p;
}

// Formatted extraction of a signed 64-bit integer, byte by byte: a sign, then digits up to the
// first byte that is not one. peek() gives the next byte (a value that is not a digit at the
// end), advance() steps past it. False without digits or when the value does not fit; the
// digits are consumed either way.
template <class Peek, class Advance>
[[gnu::always_inline]] inline bool extract_integer(Peek peek, Advance advance, int64_t& value) {
    bool negative = false;
    int c = peek();
    if (c == '+' || c == '-') {
        negative = c == '-';
        advance();
    }
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t magnitude = 0;
    bool any_digit = false;
    bool overflow = false;
    while ((c = peek()) >= '0' && c <= '9') {
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        any_digit = true;
        if (magnitude > (limit - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
        advance();
    }
    if (!any_digit || overflow) return false;
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

} // namespace token_scan
