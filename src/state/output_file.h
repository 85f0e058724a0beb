// A named output file as users name them, for the solver's solution file and the converter's
// outputs alike:
// - "-", and any name of the file that standard output (or standard error) already writes to,
//   is that stream: the text follows what the process wrote there before;
// - a character device or a FIFO is opened and written in place, never replaced; a FIFO blocks
//   until a reader opens it;
// - a regular file, or a name not yet taken, is written to a temporary file beside it, flushed
//   to disk and renamed over it, so that a reader or a crash sees the old file or the new one,
//   never a part of it. The new file keeps the permission bits (and, where allowed, the owner)
//   of the file it replaces. A symbolic link is followed to the file it names, which is replaced
//   while the link stays. A file that this process may not write (as a shell redirection finds
//   out: its write permission, a read-only file system) is refused, although a rename could
//   replace it. Where a rename cannot work but the file may be written, it is written in place,
//   from its start, and cut at the new end: a file mounted onto its name (a bind mount), or a
//   file in a folder that this process may not write;
// - a directory is refused with EISDIR; a block device and a socket with EINVAL (refusal()
//   tells why).
// The user's file is never removed: on failure only the temporary file goes. The temporary file
// is recorded with keep_temporary, so that a signal that ends the process removes it too.
//
// An output that must never be seen in part or rewritten in place (a proof, read by a checker)
// takes only the third kind: a regular file or a new name, replaced by a rename. Everything
// else is refused, a FIFO, a device, standard output and a file no rename can replace included.
#pragma once

#include <cstdio>
#include <string>
#include <sys/stat.h>

enum class Output_placement {
    as_named,        // as the name stands for: a stream, a device or FIFO, a file to replace
    replacement_only // only a regular file or a new name, through a temporary file renamed over it
};

class Output_file {
  public:
    // prefix starts the name of the temporary file, which gets six random characters after it.
    explicit Output_file(std::string prefix, Output_placement placement = Output_placement::as_named)
        : prefix_(std::move(prefix)), placement_(placement) {}
    Output_file(const Output_file&) = delete;
    Output_file& operator=(const Output_file&) = delete;
    // Removes the temporary file (closing it) when commit() was not reached or failed.
    ~Output_file();

    // Opens the output that name names. False, with error() set to an errno value, when it
    // cannot be opened.
    bool open(const std::string& name);
    // What would keep open() from opening the output, found out without writing anything (a
    // temporary file is made and removed at once), so that a program can refuse the name before
    // its work: "is a block device: ...", or cannot_write followed by ": <errno text>"; empty
    // when nothing stands against it. A FIFO is not opened, so not waited for.
    std::string refusal(const std::string& name, const std::string& cannot_write) const;
    // The stream to write to, between a successful open() and commit().
    std::FILE* stream() const { return stream_; }
    // Writes out what the stream holds and syncs it to disk, keeping it open, so that a commit
    // after it only renames. False, with error() set, when a write or the sync fails.
    bool sync();
    // Ends the output: flushes it and, for a temporary file, syncs it to disk and renames it
    // over the target, then syncs the folder. False, with error() set, when any step fails; the
    // target then is as it was (or, written in place, as far as the writes got).
    bool commit();
    // The errno value of the last failure.
    int error() const { return error_; }

  private:
    bool open_replacement_only(const std::string& name);
    std::string replacement_refusal(const std::string& name, const std::string& cannot_write) const;
    bool open_standard_stream(std::FILE* stream);
    bool open_in_place(const std::string& name);
    bool open_in_place_file(const std::string& target);
    bool can_make_temporary_beside(const std::string& target) const;
    bool open_replacement(const std::string& target, const struct stat* replaced);
    bool commit_replacement();
    void drop_temporary();
    bool failed(int error);

    std::string prefix_;
    Output_placement placement_;
    std::FILE* stream_ = nullptr;
    bool standard_stream_ = false;
    bool truncate_at_commit_ = false; // a regular file written in place
    std::string target_;              // the file the temporary file is renamed over
    std::string temporary_;           // empty unless a temporary file exists
    int temporary_slot_ = -1;
    int error_ = 0;
};

// Whether the two names name one file: the same file when both exist ("-" names the file of
// standard output), else the same name once symbolic links and their folders are resolved (a
// link to a name not yet taken is that name). Sets character_device
// when both exist and the first is a character device.
bool same_file(const std::string& a, const std::string& b, bool* character_device = nullptr);

// Whether the name is a directory, or ends in a slash and so can only name one.
bool names_directory(const std::string& name);
