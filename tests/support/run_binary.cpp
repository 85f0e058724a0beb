/*
 * Runs an executable as a child process through posix_spawn, with its output streams sent to
 * temporary files or /dev/null, and folds the way it ended into one status number. Files instead
 * of pipes mean the child cannot block on a full pipe while the parent only waits. Output is read
 * back after the child has been reaped, and then the files are unlinked.
 */
#include "support/run_binary.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program. Passing it to posix_spawn gives the child the
// environment of the test process.
extern char** environ;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Run_result run_sparsecol(const std::vector<std::string>& args, const std::string& binary) {
    std::string out_path = temporary_template("sparsecol-out");
    std::string err_path = temporary_template("sparsecol-err");
    // mkstemp writes the chosen name over the X's in the string itself, so the same string later
    // serves to read and unlink the file.
    const int out_fd = mkstemp(out_path.data());
    const int err_fd = mkstemp(err_path.data());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    // posix_spawn finds the end of the arguments by this null pointer. The other pointers borrow
    // from binary and args, which outlive the call.
    argv.push_back(nullptr);
    pid_t pid = 0;
    Run_result result;
    if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int wait_status = 0;
        waitpid(pid, &wait_status, 0);
        // Exit code 3 gives 3 and death by SIGTERM (15) gives 143; when the spawn fails, status
        // keeps its initial -1.
        if (WIFEXITED(wait_status))
            result.status = WEXITSTATUS(wait_status);
        else if (WIFSIGNALED(wait_status))
            result.status = 128 + WTERMSIG(wait_status);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out_fd);
    close(err_fd);
    result.out = slurp(out_path);
    result.err = slurp(err_path);
    unlink(out_path.c_str());
    unlink(err_path.c_str());
    return result;
}

Run_result run_check(const std::string& graph, const std::string& solution) {
    return run_sparsecol({graph, solution}, SPARSECOL_CHECK_BINARY);
}

std::string without_times(const std::string& out) {
    // Group 1 puts back the line break before the time, so "1e-05 color num = 3" becomes "T color
    // num = 3" on its own line. Numbers elsewhere in a line stay.
    static const std::regex timed_line(R"((^|\n)[-+0-9.e]+ (p e |color num = ))");
    return std::regex_replace(out, timed_line, "$1T $2");
}

std::string fixture(const std::string& name) {
    return std::string(SPARSECOL_TEST_DATA) + "/" + name;
}

Run_result run_and_signal(const std::vector<std::string>& args, int signal_number, int delay_ms) {
    std::string out_path = temporary_template("sparsecol-signal");
    const int out_fd = mkstemp(out_path.data());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string binary = SPARSECOL_BINARY;
    std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    Run_result result;
    EXPECT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    kill(pid, signal_number);
    int wait_status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // WNOHANG makes waitpid return 0 while the child still runs, so the deadline can be checked
    // between sleeps of 20 ms.
    while (waitpid(pid, &wait_status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait ends soon; it reaps the child, and a
            // run ended this way reports 128 + 9 = 137.
            waitpid(pid, &wait_status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(wait_status))
        result.status = WEXITSTATUS(wait_status);
    else if (WIFSIGNALED(wait_status))
        result.status = 128 + WTERMSIG(wait_status);
    close(out_fd);
    std::ifstream in(out_path);
    std::ostringstream text;
    text << in.rdbuf();
    result.out = text.str();
    unlink(out_path.c_str());
    return result;
}

std::string as_other_user() {
    return geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
}

bool can_run_as_other_user() {
    // The probe runs test under the other user's rights, so a folder that user cannot enter fails
    // it too, as does a missing setpriv.
    const std::string probe = "exec " + as_other_user() + "test -x '" + SPARSECOL_BINARY + "'";
    return run_sparsecol({"-c", probe}, "/bin/sh").status == 0;
}
