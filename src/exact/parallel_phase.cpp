// The exact phase on N threads. Each thread runs a schedule (exact_schedule.cpp) over methods of
// its own on a copy of the whole graph, within -x seconds of its own processor time:
//
// - thread 0 runs the phase's own schedule, the same methods with the same weights and seed as
//   on the search's thread, so that N threads never lose the work of one;
// - the other threads add, in turn: a lower end asking K = L in another solver configuration,
//   starting one core further out (a portfolio on the query that holds the bound back, over
//   several cores at once), the tabu and evolutionary searches with the thread's own seed, the
//   upper end K = C-1 alone, a lower end asking K = L+1 (whose refutation proves L+2 at once),
//   a lower end two cores further out, and so on (thread_plan); they join thread 0 once the
//   phase has run for a moment (others_delay), unless it has settled by then.
//
// A colouring found on any thread is checked and committed, a refutation raises the bound, a
// dense core found colourable is passed over by every lower end, on the one board
// (phase_board.h); such a change ends the other threads' running attempts that it leaves
// worthless (a K that left the gap, a core as dense as one found colourable), whose threads
// then take in the new bounds and go on; the others run on. A thread
// with nothing to ask waits for news, and ends when every other thread waits or has ended.
// Reads no clock but each thread's own processor clock, and the wall clock for the moment the
// others join; draws no number but from the methods' own generators, each seeded from -s and
// the thread's number.
#include "exact/parallel_phase.h"

#include "exact/evolution_method.h"
#include "exact/sat_method.h"
#include "exact/tabu_method.h"
#include "state/memory_admission.h"
#include "state/stop_flags.h"
#include "state/temporary_files.h"

#include <chrono>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace {

enum class Role { all, lower, local, upper };

struct Thread_plan {
    Role role = Role::all;
    Sat_variant variant; // lower and upper: the K asked and the solver's configuration
};

// Threads 1, 2, ... take the roles of one turn of six, each turn asking one K further up and
// giving the portfolio two more configurations.
Thread_plan thread_plan(unsigned thread) {
    if (thread == 0) return {};
    const auto turn = static_cast<int32_t>((thread - 1) / 6);
    switch ((thread - 1) % 6) {
    case 0:
        return {Role::lower, {0, 2 * turn + 1, 1, 1.4}};
    case 1:
    case 5:
        return {Role::local, {}};
    case 2:
        return {Role::upper, {0, 2 * static_cast<int32_t>(thread), 0, 2, true}};
    case 3:
        return {Role::lower, {turn + 1, 4 * turn + 5, 1, 1.7}};
    default:
        return {Role::lower, {0, 2 * turn + 2, 2, 1.2}};
    }
}

// The seed of a thread's own generators: -s for thread 0, as on the search's thread, and for
// the others a value that no seed of another thread shares.
uint64_t thread_seed(uint32_t seed, unsigned thread) {
    return uint64_t{seed} + (uint64_t{thread} << 32);
}

// One thread's state and methods.
class Phase_thread {
  public:
    Phase_thread(const Phase_state& start, const Phase_settings& settings, Phase_board& board, unsigned thread)
        : state_(start), plan_(thread_plan(thread)), seconds_(static_cast<double>(settings.seconds)),
          tabu_(thread_seed(settings.seed, thread), seconds_), evolution_(thread_seed(settings.seed, thread), tabu_),
          lower_(Sat_method::End::lower, history_, plan_.variant),
          upper_(Sat_method::End::upper, history_, plan_.variant) {
        state_.board = &board;
        state_.thread = thread;
        state_.view.thread = thread;
    }

    // The thread's phase, from its start to its end.
    void run(double phase_start) {
        Phase_board& board = *state_.board;
        Phase_thread_clock clock{phase_start, thread_processor_seconds(), &board.news(), 0, &board, {}};
        use_phase_thread_clock(&clock);
        state_.sync();
        Phase_budget budget(seconds_, false); // news ends the thread's attempts, not its phase
        const std::vector<Phase_method*> methods = methods_of_plan();
        for (;;) {
            run_schedule(state_, methods, budget);
            if (state_.settled() || budget.exhausted() || !board.wait_for_news(clock.seen)) break;
        }
        // The thread's queries and tables give back their room before it counts as done.
        history_.live.clear();
        board.thread_done(thread_processor_seconds() - clock.thread_start);
        use_phase_thread_clock(nullptr);
    }

  private:
    std::vector<Phase_method*> methods_of_plan() {
        switch (plan_.role) {
        case Role::lower:
            return {&lower_};
        case Role::upper:
            return {&upper_};
        case Role::local:
            return {&tabu_, &evolution_};
        default:
            return {&tabu_, &evolution_, &lower_, &upper_};
        }
    }

    Phase_state state_;
    Thread_plan plan_;
    double seconds_;
    Sat_history history_;
    Tabu_method tabu_;
    Evolution_method evolution_;
    Sat_method lower_;
    Sat_method upper_;
};

// Thread 0 runs alone for this long of wall-clock time before the others join it: a phase that
// settles at once (most graphs whose phase runs at all) never pays for starting them, copying
// the graph for each and waiting for each to leave its first query.
constexpr std::chrono::milliseconds others_delay{50};

} // namespace

std::string thread_role_name(unsigned thread) {
    const Thread_plan plan = thread_plan(thread);
    switch (plan.role) {
    case Role::lower:
        return "lower L+" + std::to_string(plan.variant.offset) + " solver " + std::to_string(plan.variant.solver) +
               " core step " + std::to_string(plan.variant.core_step) + " growth " +
               std::to_string(plan.variant.core_growth).substr(0, 3);
    case Role::upper:
        return "upper solver " + std::to_string(plan.variant.solver);
    case Role::local:
        return "local";
    default:
        return "all";
    }
}

Exact_outcome run_parallel_phase(const Phase_state& start, const Phase_settings& settings) {
    const Memory_room room = measure_memory_room();
    Phase_board board(start.bound, start.check, settings.threads, room.bytes, room.limit);
    if (settings.verbose) {
        board.say("c exact phase on " + std::to_string(settings.threads) + " threads, memory room " +
                  std::to_string(room.bytes >> 20) + " MiB (" + room.limit + ")");
        for (unsigned t = 0; t < settings.threads; ++t)
            board.say("c exact thread " + std::to_string(t) + " runs " + thread_role_name(t));
    }
    std::vector<std::unique_ptr<Phase_thread>> threads;
    std::vector<std::thread> running;
    const double phase_start = start.phase_end - static_cast<double>(settings.seconds);
    // Starts threads from .. to-1, each with its own copy of start; returns how many started.
    const auto start_threads = [&](unsigned from, unsigned to) {
        // The threads start with the ending signals held, so that a signal reaches the thread
        // that waits for them below, never one in the middle of a query.
        const Signals_held held;
        unsigned started = 0;
        for (unsigned t = from; t < to; ++t) {
            threads.push_back(std::make_unique<Phase_thread>(start, settings, board, t));
            try {
                running.emplace_back([worker = threads.back().get(), phase_start] { worker->run(phase_start); });
                ++started;
            } catch (const std::system_error&) {
                board.thread_done(); // a thread the system would not start counts as ended
            }
        }
        return started;
    };
    if (start_threads(0, 1) == 1 && board.wait_until_done(1, others_delay)) {
        for (unsigned t = 1; t < settings.threads; ++t) board.thread_done(); // never needed
    } else {
        start_threads(1, settings.threads);
    }
    board.wait_until_done();
    for (std::thread& thread : running) thread.join();
    threads.clear(); // the methods go, and with them every file that the queries held open
    board.commit_unchecked(settings.verbose);
    Exact_outcome outcome;
    outcome.bound = board.bound();
    outcome.proof_failed = board.proof_has_failed();
    outcome.busiest_seconds = board.busiest_seconds();
    return outcome;
}
