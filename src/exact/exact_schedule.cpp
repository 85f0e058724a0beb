// The schedule of the exact phase: rounds over the methods, the time left at the start of a round
// shared by weight among those that want it. On a thread of the phase, the thread takes in the
// shared bounds before each round and each attempt.
#include "exact/exact_phase.h"

#include "state/shared_state.h"

#include <algorithm>

// The weights of the methods in `in`: a method that shares another's turns splits that one's
// weight with it while both are in.
static std::vector<double> weights_of(const std::vector<Phase_method*>& methods, const std::vector<bool>& in) {
    std::vector<double> weight(methods.size());
    for (std::size_t i = 0; i < methods.size(); ++i) weight[i] = methods[i]->weight();
    for (std::size_t i = 0; i < methods.size(); ++i)
        for (std::size_t j = 0; j < methods.size(); ++j)
            if (in[i] && in[j] && methods[i]->shares_turns_of() == methods[j])
                weight[i] = weight[j] = methods[j]->weight() / 2;
    return weight;
}

// The methods that want their share of left, and those shares (0 for the others): start from all
// methods and drop those that want nothing at their share, until every one left wants its share
// (shares only grow as methods drop out).
static std::vector<double> shares_of_wanting(const std::vector<Phase_method*>& methods, const Phase_state& state,
                                             double left) {
    std::vector<bool> in(methods.size(), true);
    std::vector<double> share(methods.size(), 0);
    for (bool dropped = true; dropped;) {
        const std::vector<double> weight = weights_of(methods, in);
        double total = 0;
        for (std::size_t i = 0; i < methods.size(); ++i)
            if (in[i]) total += weight[i];
        dropped = false;
        for (std::size_t i = 0; i < methods.size(); ++i) {
            share[i] = in[i] ? left * weight[i] / total : 0;
            if (in[i] && !methods[i]->next_target(state, share[i])) {
                in[i] = false;
                dropped = true;
            }
        }
    }
    for (std::size_t i = 0; i < methods.size(); ++i)
        if (!in[i]) share[i] = 0;
    return share;
}

void run_schedule(Phase_state& state, const std::vector<Phase_method*>& methods, Phase_budget& budget) {
    for (bool attempted = true; attempted && !state.settled() && !budget.exhausted();) {
        state.sync();
        const std::vector<double> share = shares_of_wanting(methods, state, budget.seconds_left());
        attempted = false;
        for (std::size_t i = 0; i < methods.size() && !state.settled() && !budget.exhausted(); ++i) {
            state.sync();
            if (!(share[i] > 0) || !methods[i]->next_target(state, share[i])) continue;
            methods[i]->attempt(state, Phase_budget(std::min(share[i], budget.seconds_left())));
            attempted = true;
        }
    }
}

bool Phase_state::settled() const {
    return colours() <= static_cast<uint64_t>(bound.value);
}
