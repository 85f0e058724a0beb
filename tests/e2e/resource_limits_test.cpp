// The executable at the limits of its environment: too little memory for the graph a header
// announces, and a standard output that cannot be written. Either way the process ends by
// itself, with a status, never by a signal.
#include "support/run_binary.h"
#include "support/scratch_folder.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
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
        // The checker admits by the same rules, so refuses the same header in the same words.
        const std::string solution = write_temp_file("s col 1\nl 1 1\nl 2 1\n");
        const std::string header_only = write_temp_file(row.header);
        const Run_result check =
            run_sparsecol({"-c", std::string("ulimit -v 1000000; exec '") + SPARSECOL_CHECK_BINARY + "' '" +
                                     header_only + "' '" + solution + "'"},
                          "/bin/sh");
        unlink(solution.c_str());
        unlink(header_only.c_str());
        EXPECT_EQ(check.status, 2) << check.out << check.err;
        EXPECT_TRUE(check.out.starts_with("error: " + header_only + ":1: not enough memory: the run needs"))
            << check.out;
        EXPECT_TRUE(check.out.find("(address space limit (RLIMIT_AS, ulimit -v) of 976 MB)") != std::string::npos ||
                    check.out.find("(available memory)") != std::string::npos)
            << check.out;
    }
}

// A memory control group of its own, made under the one this process is in, for the commands
// that join it; removed at the end. Where none can be made (not root, no memory controller
// that a child can be made under), ready() is false.
class Memory_cgroup {
  public:
    explicit Memory_cgroup(uint64_t limit) {
        std::ifstream in("/proc/self/cgroup");
        std::string version1;
        std::string version2;
        for (std::string line; std::getline(in, line);) {
            const std::size_t first = line.find(':');
            const std::size_t second = line.find(':', first + 1);
            if (first == std::string::npos || second == std::string::npos) continue;
            const std::string controllers = line.substr(first + 1, second - first - 1);
            if (controllers == "memory" || controllers.find("memory,") != std::string::npos ||
                controllers.find(",memory") != std::string::npos)
                version1 = "/sys/fs/cgroup/memory" + line.substr(second + 1);
            if (controllers.empty()) version2 = "/sys/fs/cgroup" + line.substr(second + 1);
        }
        const std::string name = "/sparsecol-test-" + std::to_string(getpid());
        if (!version1.empty() && make(version1 + name, "memory.limit_in_bytes", limit)) return;
        if (!version2.empty()) make(version2 + name, "memory.max", limit);
    }
    ~Memory_cgroup() {
        if (!dir_.empty()) rmdir(dir_.c_str());
    }
    Memory_cgroup(const Memory_cgroup&) = delete;
    Memory_cgroup& operator=(const Memory_cgroup&) = delete;

    bool ready() const { return !dir_.empty(); }
    // The start of a shell command line that runs the rest of the line in the group: a shell
    // of its own ($$ in a pipeline or a subshell is the outer shell) that moves itself into it.
    std::string join() const { return "sh -c 'echo $$ > \"$0\" && exec \"$@\"' '" + dir_ + "/cgroup.procs' "; }

  private:
    bool make(const std::string& dir, const std::string& limit_file, uint64_t limit) {
        if (mkdir(dir.c_str(), 0755) != 0) return false;
        std::ofstream(dir + "/" + limit_file) << limit;
        dir_ = dir;
        // A group whose limit did not take, or that no process may join (a version 2 group
        // under one that holds processes itself), is of no use.
        if (std::ifstream(dir + "/" + limit_file).peek() != EOF &&
            run_sparsecol({"-c", join() + "true"}, "/bin/sh").status == 0)
            return true;
        rmdir(dir.c_str());
        dir_.clear();
        return false;
    }
    std::string dir_;
};

// A tmpfs of its own, mounted on a new folder; unmounted and removed at the end.
class Tmpfs {
  public:
    Tmpfs() {
        std::string pattern = temporary_template("sparsecol-tmpfs");
        if (mkdtemp(pattern.data()) == nullptr) return;
        dir_ = pattern;
        mounted_ = mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=1g") == 0;
    }
    ~Tmpfs() {
        if (mounted_) umount(dir_.c_str());
        if (!dir_.empty()) rmdir(dir_.c_str());
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool ready() const { return mounted_; }
    const std::string& dir() const { return dir_; }
    bool is_empty() const { return std::filesystem::is_empty(dir_); }

  private:
    std::string dir_;
    bool mounted_ = false;
};

// In a control group of 256 MiB, a stream of 2 * 10^7 edges copied into a TMPDIR on tmpfs: the
// copy (120 MB) stays in memory that no one can reclaim, so the run (about 220 MiB) no longer
// fits in what is left and is refused, leaving no copy behind, instead of being admitted with
// the copy counted as free room.
TEST(ResourceLimits, AStreamCopiedIntoTmpfsCountsAgainstTheControlGroup) {
    const Memory_cgroup group(uint64_t{256} << 20);
    if (!group.ready()) GTEST_SKIP() << "no memory control group can be made here (it needs root)";
    const Tmpfs tmpfs;
    if (!tmpfs.ready()) GTEST_SKIP() << "no tmpfs can be mounted here (it needs root)";
    const std::string script = "{ echo 'p edge 2 1'; yes 'e 1 2' | head -n 20000000; } | " + group.join() +
                               "env TMPDIR='" + tmpfs.dir() + "' '" + SPARSECOL_BINARY + "' -f /dev/stdin -t 0";
    const Run_result run = run_sparsecol({"-c", script}, "/bin/sh");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "p edge 2 1\nin_file error\n");
    EXPECT_NE(run.err.find("sparsecol: /dev/stdin:1: not enough memory: the run needs"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("(control group memory."), std::string::npos) << run.err;
    EXPECT_TRUE(tmpfs.is_empty()) << "the copy of the stream was left behind";
}

// In a control group of 512 MiB, a header of 10^8 vertices: the solver and the checker both
// refuse it at once, naming the control group, whatever the machine's memory.
TEST(ResourceLimits, TheCheckerAdmitsMemoryAsTheSolverDoes) {
    const Memory_cgroup group(uint64_t{512} << 20);
    if (!group.ready()) GTEST_SKIP() << "no memory control group can be made here (it needs root)";
    const std::string graph = write_temp_file("p edge 100000000 1\ne 1 2\n");
    const std::string solution = write_temp_file("s col 2\nl 1 1\nl 2 2\n");
    const Run_result solver =
        run_sparsecol({"-c", group.join() + "'" + SPARSECOL_BINARY + "' -f '" + graph + "' -t 0"}, "/bin/sh");
    const Run_result check = run_sparsecol(
        {"-c", group.join() + "'" + SPARSECOL_CHECK_BINARY + "' '" + graph + "' '" + solution + "'"}, "/bin/sh");
    unlink(graph.c_str());
    unlink(solution.c_str());
    EXPECT_EQ(solver.status, 1) << solver.err;
    EXPECT_NE(solver.err.find(":1: not enough memory: the run needs"), std::string::npos) << solver.err;
    EXPECT_NE(solver.err.find("(control group memory."), std::string::npos) << solver.err;
    EXPECT_EQ(check.status, 2) << check.out << check.err;
    EXPECT_TRUE(check.out.starts_with("error: " + graph + ":1: not enough memory: the run needs")) << check.out;
    EXPECT_NE(check.out.find("(control group memory."), std::string::npos) << check.out;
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

// Under the same limit, an exact-phase query whose estimated memory exceeds the room is skipped,
// with a line under -v, rather than the process being killed: a random graph of 3000 vertices
// and about 450000 edges with a clique of 40 planted (which -p 1 finds), whose queries at either
// end (40 colours and more, on a core of nearly every vertex) need well over 1 GB. The lower end
// is skipped once; the upper end once for every colour count that the tabu search reaches.
TEST(ResourceLimits, ExactQueryThatWouldNotFitIsSkipped) {
    if (address_sanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
    std::mt19937 rng(3);
    Edge_list edges = random_edges(3000, 0.1, rng);
    for (int64_t u = 1; u <= 40; ++u)
        for (int64_t w = u + 1; w <= 40; ++w) edges.emplace_back(u, w);
    const std::string path = write_temp_file(instance_text(3000, edges));
    const std::string script =
        std::string("ulimit -v 1000000; exec '") + SPARSECOL_BINARY + "' -f '" + path + "' -s 1 -t 0 -p 1 -x 1 -v 2>&1";
    const Run_result run = run_sparsecol({"-c", script}, "/bin/sh");
    EXPECT_EQ(run.status, 0) << run.out;
    const std::regex skipped("\nc exact query [0-9]+ colours: core [0-9]+ vertices [0-9]+ edges, skipped: needs about "
                             "[0-9]+ MiB, [0-9]+ MiB left \\(");
    EXPECT_GE(std::distance(std::sregex_iterator(run.out.begin(), run.out.end(), skipped), std::sregex_iterator()), 2)
        << run.out;
    EXPECT_NE(run.out.find("\nc exact query 40 colours: core "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nlower bound = "), std::string::npos) << run.out;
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
