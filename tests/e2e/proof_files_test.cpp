// The proof files of -P seen from outside: the names refused before the instance is read (the
// instance itself, the -o file, each other, a FIFO, a device, standard output, a file bound onto
// its name, a missing folder, ...), the pair of the run that once wrote into a closed stream,
// writes that fail and leave the earlier pair, and a run short of descriptors.
// Every file, node and link is made in a folder of the test's own.
#include "sanitizer_build.h"
#include "support/run_binary.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A fresh folder holding the instance g.col (the Mycielski graph of chromatic number 6, whose
// queries refute 2 to 5 colours), removed with everything in it at the end.
struct Folder {
    Folder() {
        std::string pattern = temporary_template("sparsecol-proof-test");
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::copy_file(fixture("mycielski-5.col"), root / "g.col");
    }
    ~Folder() { fs::remove_all(root); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string operator/(const std::string& name) const { return (root / name).string(); }
    // The names in the folder, links and temporary files included.
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(root)) found.insert(entry.path().filename());
        return found;
    }

    fs::path root;
};

// The solver through the shell, so that a run that hangs ends after ten seconds (status 124).
Run_result solve(const std::string& options) {
    return run_sparsecol({"-c", std::string("exec timeout 10 '") + SPARSECOL_BINARY + "' " + options}, "/bin/sh");
}

// The FNV-1a 64-bit digest of the bytes, as the CNF's last comment states it for its proof.
uint64_t fnv1a(const std::string& bytes) {
    uint64_t digest = 0xcbf29ce484222325u;
    for (const char c : bytes) digest = (digest ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    return digest;
}

// Whether PREFIX.cnf ends with the size and digest of PREFIX.drat beside it, and drat-trim (where
// the build has it) verifies the pair.
void expect_matching_pair(const std::string& prefix) {
    const std::string cnf = slurp(prefix + ".cnf");
    const std::string drat = slurp(prefix + ".drat");
    char line[80];
    std::snprintf(line, sizeof line, "c drat bytes %zu fnv1a64 %016" PRIx64 "\n", drat.size(), fnv1a(drat));
    EXPECT_TRUE(cnf.ends_with(line)) << "the CNF does not name its proof " << line;
    if (std::string(SPARSECOL_DRAT_TRIM).empty()) return;
    const Run_result check = run_sparsecol({prefix + ".cnf", prefix + ".drat"}, SPARSECOL_DRAT_TRIM);
    EXPECT_NE(check.out.find("s VERIFIED\n"), std::string::npos) << check.out;
}

const char* const exact = "-s 1 -t 0 -x 5";

struct Refused_name {
    const char* what;
    std::function<bool(const Folder&)> prepare; // false when the case cannot be made here
    std::function<std::string(const Folder&)> options;
    const char* err_part;
};

bool nothing(const Folder&) {
    return true;
}

std::string proof_q(const Folder& folder) {
    return "-f " + folder / "g.col" + " " + exact + " -P " + folder / "q";
}

const Refused_name refused_names[] = {
    {"the instance as PROOF.cnf", [](const Folder& f) { return fs::copy_file(f / "g.col", f / "g.cnf"); },
     [](const Folder& f) { return "-f " + f / "g.cnf" + " " + exact + " -P " + f / "g"; },
     "g.cnf: is the instance file: -P needs another name"},
    {"the instance as PROOF.drat", [](const Folder& f) { return fs::copy_file(f / "g.col", f / "g.drat"); },
     [](const Folder& f) { return "-f " + f / "g.drat" + " " + exact + " -P " + f / "g"; },
     "g.drat: is the instance file"},
    {"PROOF.cnf a symbolic link to the instance",
     [](const Folder& f) { return symlink((f / "g.col").c_str(), (f / "q.cnf").c_str()) == 0; }, proof_q,
     "q.cnf: is the instance file"},
    {"PROOF.drat a hard link of the instance",
     [](const Folder& f) { return link((f / "g.col").c_str(), (f / "q.drat").c_str()) == 0; }, proof_q,
     "q.drat: is the instance file"},
    {"-o PROOF.cnf", nothing, [](const Folder& f) { return proof_q(f) + " -o " + f / "q.cnf"; },
     "q.cnf: is also the solution file of -o"},
    {"-o PROOF.drat", nothing, [](const Folder& f) { return proof_q(f) + " -o " + f / "q.drat"; },
     "q.drat: is also the solution file of -o"},
    {"PROOF.drat a link to PROOF.cnf, not yet made",
     [](const Folder& f) { return symlink("q.cnf", (f / "q.drat").c_str()) == 0; }, proof_q,
     "q.cnf: is the same file as"},
    {"a FIFO as PROOF.cnf", [](const Folder& f) { return mkfifo((f / "q.cnf").c_str(), 0600) == 0; }, proof_q,
     "q.cnf: is a FIFO: this output goes only to a regular file"},
    {"PROOF.cnf a link to /dev/stdout",
     [](const Folder& f) { return symlink("/dev/stdout", (f / "q.cnf").c_str()) == 0; }, proof_q,
     "this output goes only to a regular file"},
    {"PROOF.drat a link to /dev/full, a full disk",
     [](const Folder& f) { return symlink("/dev/full", (f / "q.drat").c_str()) == 0; }, proof_q,
     "q.drat: is a character device"},
    {"a folder that does not exist", nothing,
     [](const Folder& f) { return "-f " + f / "g.col" + " " + exact + " -P " + f / "none/q"; },
     "none/q.cnf: cannot write the proof: No such file or directory"},
    {"a name ending in a slash", nothing,
     [](const Folder& f) { return "-f " + f / "g.col" + " " + exact + " -P " + f.root.string() + "/"; },
     "names a folder: -P takes a prefix of file names"},
    {"PROOF.cnf a directory", [](const Folder& f) { return fs::create_directory(f / "q.cnf"); }, proof_q,
     "q.cnf: is a directory"},
    {"a name of 4000 characters", nothing,
     [](const Folder& f) { return "-f " + f / "g.col" + " " + exact + " -P " + f / std::string(4000, 'p'); },
     "cannot write the proof: File name too long"},
    {"PROOF.cnf a file bound onto its name, which no rename can replace",
     [](const Folder& f) {
         std::ofstream(f / "source") << "old\n";
         std::ofstream(f / "q.cnf") << "";
         return mount((f / "source").c_str(), (f / "q.cnf").c_str(), nullptr, MS_BIND, nullptr) == 0;
     },
     proof_q, "q.cnf: is a mount point, which no rename can replace"},
};

// Each name is refused before the instance is read: nothing on standard output, status 1, within
// a second (a FIFO is not opened), and nothing made, changed or removed in the folder.
TEST(ProofFiles, NamesThatCannotHoldAProofAreRefusedBeforeTheSearch) {
    for (const Refused_name& row : refused_names) {
        SCOPED_TRACE(row.what);
        const Folder folder;
        if (!row.prepare(folder)) {
            std::printf("[ SKIPPED  ] %s: cannot be made here (a mount needs root)\n", row.what);
            continue;
        }
        const std::set<std::string> before = folder.names();
        const auto started = std::chrono::steady_clock::now();
        const Run_result run = solve(row.options(folder));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(row.err_part), std::string::npos) << run.err;
        EXPECT_EQ(folder.names(), before);
        EXPECT_EQ(slurp(folder / "g.col"), slurp(fixture("mycielski-5.col")));
        if (fs::exists(folder / "source")) {
            EXPECT_EQ(slurp(folder / "q.cnf"), "old\n");
            EXPECT_EQ(umount((folder / "q.cnf").c_str()), 0);
        }
    }
}

// Standard output redirected into PROOF.cnf: refused, and the report is not written there either.
TEST(ProofFiles, StandardOutputAsTheCnfIsRefused) {
    const Folder folder;
    const Run_result run = solve(proof_q(folder) + " > " + folder / "q.cnf");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("q.cnf: is standard output or standard error"), std::string::npos) << run.err;
    EXPECT_EQ(slurp(folder / "q.cnf"), "");
}

TEST(ProofFiles, WithoutTheExactPhaseMinusPIsAUsageError) {
    for (const char* phase : {"", " -x 0"}) {
        SCOPED_TRACE(phase);
        const Folder folder;
        const Run_result run = solve("-f " + folder / "g.col" + phase + " -P " + folder / "q");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "usage: \n");
        EXPECT_NE(run.err.find("-P needs -x"), std::string::npos) << run.err;
        EXPECT_EQ(folder.names(), std::set<std::string>{"g.col"});
    }
}

// The random graph on which the query's solver, destroyed after the proof was closed, wrote into
// the freed stream (a crash in 1 of about 200 runs; the sanitizer build sees it every time): the
// run ends optimal at 22 with the pair in place, beside the solution file, and no temporary file.
TEST(ProofFiles, TheQueryThatProvesTheBoundLeavesAMatchingPair) {
    const Folder folder;
    const Run_result run =
        solve("-f " + fixture("gnp-45-0.9.col") + " -s 2 -t 0 -x 5 -P " + folder / "p" + " -o " + folder / "s.sol");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(" color num = 22\nmaxclique size = 17\nlower bound = 22\noptimal solution found\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(folder.names(), (std::set<std::string>{"g.col", "p.cnf", "p.drat", "s.sol"}));
    expect_matching_pair(folder / "p");
}

// A write that fails (beyond the file size limit, here at 20 KB and at 1 KB: sh counts blocks of
// 512 bytes) keeps nothing of the query it failed for: the pair in place is the complete one of an
// earlier query of the run, or the earlier run's pair unchanged; the report and the solution file
// follow, exit status 1.
TEST(ProofFiles, AWriteThatFailsLeavesTheEarlierPair) {
    for (const int blocks : {40, 2}) {
        SCOPED_TRACE(blocks);
        const Folder folder;
        ASSERT_EQ(solve(proof_q(folder)).status, 0);
        const std::string earlier_cnf = slurp(folder / "q.cnf");
        const std::string earlier_drat = slurp(folder / "q.drat");
        const Run_result run =
            run_sparsecol({"-c", "ulimit -f " + std::to_string(blocks) + "; exec '" + SPARSECOL_BINARY + "' " +
                                     proof_q(folder) + " -o " + folder / "s.sol"},
                          "/bin/sh");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("cannot write the proof: File too large"), std::string::npos) << run.err;
        EXPECT_NE(run.out.find("\nlower bound = 6\noptimal solution found\n"), std::string::npos) << run.out;
        EXPECT_EQ(folder.names(), (std::set<std::string>{"g.col", "q.cnf", "q.drat", "s.sol"}));
        expect_matching_pair(folder / "q");
        if (blocks == 2) {
            EXPECT_EQ(slurp(folder / "q.cnf"), earlier_cnf);
            EXPECT_EQ(slurp(folder / "q.drat"), earlier_drat);
        }
    }
}

// With 5 descriptors the proof files of the queries leave none for the check of a colouring that
// the phase found, which was then taken for a colouring that failed the check (35 colours, 34
// with 6): every limit now gives the same report.
TEST(ProofFiles, FewDescriptorsGiveTheSameColours) {
    if (sanitizer_build)
        GTEST_SKIP() << "the sanitizers' runtime opens files of its own, which 5 descriptors do not leave";
    std::string first;
    for (const int descriptors : {5, 6, 64}) {
        SCOPED_TRACE(descriptors);
        const Folder folder;
        // Only the standard descriptors go to the solver, whatever the test runner holds open.
        const Run_result run =
            run_sparsecol({"-c", "for d in 3 4 5 6 7 8 9; do eval \"exec $d>&-\"; done; ulimit -n " +
                                     std::to_string(descriptors) + "; exec '" + SPARSECOL_BINARY + "' -f " +
                                     fixture("geometric-100-0.3.col") + " -s 1 -t 0 -x 2 -P " + folder / "q"},
                          "/bin/sh");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(" color num = 34\n"), std::string::npos) << run.out;
        if (first.empty()) first = without_times(run.out);
        EXPECT_EQ(without_times(run.out), first);
    }
}

} // namespace
