// The instance source. Reads: the named instance file, and for a stream all of it, once.
// Writes: for a stream, a temporary copy, recorded with keep_temporary so that it is removed
// at exit or by a fatal signal. Leaves: the path to read and what the file looked like when it
// was prepared, for instance_path and change_since_reading.
#include "state/instance_source.h"

#include "state/instance_format.h"
#include "state/temporary_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Prepared {
    std::string file;        // the name given with -f
    std::string path;        // what the reader and the checker open
    int slot = -1;           // the temporary-file slot of a copy, -1 for the file itself
    bool seen = false;       // whether status holds the file as prepared
    struct stat status = {}; // the file at path as prepared
};

} // namespace

static Prepared prepared;

// Bytes read from a stream at a time.
static constexpr std::size_t chunk_size = std::size_t{1} << 16;

static bool is_stream(const struct stat& status) {
    return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || S_ISCHR(status.st_mode);
}

// The descriptor number that a name of an open descriptor of this process stands for
// (/dev/stdin, /dev/fd/N, /proc/self/fd/N), when that descriptor is open; else -1. Reading the
// descriptor itself works where opening the name again is refused: a pipe of another user, or
// a socket.
static int held_descriptor(const std::string& file) {
    int number = -1;
    if (file == "/dev/stdin") {
        number = STDIN_FILENO;
    } else {
        for (const char* folder : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
            const std::string prefix = folder;
            if (!file.starts_with(prefix) || file.size() == prefix.size() || file.size() > prefix.size() + 9) continue;
            const std::string digits = file.substr(prefix.size());
            if (digits.find_first_not_of("0123456789") == std::string::npos) number = std::stoi(digits);
        }
    }
    return number >= 0 && ::fcntl(number, F_GETFD) != -1 ? number : -1;
}

static std::string temporary_folder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

void release_instance() {
    if (prepared.slot >= 0) {
        forget_temporary(prepared.slot);
        ::unlink(prepared.path.c_str());
    }
    prepared = Prepared{};
}

namespace {

// Writes what the stream gives into the copy, cutting the lines before the header line.
class Copy_writer {
  public:
    explicit Copy_writer(int fd) : fd_(fd) {}

    // The next bytes of the stream; the first two (the gzip test) must come in one call.
    bool take(const char* bytes, std::size_t count) {
        if (first_) {
            first_ = false;
            verbatim_ = count >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
                        static_cast<unsigned char>(bytes[1]) == 0x8b;
        }
        const char* const end = bytes + count;
        while (bytes != end && !verbatim_) {
            const char* feed =
                static_cast<const char*>(std::memchr(bytes, '\n', static_cast<std::size_t>(end - bytes)));
            const char* const stop = feed != nullptr ? feed : end;
            const std::size_t room = kept_line_limit - line_.size();
            line_.append(bytes, std::min(static_cast<std::size_t>(stop - bytes), room));
            if (feed == nullptr) return true;
            bytes = feed + 1;
            verbatim_ = is_header_line(std::string_view(line_).substr(0, line_prefix_limit));
            line_ += '\n';
            if (!write_all(line_.data(), line_.size())) return false;
            line_.clear();
        }
        return write_all(bytes, static_cast<std::size_t>(end - bytes));
    }

    // The last line of a stream that ends before any header line, kept without a line feed.
    bool finish() { return write_all(line_.data(), line_.size()); }

    int error() const { return error_; }

  private:
    // One byte more than the header search keeps, so that it still sees a cut line as cut.
    static constexpr std::size_t kept_line_limit = line_prefix_limit + 1;

    bool write_all(const char* bytes, std::size_t count) {
        while (count > 0) {
            const ssize_t put = ::write(fd_, bytes, count);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                error_ = put < 0 ? errno : ENOSPC;
                return false;
            }
            bytes += put;
            count -= static_cast<std::size_t>(put);
        }
        return true;
    }

    int fd_;
    int error_ = 0;
    bool first_ = true;
    bool verbatim_ = false; // after the header line, or for gzip data
    std::string line_;      // the kept part of the line being copied, before the header line
};

} // namespace

// Reads up to size bytes, at least two unless the stream ends first. Returns the count, or -1
// with errno set on a read error (EINTR once reading_cancelled is set).
static ssize_t read_some(int fd, char* buffer, std::size_t size, std::size_t at_least) {
    std::size_t got = 0;
    while (got < at_least) {
        if (reading_cancelled) {
            errno = EINTR;
            return -1;
        }
        const ssize_t part = ::read(fd, buffer + got, size - got);
        if (part < 0 && errno == EINTR) continue;
        if (part < 0) return -1;
        if (part == 0) break;
        got += static_cast<std::size_t>(part);
    }
    return static_cast<ssize_t>(got);
}

// Copies the stream open on in into out. Empty on success, else the reason.
static std::string copy_stream(int in, int out, const std::string& folder) {
    const auto chunk = std::make_unique_for_overwrite<char[]>(chunk_size);
    Copy_writer copy(out);
    std::size_t at_least = 2;
    for (;;) {
        const ssize_t got = read_some(in, chunk.get(), chunk_size, at_least);
        if (got < 0) return std::string("read failed: ") + std::strerror(errno);
        if (got == 0) break;
        if (!copy.take(chunk.get(), static_cast<std::size_t>(got))) break;
        at_least = 1;
    }
    if (copy.error() == 0) copy.finish();
    if (copy.error() != 0) return "cannot keep a copy of the input in " + folder + ": " + std::strerror(copy.error());
    return {};
}

// The stream to copy, open for reading: a duplicate of the descriptor that the name stands for,
// else the named file opened. -1 with errno set when it cannot be opened.
static int open_stream(const std::string& file) {
    const int held = held_descriptor(file);
    if (held >= 0) return ::fcntl(held, F_DUPFD_CLOEXEC, 0);
    return ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
}

// Reads the stream into a new temporary file and records it in prepared. Empty on success.
static std::string copy_to_temporary(const std::string& file) {
    const int in = open_stream(file);
    if (in < 0) return std::string("cannot open: ") + std::strerror(errno);
    const std::string folder = temporary_folder();
    std::string path = folder + "/sparsecol-input-XXXXXX";
    int out = -1;
    int error = 0;
    {
        const Signals_held held;
        out = ::mkostemp(path.data(), O_CLOEXEC);
        if (out >= 0)
            prepared.slot = keep_temporary(path.c_str());
        else
            error = errno;
    }
    if (out < 0) {
        ::close(in);
        return "cannot keep a copy of the input in " + folder + ": " + std::strerror(error);
    }
    prepared.path = path;
    std::string reason =
        prepared.slot < 0 ? "cannot keep a copy of the input: too many temporary files" : copy_stream(in, out, folder);
    ::close(in);
    if (::close(out) != 0 && reason.empty())
        reason = "cannot keep a copy of the input in " + folder + ": " + std::strerror(errno);
    if (prepared.slot < 0) ::unlink(path.c_str());
    return reason;
}

std::optional<std::string> prepare_instance(const std::string& file, std::string& reason) {
    release_instance();
    prepared.file = file;
    prepared.path = file;
    struct stat status = {};
    if (::stat(file.c_str(), &status) == 0 && is_stream(status)) {
        if (S_ISSOCK(status.st_mode) && held_descriptor(file) < 0) {
            reason = "is a socket: sparsecol reads a file, a pipe, a FIFO or a device (a socket only as a "
                     "descriptor it is given, such as standard input)";
            return std::nullopt;
        }
        reason = copy_to_temporary(file);
        if (!reason.empty()) return std::nullopt;
    }
    prepared.seen = ::stat(prepared.path.c_str(), &prepared.status) == 0;
    return prepared.path;
}

std::string instance_path(const std::string& file) {
    return file == prepared.file ? prepared.path : file;
}

std::string change_since_reading(const std::string& file) {
    if (file != prepared.file || !prepared.seen) return {};
    struct stat now = {};
    if (::stat(prepared.path.c_str(), &now) != 0) return {};
    const struct stat& then = prepared.status;
    if (now.st_dev != then.st_dev || now.st_ino != then.st_ino)
        return "the file was replaced by another after it was read: the check read the new file";
    if (now.st_size != then.st_size || now.st_mtim.tv_sec != then.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != then.st_mtim.tv_nsec)
        return "the file changed (size or modification time) after it was read: the check read the new content";
    return {};
}
