// Decompression of gzip instance files with zlib. Reads: the compressed bytes of one open file.
// Writes: the uncompressed bytes into the caller's block. Leaves: a reason in failure() when
// the data cannot be read to their end.
#include "state/gzip_supply.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <zlib.h>

// Compressed bytes read from the file at a time.
static constexpr std::size_t input_size = std::size_t{1} << 18;
// Window bits 15 and 16 added: the largest window, with the gzip header and trailer.
static constexpr int gzip_window_bits = 15 + 16;

struct Gzip_supply::Stream {
    z_stream z{};
    bool ready = false;
};

bool starts_as_gzip(int fd) {
    unsigned char magic[2];
    ssize_t got = 0;
    do {
        got = ::pread(fd, magic, sizeof magic, 0);
    } while (got < 0 && errno == EINTR);
    return got == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
}

Gzip_supply::Gzip_supply(int fd)
    : stream_(std::make_unique<Stream>()), fd_(fd), input_(std::make_unique_for_overwrite<char[]>(input_size)) {
    if (inflateInit2(&stream_->z, gzip_window_bits) != Z_OK) {
        failure_ = "not enough memory to decompress the gzip data";
        finished_ = true;
        return;
    }
    stream_->ready = true;
}

Gzip_supply::~Gzip_supply() {
    if (stream_->ready) inflateEnd(&stream_->z);
}

// Reads the next compressed bytes; false at the end of the file or on a read error.
bool Gzip_supply::fill_input() {
    if (input_ended_) return false;
    for (;;) {
        const ssize_t got = ::read(fd_, input_.get(), input_size);
        if (got > 0) {
            stream_->z.next_in = reinterpret_cast<Bytef*>(input_.get());
            stream_->z.avail_in = static_cast<uInt>(got);
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failure_ = std::string("read failed: ") + std::strerror(errno);
        input_ended_ = true;
        return false;
    }
}

// After the end of a member: true when another one follows, false at the end of the data.
bool Gzip_supply::start_next_member() {
    if (stream_->z.avail_in == 0 && !fill_input()) return false;
    inflateReset(&stream_->z);
    return true;
}

std::size_t Gzip_supply::read(char* out, std::size_t capacity) {
    if (finished_) return 0;
    z_stream& z = stream_->z;
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = static_cast<uInt>(capacity);
    while (z.avail_out > 0) {
        if (z.avail_in == 0 && !fill_input()) {
            if (failure_.empty()) failure_ = "the gzip data ends early (truncated file?)";
            finished_ = true;
            break;
        }
        const int status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            if (start_next_member()) continue;
            finished_ = true;
            break;
        }
        if (status == Z_OK || status == Z_BUF_ERROR) continue;
        failure_ = status == Z_MEM_ERROR ? "not enough memory to decompress the gzip data"
                                         : std::string("damaged gzip data: ") + (z.msg ? z.msg : "unreadable stream");
        finished_ = true;
        break;
    }
    return capacity - z.avail_out;
}
