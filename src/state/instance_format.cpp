// Block-buffered tokens of the instance file and the two steps that both the reader and the
// checker take: the header search and the reading of one edge triple.
#include "state/instance_format.h"

#include <cerrno>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

static bool is_blank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

Token_reader::Token_reader(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0) block_.resize(block_size);
    else read_error_ = errno;
}

Token_reader::~Token_reader() {
    if (fd_ >= 0) ::close(fd_);
}

bool Token_reader::refill() {
    if (at_end_) return false;
    for (;;) {
        const ssize_t got = ::read(fd_, block_.data(), block_.size());
        if (got > 0) {
            pos_ = 0;
            len_ = static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) read_error_ = errno;
        at_end_ = true;
        pos_ = len_ = 0;
        return false;
    }
}

bool Token_reader::read_line(std::string& line) {
    line.clear();
    if (peek() < 0) return false;
    for (;;) {
        if (pos_ == len_ && !refill()) return true;
        const char* begin = block_.data() + pos_;
        const char* end = block_.data() + len_;
        const char* feed = begin;
        while (feed != end && *feed != '\n') ++feed;
        line.append(begin, feed);
        pos_ += static_cast<std::size_t>(feed - begin);
        if (feed != end) {
            ++pos_;
            ++line_;
            return true;
        }
    }
}

bool Token_reader::skip_whitespace() {
    for (;;) {
        if (pos_ == len_ && !refill()) return false;
        const char c = block_[pos_];
        if (!is_blank(static_cast<unsigned char>(c))) return true;
        if (c == '\n') ++line_;
        ++pos_;
    }
}

bool Token_reader::skip_word() {
    if (!skip_whitespace()) return false;
    token_line_ = line_;
    for (;;) {
        while (pos_ < len_ && !is_blank(static_cast<unsigned char>(block_[pos_]))) ++pos_;
        if (pos_ < len_ || !refill()) return true;
    }
}

bool Token_reader::read_integer(int64_t& value) {
    if (!skip_whitespace()) return false;
    token_line_ = line_;
    bool negative = false;
    int c = peek();
    if (c == '+' || c == '-') {
        negative = c == '-';
        ++pos_;
    }
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t magnitude = 0;
    bool any_digit = false;
    bool overflow = false;
    while ((c = peek()) >= '0' && c <= '9') {
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        any_digit = true;
        if (magnitude > (limit - digit) / 10) overflow = true;
        else magnitude = magnitude * 10 + digit;
        ++pos_;
    }
    if (!any_digit || overflow) return false;
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

std::optional<Instance_header> find_header(Token_reader& in) {
    Instance_header header;
    std::istringstream fields;
    std::string first;
    std::string second;
    int64_t n = 0;
    uint64_t line_number = 0;
    while (in.read_line(header.line)) {
        ++line_number;
        fields.clear();
        fields.str(header.line);
        if (!(fields >> first) || first != "p") continue;
        header.line_number = line_number;
        if (fields >> second && fields >> n) {
            header.n = n;
            int64_t edge_count = 0;
            if (fields >> edge_count) header.edge_count = edge_count;
        }
        return header;
    }
    return std::nullopt;
}

Triple read_triple(Token_reader& in, int64_t& u, int64_t& v) {
    if (!in.skip_word()) return Triple::end;
    if (!in.read_integer(u) || !in.read_integer(v)) return Triple::incomplete;
    return Triple::edge;
}
