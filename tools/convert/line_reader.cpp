#include "line_reader.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

static gzFile as_gz(void* file) { return static_cast<gzFile>(file); }

static constexpr std::size_t first_buffer_size = std::size_t{4} << 20;
static constexpr unsigned read_size_cap = 1u << 30;

Line_reader::Line_reader(const std::string& path) : buffer_(first_buffer_size) {
    int fd = -1;
    if (path == "-") fd = dup(0);
    else fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Input_error{0, std::string("cannot open: ") + std::strerror(errno)};
    gzFile file = gzdopen(fd, "rb");
    if (file == nullptr) {
        close(fd);
        throw Input_error{0, "cannot open: not enough memory"};
    }
    gzbuffer(file, 1u << 20);
    file_ = file;
}

Line_reader::~Line_reader() {
    if (file_ != nullptr) gzclose(as_gz(file_));
}

bool Line_reader::compressed() const { return gzdirect(as_gz(file_)) == 0; }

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
    const std::size_t room = buffer_.size() - end_;
    const unsigned want = room > read_size_cap ? read_size_cap : static_cast<unsigned>(room);
    const int got = gzread(as_gz(file_), buffer_.data() + end_, want);
    int code = Z_OK;
    const char* message = gzerror(as_gz(file_), &code);
    if (got < 0 || (code != Z_OK && code != Z_STREAM_END)) {
        // Blocks are read ahead of the lines, so a failed read names no line.
        const uint64_t line = 0;
        if (code == Z_BUF_ERROR) throw Input_error{line, "the gzip data ends early (truncated file?)"};
        if (code == Z_ERRNO) throw Input_error{line, std::string("read failed: ") + std::strerror(errno)};
        throw Input_error{line, std::string("bad gzip data: ") + message};
    }
    if (got == 0) {
        at_end_ = true;
        return false;
    }
    end_ += static_cast<std::size_t>(got);
    return true;
}

bool Line_reader::next(std::string_view& line) {
    std::size_t scanned = 0; // bytes after begin_ known to hold no line feed
    for (;;) {
        const char* start = buffer_.data() + begin_;
        const void* feed = std::memchr(start + scanned, '\n', end_ - begin_ - scanned);
        if (feed != nullptr) {
            const auto length = static_cast<std::size_t>(static_cast<const char*>(feed) - start);
            line = std::string_view(start, length);
            begin_ += length + 1;
            ++line_number_;
            return true;
        }
        scanned = end_ - begin_;
        if (!fill()) break;
    }
    if (begin_ == end_) return false;
    line = std::string_view(buffer_.data() + begin_, end_ - begin_);
    begin_ = end_;
    ++line_number_;
    return true;
}

std::string_view Line_reader::look_ahead(std::size_t bytes) {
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
