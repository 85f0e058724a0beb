// Block reading, plain or through zlib's inflate. The first bytes decide: 1f 8b is gzip data,
// inflated member after member up to the end of the file (bytes after a member are taken as
// the next member, so trailing garbage is damaged data); anything else is read as it stands.
#include "text_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace check {

// Compressed bytes read at a time.
static constexpr std::size_t compressed_block = std::size_t{1} << 18;
// The largest window, with a gzip header and trailer (15 + 16).
static constexpr int gzip_window_bits = 31;

struct Text_input::Inflater {
    z_stream z{};
    bool ready = false;
    std::vector<unsigned char> input;
    bool input_ended = false;
    bool finished = false;
    ~Inflater() {
        if (ready) inflateEnd(&z);
    }
};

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

// Reads the first bytes into the text buffer; when they are the gzip magic, moves them to the
// inflater's input instead. False when the file cannot be inflated.
bool Text_input::start_as_gzip_or_plain() {
    started_ = true;
    while (end_ < 2) {
        const std::size_t got = read_plain(buffer_.data() + end_, 2 - end_);
        if (got == 0) return failure_.empty();
        end_ += got;
    }
    if (static_cast<unsigned char>(buffer_[0]) != 0x1f || static_cast<unsigned char>(buffer_[1]) != 0x8b) return true;
    inflater_ = std::make_unique<Inflater>();
    inflater_->input.resize(compressed_block);
    std::memcpy(inflater_->input.data(), buffer_.data(), 2);
    inflater_->z.next_in = inflater_->input.data();
    inflater_->z.avail_in = 2;
    end_ = 0;
    if (inflateInit2(&inflater_->z, gzip_window_bits) != Z_OK) {
        failure_ = "not enough memory to decompress the gzip data";
        return false;
    }
    inflater_->ready = true;
    return true;
}

// Inflates into out; 0 at the end of the data or at a fault (then failure_ is set).
std::size_t Text_input::fetch(char* out, std::size_t room) {
    if (!inflater_) return read_plain(out, room);
    Inflater& in = *inflater_;
    if (in.finished) return 0;
    z_stream& z = in.z;
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = static_cast<uInt>(room);
    const auto more_input = [&] {
        if (in.input_ended) return false;
        const std::size_t got = read_plain(reinterpret_cast<char*>(in.input.data()), in.input.size());
        if (got == 0) {
            in.input_ended = true;
            return false;
        }
        z.next_in = in.input.data();
        z.avail_in = static_cast<uInt>(got);
        return true;
    };
    while (z.avail_out > 0) {
        if (z.avail_in == 0 && !more_input()) {
            if (failure_.empty()) failure_ = "the gzip data ends early (truncated file?)";
            in.finished = true;
            break;
        }
        const int status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            if (z.avail_in == 0 && !more_input()) {
                in.finished = true;
                break;
            }
            inflateReset(&z);
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
            failure_ = status == Z_MEM_ERROR
                           ? "not enough memory to decompress the gzip data"
                           : std::string("damaged gzip data: ") + (z.msg ? z.msg : "unreadable stream");
            in.finished = true;
            break;
        }
    }
    return room - z.avail_out;
}

std::size_t Text_input::ensure(std::size_t bytes) {
    if (end_ - begin_ >= bytes || at_end_) return end_ - begin_;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (!started_ && !start_as_gzip_or_plain()) at_end_ = true;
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
    if (!inflater_) return;
    while (ensure(1) > 0) advance_to(limit());
}

bool Text_input::read_line(std::string& line, std::size_t keep) {
    line.clear();
    if (ensure(1) == 0) return false;
    for (;;) {
        const char* begin = cursor();
        const char* end = limit();
        const auto* feed = static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
        const auto length = static_cast<std::size_t>((feed ? feed : end) - begin);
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
