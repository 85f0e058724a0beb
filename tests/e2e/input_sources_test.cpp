// The instance given as something other than a plain file that can be read twice: a pipe (also
// one that another user cannot open again by name), a socket as standard input, a process
// substitution, a FIFO, gzip data (whole, in two members, truncated, damaged), a bad
// edge behind a line of 2 MB (its line number as in the text), a file or a stream whose first
// line is 100 MB long, a stream of 100 MB without a line feed, /dev/zero, and a file replaced or
// rewritten while the run goes on. Each row runs one shell command; the streams are copied into the
// scratch folder's tmp/ (TMPDIR), which must be empty again when the run has ended. Memory is
// bounded only as a limit of address space (ulimit -v), not measured.
#include "sanitizer_build.h"
#include "support/run_binary.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

void spit(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string gzip(const std::string& text) {
    uLongf size = compressBound(static_cast<uLong>(text.size())) + 64;
    std::string packed(size, '\0');
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    packed.resize(z.total_out);
    deflateEnd(&z);
    return packed;
}

class Scratch {
  public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "sparsecol-sources-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        dir = pattern;
        fs::create_directory(dir / "tmp");
    }
    ~Scratch() { fs::remove_all(dir); }
    fs::path dir;
};

// What a row expects: the plain file's standard output and nothing on standard error, or a
// standard output, a part of standard error and an exit status of its own.
struct Source_row {
    std::string name;
    std::string shell;
    std::string script;
    bool same_as_plain = true;
    std::string out;
    std::string err_part;
    int status = 0;
    bool needs_address_limit = false;
    bool as_other_user = false; // run as nobody, which only root can do
};

std::string quoted(const fs::path& path) {
    std::string text = "'";
    text += path.string();
    text += '\'';
    return text;
}

Source_row same(std::string name, std::string shell, std::string script, bool needs_address_limit = false) {
    return {std::move(name), std::move(shell), std::move(script), true, "", "", 0, needs_address_limit};
}

Source_row refused(std::string name, std::string shell, std::string script, std::string out, std::string err_part,
                   bool needs_address_limit = false, int status = 1) {
    return {std::move(name),     std::move(shell), std::move(script),  false, std::move(out),
            std::move(err_part), status,           needs_address_limit};
}

} // namespace

TEST(InputSources, EveryKindOfPathReadsLikeThePlainFile) {
    const Scratch scratch;
    const fs::path& dir = scratch.dir;
    const std::string text = slurp(fixture("planted-4-colouring-40.col"));
    const fs::path plain = dir / "plain.col";
    spit(plain, text);
    spit(dir / "packed", gzip(text));
    const std::size_t half = text.find("\ne ", text.size() / 2) + 1;
    spit(dir / "members.gz", gzip(text.substr(0, half)) + gzip(text.substr(half)));
    const std::string packed = gzip(text);
    spit(dir / "cut.gz", packed.substr(0, packed.size() - 6));
    std::string damaged = packed;
    damaged[damaged.size() - 8] ^= 0x55; // the first byte of the CRC-32 of the data
    spit(dir / "damaged.gz", damaged);
    spit(dir / "long-line.col", std::string(100'000'000, 'x') + "\n" + text);
    // A header line of a megabyte: echoing it fills the pipe, so the solver is held there
    // (having opened the file) until the other end reads.
    const fs::path replaced = dir / "replaced.col";
    spit(replaced, "p edge 4 3" + std::string(1'000'000, ' ') + "\ne 1 2\ne 2 3\ne 3 4\n");
    spit(dir / "other.col", "p edge 3 2\ne 1 2\ne 2 3\n");
    const fs::path rewritten = dir / "rewritten.col";
    spit(rewritten, slurp(replaced));
    // A vertex out of range on line 5, behind a line longer than the header search looks at.
    const std::string bad_edge = "c " + std::string(2'000'000, 'x') + "\nc\np edge 10 1\ne 1 2\ne 1 11\n";
    spit(dir / "bad-edge.col", bad_edge);
    spit(dir / "bad-edge", gzip(bad_edge));

    const std::string bin = std::string("env TMPDIR=") + quoted(dir / "tmp") + " '" + SPARSECOL_BINARY + "'";
    const std::string options = " -s 1 -t 0";
    const std::vector<Source_row> rows = {
        same("pipe into /dev/stdin", "/bin/sh", "cat " + quoted(plain) + " | " + bin + " -f /dev/stdin" + options),
        same("process substitution", "/bin/bash", bin + " -f <(cat " + quoted(plain) + ")" + options),
        same("FIFO whose writer finishes", "/bin/sh",
             "mkfifo " + quoted(dir / "fifo") + " && { cat " + quoted(plain) + " > " + quoted(dir / "fifo") +
                 " & } && " + bin + " -f " + quoted(dir / "fifo") + options),
        // The pipe belongs to root; nobody cannot open it again by its name, only read it.
        {"pipe into /dev/stdin of a user other than root", "/bin/sh",
         "cat " + quoted(plain) + " | " + as_other_user() + bin + " -f /dev/stdin" + options, true, "", "", 0, false,
         true},
        same("/dev/stdin redirected from the file", "/bin/sh",
             bin + " -f /dev/stdin" + options + " < " + quoted(plain)),
        same("gzip file without .gz in its name", "/bin/sh", bin + " -f " + quoted(dir / "packed") + options),
        same("gzip file of two members", "/bin/sh", bin + " -f " + quoted(dir / "members.gz") + options),
        same("gzip data through a pipe", "/bin/sh",
             "cat " + quoted(dir / "packed") + " | " + bin + " -f /dev/stdin" + options),
        refused("truncated gzip file", "/bin/sh", bin + " -f " + quoted(dir / "cut.gz") + options,
                "p edge 40 228\nin_file error\n", ": the gzip data ends early (truncated file?)\n"),
        refused("gzip file with a damaged check sum", "/bin/sh", bin + " -f " + quoted(dir / "damaged.gz") + options,
                "p edge 40 228\nin_file error\n", ": damaged gzip data: incorrect data check\n"),
        refused("a bad edge through a pipe: the line numbers of the text", "/bin/sh",
                "cat " + quoted(dir / "bad-edge.col") + " | " + bin + " -f /dev/stdin" + options,
                "p edge 10 1\nin_file error\n", "sparsecol: /dev/stdin:5: vertex 11 is outside 1..10\n"),
        refused("a bad edge in gzip data: the line numbers of the text", "/bin/sh",
                bin + " -f " + quoted(dir / "bad-edge") + options, "p edge 10 1\nin_file error\n",
                "sparsecol: " + (dir / "bad-edge").string() + ":5: vertex 11 is outside 1..10\n"),
        same("a 100 MB line before the header, in 200 MB of address space", "/bin/sh",
             "ulimit -v 200000 && " + bin + " -f " + quoted(dir / "long-line.col") + options, true),
        same("a 100 MB line before the header through a pipe, in 200 MB of address space", "/bin/sh",
             "cat " + quoted(dir / "long-line.col") + " | { ulimit -v 200000 && " + bin + " -f /dev/stdin" + options +
                 "; }",
             true),
        refused("a stream of 100 MB without a line feed, in 200 MB of address space", "/bin/sh",
                "head -c 100000000 /dev/zero | { ulimit -v 200000 && " + bin + " -f /dev/stdin" + options + "; }",
                "in_file error\n", "/dev/stdin: no header line", true),
        // /dev/zero never ends: the run reads on, in constant memory, until timeout's SIGTERM
        // (status 124 from timeout); the copy of the stream goes with the process.
        refused("/dev/zero until SIGTERM, in 200 MB of address space", "/bin/sh",
                "ulimit -v 200000 && timeout 2 " + bin + " -f /dev/zero" + options, "",
                "interrupted before the search had a colouring", true, 124),
        refused("the file replaced while the run goes on", "/bin/bash",
                bin + " -f " + quoted(replaced) + options + " | { head -c 1 > " + quoted(dir / "first") + "; mv " +
                    quoted(dir / "other.col") + " " + quoted(replaced) + "; tail -n 1; }; exit ${PIPESTATUS[0]}",
                "wrong answer\n",
                "sparsecol: " + replaced.string() + ": the file was replaced by another after it was read"),
        // Rewritten while the header is echoed, between the reader's two readings of the file.
        refused("the file rewritten in place while the run goes on", "/bin/bash",
                bin + " -f " + quoted(rewritten) + options + " | { head -c 1 > " + quoted(dir / "first") + "; cat " +
                    quoted(dir / "other.col") + " > " + quoted(rewritten) + "; tail -n 1; }; exit ${PIPESTATUS[0]}",
                "in_file error\n", "sparsecol: " + rewritten.string() + ": the file changed while it was being read"),
    };

    const bool other_user = can_run_as_other_user();
    if (other_user) {
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(dir / "tmp", fs::perms::all);
    }
    const Run_result reference = run_sparsecol({"-f", plain.string(), "-s", "1", "-t", "0"});
    ASSERT_EQ(reference.status, 0) << reference.err;
    for (const Source_row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needs_address_limit && sanitizer_build) continue; // the sanitizers reserve far more
        if (row.as_other_user && !other_user) {
            std::printf("[ SKIPPED  ] %s: it runs as nobody, which needs setpriv and an executable that nobody "
                        "may run\n",
                        row.name.c_str());
            continue;
        }
        const Run_result run = run_sparsecol({"-c", row.script}, row.shell);
        if (row.same_as_plain) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(without_times(run.out), without_times(reference.out));
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(run.status, row.status) << run.err;
            EXPECT_EQ(run.out, row.out);
            EXPECT_NE(run.err.find(row.err_part), std::string::npos) << run.err;
        }
        EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "a copy of the input was left behind";
    }
}

// Standard input that is a socket (as inetd or systemd give it) is read through the descriptor
// held: a socket cannot be opened again by a name.
TEST(InputSources, SocketAsStandardInputReadsLikeThePlainFile) {
    const std::string text = slurp(fixture("planted-4-colouring-40.col"));
    const Run_result reference = run_sparsecol({"-f", fixture("planted-4-colouring-40.col"), "-s", "1", "-t", "0"});
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    const std::string out_path = write_temp_file("");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_TRUNC, 0);
    const std::string binary = SPARSECOL_BINARY;
    std::vector<char*> argv = {const_cast<char*>(binary.c_str()),
                               const_cast<char*>("-f"),
                               const_cast<char*>("/dev/stdin"),
                               const_cast<char*>("-s"),
                               const_cast<char*>("1"),
                               const_cast<char*>("-t"),
                               const_cast<char*>("0"),
                               nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    EXPECT_EQ(write(ends[0], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(ends[0]);
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    ASSERT_TRUE(WIFEXITED(wait_status));
    EXPECT_EQ(WEXITSTATUS(wait_status), 0);
    EXPECT_EQ(without_times(slurp(out_path)), without_times(reference.out));
    unlink(out_path.c_str());
}
