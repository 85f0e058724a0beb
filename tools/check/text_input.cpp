// Block reading, plain or through the solver's gzip supply. The first bytes decide: 1f 8b is
// gzip data, inflated member after member with the end rule of gzip -t that the solver and the
// converter share (zero padding accepted, other trailing data refused); anything else is read
// as it stands.
#include "text_input.h"

#include "state/gzip_supply.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace check {

Text_input::Text_input(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        failure_ = std::string("cannot open: ") + std::strerror(errno);
        return;
    }
    buffer_.resize(2 * block + 1);
    buffer_[0] = '\0';
}

Text_input::~Text_input() {
    if (fd_ >= 0) ::close(fd_);
}

// Reads raw bytes; 0 at the end of the file or on a read error (then failure_ is set).
std::size_t Text_input::read_plain(char* out, std::size_t room) {
    for (;;) {
        const ssize_t got = ::read(fd_, out, room);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno == EINTR) continue;
        failure_ = std::string("read failed: ") + std::strerror(errno);
        return 0;
    }
}

// Reads the first bytes into the text buffer; when they are the gzip magic, hands them to the
// gzip supply instead.
void Text_input::start_as_gzip_or_plain() {
    started_ = true;
    while (end_ < 2) {
        const std::size_t got = read_plain(buffer_.data() + end_, 2 - end_);
        if (got == 0) return;
        end_ += got;
    }
    if (!is_gzip_start(std::string_view(buffer_.data(), end_))) return;
    gzip_ = std::make_unique<Gzip_supply>(fd_, std::string_view(buffer_.data(), end_));
    end_ = 0;
}

// Inflates into out; 0 at the end of the data or at a fault (then failure_ is set).
std::size_t Text_input::fetch(char* out, std::size_t room) {
    if (!gzip_) return read_plain(out, room);
    const std::size_t got = gzip_->read(out, room);
    if (got == 0 && failure_.empty()) failure_ = gzip_->failure();
    return got;
}

std::size_t Text_input::ensure(std::size_t bytes) {
    if (end_ - begin_ >= bytes || at_end_) return end_ - begin_;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (!started_) start_as_gzip_or_plain();
    while (end_ < bytes && !at_end_) {
        const std::size_t room = buffer_.size() - 1 - end_;
        const std::size_t got = fetch(buffer_.data() + end_, room < block ? room : block);
        end_ += got;
        if (got == 0) at_end_ = true;
    }
    buffer_[end_] = '\0';
    return end_;
}

void Text_input::check_rest() {
    if (!gzip_) return;
    while (ensure(1) > 0) advance_to(limit());
}

bool Text_input::read_line(std::string& line, std::size_t keep, bool* cut) {
    line.clear();
    if (cut != nullptr) *cut = false;
    if (ensure(1) == 0) return false;
    for (;;) {
        const char* begin = cursor();
        const char* end = limit();
        const auto* feed = static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
        const auto length = static_cast<std::size_t>((feed ? feed : end) - begin);
        if (cut != nullptr && length > keep - line.size()) *cut = true;
        line.append(begin, std::min(length, keep - line.size()));
        if (feed) {
            advance_to(feed + 1);
            return true;
        }
        advance_to(end);
        if (ensure(1) == 0) return failure_.empty();
    }
}

} // namespace check
