// sparsecol-check's DRAT refutation on formulas built here, large enough for the arena to be
// collected (more than 2^20 entries of deleted clauses) while top-level literals, their kept
// reasons and the watches of the clauses alive must all come through.
#include "refutation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Clauses of three literals over variables from `first` on, none of them implied by the chain.
std::vector<std::vector<int32_t>> filler(int32_t first, int count) {
    std::vector<std::vector<int32_t>> clauses;
    for (int i = 0; i < count; ++i)
        clauses.push_back({first + i % 1000, -(first + 1000 + i % 997), first + 2000 + i % 991});
    return clauses;
}

TEST(Refutation, ClausesTopLevelAndDeletionsComeThroughACollection) {
    constexpr int32_t chain = 2000; // x1 -> x2 -> ... -> x2001
    check::Refutation refutation(uint64_t{1} << 30);
    for (int32_t i = 1; i <= chain; ++i) refutation.add_clause(std::vector<int32_t>{-i, i + 1});
    // y -> z -> w at the top level once y is a unit: the reasons of z and w are kept.
    constexpr int32_t y = 10000;
    refutation.add_clause(std::vector<int32_t>{-y, y + 1});
    refutation.add_clause(std::vector<int32_t>{-(y + 1), y + 2});
    refutation.add_clause(std::vector<int32_t>{y});
    const std::vector<std::vector<int32_t>> junk = filler(20000, 300000);
    for (const auto& clause : junk) refutation.add_clause(clause);

    for (const auto& clause : junk) refutation.delete_clause(clause);
    refutation.delete_clause(std::vector<int32_t>{y + 1, -y}); // a reason, in another order: kept
    EXPECT_EQ(refutation.kept_units(), 1u);
    EXPECT_EQ(refutation.unmatched_deletions(), 0u);

    EXPECT_TRUE(refutation.add_lemma(std::vector<int32_t>{-1, chain + 1})); // RUP along the chain
    EXPECT_TRUE(refutation.add_lemma(std::vector<int32_t>{y + 2}));         // true at the top level
    EXPECT_FALSE(refutation.add_lemma(std::vector<int32_t>{2}));            // neither RUP nor RAT on x2
    refutation.delete_clause(std::vector<int32_t>{-1000, 1001});            // cut the chain
    refutation.delete_clause(std::vector<int32_t>{-1, chain + 1});          // and the lemma across it
    EXPECT_EQ(refutation.unmatched_deletions(), 0u);
    // No RUP across the cut, and no RAT on -x2 (the resolvent with -x1 | x2 is not RUP either).
    EXPECT_FALSE(refutation.add_lemma(std::vector<int32_t>{-2, chain + 1}));
    EXPECT_TRUE(refutation.add_lemma(std::vector<int32_t>{-1, 1000}));
    EXPECT_TRUE(refutation.add_lemma(std::vector<int32_t>{-1001, chain + 1}));
    EXPECT_FALSE(refutation.add_lemma(std::vector<int32_t>{}));
    EXPECT_FALSE(refutation.refuted());
    EXPECT_FALSE(refutation.out_of_room());
}

TEST(Refutation, AProofThatOutgrowsItsRoomStops) {
    check::Refutation refutation(uint64_t{1} << 20);
    for (const auto& clause : filler(1, 200000)) refutation.add_clause(clause);
    EXPECT_TRUE(refutation.out_of_room());
}

} // namespace
