// The instance file in one pass. Triples are read by a fast path that works inside a window of
// bytes known to be in the buffer, and by a byte-at-a-time path for everything unusual: long
// words or blanks, long numbers, and the end of the buffer.
#include "instance_scan.h"

#include "tokens.h"

#include "state/memory_admission.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace check {

// The fast path reads a triple only where at least window bytes lie before the end of the
// buffer, and only when its word is shorter than run bytes and its numbers have at most 18
// digits. The NUL behind the buffer's last byte is neither blank nor digit, so blank runs and
// numbers stop there at the latest; words are bounded explicitly, since a NUL may be a byte of one.
static constexpr std::ptrdiff_t run = 64;
static constexpr std::size_t window = 512;
static constexpr int safe_digits = 18;

static const char* skip_blanks(const char* p, uint64_t& line) {
    while (is_space(*p)) line += *p++ == '\n';
    return p;
}

static const char* short_integer(const char* p, int64_t& value) {
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    const char* const digits = p;
    int64_t magnitude = 0;
    while (is_digit(*p) && p - digits < safe_digits) magnitude = magnitude * 10 + (*p++ - '0');
    if (p == digits || is_digit(*p)) return nullptr;
    value = negative ? -magnitude : magnitude;
    return p;
}

// A triple from p, with line the line of p; nullptr, line unchanged, when it is unusual.
static const char* short_triple(const char* p, const char* limit, int64_t& u, int64_t& v, uint64_t& line) {
    uint64_t at = line;
    p = skip_blanks(p, at);
    if (limit - p < 2 * run) return nullptr;
    const char* const word_stop = p + run;
    while (!is_space(*p) && p != word_stop) ++p;
    if (p == word_stop) return nullptr;
    p = skip_blanks(p, at);
    if (limit - p < run || !(p = short_integer(p, u))) return nullptr;
    p = skip_blanks(p, at);
    if (limit - p < run || !(p = short_integer(p, v))) return nullptr;
    line = at;
    return p;
}

// Whether u and v name an edge of a graph on 1..n that is not a loop.
static bool plain_edge(int64_t u, int64_t v, uint64_t n) {
    return static_cast<uint64_t>(u) - 1 < n && static_cast<uint64_t>(v) - 1 < n && u != v;
}

bool Instance_scan::skip_space() {
    for (;;) {
        if (in_.ensure(1) == 0) return false;
        const char* p = in_.cursor();
        const char* const end = in_.limit();
        while (p != end && is_space(*p)) line_ += *p++ == '\n';
        in_.advance_to(p);
        if (p != end) return true;
    }
}

bool Instance_scan::skip_word() {
    if (!skip_space()) return false;
    token_line_ = word_line_ = line_;
    for (;;) {
        const char* p = in_.cursor();
        const char* const end = in_.limit();
        while (p != end && !is_space(*p)) ++p;
        in_.advance_to(p);
        if (p != end || in_.ensure(1) == 0) return true;
    }
}

bool Instance_scan::read_integer(int64_t& value) {
    if (!skip_space()) return false;
    token_line_ = line_;
    bool negative = false;
    if (*in_.cursor() == '-' || *in_.cursor() == '+') {
        negative = *in_.cursor() == '-';
        in_.advance_to(in_.cursor() + 1);
    }
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t magnitude = 0;
    bool any_digit = false;
    while (in_.ensure(1) > 0 && is_digit(*in_.cursor())) {
        const auto digit = static_cast<uint64_t>(*in_.cursor() - '0');
        if (magnitude > (limit - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
        any_digit = true;
        in_.advance_to(in_.cursor() + 1);
    }
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return any_digit;
}

// One triple, byte by byte; false at the end of the edge section, with stop_ set when a triple
// was cut short.
bool Instance_scan::read_triple(int64_t& u, int64_t& v) {
    if (!skip_word()) return false;
    if (read_integer(u) && read_integer(v)) return true;
    stop_ = Fault{word_line_, "edge reading stopped here: an edge is a word and two vertex numbers; the rest of "
                              "the file is ignored"};
    return false;
}

// Why the triple u v, which is not a plain edge of a graph on 1..n, is refused.
Fault Instance_scan::refusal_of(int64_t u, int64_t v, int64_t n, uint64_t line) const {
    if (u >= 1 && u <= n && v >= 1 && v <= n)
        return {line,
                "edge from vertex " + std::to_string(u) + " to itself: a graph with a loop has no proper colouring"};
    const int64_t x = u >= 1 && u <= n ? v : u;
    return {line, "vertex " + std::to_string(x) + " is outside 1.." + std::to_string(n) + count_origin_};
}

std::size_t Instance_scan::read_short_triples(std::vector<Edge>& batch, std::size_t capacity, int64_t n) {
    const char* p = in_.cursor();
    const char* const limit = in_.limit();
    const char* const last_start = limit - window;
    uint64_t line = line_;
    int64_t u = 0;
    int64_t v = 0;
    while (p <= last_start && batch.size() < capacity) {
        const char* const next = short_triple(p, limit, u, v, line);
        if (next == nullptr) break;
        p = next;
        if (!plain_edge(u, v, static_cast<uint64_t>(n))) {
            refusal_ = refusal_of(u, v, n, line);
            break;
        }
        batch.push_back({u, v, line});
    }
    in_.advance_to(p);
    line_ = token_line_ = line;
    return static_cast<std::size_t>(limit - p);
}

bool Instance_scan::read_edges(std::vector<Edge>& batch, std::size_t capacity, int64_t n) {
    batch.clear();
    int64_t u = 0;
    int64_t v = 0;
    while (batch.size() < capacity) {
        if (in_.ensure(window) >= window) {
            const std::size_t left = read_short_triples(batch, capacity, n);
            if (refusal_) return false;
            if (batch.size() == capacity) break;
            if (left < window) continue; // the buffer is to be refilled; else an unusual triple follows
        }
        if (!read_triple(u, v)) {
            if (stop_) in_.check_rest();
            if (!in_.failure().empty()) refusal_ = Fault{token_line_, in_.failure()};
            return false;
        }
        if (!plain_edge(u, v, static_cast<uint64_t>(n))) {
            refusal_ = refusal_of(u, v, n, token_line_);
            return false;
        }
        batch.push_back({u, v, token_line_});
    }
    return true;
}

// The most vertices sparsecol holds: its vertices, colours and positions are 32-bit signed
// integers, which must number the n+1 slots of every per-vertex table. A larger count is refused
// with sparsecol's own reason, before the memory is considered, as sparsecol does.
static constexpr int64_t most_vertices = INT32_MAX - 1;

static std::string beyond_stored_width(int64_t n) {
    return "vertex count " + std::to_string(n) + " is above " + std::to_string(most_vertices) +
           ", the most sparsecol holds: vertices, colours and positions are stored as 32-bit integers, which must "
           "number the n+1 slots of every per-vertex table";
}

// The vertex count of a header line: what its third word begins with, read as an integer. When
// the word holds more than that number ("1e3"), word is the whole of it; else it is empty.
static bool vertex_count(std::string_view fields, int64_t& n, std::string_view& word) {
    if (!take_word(fields, word) || !take_word(fields, word)) return false;
    while (!fields.empty() && is_space(fields.front())) fields.remove_prefix(1);
    const std::string_view third = fields;
    if (!take_integer(fields, n)) return false;
    word = fields.empty() || is_space(fields.front()) ? std::string_view()
                                                      : third.substr(0, third.find_first_of(" \t\n\v\f\r"));
    return true;
}

// A word as a reason quotes it: at most 40 bytes, control bytes as '?'.
static std::string quoted(std::string_view word) {
    std::string text(word.substr(0, 40));
    for (char& c : text)
        if (static_cast<unsigned char>(c) < ' ' || c == '\x7f') c = '?';
    return "'" + text + (word.size() > 40 ? "...'" : "'");
}

// The word that begins at or after position from of the text, blanks skipped.
static std::string_view word_at(std::string_view text, std::size_t from) {
    text.remove_prefix(std::min(from, text.size()));
    std::string_view word;
    return take_word(text, word) ? word : std::string_view();
}

// What a line that is not the header line tells of a header hidden from the search: the word p
// behind a carriage return (lines that end in CR alone), or, on the first line, behind a UTF-8
// byte order mark.
static void look_for_hidden_header(std::string_view line, uint64_t number, bool& after_cr, bool& after_mark) {
    for (std::size_t cr = line.find('\r'); cr != std::string_view::npos; cr = line.find('\r', cr + 1))
        if (word_at(line, cr + 1) == "p") after_cr = true;
    if (number == 1 && line.starts_with("\xEF\xBB\xBF") && word_at(line, 3) == "p") after_mark = true;
}

static std::string no_header(bool after_cr, bool after_mark) {
    std::string what = "no header line (a line beginning with the word p) before the end of the file";
    if (after_mark)
        return what + "; the first line begins with a UTF-8 byte order mark, which this format reads as part of "
                      "the first word, so that word is not p";
    if (after_cr)
        return what + "; a line holds the word p after a carriage return: its lines end in CR alone, which this "
                      "format does not take as line ends (it ends lines at LF)";
    return what;
}

// Of each line before and of the header line, only the first MiB is looked at, as the solver
// does.
static constexpr std::size_t header_line_limit = std::size_t{1} << 20;

std::optional<Fault> Instance_scan::read_header(int64_t& n) {
    std::string line;
    uint64_t number = 0;
    bool after_cr = false;
    bool after_mark = false;
    for (;;) {
        if (!in_.read_line(line, header_line_limit)) {
            if (!in_.failure().empty()) return Fault{0, in_.failure()};
            return Fault{0, no_header(after_cr, after_mark)};
        }
        ++number;
        ++line_;
        std::string_view fields = line;
        std::string_view first;
        if (take_word(fields, first) && first == "p") break;
        look_for_hidden_header(line, number, after_cr, after_mark);
    }
    std::string_view count_word;
    if (!vertex_count(line, n, count_word)) return Fault{number, "header line has no vertex count as its third token"};
    if (!count_word.empty())
        count_origin_ = " (vertex count " + std::to_string(n) + " read from " + quoted(count_word) + ")";
    if (n < 0) return Fault{number, "negative vertex count " + std::to_string(n)};
    if (n > most_vertices) return Fault{number, beyond_stored_width(n)};
    // The solver's admission, with its rules and its figures: a vertex count that the solver
    // refuses on this machine (its memory, its control group, its resource limits), the
    // checker refuses too, before it sizes anything for it.
    if (auto shortfall = memory_shortfall(n, 0, measure_memory_room())) return Fault{number, *shortfall};
    return std::nullopt;
}

} // namespace check
