// The executable at the limits of its environment: too little memory for the graph a header
// announces, and a standard output that cannot be written. Either way the process ends by
// itself, with a status, never by a signal.
#include "support/run_binary.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif
#else
constexpr bool address_sanitizer = false;
#endif

// Headers whose graph cannot be held in a 1 GB address space: the per-vertex containers fail
// at their first allocation (2e9 neighbour lists), at a later one (3e7 lists fit, the
// per-colour counters beside them do not), or cannot even be sized (9e18 slots).
struct Oversized_header {
    const char* name;
    const char* header;
};

const Oversized_header oversized_headers[] = {
    {"two billion vertices", "p edge 2000000000 0\n"},
    {"thirty million vertices", "p edge 30000000 0\n"},
    {"nine quintillion vertices", "p edge 9000000000000000000 0\n"},
};

TEST(ResourceLimits, HeaderAnnouncingMoreVerticesThanFitIsAnInputError) {
    if (address_sanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
    for (const Oversized_header& row : oversized_headers) {
        SCOPED_TRACE(row.name);
        const std::string path = write_temp_file(std::string(row.header) + "e 1 2\n");
        const std::string script =
            std::string("ulimit -v 1000000; exec '") + SPARSECOL_BINARY + "' -f '" + path + "'";
        const Run_result run = run_sparsecol({"-c", script}, "/bin/sh");
        unlink(path.c_str());
        EXPECT_EQ(run.status, 1) << run.out << run.err; // a signal would show as 128 + signal
        const std::string header_line = std::string(row.header).substr(0, std::string(row.header).size() - 1);
        // Refused from the header when the machine's memory cannot hold it, else on the failed
        // allocation after the echo.
        EXPECT_TRUE(run.out == "in_file error\n" || run.out == header_line + "\nin_file error\n") << run.out;
        EXPECT_NE(run.err.find("sparsecol: "), std::string::npos) << run.err;
    }
}

// Runs the executable on the file with standard output on the given descriptor and standard
// error discarded, with SIGPIPE at its default action and unblocked, as a shell would start
// it; returns the wait status.
int run_with_stdout(int stdout_fd, const std::string& path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const std::string binary = SPARSECOL_BINARY;
    std::vector<char*> argv = {const_cast<char*>(binary.c_str()), const_cast<char*>("-f"),
                               const_cast<char*>(path.c_str()), const_cast<char*>("-t"),
                               const_cast<char*>("0"), nullptr};
    pid_t pid = 0;
    int wait_status = -1;
    EXPECT_EQ(posix_spawn(&pid, binary.c_str(), &actions, &attributes, argv.data(), environ), 0);
    if (pid > 0) waitpid(pid, &wait_status, 0);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return wait_status;
}

TEST(ResourceLimits, ClosedStandardOutputEndsWithoutASignal) {
    const std::string path = write_temp_file(instance_text(4, {{1, 2}, {2, 3}, {3, 4}, {4, 1}}));
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]); // nobody will ever read: every write fails with EPIPE or raises SIGPIPE
    const int wait_status = run_with_stdout(ends[1], path);
    close(ends[1]);
    unlink(path.c_str());
    EXPECT_FALSE(WIFSIGNALED(wait_status)) << "killed by signal " << WTERMSIG(wait_status);
    ASSERT_TRUE(WIFEXITED(wait_status));
    EXPECT_EQ(WEXITSTATUS(wait_status), 1) << "a run whose report was lost must not report success";
}

TEST(ResourceLimits, FullStandardOutputEndsWithoutASignal) {
    const std::string path = write_temp_file(instance_text(4, {{1, 2}, {2, 3}, {3, 4}, {4, 1}}));
    const int full = open("/dev/full", O_WRONLY);
    if (full < 0) {
        unlink(path.c_str());
        GTEST_SKIP() << "no /dev/full";
    }
    const int wait_status = run_with_stdout(full, path);
    close(full);
    unlink(path.c_str());
    EXPECT_FALSE(WIFSIGNALED(wait_status)) << "killed by signal " << WTERMSIG(wait_status);
    ASSERT_TRUE(WIFEXITED(wait_status));
    EXPECT_EQ(WEXITSTATUS(wait_status), 1) << "a run whose report was lost must not report success";
}

} // namespace
