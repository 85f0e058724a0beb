// Block-buffered tokens of the instance file and the two steps that both the reader and the
// checker take: the header search and the reading of one edge triple.
#include "state/instance_format.h"

#include "state/gzip_supply.h"
#include "state/token_scan.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace token_scan;

std::atomic<bool> reading_cancelled = false;
static_assert(std::atomic<bool>::is_always_lock_free);

// Taken from the open descriptor, not the path, so it describes the file being read even if the
// path is replaced meanwhile. When fstat fails, the default identity with size -1 is returned.
static File_identity identity_of(int fd) {
    struct stat status = {};
    if (::fstat(fd, &status) != 0) return {};
    return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
            static_cast<int64_t>(status.st_size), static_cast<int64_t>(status.st_mtim.tv_sec),
            static_cast<int64_t>(status.st_mtim.tv_nsec)};
}

Token_reader::Token_reader(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // After a failed open no block is allocated, so is_open() must hold before any reading method
    // or rewind() is called.
    if (fd_ < 0) {
        read_error_ = errno;
        return;
    }
    identity_ = identity_of(fd_);
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    block_ = std::make_unique_for_overwrite<char[]>(block_size + padding);
    // pos_ and len_ are both 0 here, so the sentinel belongs at the very start: the first scan
    // stops there at once and asks for a refill.
    std::memset(block_.get(), 0, padding);
    // The test uses pread and leaves the file offset at 0, so the supply still gets the two gzip
    // bytes, which inflate needs as part of the header.
    if (starts_as_gzip(fd_)) gzip_ = std::make_unique<Gzip_supply>(fd_);
}

bool Token_reader::rewind() {
    if (::lseek(fd_, 0, SEEK_SET) != 0) {
        read_error_ = errno;
        return false;
    }
    identity_ = identity_of(fd_);
    // The old supply holds compressed input and inflate state from the former position, so it is
    // dropped and a new one starts at the offset that lseek has just set.
    gzip_.reset();
    if (starts_as_gzip(fd_)) gzip_ = std::make_unique<Gzip_supply>(fd_);
    read_error_ = 0;
    pos_ = len_ = 0;
    consumed_ = 0;
    at_end_ = false;
    line_ = 1;
    token_line_ = word_line_ = 0;
    std::memset(block_.get(), 0, padding);
    return true;
}

bool Token_reader::reads_regular_file() const {
    struct stat status = {};
    return fd_ >= 0 && !gzip_ && ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode);
}

Token_reader::~Token_reader() {
    if (fd_ >= 0) ::close(fd_);
}

std::string Token_reader::read_failure() const {
    if (gzip_ && !gzip_->failure().empty()) return gzip_->failure();
    return std::string("read failed: ") + std::strerror(read_error_);
}

bool Token_reader::refill() {
    if (at_end_) return false;
    // Polled once per block, not per token. Setting at_end_ makes the stop last: later calls
    // return false even if the flag is cleared, until rewind().
    if (reading_cancelled) {
        read_error_ = EINTR;
        at_end_ = true;
        pos_ = len_ = 0;
        std::memset(block_.get(), 0, padding);
        return false;
    }
    if (gzip_) return refill_from_gzip();
    // The old block is used up when this runs, so offset() does not jump: with a full first block,
    // 0 + 1048576 becomes 1048576 + 0.
    consumed_ += len_;
    for (;;) {
        const ssize_t got = ::read(fd_, block_.get(), block_size);
        if (got > 0) {
            pos_ = 0;
            len_ = static_cast<std::size_t>(got);
            // A read may return fewer bytes than asked, so the sentinel goes directly behind the
            // bytes received, not at the end of the block.
            std::memset(block_.get() + len_, 0, padding);
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) read_error_ = errno;
        at_end_ = true;
        pos_ = len_ = 0;
        std::memset(block_.get(), 0, padding);
        return false;
    }
}

// The next block of decompressed bytes, with the padding after it.
bool Token_reader::refill_from_gzip() {
    pos_ = 0;
    len_ = gzip_->read(block_.get(), block_size);
    std::memset(block_.get() + len_, 0, padding);
    if (len_ > 0) return true;
    // The supply returns 0 both at the end and after a failure, so failure() decides. Bytes
    // decompressed before the damage were handed out by an earlier call, and the error shows only
    // at the refill after them.
    if (!gzip_->failure().empty()) read_error_ = EIO;
    at_end_ = true;
    return false;
}

void Token_reader::check_rest_of_gzip() {
    // Blocks are dropped unscanned, so line_ does not advance and line numbers mean nothing
    // afterwards.
    if (gzip_)
        while (refill()) pos_ = len_;
}

bool Token_reader::read_line(std::string& line) {
    bool cut = false;
    return read_line(line, line.max_size(), cut);
}

bool Token_reader::read_line(std::string& line, std::size_t limit, bool& cut) {
    line.clear();
    cut = false;
    if (peek() < 0) return false;
    for (;;) {
        // The file ended after at least one byte of this line, which therefore still counts; the
        // next call returns false.
        if (pos_ == len_ && !refill()) return true;
        const char* begin = block_.get() + pos_;
        const char* end = block_.get() + len_;
        const char* feed = begin;
        while (feed != end && *feed != '\n') ++feed;
        const std::size_t length = static_cast<std::size_t>(feed - begin);
        // The line never grows past limit, so this cannot wrap. With limit 10, 8 bytes kept and a
        // piece of 5, room is 2: two bytes are stored and cut is set, yet pos_ moves over all 5.
        const std::size_t room = limit - line.size();
        cut = cut || length > room;
        line.append(begin, std::min(length, room));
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
        const char* p = block_.get() + pos_;
        p = skip_blanks(p, line_);
        pos_ = static_cast<std::size_t>(p - block_.get());
        // The scan stopped either at a real byte of a token or at the sentinel; only the
        // comparison with len_ tells which, since a file may itself contain NUL bytes.
        if (pos_ < len_) return true;
        if (!refill()) return false;
    }
}

bool Token_reader::skip_word() {
    if (!skip_whitespace()) return false;
    token_line_ = word_line_ = line_;
    // Shortcut for a one-byte word. The bounds test leaves a word at the block's last byte to the
    // loop below, because it may go on in the next block.
    if (pos_ + 1 < len_ && is_blank(static_cast<unsigned char>(block_[pos_ + 1]))) {
        ++pos_;
        return true;
    }
    for (;;) {
        while (pos_ < len_ && !is_blank(static_cast<unsigned char>(block_[pos_]))) ++pos_;
        // A refill sets pos_ to 0 and the same word continues there. A word ended by the end of
        // the file is still a word.
        if (pos_ < len_ || !refill()) return true;
    }
}

bool Token_reader::read_integer(int64_t& value) {
    if (!skip_whitespace()) return false;
    token_line_ = line_;
    const char* const end = plain_number(block_.get() + pos_, value);
    // A number touching len_ may be unfinished: "12" here and "34" in the next block are 1234.
    // pos_ has not moved yet, so the slow path starts again at the first byte of the number.
    if (end == nullptr || end >= block_.get() + len_) return read_integer_slowly(value);
    pos_ = static_cast<std::size_t>(end - block_.get());
    return true;
}

// The general case: long digit runs, overflow, and numbers that reach the end of the block.
bool Token_reader::read_integer_slowly(int64_t& value) {
    return extract_integer([this] { return peek(); }, [this] { ++pos_; }, value);
}

bool is_header_line(std::string_view line) {
    std::size_t first = 0;
    while (first < line.size() && is_blank(static_cast<unsigned char>(line[first]))) ++first;
    // "p edge 5 4" and a lone "p" pass, "problem 5" does not.
    return first < line.size() && line[first] == 'p' &&
           (first + 1 == line.size() || is_blank(static_cast<unsigned char>(line[first + 1])));
}

// The whitespace-separated word that begins at or after position from of the text.
static std::string word_at(const std::string& text, std::size_t from) {
    while (from < text.size() && is_blank(static_cast<unsigned char>(text[from]))) ++from;
    std::size_t end = from;
    while (end < text.size() && !is_blank(static_cast<unsigned char>(text[end]))) ++end;
    return text.substr(from, end - from);
}

bool p_after_carriage_return(const std::string& text) {
    // Every carriage return is tried, since comment lines may come before the header in the same
    // run of text. The one ending a CRLF line is followed by no word and does not match.
    for (std::size_t cr = text.find('\r'); cr != std::string::npos; cr = text.find('\r', cr + 1))
        if (word_at(text, cr + 1) == "p") return true;
    return false;
}

static void gather_clues(const std::string& line, uint64_t line_number, Header_clues& clues) {
    if (p_after_carriage_return(line)) clues.p_after_carriage_return = true;
    if (line_number == 1 && line.starts_with("\xEF\xBB\xBF") && word_at(line, 3) == "p")
        clues.p_after_byte_order_mark = true;
}

std::optional<Instance_header> find_header(Token_reader& in, Header_clues* clues) {
    Instance_header header;
    std::istringstream fields;
    std::string first;
    std::string second;
    int64_t n = 0;
    uint64_t line_number = 0;
    while (in.read_line(header.line, line_prefix_limit, header.line_cut)) {
        ++line_number;
        if (!is_header_line(header.line)) {
            if (clues != nullptr) gather_clues(header.line, line_number, *clues);
            continue;
        }
        fields.str(header.line);
        fields >> first;
        header.line_number = line_number;
        if (fields >> second) {
            // tellg gives -1 when the second word ended the line, but then reading n fails too and
            // third is not used.
            const auto third = static_cast<std::size_t>(fields.tellg());
            if (fields >> n) {
                header.n = n;
                // For "p edge 1e3 5", n is 1 and the next byte is "e", so n_token becomes "1e3";
                // edge_count then stays empty, as extraction resumes at "e3".
                if (!fields.eof() && !is_blank(fields.peek())) header.n_token = word_at(header.line, third);
                int64_t edge_count = 0;
                if (fields >> edge_count) header.edge_count = edge_count;
            }
        }
        return header;
    }
    return std::nullopt;
}

std::size_t Token_reader::read_plain_triples(std::vector<Edge_triple>& batch, std::size_t capacity) {
    // Far enough from the end of the block, a triple of ordinary length cannot reach it.
    constexpr std::size_t reach = 256;
    if (len_ - pos_ < reach) return 0;
    const char* const base = block_.get();
    // No triple is started in the last 128 bytes of the block; those go through the token path,
    // which can refill.
    const char* const far = base + len_ - reach / 2;
    const char* p = base + pos_;
    uint64_t line = line_;
    std::size_t taken = 0;
    int64_t u = 0;
    int64_t v = 0;
    while (taken < capacity && p < far) {
        uint64_t lines = 0;
        const char* const next = plain_triple(p, far, u, v, lines);
        // p and line change only after a whole triple, so stopping here leaves the reader exactly
        // between two triples.
        if (next == nullptr) break;
        p = next;
        line += lines;
        batch.push_back({u, v, line});
        ++taken;
    }
    if (taken == 0) return 0;
    pos_ = static_cast<std::size_t>(p - base);
    line_ = line;
    token_line_ = line;
    return taken;
}

Triple read_triple(Token_reader& in, int64_t& u, int64_t& v) {
    // A read error also looks like the end here, or like an incomplete triple below, so callers
    // must consult read_error() to tell them apart.
    if (!in.skip_word()) return Triple::end;
    if (!in.read_integer(u) || !in.read_integer(v)) return Triple::incomplete;
    return Triple::edge;
}

Triple read_triples(Token_reader& in, std::vector<Edge_triple>& batch, std::size_t capacity) {
    batch.clear();
    int64_t u = 0;
    int64_t v = 0;
    while (batch.size() < capacity) {
        // When nothing plain can be taken, one triple is read token by token, which carries the
        // reader over a block border or an unusual spot, and then the fast path is tried again.
        if (in.read_plain_triples(batch, capacity - batch.size()) != 0) continue;
        const Triple triple = read_triple(in, u, v);
        // The batch still holds the complete triples read before the section ended, so callers
        // must process it whatever the result.
        if (triple != Triple::edge) return triple;
        batch.push_back({u, v, in.token_line()});
    }
    return Triple::edge;
}
