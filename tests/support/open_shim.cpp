// A library preloaded into the executable by end-to-end tests (LD_PRELOAD) to change the
// instance file at a chosen moment: just before the k-th reading of the file by the process,
// it appends bytes, rewrites the file with the same size and times, or removes it. A reading
// starts where the file is opened, or where a descriptor opened on it goes back to offset 0.
//
// Environment: OPEN_SHIM_PATH (the file), OPEN_SHIM_AT (k, from 1), OPEN_SHIM_ACTION (append,
// rewrite or unlink) and OPEN_SHIM_TEXT (the bytes to append, or the new contents).
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int readings = 0;
// Descriptors opened on the file and not closed since, -1 for free places.
int watched_fds[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

bool is_watched_fd(int fd) {
    for (const int watched : watched_fds)
        if (fd >= 0 && watched == fd) return true;
    return false;
}

void set_watched_fd(int fd, bool watched) {
    for (int& place : watched_fds) {
        if (watched && place == -1) {
            place = fd;
            return;
        }
        if (!watched && place == fd) place = -1;
    }
}

void write_all(int fd, const char* text) {
    for (std::size_t left = std::strlen(text); left > 0;) {
        const ssize_t put = ::write(fd, text, left);
        if (put <= 0) return;
        text += put;
        left -= static_cast<std::size_t>(put);
    }
}

// The contents replaced by text, with the file's former size and times.
void rewrite(const char* path, const char* text) {
    struct stat before = {};
    if (::stat(path, &before) != 0) return;
    const int fd = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, O_WRONLY, 0));
    if (fd < 0) return;
    write_all(fd, text);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ::futimens(fd, times);
    ::close(fd);
}

void append(const char* path, const char* text) {
    const int fd = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_APPEND, 0));
    if (fd < 0) return;
    write_all(fd, text);
    ::close(fd);
}

bool is_watched_path(const char* path) {
    const char* watched = std::getenv("OPEN_SHIM_PATH");
    return watched != nullptr && std::strcmp(path, watched) == 0;
}

void before_reading() {
    const char* path = std::getenv("OPEN_SHIM_PATH");
    const char* at = std::getenv("OPEN_SHIM_AT");
    const char* action = std::getenv("OPEN_SHIM_ACTION");
    const char* text = std::getenv("OPEN_SHIM_TEXT");
    if (path == nullptr || at == nullptr || action == nullptr) return;
    if (++readings != std::atoi(at)) return;
    if (std::strcmp(action, "append") == 0 && text != nullptr) append(path, text);
    if (std::strcmp(action, "rewrite") == 0 && text != nullptr) rewrite(path, text);
    if (std::strcmp(action, "unlink") == 0) ::unlink(path);
}

using Open = int (*)(const char*, int, ...);

int forward(const char* name, const char* path, int flags, mode_t mode) {
    const bool watched = is_watched_path(path);
    if (watched) before_reading();
    const auto real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, name));
    const int fd = real(path, flags, mode);
    if (watched && fd >= 0) set_watched_fd(fd, true);
    return fd;
}

using Seek = off_t (*)(int, off_t, int);

off_t forward_seek(const char* name, int fd, off_t offset, int whence) {
    if (offset == 0 && whence == SEEK_SET && is_watched_fd(fd)) before_reading();
    const auto real = reinterpret_cast<Seek>(::dlsym(RTLD_NEXT, name));
    return real(fd, offset, whence);
}

mode_t mode_of(int flags, va_list arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

} // namespace

extern "C" int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    return forward("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    return forward("open64", path, flags, mode);
}

extern "C" off_t lseek(int fd, off_t offset, int whence) {
    return forward_seek("lseek", fd, offset, whence);
}

extern "C" off_t lseek64(int fd, off_t offset, int whence) {
    return forward_seek("lseek64", fd, offset, whence);
}

extern "C" int close(int fd) {
    if (is_watched_fd(fd)) set_watched_fd(fd, false);
    const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "close"));
    return real(fd);
}
