// Every input that a fuzz target ever failed on is kept under tests/data/fuzz-regressions/ (by
// fuzz/run.sh). Each must now end by itself with a verdict: accepted and checked (status 0), or
// refused as input (status 1 with "in_file error"); never a signal, never a wrong answer.
#include "support/run_binary.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(FuzzRegressions, EveryKeptInputEndsWithAVerdict) {
    const std::filesystem::path folder = fixture("fuzz-regressions");
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no fuzz findings kept";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        SCOPED_TRACE(entry.path().string());
        const Run_result run = run_sparsecol({"-f", entry.path().string(), "-t", "0"});
        EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status << "\n" << run.err;
        EXPECT_EQ(run.out.find("wrong answer"), std::string::npos) << run.out;
        if (run.status == 1) {
            EXPECT_NE(run.out.find("in_file error"), std::string::npos) << run.out;
        }
    }
}
