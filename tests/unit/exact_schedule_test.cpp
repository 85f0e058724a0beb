// The exact phase's schedule: the time left shared by weight among the methods that want a turn,
// and a method that shares another's turns splitting that one's weight with it.
#include "exact/exact_phase.h"
#include "state/shared_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A method that wants one turn (when `wants`) and records the time its turn was given.
class Recording_method : public Phase_method {
  public:
    Recording_method(double weight, bool wants, const Phase_method* partner = nullptr)
        : weight_(weight), wants_(wants), partner_(partner) {}

    std::optional<int32_t> next_target(const Phase_state&, double) const override {
        return wants_ && given < 0 ? std::optional<int32_t>(3) : std::nullopt;
    }
    bool attempt(Phase_state&, const Phase_budget& budget) override {
        given = budget.seconds_left();
        return false;
    }
    double weight() const override { return weight_; }
    const Phase_method* shares_turns_of() const override { return partner_; }

    double given = -1; // seconds of the turn, -1 before it

  private:
    double weight_;
    bool wants_;
    const Phase_method* partner_;
};

TEST(ExactSchedule, SharesTheTimeByWeightAndSplitsASharedMethodsWeight) {
    struct Case {
        bool sharer_wants;
        double tabu, sharer, lower, upper; // the expected seconds of each turn out of 7
    };
    const Case cases[] = {{false, 3, -1, 3, 1}, {true, 1.5, 1.5, 3, 1}};
    for (const Case& c : cases) {
        best_color_num = 5;
        Phase_state state;
        state.bound.value = 2;
        Recording_method tabu(3, true);
        Recording_method sharer(5, c.sharer_wants, &tabu); // its own weight does not count
        Recording_method lower(3, true);
        Recording_method upper(1, true);
        Phase_budget budget(7);
        run_schedule(state, {&tabu, &sharer, &lower, &upper}, budget);
        const char* name = c.sharer_wants ? "sharing" : "alone";
        EXPECT_NEAR(tabu.given, c.tabu, 0.05) << name;
        EXPECT_NEAR(sharer.given, c.sharer, 0.05) << name;
        EXPECT_NEAR(lower.given, c.lower, 0.05) << name;
        EXPECT_NEAR(upper.given, c.upper, 0.05) << name;
    }
}

} // namespace
