// Reading an input file line by line in large blocks: a file that begins with the gzip magic
// bytes (1f 8b) is decompressed member after member (Gzip_supply, the solver's, with its rule
// for the end of the data), any other file is read as it is. A line
// ends at a line feed, a carriage return followed by a line feed, or a carriage return alone;
// a UTF-8 byte order mark at the start of the input is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Gzip_supply;

// A fault of the input: the line it was found on (from 1; 0 names no line) and what is wrong.
struct Input_error {
    uint64_t line = 0;
    std::string what;
};

// The first line end (line feed or carriage return) in [p, end), or end.
const char* find_line_end(const char* p, const char* end);

// Takes the first line off text. False when text holds no complete line: a line is complete
// when its end was seen, or when text_is_all and text is not empty. A carriage return as the
// last byte of text that is not all may be the first half of a CR LF and ends no line yet.
bool take_line(std::string_view& text, bool text_is_all, std::string_view& line);

class Line_reader {
  public:
    // Opens the file; "-" reads standard input. Throws Input_error when it cannot be opened.
    explicit Line_reader(const std::string& path);
    ~Line_reader();
    Line_reader(const Line_reader&) = delete;
    Line_reader& operator=(const Line_reader&) = delete;

    // The next line, without its line end; valid until the next call. False at the end of
    // the input (a last line without line end is still a line). Throws Input_error when
    // reading or decompressing fails, or when gzip data is followed by data that is neither gzip
    // data nor zero padding. No line takes more memory than line_limit bytes: a longer comment
    // line (its first field begins with # or %) comes in its first line_limit bytes, the rest
    // read past unseen; any other longer line is refused (throws), unless long lines of numbers
    // are allowed.
    bool next(std::string_view& line);
    // From here on a line of numbers (digits, signs and blanks) longer than line_limit is kept
    // whole: a METIS vertex line lists every neighbour, and its edges are held anyway.
    void allow_long_lines() { long_lines_ = true; }
    // The number of the line last returned by next (0 before the first).
    uint64_t line_number() const { return line_number_; }

    // At least the next `bytes` bytes of the input that next has not returned yet (fewer only
    // when the input is shorter), without consuming them.
    std::string_view look_ahead(std::size_t bytes);
    // Whether the input ends where the text of look_ahead ends.
    bool look_ahead_is_all() const { return at_end_; }

    // Whether the input is gzip data; known once anything has been read.
    bool compressed() const { return stream_ != nullptr; }

    // Bytes of a line kept, beyond which a line is a comment or refused.
    static constexpr std::size_t line_limit = std::size_t{1} << 20;

  private:
    bool keeps_long_line(std::string_view start) const;
    void start();
    bool fill();
    std::size_t read_plain(char* into, std::size_t room);
    std::size_t inflate_into(char* into, std::size_t room);

    int fd_ = -1;
    std::unique_ptr<Gzip_supply> stream_; // set for gzip input
    std::vector<char> buffer_;
    std::size_t begin_ = 0; // first byte not yet returned
    std::size_t end_ = 0;   // end of the bytes read into buffer_
    bool started_ = false;  // the first bytes were read and looked at
    bool at_end_ = false;   // no more bytes behind end_
    uint64_t line_number_ = 0;
    bool long_lines_ = false;
};

// Blank characters inside a line: space, tab, carriage return, vertical tab, form feed.
inline bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The whitespace-separated fields of one line, one at a time.
class Fields {
  public:
    explicit Fields(std::string_view line) : p_(line.data()), end_(line.data() + line.size()) {}
    bool next(std::string_view& field) {
        while (p_ != end_ && is_blank(*p_)) ++p_;
        if (p_ == end_) return false;
        const char* start = p_;
        while (p_ != end_ && !is_blank(*p_)) ++p_;
        field = std::string_view(start, static_cast<std::size_t>(p_ - start));
        return true;
    }
    bool at_end() {
        while (p_ != end_ && is_blank(*p_)) ++p_;
        return p_ == end_;
    }
    std::size_t count_rest() {
        std::size_t count = 0;
        std::string_view field;
        while (next(field)) ++count;
        return count;
    }

  private:
    const char* p_;
    const char* end_;
};

enum class Parsed { ok, not_integer, too_large };

// A decimal integer with an optional sign, the whole field, within 64 bits.
inline Parsed parse_integer(std::string_view field, int64_t& value) {
    const char* p = field.data();
    const char* end = p + field.size();
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    if (p == end) return Parsed::not_integer;
    uint64_t magnitude = 0;
    bool overflow = false;
    if (end - p <= 18) { // at most 18 digits cannot overflow
        for (; p != end; ++p) {
            const unsigned digit = static_cast<unsigned char>(*p) - '0';
            if (digit > 9) return Parsed::not_integer;
            magnitude = magnitude * 10 + digit;
        }
    } else {
        for (; p != end; ++p) {
            const unsigned digit = static_cast<unsigned char>(*p) - '0';
            if (digit > 9) return Parsed::not_integer;
            if (magnitude > (UINT64_MAX - digit) / 10)
                overflow = true;
            else
                magnitude = magnitude * 10 + digit;
        }
    }
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (overflow || magnitude > limit) return Parsed::too_large;
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return Parsed::ok;
}

// A field as it may be quoted in a message: at most 40 characters, control bytes as '?'.
std::string quoted(std::string_view field);
// A text on one line: control bytes as '?'.
std::string one_line(std::string_view text);
// A count with its noun in the right number: "1 edge", "2 edges".
std::string counted(uint64_t count, std::string_view singular, std::string_view plural);
