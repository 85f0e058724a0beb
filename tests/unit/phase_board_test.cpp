// The board that the threads of the exact phase share: the memory room that their queries and
// tables take turns at, and the lower bound that only rises.
#include "exact/phase_board.h"
#include "state/shared_state.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

const Incumbent_check no_check = [] { return std::optional<bool>(true); };

// One thread alone: what fits is granted, what the room can never hold is refused at once (no
// other thread could give room back), and a ticket that goes gives its room back.
TEST(PhaseBoard, RoomIsGrantedOrRefusedForOneThread) {
    Phase_board board({}, no_check, 1, 100, "test room");
    Room_grant first = board.reserve(60);
    EXPECT_EQ(first.answer, Room_answer::granted);
    const Room_grant second = board.reserve(60);
    EXPECT_EQ(second.answer, Room_answer::refused);
    EXPECT_EQ(second.why, "needs about 0 MiB, 0 MiB left (test room, shared by 1 threads)");
    first = {};
    EXPECT_EQ(board.reserve(100).answer, Room_answer::granted);
    EXPECT_EQ(board.reserve(101).answer, Room_answer::refused);
}

// Two threads: the second's request waits while the first holds the room, and is granted once
// the first gives it back; a request larger than the whole room is refused without waiting.
TEST(PhaseBoard, RequestWaitsForAnotherThreadsRoom) {
    Phase_board board({}, no_check, 2, 100, "test room");
    Room_grant held = board.reserve(60);
    ASSERT_EQ(held.answer, Room_answer::granted);
    Room_grant waited;
    std::thread other([&] {
        EXPECT_EQ(board.reserve(101).answer, Room_answer::refused);
        waited = board.reserve(60);
        board.thread_done();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    held = {};
    other.join();
    EXPECT_EQ(waited.answer, Room_answer::granted);
    EXPECT_TRUE(waited.waited);
}

// A refutation raises the shared bound only when it proves more, and every rise is news.
TEST(PhaseBoard, BoundOnlyRises) {
    Proved_bound clique;
    clique.value = 3;
    Phase_board board(clique, no_check, 2, 100, "test room");
    Board_view view;
    const uint64_t before = board.news().load();
    board.raise({5, 4, 10, 20, 4}, nullptr, view);
    EXPECT_EQ(view.bound.value, 5);
    board.raise({4, 3, 10, 20, 3}, nullptr, view);
    EXPECT_EQ(view.bound.value, 5);
    EXPECT_EQ(view.bound.refuted_colours, 4);
    EXPECT_EQ(board.news().load(), before + 1);
}

} // namespace

// News ends a thread's running attempt only when it leaves the attempt's aim worthless: a lower
// end's K below the bound or not below the incumbent's colours, or its core at least as dense
// as one found K-colourable; an upper end's K not below the incumbent's colours. An attempt
// that goes on has taken the news in; one without an aim ends at any news.
TEST(PhaseBoard, NewsEndsOnlyTheAttemptsItMakesWorthless) {
    const uint64_t saved_colours = best_color_num;
    best_color_num = 10;
    Proved_bound clique;
    clique.value = 5;
    Phase_board board(clique, no_check, 2, 100, "test room");
    board.colourable_core_found(7, 12);
    using End = Attempt_aim::End;
    const struct {
        End end;
        int32_t k, degree;
        bool goes_on;
    } rows[] = {
        {End::lower, 5, 5, true},    {End::lower, 4, 4, false}, {End::lower, 7, 11, true},   {End::lower, 7, 12, false},
        {End::lower, 7, 13, false},  {End::lower, 8, 12, true}, {End::lower, 10, 10, false}, {End::upper, 9, 9, true},
        {End::upper, 10, 10, false}, {End::none, 9, 9, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << "aim " << static_cast<int>(row.end) << " k " << row.k << " degree " << row.degree);
        Phase_thread_clock clock{0, thread_processor_seconds(), &board.news(), 0, &board, {}};
        use_phase_thread_clock(&clock);
        {
            const Attempt_aim_scope aim(row.end, row.k, row.degree);
            const Phase_budget budget(1000);
            EXPECT_EQ(budget.interrupted(), !row.goes_on);
            EXPECT_EQ(clock.seen == board.news().load(), row.goes_on);
        }
        use_phase_thread_clock(nullptr);
    }
    best_color_num = saved_colours;
}
