// Block reading through zlib's gzread, which copies plain files unchanged and inflates gzip
// members, one after another when several are concatenated.
#include "text_input.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace check {

static gzFile as_gz(void* file) {
    return static_cast<gzFile>(file);
}

Text_input::Text_input(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        failure_ = std::string("cannot open: ") + std::strerror(errno);
        return;
    }
    gzFile file = gzdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        failure_ = "cannot open: out of memory";
        return;
    }
    gzbuffer(file, 1u << 17);
    file_ = file;
    buffer_.resize(2 * block + 1);
    buffer_[0] = '\0';
}

Text_input::~Text_input() {
    if (file_ != nullptr) gzclose(as_gz(file_));
}

// Why the last gzread failed, in the words of the converter's reader; empty when it did not.
// A gzip member cut short is not an error to gzread, which returns what it could inflate.
static std::string read_failure(gzFile file) {
    int code = Z_OK;
    const char* message = gzerror(file, &code);
    if (code == Z_OK || code == Z_STREAM_END) return "";
    if (code == Z_ERRNO) return std::string("read failed: ") + std::strerror(errno);
    if (code == Z_BUF_ERROR) return "read failed: the gzip data ends early (truncated file?)";
    return std::string("read failed: bad gzip data: ") + message;
}

std::size_t Text_input::ensure(std::size_t bytes) {
    if (end_ - begin_ >= bytes || at_end_) return end_ - begin_;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    while (end_ < bytes && !at_end_) {
        const std::size_t room = buffer_.size() - 1 - end_;
        const int got = gzread(as_gz(file_), buffer_.data() + end_, static_cast<unsigned>(room < block ? room : block));
        if (got > 0) end_ += static_cast<std::size_t>(got);
        failure_ = read_failure(as_gz(file_));
        if (got <= 0 || !failure_.empty()) at_end_ = true;
    }
    buffer_[end_] = '\0';
    return failure_.empty() ? end_ - begin_ : 0;
}

bool Text_input::read_line(std::string& line) {
    line.clear();
    if (ensure(1) == 0) return false;
    for (;;) {
        const char* begin = cursor();
        const char* end = limit();
        const auto* feed = static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
        line.append(begin, feed ? feed : end);
        if (feed) {
            advance_to(feed + 1);
            return true;
        }
        advance_to(end);
        if (ensure(1) == 0) return failure_.empty();
    }
}

} // namespace check
