// The instance file is read twice (counting the neighbours, then placing them) and once more
// by the check. A file that changes between the two readings is refused, not half believed.
// The changes are made by a preloaded library just before the chosen opening of the file.
#include "support/run_binary.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the executable with -t 0 on the file, with the library changing it just before its
// opening number at.
Run_result run_changing(const std::string& path, int at, const std::string& action, const std::string& text) {
    const std::string script = "OPEN_SHIM_PATH='" + path + "' OPEN_SHIM_AT=" + std::to_string(at) +
                               " OPEN_SHIM_ACTION=" + action + " OPEN_SHIM_TEXT='" + text + "' LD_PRELOAD='" +
                               SPARSECOL_OPEN_SHIM + "' ASAN_OPTIONS=verify_asan_link_order=0 exec '" +
                               SPARSECOL_BINARY + "' -f '" + path + "' -t 0";
    return run_sparsecol({"-c", script}, "/bin/sh");
}

const std::string path_of_four = "p edge 4 3\ne 1 2\ne 2 3\ne 3 4\n";

struct Change_case {
    const char* name;
    const char* action;
    std::string text;
};

// Each change comes between the two readings. Appending changes the file's size and time;
// the rewrite keeps both, but vertex 1 gains a neighbour that was not counted.
const Change_case changes[] = {
    {"AnEdgeAppended", "append", "e 1 4\n"},
    {"RewrittenWithSameSizeAndTime", "rewrite", "p edge 4 3\ne 1 2\ne 2 3\ne 1 4\n"},
    {"EdgesCutShort", "rewrite", "p edge 4 3\ne 1 2\ne 2 3\ne 3 x\n"},
};

class FileChangedBetweenReadings : public testing::TestWithParam<Change_case> {};

TEST_P(FileChangedBetweenReadings, IsAnInputErrorWithAReason) {
    const std::string path = write_temp_file(path_of_four);
    const Run_result run = run_changing(path, 2, GetParam().action, GetParam().text);
    EXPECT_EQ(run.out, "p edge 4 3\nin_file error\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("sparsecol: " + path), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the file changed while it was being read"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Rereading, FileChangedBetweenReadings, testing::ValuesIn(changes),
                         [](const testing::TestParamInfo<Change_case>& info) { return info.param.name; });

TEST(Rereading, UnchangedFileRunsWithTheLibraryPreloaded) {
    const std::string path = write_temp_file(path_of_four);
    const Run_result run = run_changing(path, 9, "unlink", "");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(without_times(run.out), "p edge 4 3\nT p e 2 1\nT color num = 2\nmaxclique size = 2\noptimal "
                                      "solution found\n");
}

} // namespace
