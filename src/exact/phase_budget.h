// The processor time that the exact phase may still use, the stop that a signal requests, and
// the clock that both read.
//
// The phase's clock: when the phase runs on the thread of the search (-j 1), it is
// seconds_since_start(), as every reported time is, so a run under a deterministic clock repeats
// itself. On the phase's own threads (-j N, N > 1) it is the phase's start, as the search's clock
// read it, plus the processor seconds of the calling thread since it began (CLOCK_THREAD_CPUTIME_ID),
// so that each thread spends its own budget. Each reading of a budget reads the clock once.
#pragma once

#include <atomic>
#include <cstdint>

class Phase_board;

// What the calling thread's running attempt is after: a lower end refuting k colours on the
// core of that degree, or an upper end (a query or a local search) reaching k colours. News that
// leaves such an attempt worth finishing (Phase_board::worth_finishing) does not end it; an
// attempt without an aim ends at any news.
struct Attempt_aim {
    enum class End { none, lower, upper };
    End end = End::none;
    int32_t k = 0;
    int32_t degree = 0; // lower: the degree of the core asked
    bool ended = false; // news made it worthless; the bounds only move on, so it stays so
};

// The clock of one thread of the phase, and the news that interrupts its attempts: news counts
// the moves of the shared bounds, seen is the count that the thread last took in. While seen
// differs, every budget made interruptible (the default) reads as exhausted, unless the board
// finds the attempt's aim still worth finishing, which takes the news in as seen.
struct Phase_thread_clock {
    double start = 0;        // the phase's start, in seconds_since_start()'s seconds
    double thread_start = 0; // the thread's processor seconds when it began
    const std::atomic<uint64_t>* news = nullptr;
    uint64_t seen = 0;
    Phase_board* board = nullptr; // the board whose news it is, for the aim's worth
    Attempt_aim aim;
};

// The aim of the calling thread's attempts while it lives; nothing on the search's thread.
class Attempt_aim_scope {
  public:
    Attempt_aim_scope(Attempt_aim::End end, int32_t k, int32_t degree = 0);
    ~Attempt_aim_scope();
    Attempt_aim_scope(const Attempt_aim_scope&) = delete;
    Attempt_aim_scope& operator=(const Attempt_aim_scope&) = delete;
};

// Makes clock the phase's clock of the calling thread (nullptr: seconds_since_start() again).
// The clock must outlive its use; the thread alone writes its seen.
void use_phase_thread_clock(Phase_thread_clock* clock);

// The calling thread's clock of the phase, nullptr on the search's thread.
Phase_thread_clock* phase_thread_clock();

// The phase's clock on the calling thread, in seconds since the search's start. Reads one clock.
double phase_seconds();

// The phase's clock for the figures of -v alone: on the search's thread
// progress_seconds_since_start(), which does not call clock(), so that -v adds no call of it; on
// a thread of the phase, phase_seconds().
double phase_progress_seconds();

// The processor seconds of the calling thread (CLOCK_THREAD_CPUTIME_ID).
double thread_processor_seconds();

class Phase_budget {
  public:
    // A budget that ends `seconds` processor seconds after now. Unless interruptible is false,
    // news from another thread of the phase ends it too.
    explicit Phase_budget(double seconds, bool interruptible = true);

    // True once the phase must end: its time is used up, SIGINT/SIGTERM asked for a stop, or
    // (interruptible, on a thread of the phase) another thread moved a bound.
    bool exhausted() const;

    // Processor seconds left, 0 once exhausted.
    double seconds_left() const;

    // Processor seconds since start_t at which the phase ends.
    double end() const { return end_; }

    // Whether news from another thread of the phase ends this budget (before its time).
    bool interrupted() const;

  private:
    // A stop asked for, or news for an interruptible budget.
    bool stopped() const;

    double end_;
    bool interruptible_;
};
