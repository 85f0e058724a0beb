// Output paths as users name them, through the built executables: devices, standard output, a
// FIFO and symbolic links for -o, the instance file as -o or as standard output, files that
// another user than root may not replace, a bind mount, a block device and a socket, the
// converter's outputs over its input and over device nodes, a closed standard output, and the
// signals that end the process while the graph is read.
// Every file, node and link is made in a folder of the test's own; no system path is a target.
#include "support/run_binary.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs the solver and the converter as child processes and judges them by exit status, output text
// and what is left on disk. The path cases are rows of a table: one loop makes a fresh folder for
// a row, puts the instance in it, lets the row add its files, runs it and checks the outcome; a
// row whose files cannot be made is skipped. The signal tests spawn the solver directly, because
// they need its process number while it runs. They wait for a sign that it is reading or copying,
// then send the signal, then reap it, and that order must stay.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it at the end.
struct Folder {
    Folder() {
        std::string pattern = temporary_template("sparsecol-paths-test");
        // mkdtemp writes the name it chose into the string's own buffer, so root can be taken from
        // pattern after this call, not before.
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    // A row has to undo what would stop this removal: the bind mount row unmounts in its check,
    // and the row with the 0555 folder sets it back to 0755.
    ~Folder() { fs::remove_all(root); }
    // A copy would remove the same tree a second time, and the first of the two to end would take
    // the files from under the other.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Gives a string, ready for an argument list. The name may hold a subfolder ("fixed/s.sol") or
    // end in a slash ("dir/"), which is kept. As / binds tighter than +, "TMPDIR=" + folder /
    // "tmp" joins the path first.
    std::string operator/(const std::string& name) const { return (root / name).string(); }
    void write(const std::string& name, const std::string& text) const {
        // The stream is a temporary: it is closed at the end of this statement, so the text is in
        // the file before a child process starts. A file that exists is cut to the new text.
        std::ofstream(*this / name, std::ios::binary) << text;
    }
    // Names in the folder that a writer left behind as temporary files.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        // Looks at the folder's direct entries, not into subfolders; the row that writes into
        // fixed/ counts the entries there itself.
        for (const fs::directory_entry& entry : fs::directory_iterator(root))
            if (entry.path().filename().string().starts_with(".sparsecol-")) names.push_back(entry.path().string());
        return names;
    }

    fs::path root;
};

bool make_character_device(const std::string& path, unsigned major_number, unsigned minor_number) {
    // Making a device node needs privileges; without them mknod fails, the false goes back through
    // prepare, and the row is skipped rather than failed.
    return mknod(path.c_str(), S_IFCHR | 0666, makedev(major_number, minor_number)) == 0;
}

bool is_character_device(const std::string& path) {
    struct stat file;
    // lstat, not stat: the question is whether the node itself is still there, and a link to a
    // device put in its place must not pass.
    return lstat(path.c_str(), &file) == 0 && S_ISCHR(file.st_mode);
}

bool is_symbolic_link(const std::string& path) {
    struct stat file;
    return lstat(path.c_str(), &file) == 0 && S_ISLNK(file.st_mode);
}

mode_t permission_bits(const std::string& path) {
    struct stat file;
    // Follows links and drops the file type bits. A missing file gives 0, which differs from the
    // modes the rows expect, so it fails the comparison.
    return stat(path.c_str(), &file) == 0 ? file.st_mode & 07777 : 0;
}

// A shell command line, run with sh -c; the arguments are quoted.
Run_result run_shell(const std::string& prefix, const std::string& binary, const std::vector<std::string>& args) {
    // The prefix acts on the shell itself, and exec then puts the binary in the shell's place, so
    // redirections and limits carry over and the exit status is the binary's own. The prefix must
    // bring its own semicolon: "ulimit -f 8;" gives "ulimit -f 8; exec '...'". An argument with a
    // single quote in it would break the quoting.
    std::string command = prefix + " exec '" + binary + "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    return run_sparsecol({"-c", command}, "/bin/sh");
}

Run_result solve(const std::vector<std::string>& args) {
    return run_sparsecol(args);
}

// Lets a user other than root reach the folder's files, for a row that runs as one; false where
// none can run.
bool open_folder_to_other_user(const Folder& folder) {
    // mkdtemp makes the folder with mode 0700, which another user cannot even enter; 0755 lets
    // that user in to read but not to create files. A row that needs more sets it afterwards.
    return can_run_as_other_user() && chmod(folder.root.c_str(), 0755) == 0;
}

Run_result solve_as_other_user(const std::vector<std::string>& args) {
    // The text of as_other_user() goes in unquoted, so the shell splits it into words, while the
    // binary and the arguments are quoted.
    std::string command = "exec " + as_other_user() + "'" + SPARSECOL_BINARY + "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    return run_sparsecol({"-c", command}, "/bin/sh");
}

// A Unix socket bound at the path (the path stays when the socket is closed).
bool make_socket(const std::string& path) {
    const int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // With >= a path that fills sun_path exactly is refused too, so that a zero byte from the
    // initialisation above is left to end the copied name.
    if (descriptor < 0 || path.size() >= sizeof address.sun_path) return false;
    path.copy(address.sun_path, path.size());
    const bool bound = bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(descriptor);
    return bound;
}

bool is_block_device(const std::string& path) {
    struct stat file;
    return lstat(path.c_str(), &file) == 0 && S_ISBLK(file.st_mode);
}
Run_result convert(const std::vector<std::string>& args) {
    return run_sparsecol(args, SPARSECOL_CONVERT_BINARY);
}

// Written as g.col for each row and compared again after the runs that must leave the instance
// alone, so a single changed byte shows.
const std::string triangle = slurp(fixture("triangle.col"));
const std::string report_start = "p edge 3 3\n";
// The lines of the solution that do not depend on which vertex gets which colour: a triangle
// always needs three.
const std::string solution_part = "s col 3\nb 3\n";

// The converter's input in the folder, large enough to pass a small file size limit.
std::string long_edge_list() {
    std::string text;
    // A path of 3000 edges, 27789 bytes as text, from "1 2" to "3000 3001".
    for (int v = 1; v <= 3000; ++v) text += std::to_string(v) + " " + std::to_string(v + 1) + "\n";
    return text;
}

// One row of the table. The rows are filled in by position, so the order of the fields here is the
// order of the values there.
struct Path_case {
    const char* what;
    // Makes the row's files in the folder; false when this system cannot (the row is skipped).
    std::function<bool(const Folder&)> prepare;
    std::function<Run_result(const Folder&)> run;
    int status;
    const char* err_part; // to be found on standard error ("" is found in any)
    // Further checks on what the run left.
    std::function<void(const Folder&, const Run_result&)> check;
};

const bool always = true;
// For rows that need no more than g.col, which the loop has written before it calls prepare.
auto nothing_to_prepare = [](const Folder&) { return always; };

// Runs the solver on the folder's g.col with -o target, g.col made from the triangle fixture.
auto solve_into(const std::string& target) {
    // The target is captured by value: the function is kept in the table and runs long after the
    // parameter is gone.
    return [target](const Folder& folder) {
        // "" and "-" go to the solver as they are. Joined to the folder, "" would name the folder
        // itself and "-" a file in it, and neither special case would be met. Any other target,
        // such as "null", becomes a path in the folder.
        return solve({"-f", folder / "g.col", "-o", target.empty() || target == "-" ? target : folder / target});
    };
}

const Path_case path_cases[] = {
    {"-o onto a character device: written in place, the node stays",
     [](const Folder& folder) { return make_character_device(folder / "null", 1, 3); }, solve_into("null"), 0, "",
     [](const Folder& folder, const Run_result&) { EXPECT_TRUE(is_character_device(folder / "null")); }},
    {"-o onto a character device that refuses the text: the node stays",
     [](const Folder& folder) { return make_character_device(folder / "full", 1, 7); }, solve_into("full"), 1,
     "full: cannot write the solution: No space left on device",
     [](const Folder& folder, const Run_result&) { EXPECT_TRUE(is_character_device(folder / "full")); }},
    {"-o -: the solution follows the report on standard output", nothing_to_prepare, solve_into("-"), 0, "",
     [](const Folder&, const Run_result& run) {
         EXPECT_TRUE(run.out.starts_with(report_start)) << run.out;
         // The text looked for spans the last line of the report and the first of the solution, so
         // it shows that the one follows the other with nothing between.
         EXPECT_NE(run.out.find("optimal solution found\nc solution of sparsecol\n"), std::string::npos) << run.out;
         EXPECT_NE(run.out.find(solution_part), std::string::npos) << run.out;
     }},
    {"-o through a link to /proc/self/fd/1: as -o -",
     [](const Folder& folder) { return symlink("/proc/self/fd/1", (folder / "stdout").c_str()) == 0; },
     solve_into("stdout"), 0, "",
     [](const Folder& folder, const Run_result& run) {
         EXPECT_NE(run.out.find("optimal solution found\nc solution of sparsecol\n"), std::string::npos) << run.out;
         EXPECT_TRUE(is_symbolic_link(folder / "stdout"));
     }},
    {"-o onto a FIFO with a reader: the solution goes through it",
     [](const Folder& folder) { return mkfifo((folder / "fifo").c_str(), 0600) == 0; },
     [](const Folder& folder) {
         // A reader that never blocks: the solution fits in the pipe and is read after the run.
         const int reader = open((folder / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
         // The reader has to be open before the solver starts: opening a FIFO for writing normally
         // waits until somebody has it open for reading.
         const Run_result run = solve_into("fifo")(folder);
         std::string received;
         char buffer[4096];
         // The run is over, so no writer is left: read hands out what the pipe still holds and
         // then returns 0, which ends the loop. The pipe keeps its content because reader has
         // stayed open.
         for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) > 0;) received.append(buffer, got);
         close(reader);
         // check gets the folder and the run result and nothing else, so the received text travels
         // to it in a file.
         folder.write("received", received);
         return run;
     },
     0, "",
     [](const Folder& folder, const Run_result&) {
         EXPECT_NE(slurp(folder / "received").find(solution_part), std::string::npos);
     }},
    {"-o through a symbolic link: the file it names is replaced, the link and the permission bits stay",
     [](const Folder& folder) {
         folder.write("real.sol", "old\n");
         // The link's target is relative and is resolved from the link's own folder, not from the
         // working directory. The mode 0640 is set explicitly so that a replacement made with
         // other bits is noticed.
         return chmod((folder / "real.sol").c_str(), 0640) == 0 && symlink("real.sol", (folder / "link").c_str()) == 0;
     },
     solve_into("link"), 0, "",
     [](const Folder& folder, const Run_result&) {
         EXPECT_TRUE(is_symbolic_link(folder / "link"));
         EXPECT_NE(slurp(folder / "real.sol").find(solution_part), std::string::npos);
         EXPECT_EQ(permission_bits(folder / "real.sol"), 0640u);
     }},
    {"-o onto the instance file: refused before reading", nothing_to_prepare, solve_into("g.col"), 1,
     "g.col: is the instance file",
     [](const Folder& folder, const Run_result& run) {
         // A run that reads the instance starts its report with the "p edge" line, so an empty
         // standard output shows that the refusal came first.
         EXPECT_EQ(run.out, "");
         EXPECT_EQ(slurp(folder / "g.col"), triangle);
     }},
    {"-o onto a link to the instance file: refused before reading",
     [](const Folder& folder) { return symlink("g.col", (folder / "same").c_str()) == 0; }, solve_into("same"), 1,
     "same: is the instance file",
     [](const Folder& folder, const Run_result& run) {
         EXPECT_EQ(run.out, "");
         EXPECT_EQ(slurp(folder / "g.col"), triangle);
     }},
    {"-o \"\": refused", nothing_to_prepare, solve_into(""), 1, "sparsecol: -o needs a file name",
     [](const Folder&, const Run_result& run) { EXPECT_EQ(run.out, "usage: \n"); }},
    {"-o DIR/: refused as a directory, before reading",
     [](const Folder& folder) { return fs::create_directory(folder / "dir"); }, solve_into("dir/"), 1,
     "dir/: is a directory", [](const Folder&, const Run_result& run) { EXPECT_EQ(run.out, ""); }},
    {"-o S with standard output closed: S written, exit status 1", nothing_to_prepare,
     [](const Folder& folder) {
         // The shell closes its own descriptor 1, and the solver inherits the gap. An open takes
         // the lowest free number, so a file the solver opens could land on 1; the check therefore
         // wants the solution in S even though the report is lost.
         return run_shell("exec 1>&-;", SPARSECOL_BINARY, {"-f", folder / "g.col", "-o", folder / "S"});
     },
     1, "sparsecol: standard output: write failed",
     [](const Folder& folder, const Run_result&) {
         EXPECT_NE(slurp(folder / "S").find(solution_part), std::string::npos);
     }},
    {"converter -o onto its input with a write that fails: the input unchanged",
     [](const Folder& folder) {
         folder.write("E.txt", long_edge_list());
         return always;
     },
     [](const Folder& folder) {
         // The limit counts blocks of 512 or 1024 bytes, depending on the shell, so it is 4096 or
         // 8192 bytes. Both are well below the 27789 bytes of the input, and the converted text
         // hits the limit midway.
         return run_shell("ulimit -f 8;", SPARSECOL_CONVERT_BINARY, {"-o", folder / "E.txt", folder / "E.txt"});
     },
     1, "E.txt: cannot write: File too large",
     [](const Folder& folder, const Run_result&) {
         // Compared inside EXPECT_TRUE so that a failure prints one short message instead of two
         // texts of 27 KB.
         EXPECT_TRUE(slurp(folder / "E.txt") == long_edge_list()) << "the input was changed";
     }},
    {"converter -o onto its input: replaced once converted, the permission bits kept",
     [](const Folder& folder) {
         folder.write("E.txt", "1 2\n2 3\n");
         return chmod((folder / "E.txt").c_str(), 0604) == 0;
     },
     [](const Folder& folder) {
         return convert({"-o", folder / "E.txt", folder / "E.txt"});
     },
     0, "",
     [](const Folder& folder, const Run_result&) {
         // The input's two lines use the numbers 1 to 3, hence 3 vertices and 2 edges in the
         // header.
         EXPECT_NE(slurp(folder / "E.txt").find("p edge 3 2\ne 1 2\ne 2 3\n"), std::string::npos);
         EXPECT_EQ(permission_bits(folder / "E.txt"), 0604u);
     }},
    {"converter -m and -o onto device nodes, the second refusing the text: the nodes stay",
     [](const Folder& folder) {
         folder.write("E.txt", "1 2\n");
         return make_character_device(folder / "null", 1, 3) && make_character_device(folder / "full", 1, 7);
     },
     [](const Folder& folder) {
         return convert({"-m", folder / "null", "-o", folder / "full", folder / "E.txt"});
     },
     1, "full: cannot write: No space left on device",
     [](const Folder& folder, const Run_result&) {
         EXPECT_TRUE(is_character_device(folder / "null"));
         EXPECT_TRUE(is_character_device(folder / "full"));
     }},
    {"converter -m X -o X: refused",
     [](const Folder& folder) {
         folder.write("E.txt", "1 2\n");
         folder.write("X", "kept\n");
         return always;
     },
     [](const Folder& folder) {
         return convert({"-m", folder / "X", "-o", folder / "X", folder / "E.txt"});
     },
     1, "-m and -o name the same file",
     [](const Folder& folder, const Run_result&) { EXPECT_EQ(slurp(folder / "X"), "kept\n"); }},
    {"standard output appended to the instance file: refused before reading", nothing_to_prepare,
     [](const Folder& folder) {
         // The redirection has to append: with a single > the shell would empty the instance
         // before the solver had even started.
         return run_shell("exec >>'" + folder / "g.col" + "';", SPARSECOL_BINARY, {"-f", folder / "g.col", "-o", "-"});
     },
     1, "g.col: is also standard output: the report would be written into the instance file",
     [](const Folder& folder, const Run_result&) { EXPECT_EQ(slurp(folder / "g.col"), triangle); }},
    {"-o onto a write-protected file, as a user other than root: refused before reading",
     [](const Folder& folder) {
         folder.write("keep.sol", "kept\n");
         // The folder ends up with mode 0777, so this user could put a new file in place of
         // keep.sol by renaming. The refusal must therefore come from the 0444 of the file itself.
         // Root would pass over these bits, which is why the row runs as another user.
         return open_folder_to_other_user(folder) && chmod((folder / "keep.sol").c_str(), 0444) == 0 &&
                chmod((folder / "g.col").c_str(), 0644) == 0 && chmod(folder.root.c_str(), 0777) == 0;
     },
     [](const Folder& folder) {
         return solve_as_other_user({"-f", folder / "g.col", "-o", folder / "keep.sol"});
     },
     1, "keep.sol: cannot write the solution: Permission denied",
     [](const Folder& folder, const Run_result& run) {
         EXPECT_EQ(run.out, "");
         EXPECT_EQ(slurp(folder / "keep.sol"), "kept\n");
     }},
    {"-o onto a writable file in a folder that may not be written, as a user other than root: written in place",
     [](const Folder& folder) {
         fs::create_directory(folder / "fixed");
         // 5000 letters are far more than the solution of a triangle, so a write in place that
         // does not cut the file leaves a tail of them.
         folder.write("fixed/s.sol", std::string(5000, 'o') + "\n");
         // With mode 0555 on the folder no file can be made in it or renamed into it, which leaves
         // writing into s.sol itself. The mode is set after s.sol was created, since creating it
         // needs the write permission.
         return open_folder_to_other_user(folder) && chmod((folder / "fixed/s.sol").c_str(), 0666) == 0 &&
                chmod((folder / "fixed").c_str(), 0555) == 0 && chmod((folder / "g.col").c_str(), 0644) == 0;
     },
     [](const Folder& folder) {
         return solve_as_other_user({"-f", folder / "g.col", "-o", folder / "fixed/s.sol"});
     },
     0, "",
     [](const Folder& folder, const Run_result&) {
         const std::string text = slurp(folder / "fixed/s.sol");
         EXPECT_TRUE(text.starts_with("c solution of sparsecol\n")) << text;
         // Eleven letters in a row are looked for, a run that the old filler has and ordinary
         // words do not.
         EXPECT_EQ(text.find('o' + std::string(10, 'o')), std::string::npos) << "the old text was not cut off";
         EXPECT_EQ(std::distance(fs::directory_iterator(folder / "fixed"), fs::directory_iterator()), 1)
             << "a file was made beside it";
         chmod((folder / "fixed").c_str(), 0755); // for the folder's removal by a user other than root
     }},
    {"-o onto a file bound onto its name (a bind mount): written in place, the mount stays",
     [](const Folder& folder) {
         folder.write("source.sol", std::string(5000, 'o') + "\n");
         folder.write("bound.sol", "");
         // From here on both names lead to the same file. A mount point cannot be replaced by a
         // rename, so the solver has to write through it, and the check reads the result from
         // source.sol.
         return mount((folder / "source.sol").c_str(), (folder / "bound.sol").c_str(), nullptr, MS_BIND, nullptr) == 0;
     },
     solve_into("bound.sol"), 0, "",
     [](const Folder& folder, const Run_result&) {
         const std::string text = slurp(folder / "source.sol");
         EXPECT_NE(text.find(solution_part), std::string::npos) << text;
         EXPECT_EQ(text.find('o' + std::string(10, 'o')), std::string::npos) << "the old text was not cut off";
         // Success shows that the mount was still there, and it also frees the name, which could
         // not be removed while something is mounted on it.
         EXPECT_EQ(umount((folder / "bound.sol").c_str()), 0) << "the mount went";
     }},
    {"-o onto a block device: refused before reading, the node stays",
     [](const Folder& folder) {
         // An unassigned device number: even a wrong open would find no disk behind it.
         return mknod((folder / "disk").c_str(), S_IFBLK | 0600, makedev(240, 0)) == 0;
     },
     solve_into("disk"), 1, "disk: is a block device: an output is written to a file, never to a disk",
     [](const Folder& folder, const Run_result& run) {
         EXPECT_EQ(run.out, "");
         EXPECT_TRUE(is_block_device(folder / "disk"));
     }},
    {"-o onto a Unix socket: refused before reading",
     [](const Folder& folder) { return make_socket(folder / "socket"); }, solve_into("socket"), 1,
     "socket: is a socket: an output is written to a file, a character device or a FIFO",
     [](const Folder&, const Run_result& run) { EXPECT_EQ(run.out, ""); }},
    {"-f a Unix socket: refused", [](const Folder& folder) { return make_socket(folder / "socket"); },
     [](const Folder& folder) {
         return solve({"-f", folder / "socket"});
     },
     1, "socket: is a socket: sparsecol reads a file, a pipe, a FIFO or a device",
     [](const Folder&, const Run_result& run) { EXPECT_EQ(run.out, "in_file error\n"); }},
    {"converter -m onto its input: refused",
     [](const Folder& folder) {
         folder.write("E.txt", "1 2\n");
         return always;
     },
     [](const Folder& folder) {
         return convert({"-m", folder / "E.txt", "-o", folder / "E.col", folder / "E.txt"});
     },
     1, "-m names the input file",
     [](const Folder& folder, const Run_result&) {
         EXPECT_EQ(slurp(folder / "E.txt"), "1 2\n");
         // The refusal must come before the other output is created, so not even an empty E.col
         // may be found.
         EXPECT_FALSE(fs::exists(folder / "E.col"));
     }},
    {"converter -o onto a block device: refused before reading",
     [](const Folder& folder) {
         folder.write("E.txt", "1 2\n");
         return mknod((folder / "disk").c_str(), S_IFBLK | 0600, makedev(240, 0)) == 0;
     },
     [](const Folder& folder) {
         return convert({"-o", folder / "disk", folder / "E.txt"});
     },
     1, "disk: is a block device",
     [](const Folder& folder, const Run_result&) { EXPECT_TRUE(is_block_device(folder / "disk")); }},
    {"converter -o \"\": refused",
     [](const Folder& folder) {
         folder.write("E.txt", "1 2\n");
         return always;
     },
     [](const Folder& folder) {
         return convert({"-o", "", folder / "E.txt"});
     },
     1, "option -o needs a file name", [](const Folder&, const Run_result& run) { EXPECT_EQ(run.out, ""); }},
};

TEST(OutputPaths, EachKindOfPathIsWrittenAsItsUserExpects) {
    for (const Path_case& row : path_cases) {
        SCOPED_TRACE(row.what);
        // Made anew for each row and removed at the end of the turn, also when the row is skipped,
        // so no row sees the files of another.
        const Folder folder;
        // Must come before prepare, since some rows change the mode of g.col there.
        folder.write("g.col", triangle);
        if (!row.prepare(folder)) {
            std::printf(
                "[ SKIPPED  ] %s: cannot make its files here (a device node, a mount or another user needs root)\n",
                row.what);
            continue;
        }
        const Run_result run = row.run(folder);
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_NE(run.err.find(row.err_part), std::string::npos) << run.err;
        row.check(folder, run);
        // Asked of failed runs as well as successful ones: a refusal or a failed write must also
        // clear up its temporary file.
        EXPECT_EQ(folder.leftovers(), std::vector<std::string>{});
    }
}

// A graph of 10^7 edges among 10^4 vertices (repeats included): long enough to read that a
// signal surely arrives while it is read or in the first iteration.
void write_large_graph(const std::string& path) {
    constexpr int64_t n = 10000;
    constexpr int64_t m = 10000000;
    std::FILE* out = std::fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "p edge %lld %lld\n", static_cast<long long>(n), static_cast<long long>(m));
    for (int64_t i = 0; i < m; ++i) {
        const int64_t u = i % n;
        // The added offset is 1 plus a remainder from 0 to n - 2, so it is never a multiple of n
        // and no vertex is joined to itself. For i = 1, u is 1 and the remainder is 1231, so v is
        // 1233 and the line reads "e 2 1234". The largest product, about 2.7e16, fits in 64 bits.
        const int64_t v = (u + 1 + (i * 2654435761) % (n - 1)) % n;
        std::fprintf(out, "e %lld %lld\n", static_cast<long long>(u + 1), static_cast<long long>(v + 1));
    }
    // Buffered text is written out at the latest here, so a full disk can show up in this result.
    ASSERT_EQ(std::fclose(out), 0);
}

// Bytes the process has read so far, from /proc/PID/io; -1 when it cannot be told.
long long bytes_read(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long long value = -1;
    // Each line of the file is a name with its colon, then a number, so the pairs can be read by
    // whitespace. If the file cannot be opened, the first read fails and the loop is not entered.
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

TEST(OutputPaths, SigintWhileTheGraphIsReadEndsTheProcessWithStatus130) {
    const Folder folder;
    write_large_graph(folder / "large.col");
    const std::string binary = SPARSECOL_BINARY;
    const std::string file = folder / "large.col";
    const std::string out_path = folder / "out";
    const std::string err_path = folder / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The pointers lead into binary and file, which are named variables so that they outlive the
    // spawn; the list has to end with a null pointer.
    std::vector<char*> argv = {const_cast<char*>(binary.c_str()), const_cast<char*>("-f"),
                               const_cast<char*>(file.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Waits until the process is reading (a few megabytes in; a short while where /proc cannot
    // tell), then interrupts it.
    int wait_status = 0;
    bool ended = false;
    const auto started = std::chrono::steady_clock::now();
    // got starts at 0, so the process is polled at least once. The bound is 4194304 bytes of a
    // file of well over 100 MB, so the reading has begun but is far from done.
    for (long long got = 0; !ended && got < (4 << 20); got = bytes_read(pid)) {
        if (got < 0 && std::chrono::steady_clock::now() - started > std::chrono::milliseconds(300)) break;
        // With WNOHANG the call returns 0 while the process runs and its number once it has ended.
        // It is then reaped as well, so it must not be waited for again.
        ended = waitpid(pid, &wait_status, WNOHANG) == pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(ended) << "ended before it was interrupted";
    // The process has not been reaped, so its number cannot have passed to another process.
    kill(pid, SIGINT);
    // A bound far beyond "at once", so that a slow machine cannot fail the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        ended = waitpid(pid, &wait_status, WNOHANG) == pid;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
        // Reaps the process before the assertion below leaves the test, so that no solver runs on
        // after a failure.
        kill(pid, SIGKILL);
        waitpid(pid, &wait_status, 0);
    }
    ASSERT_TRUE(ended) << "still running long after SIGINT";
    ASSERT_TRUE(WIFSIGNALED(wait_status));
    // The process must die of the signal itself rather than exit with a code; a shell reports such
    // an end as 128 plus the signal number, here 128 + 2.
    EXPECT_EQ(128 + WTERMSIG(wait_status), 130);
    // The problem line alone: it has to reach the file although the process is ended by a signal
    // before any result.
    EXPECT_EQ(slurp(out_path), "p edge 10000 10000000\n");
    EXPECT_EQ(slurp(err_path), "sparsecol: interrupted before the search had a colouring: no report\n");
}

// A solver started on a stream that never ends, which it copies into the folder's tmp/: the test
// holds the pipe's other end open and waits until the copy holds what it wrote.
struct Copying_solver {
    pid_t pid = 0;
    // The caller has to close this and reap pid. While it is open, the solver's input does not
    // end.
    int pipe_end = -1;
    std::string err_path;
};

Copying_solver start_copying(const Folder& folder) {
    Copying_solver solver;
    fs::create_directory(folder.root / "tmp");
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    const std::string binary = SPARSECOL_BINARY;
    solver.err_path = folder / "err";
    const std::string tmpdir = "TMPDIR=" + folder / "tmp";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    // Without this the solver would hold a writing end of its own standard input and would not see
    // the end of the stream when the test closes its end.
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, solver.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv = {const_cast<char*>(binary.c_str()), const_cast<char*>("-f"),
                               const_cast<char*>("/dev/stdin"), nullptr};
    // This is the child's whole environment: nothing is inherited, so TMPDIR alone directs the
    // copy into the folder.
    std::vector<char*> env = {const_cast<char*>(tmpdir.c_str()), nullptr};
    EXPECT_EQ(posix_spawn(&solver.pid, binary.c_str(), &actions, nullptr, argv.data(), env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[0]);
    solver.pipe_end = ends[1];
    // 41 bytes that announce three edges and give one, so the solver has to go on waiting for the
    // rest.
    const std::string start = "c a stream that goes on\np edge 3 3\ne 1 2\n";
    EXPECT_EQ(write(ends[1], start.data(), start.size()), static_cast<ssize_t>(start.size()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto copied = [&] {
        // Takes a file of exactly the 41 bytes sent as the sign that everything written so far has
        // been copied.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder.root / "tmp"))
            if (entry.file_size() == start.size()) return true;
        return false;
    };
    while (!copied() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(copied()) << "no copy of the stream";
    return solver;
}

// Every signal whose default action ends the process ends it so, and the copy of the stream goes
// with it; SIGINT and SIGTERM also say that there was nothing to report yet.
TEST(OutputPaths, EverySignalThatEndsTheProcessRemovesTheCopyOfAStream) {
    // The signals that dump core (SIGQUIT, SIGXCPU) dump none here.
    const struct rlimit no_core = {0, 0};
    // Children inherit the limit, so it is set here before the first solver is started.
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &no_core), 0);
    // A pattern that starts with | hands the dump to a program, and the kernel then does so even
    // with a limit of 0; the two signals that dump core are left out in that case.
    const bool cores_piped = slurp("/proc/sys/kernel/core_pattern").starts_with("|");
    for (const int signal_number :
         {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGRTMIN + 1}) {
        SCOPED_TRACE(strsignal(signal_number));
        if (cores_piped && (signal_number == SIGQUIT || signal_number == SIGXCPU)) continue;
        const Folder folder;
        const Copying_solver solver = start_copying(folder);
        kill(solver.pid, signal_number);
        int wait_status = 0;
        // Waits while the pipe is still open, so that the signal, not the end of the input, is
        // what ends the solver.
        waitpid(solver.pid, &wait_status, 0);
        close(solver.pipe_end);
        ASSERT_TRUE(WIFSIGNALED(wait_status));
        // The same signal must be seen from outside, so a solver that catches it to clean up still
        // has to end by it.
        EXPECT_EQ(WTERMSIG(wait_status), signal_number);
        EXPECT_TRUE(fs::is_empty(folder.root / "tmp")) << "the copy of the stream was left behind";
        const bool stops_the_search = signal_number == SIGINT || signal_number == SIGTERM;
        EXPECT_EQ(slurp(solver.err_path),
                  stops_the_search ? "sparsecol: interrupted before the search had a colouring: no report\n" : "");
    }
}

// A signal that the solver was started with ignored (SIGHUP under nohup) stays ignored: the run
// goes on, and ends only when its input does.
TEST(OutputPaths, ASignalIgnoredAtTheStartStaysIgnored) {
    const Folder folder;
    // An ignored signal stays ignored in a started program, whereas a handler would be reset. It
    // therefore has to be set before the spawn, and is put back right after it so that the test
    // process is not changed.
    std::signal(SIGHUP, SIG_IGN);
    const Copying_solver solver = start_copying(folder);
    std::signal(SIGHUP, SIG_DFL);
    kill(solver.pid, SIGHUP);
    // The two edges missing from the announced three; with them the stream is a complete triangle.
    const std::string rest = "e 2 3\ne 1 3\n";
    EXPECT_EQ(write(solver.pipe_end, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    // Ends the solver's input; without this the wait below would not return.
    close(solver.pipe_end);
    int wait_status = 0;
    waitpid(solver.pid, &wait_status, 0);
    ASSERT_TRUE(WIFEXITED(wait_status)) << "ended by signal " << WTERMSIG(wait_status);
    EXPECT_EQ(WEXITSTATUS(wait_status), 0) << slurp(solver.err_path);
    EXPECT_TRUE(fs::is_empty(folder.root / "tmp"));
}

} // namespace
