// One chunk of a plain instance file's edge section, scanned with pread into edges: the scanner
// that the parallel edge section scan runs on each of its threads, and that a program reading a
// file in byte ranges (one range per process) runs on each range.
//
// A chunk [first, end) owns the lines that begin in it: its bytes run from the first line start
// at or after first to the first line start at or after end, that is up to and with the first
// line feed at or after end - 1. A chunk with no end reads to the end of the file. A token never
// holds a line feed, so a chunk ends between two tokens, and the only state that passes from one
// chunk to the next is the triple being read (Triple_carry) and the line count.
#pragma once

#include "state/parallel_scan.h"
#include "state/token_scan.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace chunk_scan {

using namespace token_scan;

// The end of a chunk that reads to the end of the file.
inline constexpr uint64_t no_end = UINT64_MAX;

// The bytes read past a chunk's end in its first read: room for the line that crosses the end.
inline constexpr std::size_t overrun = 4096;
// Zero bytes kept after the data: the sentinel and what a scan of eight bytes at once may read.
inline constexpr std::size_t padding = 16;
// The fast path takes triples that begin at least reach / 2 bytes before the block's end.
inline constexpr std::size_t reach = 256;

enum class Stop { chunk_end, full, limit, end_of_file, incomplete, bad, read_error };

// Reads one chunk from the file into a block of its own and scans it into edges. The scan can be
// paused when the edge array is full and taken up again.
class Chunk_scanner {
  public:
    Chunk_scanner(int fd, std::size_t block_bytes) : fd_(fd), capacity_(block_bytes), block_(block_bytes + padding) {
        std::memset(block_.get(), 0, padding);
    }

    // Places the scan at the chunk's start, with lines counted from start.line.
    void start(const Chunk_start& start, uint64_t end) {
        stop_from_ = end == no_end ? no_end : end - 1;
        block_offset_ = start.at_line_start ? start.first : start.first - 1;
        len_ = pos_ = 0;
        at_end_ = false;
        read_error_ = 0;
        line_ = start.line;
        carry_ = start.carry;
        bad_ = {};
        std::memset(block_.get(), 0, padding);
        empty_ = !start.at_line_start && !skip_to_line_start();
    }

    // Scans on: stores up to capacity edges in out (count holds how many), checking them against
    // 1..n, or with store false only counts triples, up to limit of them.
    Stop scan(int64_t n, Scanned_edge* out, std::size_t capacity, std::size_t& count, bool store, uint64_t limit) {
        count = 0;
        if (empty_) return Stop::chunk_end;
        for (;;) {
            if (carry_.tokens == 0) {
                if (store && count == capacity) return Stop::full;
                if (!store && count == limit) return Stop::limit;
                if (store && len_ - pos_ >= reach) {
                    const Stop stop = fast_triples(n, out, capacity, count);
                    if (stop != Stop::chunk_end) return stop;
                    if (count == capacity) continue;
                }
                const Blanks blanks = skip_blanks_slowly();
                if (blanks == Blanks::chunk_end) return Stop::chunk_end;
                if (blanks == Blanks::end_of_file) return ended(Stop::end_of_file);
                carry_.token_line = carry_.word_line = line_;
                skip_word();
                carry_.tokens = 1;
                continue;
            }
            const Blanks blanks = skip_blanks_slowly();
            if (blanks == Blanks::chunk_end) return Stop::chunk_end;
            if (blanks == Blanks::end_of_file) return ended(Stop::incomplete);
            carry_.token_line = line_;
            int64_t value = 0;
            if (!read_integer(value)) return ended(Stop::incomplete);
            if (carry_.tokens == 1) {
                carry_.u = value;
                carry_.tokens = 2;
                continue;
            }
            carry_.tokens = 0;
            if (!store) {
                ++count;
            } else if (!take(carry_.u, value, n, out, count)) {
                return Stop::bad;
            }
        }
    }

    // Adds delta to every line (lines were counted from 1 before the chunk's first line was
    // known); a token line still 0 takes the one carried in.
    void shift_lines(uint64_t delta, uint64_t carried_token_line) {
        line_ += delta;
        carry_.token_line = carry_.token_line == 0 ? carried_token_line : carry_.token_line + delta;
        if (carry_.word_line != 0) carry_.word_line += delta;
        if (bad_.line != 0) bad_.line += delta;
    }

    uint64_t line() const { return line_; }
    const Triple_carry& carry() const { return carry_; }
    const Bad_triple& bad() const { return bad_; }
    int read_error() const { return read_error_; }

  private:
    enum class Blanks { token, chunk_end, end_of_file };

    // The next block from the file; false at its end, on a failed read or once the reading is
    // cancelled (read_error_ set, EINTR for a cancelled one, as Token_reader does).
    bool refill() {
        if (at_end_) return false;
        block_offset_ += len_;
        pos_ = len_ = 0;
        if (reading_cancelled) {
            read_error_ = EINTR;
            at_end_ = true;
            std::memset(block_.get(), 0, padding);
            return false;
        }
        for (;;) {
            const ssize_t got = ::pread(fd_, block_.get(), capacity_, static_cast<off_t>(block_offset_));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) read_error_ = errno;
            if (got <= 0) {
                at_end_ = true;
                std::memset(block_.get(), 0, padding);
                return false;
            }
            len_ = static_cast<std::size_t>(got);
            std::memset(block_.get() + len_, 0, padding);
            return true;
        }
    }

    int peek() { return (pos_ < len_ || refill()) ? static_cast<unsigned char>(block_[pos_]) : -1; }

    uint64_t offset_of(std::size_t pos) const { return block_offset_ + pos; }

    // Moves past the first line feed at or after the chunk's first byte - 1 and before its end - 1,
    // where its first line begins. False when there is none: the chunk owns no line.
    bool skip_to_line_start() {
        for (;;) {
            if (pos_ == len_ && !refill()) return false;
            const char* const begin = block_.get() + pos_;
            const auto* feed = static_cast<const char*>(std::memchr(begin, '\n', len_ - pos_));
            const std::size_t at = feed == nullptr ? len_ : static_cast<std::size_t>(feed - block_.get());
            if (stop_from_ != no_end && offset_of(at) >= stop_from_) return false;
            pos_ = at;
            if (feed != nullptr) {
                ++pos_;
                return true;
            }
        }
    }

    // Skips blanks, counting lines. Stops at a token, at the end of the file, or right after the
    // line feed that ends the chunk.
    Blanks skip_blanks_slowly() {
        for (;;) {
            const int c = peek();
            if (c < 0) return Blanks::end_of_file;
            if (!is_blank(c)) return Blanks::token;
            ++pos_;
            if (c == '\n') {
                ++line_;
                if (offset_of(pos_ - 1) >= stop_from_) return Blanks::chunk_end;
            }
        }
    }

    void skip_word() {
        for (int c = peek(); c >= 0 && !is_blank(c); c = peek()) ++pos_;
    }

    // Formatted extraction of a signed 64-bit integer: a sign, digits up to the first byte that
    // is not one; false without digits or when the value does not fit.
    bool read_integer(int64_t& value) {
        if (len_ - pos_ >= reach) {
            const char* const end = plain_number(block_.get() + pos_, value);
            if (end != nullptr) {
                pos_ = static_cast<std::size_t>(end - block_.get());
                return true;
            }
        }
        return extract_integer([this] { return peek(); }, [this] { ++pos_; }, value);
    }

    // Stores the edge u v, or records it as bad: a vertex outside 1..n, or u = v.
    bool take(int64_t u, int64_t v, int64_t n, Scanned_edge* out, std::size_t& count) {
        if (u < 1 || u > n || v < 1 || v > n || u == v) {
            bad_ = {u, v, carry_.token_line};
            return false;
        }
        out[count++] = {static_cast<stored_t>(u), static_cast<stored_t>(v)};
        return true;
    }

    // Plain triples while they lie well inside the block and before the line feed that may end
    // the chunk. chunk_end here only means that the slow steps must go on.
    Stop fast_triples(int64_t n, Scanned_edge* out, std::size_t capacity, std::size_t& count) {
        const char* const base = block_.get();
        std::size_t far_pos = len_ - reach / 2;
        if (stop_from_ != no_end && stop_from_ < block_offset_ + far_pos)
            far_pos = stop_from_ > block_offset_ ? static_cast<std::size_t>(stop_from_ - block_offset_) : 0;
        const char* const far = base + far_pos;
        const char* p = base + pos_;
        int64_t u = 0;
        int64_t v = 0;
        while (count < capacity && p < far) {
            uint64_t lines = 0;
            const char* const next = plain_triple(p, far, u, v, lines);
            if (next == nullptr) break;
            p = next;
            line_ += lines;
            carry_.token_line = line_;
            if (!take(u, v, n, out, count)) {
                pos_ = static_cast<std::size_t>(p - base);
                return Stop::bad;
            }
        }
        pos_ = static_cast<std::size_t>(p - base);
        return Stop::chunk_end;
    }

    // An end of the section, or the failed read that looks like one.
    Stop ended(Stop stop) const { return read_error_ != 0 ? Stop::read_error : stop; }

    int fd_;
    std::size_t capacity_;
    Page_array<char> block_;
    uint64_t block_offset_ = 0; // the file offset of block_[0]
    std::size_t len_ = 0;
    std::size_t pos_ = 0;
    bool at_end_ = false;
    bool empty_ = false;
    int read_error_ = 0;
    uint64_t stop_from_ = no_end; // a line feed at this offset or later ends the chunk
    uint64_t line_ = 1;
    Triple_carry carry_;
    Bad_triple bad_;
};

} // namespace chunk_scan
