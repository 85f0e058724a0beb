#include "line_reader.h"

#include "state/gzip_supply.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static constexpr std::size_t first_buffer_size = std::size_t{4} << 20;
static constexpr std::size_t read_size_cap = std::size_t{1} << 30;

// Sixteen bytes at a time where SSE2 is there, else eight: a block holds a line end when one
// of its bytes equals '\n' or '\r'. (In the eight-byte test the lowest flagged byte is always
// a true one, which little-endian order turns into the first such byte.)
const char* find_line_end(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    const __m128i carriage = _mm_set1_epi8('\r');
    for (; end - p >= 16; p += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, feed), _mm_cmpeq_epi8(block, carriage)));
        if (found != 0) return p + std::countr_zero(static_cast<unsigned>(found));
    }
#else
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t ones = 0x0101010101010101u;
        constexpr uint64_t highs = 0x8080808080808080u;
        for (; end - p >= 8; p += 8) {
            uint64_t word = 0;
            std::memcpy(&word, p, 8);
            const uint64_t feeds = word ^ (ones * '\n');
            const uint64_t returns = word ^ (ones * '\r');
            const uint64_t found = ((feeds - ones) & ~feeds & highs) | ((returns - ones) & ~returns & highs);
            if (found != 0) return p + std::countr_zero(found) / 8;
        }
    }
#endif
    while (p != end && *p != '\n' && *p != '\r') ++p;
    return p;
}

// The bytes a line end at mark takes: one, or two for CR LF.
static std::size_t line_end_size(const char* mark, const char* end) {
    return *mark == '\r' && mark + 1 != end && mark[1] == '\n' ? 2 : 1;
}

bool take_line(std::string_view& text, bool text_is_all, std::string_view& line) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* const mark = find_line_end(begin, end);
    if (mark == end || (*mark == '\r' && mark + 1 == end && !text_is_all)) {
        if (!text_is_all || text.empty()) return false;
        line = text;
        text = {};
        return true;
    }
    line = std::string_view(begin, static_cast<std::size_t>(mark - begin));
    text.remove_prefix(line.size() + line_end_size(mark, end));
    return true;
}

Line_reader::Line_reader(const std::string& path) : buffer_(first_buffer_size) {
    if (path == "-")
        fd_ = dup(0);
    else
        fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw Input_error{0, std::string("cannot open: ") + std::strerror(errno)};
}

Line_reader::~Line_reader() {
    close(fd_);
}

std::size_t Line_reader::read_plain(char* into, std::size_t room) {
    for (;;) {
        const ssize_t got = read(fd_, into, std::min(room, read_size_cap));
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) throw Input_error{0, std::string("read failed: ") + std::strerror(errno)};
    }
}

// Reads the first bytes and decides: gzip magic bytes hand them to the gzip supply. Then skips a
// byte order mark.
void Line_reader::start() {
    started_ = true;
    while (end_ < 2) {
        const std::size_t got = read_plain(buffer_.data() + end_, buffer_.size() - end_);
        if (got == 0) break;
        end_ += got;
    }
    if (is_gzip_start(std::string_view(buffer_.data(), end_))) {
        stream_ = std::make_unique<Gzip_supply>(fd_, std::string_view(buffer_.data(), end_));
        end_ = 0;
    }
    while (end_ < 3 && fill()) {
    }
    if (end_ >= 3 && std::string_view(buffer_.data(), 3) == "\xEF\xBB\xBF") begin_ = 3;
}

// Inflates into the given room; the number of bytes produced, 0 at the end of the last member.
std::size_t Line_reader::inflate_into(char* into, std::size_t room) {
    const std::size_t got = stream_->read(into, std::min(room, read_size_cap));
    if (got == 0 && !stream_->failure().empty()) throw Input_error{0, stream_->failure()};
    return got;
}

// Moves the unreturned bytes to the front, grows the buffer when they fill it, and reads
// more. False when nothing more could be read.
bool Line_reader::fill() {
    if (at_end_) return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size()) buffer_.resize(2 * buffer_.size());
    char* const into = buffer_.data() + end_;
    const std::size_t room = buffer_.size() - end_;
    const std::size_t got = stream_ ? inflate_into(into, room) : read_plain(into, room);
    if (got == 0) {
        at_end_ = true;
        return false;
    }
    end_ += got;
    return true;
}

// Whether a line of which line_limit bytes are read, without its end, is kept whole; false for a
// comment line, which is then kept in its first line_limit bytes only. Throws for any other line.
bool Line_reader::keeps_long_line(std::string_view start) const {
    Fields fields(start);
    std::string_view first;
    if (fields.next(first) && (first[0] == '#' || first[0] == '%')) return false;
    if (long_lines_ && start.find_first_not_of("0123456789+- \t\v\f") == std::string_view::npos) return true;
    throw Input_error{line_number_ + 1, "line longer than " + std::to_string(line_limit >> 20) +
                                            " MiB that is not a comment line (# or %): no line of this format is"};
}

bool Line_reader::next(std::string_view& line) {
    if (!started_) start();
    std::size_t scanned = 0; // bytes after begin_ known to hold no line end
    bool cut = false;        // the line is kept in its first line_limit bytes, the rest dropped as read
    for (;;) {
        const char* start = buffer_.data() + begin_;
        const char* stop = buffer_.data() + end_;
        const char* mark = find_line_end(start + scanned, stop);
        // A carriage return as the last byte read may be followed by a line feed not yet read.
        const bool undecided = mark != stop && *mark == '\r' && mark + 1 == stop && !at_end_;
        if (mark != stop && !undecided) {
            const auto length = static_cast<std::size_t>(mark - start);
            line = std::string_view(start, cut ? line_limit : length);
            begin_ += length + line_end_size(mark, stop);
            ++line_number_;
            return true;
        }
        scanned = static_cast<std::size_t>(mark - start);
        if (!cut && scanned > line_limit) cut = !keeps_long_line(std::string_view(start, line_limit));
        if (cut && scanned > line_limit) {
            // Only the last byte read is kept past the line's start: it may be a carriage return.
            buffer_[begin_ + line_limit] = *(stop - 1);
            end_ = begin_ + line_limit + 1;
            scanned = line_limit;
        }
        if (!fill() && !undecided) break;
    }
    if (begin_ == end_) return false;
    line = std::string_view(buffer_.data() + begin_, cut ? line_limit : end_ - begin_);
    begin_ = end_;
    ++line_number_;
    return true;
}

std::string_view Line_reader::look_ahead(std::size_t bytes) {
    if (!started_) start();
    while (end_ - begin_ < bytes && fill()) {
    }
    return std::string_view(buffer_.data() + begin_, end_ - begin_);
}

std::string one_line(std::string_view text) {
    std::string line(text);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < ' ' || c == '\x7f') c = '?';
    return line;
}

std::string quoted(std::string_view field) {
    constexpr std::size_t longest = 40;
    std::string text(1, '\'');
    text.append(one_line(field.substr(0, longest)));
    if (field.size() > longest) text.append("...");
    text.push_back('\'');
    return text;
}

std::string counted(uint64_t count, std::string_view singular, std::string_view plural) {
    return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}
