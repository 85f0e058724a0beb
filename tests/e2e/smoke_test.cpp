/*
 * Checks that a run with no arguments reports an input error.
 */
#include "support/run_binary.h"

#include <gtest/gtest.h>

TEST(CommandLine, NoOptionsIsAnInputError) {
    const Run_result run = run_sparsecol({});
    EXPECT_EQ(run.out, "in_file error\n");
    EXPECT_EQ(run.status, 1);
}
