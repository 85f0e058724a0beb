// Decompression of gzip input with zlib. Reads: the compressed bytes of one open file. Writes:
// the uncompressed bytes into the caller's block. Leaves: a reason in failure() when the data
// cannot be read to their end.
#include "state/gzip_supply.h"

#include <algorithm>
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

bool is_gzip_start(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

bool starts_as_gzip(int fd) {
    char magic[2];
    ssize_t got = 0;
    do {
        got = ::pread(fd, magic, sizeof magic, 0);
    } while (got < 0 && errno == EINTR);
    return got == 2 && is_gzip_start(std::string_view(magic, 2));
}

Gzip_supply::Gzip_supply(int fd, std::string_view leading)
    : stream_(std::make_unique<Stream>()), fd_(fd), input_(std::max(input_size, leading.size())) {
    if (!leading.empty()) std::memcpy(input_.data(), leading.data(), leading.size());
    stream_->z.next_in = input_.data();
    stream_->z.avail_in = static_cast<uInt>(leading.size());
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

void Gzip_supply::fail(const std::string& what) {
    if (failure_.empty()) failure_ = what;
    finished_ = true;
}

// Reads more compressed bytes behind those not yet used, which move to the front; false at the
// end of the file or on a read error.
bool Gzip_supply::fill_input() {
    if (input_ended_) return false;
    z_stream& z = stream_->z;
    if (z.avail_in > 0) std::memmove(input_.data(), z.next_in, z.avail_in);
    z.next_in = input_.data();
    for (;;) {
        const ssize_t got = ::read(fd_, input_.data() + z.avail_in, input_.size() - z.avail_in);
        if (got > 0) {
            z.avail_in += static_cast<uInt>(got);
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failure_ = std::string("read failed: ") + std::strerror(errno);
        input_ended_ = true;
        return false;
    }
}

// After the end of a member: true when another one follows, false at the end of the data (the
// end of the file, maybe after zero padding) or at a failure.
bool Gzip_supply::start_next_member() {
    z_stream& z = stream_->z;
    bool padding = false;
    for (;;) {
        while (z.avail_in > 0 && *z.next_in == 0) {
            ++z.next_in;
            --z.avail_in;
            padding = true;
        }
        if (z.avail_in >= 2 || (z.avail_in == 1 && (padding || *z.next_in != 0x1f))) break;
        if (!fill_input()) {
            if (!failure_.empty() || z.avail_in == 0) return false;
            break;
        }
    }
    const std::string after = "gzip member " + std::to_string(member_);
    if (padding) {
        fail("data after the zero padding that follows " + after + " (trailing garbage?)");
        return false;
    }
    if (z.avail_in == 1 && *z.next_in == 0x1f) {
        fail("the gzip data ends early (truncated file?)");
        return false;
    }
    if (!is_gzip_start(std::string_view(reinterpret_cast<const char*>(z.next_in), z.avail_in))) {
        fail("data after " + after + " that is not gzip data (trailing garbage?)");
        return false;
    }
    inflateReset(&z);
    ++member_;
    return true;
}

std::size_t Gzip_supply::read(char* out, std::size_t capacity) {
    if (finished_) return 0;
    z_stream& z = stream_->z;
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = static_cast<uInt>(std::min<std::size_t>(capacity, UINT32_MAX));
    const uInt asked = z.avail_out;
    while (z.avail_out > 0) {
        if (z.avail_in == 0 && !fill_input()) {
            fail("the gzip data ends early (truncated file?)");
            break;
        }
        const int status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            if (start_next_member()) continue;
            finished_ = true;
            break;
        }
        if (status == Z_OK || status == Z_BUF_ERROR) continue;
        if (status == Z_MEM_ERROR) {
            fail("not enough memory to decompress the gzip data");
        } else {
            const std::string member = member_ > 1 ? " in member " + std::to_string(member_) : "";
            fail("damaged gzip data" + member + ": " + (z.msg ? z.msg : "unreadable stream"));
        }
        break;
    }
    return asked - z.avail_out;
}
