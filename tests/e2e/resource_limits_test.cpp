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

// Headers whose run cannot be held in a 1 GB address space: far beyond it (2e9 vertices, and
// the largest count that the 32-bit storage holds), or a few times beyond it (3e7 vertices,
// whose neighbour lists alone would fit). Each is refused from the header, before anything is
// sized.
struct Oversized_header {
    const char* name;
    const char* header;
};

const Oversized_header oversized_headers[] = {
    {"two billion vertices", "p edge 2000000000 0\n"},
    {"thirty million vertices", "p edge 30000000 0\n"},
    {"the largest count stored", "p edge 2147483646 0\n"},
};

TEST(ResourceLimits, HeaderAnnouncingMoreVerticesThanFitIsAnInputError) {
    if (address_sanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
    for (const Oversized_header& row : oversized_headers) {
        SCOPED_TRACE(row.name);
        const std::string path = write_temp_file(std::string(row.header) + "e 1 2\n");
        const std::string script = std::string("ulimit -v 1000000; exec '") + SPARSECOL_BINARY + "' -f '" + path + "'";
        const Run_result run = run_sparsecol({"-c", script}, "/bin/sh");
        unlink(path.c_str());
        EXPECT_EQ(run.status, 1) << run.out << run.err; // a signal would show as 128 + signal
        EXPECT_EQ(run.out, "in_file error\n");
        EXPECT_NE(run.err.find("sparsecol: " + path + ":1: not enough memory: the run needs"), std::string::npos)
            << run.err;
        // The limit that the machine's memory, or the address space limit, sets.
        EXPECT_TRUE(run.err.find("(address space limit (RLIMIT_AS, ulimit -v) of 976 MB)") != std::string::npos ||
                    run.err.find("(available memory)") != std::string::npos)
            << run.err;
    }
}

// Under the same limit, a graph whose run fits is admitted and runs to its report.
TEST(ResourceLimits, GraphThatFitsUnderTheLimitRuns) {
    if (address_sanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
    const std::string path = write_temp_file(instance_text(100000, {{1, 2}, {2, 3}, {3, 1}}));
    const std::string script = std::string("ulimit -v 1000000; exec '") + SPARSECOL_BINARY + "' -f '" + path + "' -t 0";
    const Run_result run = run_sparsecol({"-c", script}, "/bin/sh");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(" color num = 3\n"), std::string::npos) << run.out;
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
    std::vector<char*> argv = {
        const_cast<char*>(binary.c_str()), const_cast<char*>("-f"), const_cast<char*>(path.c_str()),
        const_cast<char*>("-t"),           const_cast<char*>("0"),  nullptr};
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
