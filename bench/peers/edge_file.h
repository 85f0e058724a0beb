// What the peer wrappers share: a block-buffered reader of the instance format, a check of the
// colouring against the file, a clock and the output lines. The reader takes the header the way
// the solver does (the first line whose first word is "p"; its third word is n) and then triples
// of a word and two vertex numbers 1..n; it stops at the first triple that is not complete.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace peer {

[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "peer: %s\n", what.c_str());
    std::exit(1);
}

inline double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class Block_file {
  public:
    explicit Block_file(const std::string& path) : block_(1 << 20) {
        fd_ = ::open(path.c_str(), O_RDONLY);
        if (fd_ < 0) fail("cannot open " + path);
    }
    ~Block_file() { ::close(fd_); }
    Block_file(const Block_file&) = delete;
    Block_file& operator=(const Block_file&) = delete;

    int peek() { return (pos_ < len_ || refill()) ? static_cast<unsigned char>(block_[pos_]) : -1; }
    void skip() { ++pos_; }

  private:
    bool refill() {
        const ssize_t got = ::read(fd_, block_.data(), block_.size());
        if (got <= 0) return false;
        pos_ = 0;
        len_ = static_cast<std::size_t>(got);
        return true;
    }
    int fd_ = -1;
    std::vector<char> block_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
};

inline bool is_blank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline std::string next_line(Block_file& in, bool& any) {
    std::string line;
    any = false;
    for (int c; (c = in.peek()) >= 0;) {
        any = true;
        in.skip();
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    return line;
}

inline bool skip_word(Block_file& in) {
    int c;
    while ((c = in.peek()) >= 0 && is_blank(c)) in.skip();
    if (c < 0) return false;
    while ((c = in.peek()) >= 0 && !is_blank(c)) in.skip();
    return true;
}

inline bool read_number(Block_file& in, int64_t& value) {
    int c;
    while ((c = in.peek()) >= 0 && is_blank(c)) in.skip();
    bool negative = false;
    if (c == '-' || c == '+') {
        negative = c == '-';
        in.skip();
    }
    uint64_t magnitude = 0;
    bool any = false;
    while ((c = in.peek()) >= '0' && c <= '9') {
        magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
        any = true;
        in.skip();
        if (magnitude > (uint64_t{1} << 62)) return false;
    }
    value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return any;
}

// Calls on_header(n) once, then on_edge(u, v) with 0-based ends for every edge triple.
template <class On_header, class On_edge>
void read_edges(const std::string& path, On_header on_header, On_edge on_edge) {
    Block_file in(path);
    int64_t n = -1;
    for (bool any = true; any;) {
        const std::string line = next_line(in, any);
        char first[8] = {0};
        char second[64] = {0};
        long long count = 0;
        if (std::sscanf(line.c_str(), "%7s %63s %lld", first, second, &count) == 3 &&
            std::strcmp(first, "p") == 0) {
            n = count;
            break;
        }
    }
    if (n < 0) fail(path + ": no header line");
    on_header(static_cast<uint64_t>(n));
    int64_t u = 0;
    int64_t v = 0;
    while (skip_word(in) && read_number(in, u) && read_number(in, v)) {
        if (u < 1 || u > n || v < 1 || v > n) fail(path + ": vertex outside 1..n");
        on_edge(static_cast<uint64_t>(u - 1), static_cast<uint64_t>(v - 1));
    }
}

// True when every vertex has a colour >= 0 and no edge of the file joins two of one colour.
// The edges of the file as pairs of 32-bit vertex numbers; n receives the vertex count.
inline std::vector<std::pair<uint32_t, uint32_t>> read_edge_pairs(const std::string& path, uint64_t& n) {
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    read_edges(
        path, [&](uint64_t count) { n = count; },
        [&](uint64_t u, uint64_t v) { edges.emplace_back(static_cast<uint32_t>(u), static_cast<uint32_t>(v)); });
    return edges;
}

template <class Colour>
bool proper(const std::string& path, const std::vector<Colour>& colour) {
    bool ok = true;
    read_edges(
        path,
        [&](uint64_t n) {
            if (colour.size() != n) ok = false;
            for (const Colour c : colour) ok = ok && c >= 0;
        },
        [&](uint64_t u, uint64_t v) { ok = ok && colour[u] != colour[v]; });
    return ok;
}

inline void report(const char* library, uint64_t n, uint64_t m, uint64_t colours, double read_s,
                   double colour_s, bool is_proper) {
    std::printf("library %s\nn %llu\nm %llu\ncolours %llu\nread_s %.6g\ncolour_s %.6g\nproper %s\n",
                library, static_cast<unsigned long long>(n), static_cast<unsigned long long>(m),
                static_cast<unsigned long long>(colours), read_s, colour_s, is_proper ? "yes" : "no");
}

} // namespace peer
