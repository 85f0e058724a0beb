// The schedule of the exact phase: round robin over the methods, the time left shared equally
// among those that have a target, each failure remembered with the share it had.
#include "exact/exact_phase.h"

#include "state/shared_state.h"

namespace {

// A method with the target and the share of its last failed attempt.
struct Turn {
    Phase_method* method;
    std::optional<int32_t> failed_target;
    double failed_share = 0;

    // Whether the method would try something new, or an old target with more time than before.
    bool wants(const Phase_state& state, double share) const {
        const std::optional<int32_t> target = method->next_target(state);
        return target && (method->resumes() || target != failed_target || share > failed_share);
    }
};

} // namespace

// The share of the time left for each method that wants it: left / k for the largest k such that
// at least k methods want that share (a method that wants nothing at one share may want a larger
// one). 0 when no method wants even the whole time left.
static double share_among_wanting(const std::vector<Turn>& turns, const Phase_state& state, double left) {
    for (std::size_t k = turns.size(); k >= 1; --k) {
        const double share = left / static_cast<double>(k);
        std::size_t count = 0;
        for (const Turn& turn : turns) count += turn.wants(state, share);
        if (count >= k) return share;
    }
    return 0;
}

void run_schedule(Phase_state& state, const std::vector<Phase_method*>& methods, Phase_budget& budget) {
    std::vector<Turn> turns;
    for (Phase_method* method : methods) turns.push_back({method, std::nullopt, 0});
    std::size_t next = 0;
    while (!state.settled() && !budget.exhausted()) {
        const double share = share_among_wanting(turns, state, budget.seconds_left());
        if (!(share > 0)) return;
        while (!turns[next].wants(state, share)) next = (next + 1) % turns.size();
        Turn& turn = turns[next];
        const std::optional<int32_t> target = turn.method->next_target(state);
        if (turn.method->attempt(state, Phase_budget(share))) {
            turn.failed_target.reset();
        } else {
            turn.failed_target = target;
            turn.failed_share = share;
        }
        next = (next + 1) % turns.size();
    }
}

bool Phase_state::settled() const {
    return best_color_num <= static_cast<uint64_t>(bound.value);
}
