// Where the reader and the checker read the instance: the named file itself when it can be read
// twice, else a copy of it made once.
#pragma once

#include <optional>
#include <string>

// Makes the instance named file readable twice and returns the path from which the reader and
// the checker read it. A regular file, a directory, a block device or a name that cannot be
// looked up is read where it is (the reader reports what fails). A stream (a pipe, a FIFO, a
// character device such as a terminal, or a socket given as a descriptor) is read once, to its
// end, into a temporary file in $TMPDIR (else /tmp) that is removed at exit and by every signal
// that ends the process (ending_signals). A name of a descriptor this process holds
// (/dev/stdin, /dev/fd/N, /proc/self/fd/N) that is a stream is read from that descriptor, not
// opened again. A socket by its path is refused: nothing would be sent on it. Before the
// header line the copy keeps only the first line_prefix_limit + 1 bytes of each line, all that
// the header search looks at, so that a stream without line feeds takes no more room than that;
// gzip data are copied as they are. Empty, with the reason, when no copy can be made.
std::optional<std::string> prepare_instance(const std::string& file, std::string& reason);

// Removes the copy that prepare_instance made, if any, and forgets the file prepared, so that
// instance_path and change_since_reading see it no more. The driver leaves the copy to the end of
// the process; a program that reads several instances calls this when it is done with one.
void release_instance();

// The path to read for the named file: the one prepare_instance gave for it, or the file itself.
std::string instance_path(const std::string& file);

// Empty while the file at instance_path(file) is the one prepare_instance saw (same device,
// inode, size and modification time); else a reason telling that it changed since the reading.
std::string change_since_reading(const std::string& file);
