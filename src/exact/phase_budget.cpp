// The phase's budget and its clock. Reads the search's clock (through seconds_since_start) on
// the search's thread, and only the thread's own processor clock on a thread of the phase.
// Each test of a budget on the search's thread gives a host its turn (stop_requested).
#include "exact/phase_budget.h"

#include "exact/phase_board.h"
#include "state/shared_state.h"
#include "state/stop_flags.h"

#include <ctime>

static thread_local Phase_thread_clock* thread_clock = nullptr;

void use_phase_thread_clock(Phase_thread_clock* clock) {
    thread_clock = clock;
}

Phase_thread_clock* phase_thread_clock() {
    return thread_clock;
}

double thread_processor_seconds() {
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double phase_seconds() {
    if (!thread_clock) return seconds_since_start();
    return thread_clock->start + (thread_processor_seconds() - thread_clock->thread_start);
}

double phase_progress_seconds() {
    if (!thread_clock) return progress_seconds_since_start();
    return phase_seconds();
}

Attempt_aim_scope::Attempt_aim_scope(Attempt_aim::End end, int32_t k, int32_t degree) {
    if (thread_clock) thread_clock->aim = {end, k, degree, false};
}

Attempt_aim_scope::~Attempt_aim_scope() {
    if (thread_clock) thread_clock->aim = {};
}

Phase_budget::Phase_budget(double seconds, bool interruptible)
    : end_(phase_seconds() + seconds), interruptible_(interruptible) {}

// On the search's thread the host has its turn at the test (stop_requested); the phase's own
// threads read the flag alone, the thread that waits for them giving the host its turns.
// News is weighed against the attempt's aim once, under the board's lock; what remains worth
// finishing goes on with the news taken in as seen.
bool Phase_budget::interrupted() const {
    if (!interruptible_ || !thread_clock || !thread_clock->news) return false;
    const uint64_t news = thread_clock->news->load(std::memory_order_relaxed);
    if (news == thread_clock->seen) return false;
    Attempt_aim& aim = thread_clock->aim;
    if (aim.end == Attempt_aim::End::none || aim.ended || !thread_clock->board) return true;
    if (!thread_clock->board->worth_finishing(aim)) {
        aim.ended = true;
        return true;
    }
    thread_clock->seen = news;
    return false;
}

bool Phase_budget::stopped() const {
    if (!thread_clock) return stop_requested();
    return search_stop_requested || interrupted();
}

bool Phase_budget::exhausted() const {
    return stopped() || !(phase_seconds() < end_);
}

double Phase_budget::seconds_left() const {
    if (stopped()) return 0;
    const double left = end_ - phase_seconds();
    return left > 0 ? left : 0;
}
