// Opening and ending a named output (output_file.h). Reads the file system and the descriptors
// of standard output and standard error; writes the output, its temporary file and the record of
// temporary files, which keeps no slot of an Output_file once its commit() or destructor returns.
#include "state/output_file.h"

#include "state/temporary_files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

static bool same_inode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the descriptor is open for writing on this file (a closed standard descriptor that
// the solver holds with a read-only placeholder is not).
static bool is_file_of(int descriptor, const struct stat& file) {
    struct stat open_file;
    const int flags = fcntl(descriptor, F_GETFL);
    return flags != -1 && (flags & O_ACCMODE) != O_RDONLY && fstat(descriptor, &open_file) == 0 &&
           same_inode(open_file, file);
}

static std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The name that path finally leads to: each symbolic link replaced by its text, read from the
// folder of the link, up to a name that is not a link or does not exist. Empty, with errno set,
// when a link cannot be read or the chain does not end.
static std::string end_of_links(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link;
        if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
        char text[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), text, sizeof text);
        if (length < 0) return {};
        if (length == static_cast<ssize_t>(sizeof text)) {
            errno = ENAMETOOLONG;
            return {};
        }
        const std::string target(text, static_cast<std::size_t>(length));
        path = target.front() == '/' ? target : folder_of(path) + "/" + target;
    }
    errno = ELOOP;
    return {};
}

// Gives the new file the owner and group of the one it replaces where the process may; a user
// who may not give a file away keeps it as their own.
static void keep_owner(int descriptor, const struct stat& replaced) {
    if (replaced.st_uid == geteuid() && replaced.st_gid == getegid()) return;
    const int given = fchown(descriptor, replaced.st_uid, replaced.st_gid);
    (void)given;
}

static mode_t permissions_for_new_file() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Makes the rename lasting. The new file is in place either way, so a folder that cannot be
// synced is not a failure of the output.
static void sync_folder(const std::string& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    fsync(descriptor);
    close(descriptor);
}

// Whether the file may be written by this process as a shell redirection would find out (the
// effective user's permission, a read-only file system); false with errno set when not.
static bool may_write(const std::string& path) {
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Whether the file is the root of a mount of its own (a file bound onto the name, as containers
// receive their files), which no rename can replace.
static bool is_mount_point(const std::string& path) {
    struct statx file;
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS, &file) == 0 &&
        (file.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
        return (file.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    struct stat named;
    struct stat folder;
    return stat(path.c_str(), &named) == 0 && stat(folder_of(path).c_str(), &folder) == 0 &&
           named.st_dev != folder.st_dev;
}

// Whether a failure to make a file in a folder says that the folder may not be written, which a
// file in it that may be written is not concerned by.
static bool folder_refused(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// Why a name that exists is never written: a block device (a disk) or a socket; empty for the
// others.
static std::string never_written(const struct stat& file) {
    if (S_ISBLK(file.st_mode)) return "is a block device: an output is written to a file, never to a disk";
    if (S_ISSOCK(file.st_mode))
        return "is a socket: an output is written to a file, a character device or a FIFO (to a socket only "
               "as standard output)";
    return {};
}

// What an output that is only ever replaced by a rename says of every other kind of file.
static const char* const only_replacement =
    "this output goes only to a regular file or a new name, written beside it and renamed over it once complete";

// Why an existing file other than a regular file or a directory is never the target of a
// replacement.
static std::string never_replaced(const struct stat& file) {
    if (const std::string why = never_written(file); !why.empty()) return why;
    if (S_ISFIFO(file.st_mode)) return std::string("is a FIFO: ") + only_replacement;
    if (S_ISCHR(file.st_mode)) return std::string("is a character device: ") + only_replacement;
    return std::string("is not a regular file: ") + only_replacement;
}

// Whether the stream's buffered text reached the file without an error at any point.
static bool flushed(std::FILE* stream) {
    return std::fflush(stream) == 0 && !std::ferror(stream);
}

Output_file::~Output_file() {
    if (!temporary_.empty())
        drop_temporary();
    else if (stream_ != nullptr && !standard_stream_)
        std::fclose(stream_);
}

bool Output_file::failed(int error) {
    error_ = error != 0 ? error : EIO;
    return false;
}

bool Output_file::open(const std::string& name) {
    if (placement_ == Output_placement::replacement_only) return open_replacement_only(name);
    if (name == "-") return open_standard_stream(stdout);
    struct stat file;
    if (stat(name.c_str(), &file) == 0) {
        if (S_ISDIR(file.st_mode)) return failed(EISDIR);
        if (is_file_of(STDOUT_FILENO, file)) return open_standard_stream(stdout);
        if (is_file_of(STDERR_FILENO, file)) return open_standard_stream(stderr);
        if (!never_written(file).empty()) return failed(EINVAL);
        if (!S_ISREG(file.st_mode)) return open_in_place(name);
        const std::string target = end_of_links(name);
        if (target.empty() || !may_write(target)) return failed(errno);
        if (is_mount_point(target)) return open_in_place_file(target);
        if (open_replacement(target, &file)) return true;
        return folder_refused(error_) ? open_in_place_file(target) : false;
    }
    if (errno != ENOENT) return failed(errno);
    // A new name, or a symbolic link to a name not yet taken: the file is made there.
    const std::string target = end_of_links(name);
    return target.empty() ? failed(errno) : open_replacement(target, nullptr);
}

bool Output_file::open_replacement_only(const std::string& name) {
    if (name == "-") return failed(EINVAL);
    struct stat file;
    if (stat(name.c_str(), &file) != 0) {
        if (errno != ENOENT) return failed(errno);
        const std::string target = end_of_links(name);
        return target.empty() ? failed(errno) : open_replacement(target, nullptr);
    }
    if (S_ISDIR(file.st_mode)) return failed(EISDIR);
    if (!S_ISREG(file.st_mode) || is_file_of(STDOUT_FILENO, file) || is_file_of(STDERR_FILENO, file))
        return failed(EINVAL);
    const std::string target = end_of_links(name);
    if (target.empty() || !may_write(target)) return failed(errno);
    if (is_mount_point(target)) return failed(EBUSY);
    return open_replacement(target, &file);
}

// Makes a temporary file beside the target and removes it at once: whether open() could.
bool Output_file::can_make_temporary_beside(const std::string& target) const {
    std::string temporary = folder_of(target) + "/" + prefix_ + "XXXXXX";
    int descriptor = -1;
    int error = 0;
    {
        const Signals_held held;
        descriptor = mkostemp(temporary.data(), O_CLOEXEC);
        if (descriptor < 0)
            error = errno;
        else
            unlink(temporary.c_str());
    }
    if (descriptor < 0) {
        errno = error;
        return false;
    }
    close(descriptor);
    return true;
}

std::string Output_file::refusal(const std::string& name, const std::string& cannot_write) const {
    if (placement_ == Output_placement::replacement_only) return replacement_refusal(name, cannot_write);
    if (name == "-") return {};
    const auto cannot = [&](int error) { return cannot_write + ": " + std::strerror(error); };
    struct stat file;
    if (stat(name.c_str(), &file) != 0) {
        if (errno != ENOENT) return cannot(errno);
        const std::string target = end_of_links(name);
        if (target.empty() || !can_make_temporary_beside(target)) return cannot(errno);
        return {};
    }
    if (S_ISDIR(file.st_mode)) return cannot(EISDIR);
    if (is_file_of(STDOUT_FILENO, file) || is_file_of(STDERR_FILENO, file)) return {};
    if (const std::string why = never_written(file); !why.empty()) return why;
    const std::string target = S_ISREG(file.st_mode) ? end_of_links(name) : name;
    if (target.empty() || !may_write(target)) return cannot(errno);
    if (!S_ISREG(file.st_mode) || is_mount_point(target) || can_make_temporary_beside(target) || folder_refused(errno))
        return {};
    return cannot(errno);
}

std::string Output_file::replacement_refusal(const std::string& name, const std::string& cannot_write) const {
    if (name == "-") return std::string("is standard output: ") + only_replacement;
    const auto cannot = [&](int error) { return cannot_write + ": " + std::strerror(error); };
    struct stat file;
    if (stat(name.c_str(), &file) != 0) {
        if (errno != ENOENT) return cannot(errno);
        const std::string target = end_of_links(name);
        if (target.empty() || !can_make_temporary_beside(target)) return cannot(errno);
        return {};
    }
    if (S_ISDIR(file.st_mode)) return cannot(EISDIR);
    if (is_file_of(STDOUT_FILENO, file) || is_file_of(STDERR_FILENO, file))
        return std::string("is standard output or standard error: ") + only_replacement;
    if (!S_ISREG(file.st_mode)) return never_replaced(file);
    const std::string target = end_of_links(name);
    if (target.empty() || !may_write(target)) return cannot(errno);
    if (is_mount_point(target))
        return std::string("is a mount point, which no rename can replace: ") + only_replacement;
    if (!can_make_temporary_beside(target)) return cannot(errno);
    return {};
}

bool Output_file::open_standard_stream(std::FILE* stream) {
    stream_ = stream;
    standard_stream_ = true;
    return true;
}

bool Output_file::open_in_place(const std::string& name) {
    const int descriptor = ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return failed(errno);
    stream_ = fdopen(descriptor, "w");
    if (stream_ != nullptr) return true;
    const int error = errno;
    close(descriptor);
    return failed(error);
}

bool Output_file::open_in_place_file(const std::string& target) {
    error_ = 0;
    if (!open_in_place(target)) return false;
    truncate_at_commit_ = true;
    return true;
}

bool Output_file::open_replacement(const std::string& target, const struct stat* replaced) {
    std::string temporary = folder_of(target) + "/" + prefix_ + "XXXXXX";
    int descriptor = -1;
    {
        const Signals_held held;
        descriptor = mkostemp(temporary.data(), O_CLOEXEC);
        if (descriptor < 0) return failed(errno);
        temporary_ = temporary;
        temporary_slot_ = keep_temporary(temporary.c_str());
    }
    target_ = target;
    // The owner first: a change of owner clears the set-user-id and set-group-id bits.
    if (replaced != nullptr) keep_owner(descriptor, *replaced);
    fchmod(descriptor, replaced != nullptr ? replaced->st_mode & 07777 : permissions_for_new_file());
    stream_ = fdopen(descriptor, "w");
    if (stream_ != nullptr) return true;
    const int error = errno;
    close(descriptor);
    drop_temporary();
    return failed(error);
}

bool Output_file::sync() {
    if (stream_ == nullptr) return failed(EBADF);
    if (!flushed(stream_)) return failed(errno);
    if (temporary_.empty() && !truncate_at_commit_) return true; // a stream, a device or a FIFO
    return fsync(fileno(stream_)) == 0 || failed(errno);
}

bool Output_file::commit() {
    if (stream_ == nullptr) return failed(EBADF);
    if (!temporary_.empty()) return commit_replacement();
    std::FILE* const stream = stream_;
    stream_ = nullptr;
    const bool written = flushed(stream);
    const int error = errno;
    if (standard_stream_) return written || failed(error);
    if (written && truncate_at_commit_) {
        // Written over the file from its start: the old text past the new end goes, then the
        // whole reaches the disk.
        const off_t end = ftello(stream);
        if (end < 0 || ftruncate(fileno(stream), end) != 0 || fsync(fileno(stream)) != 0) {
            const int failure = errno;
            std::fclose(stream);
            return failed(failure);
        }
    }
    const bool closed = std::fclose(stream) == 0;
    if (!written) return failed(error);
    return closed || failed(errno);
}

bool Output_file::commit_replacement() {
    bool written = flushed(stream_) && fsync(fileno(stream_)) == 0;
    int error = errno;
    if (std::fclose(stream_) != 0 && written) {
        written = false;
        error = errno;
    }
    stream_ = nullptr;
    if (!written) {
        drop_temporary();
        return failed(error);
    }
    {
        const Signals_held held;
        if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
            error = errno;
            drop_temporary();
            return failed(error);
        }
        forget_temporary(temporary_slot_);
        temporary_.clear();
    }
    sync_folder(folder_of(target_));
    return true;
}

void Output_file::drop_temporary() {
    const Signals_held held;
    if (stream_ != nullptr) std::fclose(stream_);
    stream_ = nullptr;
    unlink(temporary_.c_str());
    forget_temporary(temporary_slot_);
    temporary_.clear();
}

static bool file_status(const std::string& name, struct stat& file) {
    return name == "-" ? fstat(STDOUT_FILENO, &file) == 0 : stat(name.c_str(), &file) == 0;
}

// The name with its folder resolved (links, dot and dot-dot), after following a symbolic link
// that leads to no file, so that two spellings of a name not yet taken compare equal; the name
// as given when its folder cannot be resolved.
static std::string with_resolved_folder(const std::string& given) {
    if (given == "-") return given;
    const std::string linked = end_of_links(given);
    const std::string& name = linked.empty() ? given : linked;
    const std::size_t slash = name.rfind('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    char* folder = realpath(folder_of(name).c_str(), nullptr);
    if (folder == nullptr) return name;
    const std::string resolved = std::string(folder) + "/" + base;
    std::free(folder);
    return resolved;
}

bool same_file(const std::string& a, const std::string& b, bool* character_device) {
    struct stat file_a;
    struct stat file_b;
    const bool both_exist = file_status(a, file_a) && file_status(b, file_b);
    if (character_device != nullptr) *character_device = both_exist && S_ISCHR(file_a.st_mode);
    if (both_exist) return same_inode(file_a, file_b);
    return a == b || with_resolved_folder(a) == with_resolved_folder(b);
}

bool names_directory(const std::string& name) {
    struct stat file;
    if (!name.empty() && name.back() == '/') return true;
    return stat(name.c_str(), &file) == 0 && S_ISDIR(file.st_mode);
}
