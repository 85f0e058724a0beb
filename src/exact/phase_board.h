// What the threads of the exact phase (-j N, N > 1) share while they run: the lower bound, the
// incumbent and the memory room, under one lock.
#pragma once

#include "exact/incumbent.h"
#include "exact/phase_budget.h"
#include "exact/proved_bound.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class Proof_files;
class Phase_board;

// Bytes of the shared memory room held by one query or table while it lives; released when
// the ticket goes. An empty ticket (no board: the phase on the search's thread) holds nothing.
class Memory_ticket {
  public:
    Memory_ticket() = default;
    Memory_ticket(Phase_board* board, uint64_t bytes) : board_(board), bytes_(bytes) {}
    Memory_ticket(Memory_ticket&& other) noexcept;
    Memory_ticket& operator=(Memory_ticket&& other) noexcept;
    ~Memory_ticket();
    Memory_ticket(const Memory_ticket&) = delete;
    Memory_ticket& operator=(const Memory_ticket&) = delete;

  private:
    void release();

    Phase_board* board_ = nullptr;
    uint64_t bytes_ = 0;
};

// How a request for room ended: granted (the ticket holds it), refused for good (more than the
// room holds even with every other ticket given back), or given up while waiting for other
// threads to give room back (news, a stop, or every other thread waiting or done).
enum class Room_answer { granted, refused, gave_up };

struct Room_grant {
    Room_answer answer = Room_answer::refused;
    Memory_ticket ticket;
    std::string why;     // when it waited, was refused or gave up: "needs about A MiB, B MiB left (LIMIT)"
    bool waited = false; // it waited for other threads to give room back
};

// A thread's view of the shared state, taken in by sync: the bound, the incumbent's colours and
// its colouring (one colour per instance vertex, n+1 slots).
struct Board_view {
    Proved_bound bound;
    uint64_t colours = 0;
    std::vector<int32_t> incumbent;
    uint64_t incumbent_version = 0; // the board's version of incumbent, 0 before the first copy
    unsigned thread = 0;            // the viewing thread's number, named in its lines under -v
};

// A line of -v as a thread of the phase writes it: "c exact thread T ..." for "c exact ...".
std::string thread_line(const std::string& line, unsigned thread);

// The shared bounds. Invariants, under lock_: bound_ only rises and is at least the clique's;
// the incumbent (best_vertex_color, best_color_num, best_time of the shared state) changes only
// through commit, which runs the solver's own check first; news_ counts every rise of bound_
// and every new incumbent, version_ the new incumbents; reserved_ is the sum of the bytes of
// the live tickets, never above room_; waiting_ and done_ count the threads waiting in
// wait_for_news (or for room) and those that have ended. Writes to standard error go through
// say, one whole line at a time under lock_.
class Phase_board {
  public:
    Phase_board(const Proved_bound& bound, const Incumbent_check& check, unsigned threads, uint64_t room,
                std::string room_limit);

    // Copies what changed into view and marks the news as seen on the calling thread's clock.
    void sync(Board_view& view);
    // Commits colour (one colour per instance vertex, n+1 slots) when it has fewer colours than
    // the incumbent and passes the check. Returns whether the incumbent now has at most colour's
    // colours: committed, or another thread's was as good already; false when the check refused
    // it. Says which under -v.
    bool commit(const std::vector<int32_t>& colour, const char* method, bool verbose, Board_view& view);
    // Raises the bound to proved when it is more; then keeps proof's files (none: null). The
    // files of a refutation that does not raise the bound are dropped with proof.
    void raise(const Proved_bound& proved, Proof_files* proof, Board_view& view);
    // Room for bytes more, waiting while other threads hold the room it lacks.
    Room_grant reserve(uint64_t bytes);
    // Waits until news the thread has not seen, a stop, or every other thread waits or has
    // ended; returns whether there is news (or a stop) to act on.
    bool wait_for_news(uint64_t seen);
    // The calling thread's phase has ended, after `seconds` of its processor time (0 for a
    // thread that never started).
    void thread_done(double seconds = 0);
    // The most processor seconds that a thread spent, once all have ended.
    double busiest_seconds();
    // Waits until every thread has ended, giving a host its turns at the stop flag
    // (stop_requested) meanwhile: the thread that started the phase's threads calls it.
    void wait_until_done();
    // The same wait for `threads` threads, for at most `limit` of wall-clock time; returns
    // whether they have ended.
    bool wait_until_done(unsigned threads, std::chrono::steady_clock::duration limit);
    // Once every thread has ended (its queries' files closed), checks again the colouring whose
    // check could not read the instance, and commits it when it passes; its time is that of
    // its finding.
    void commit_unchecked(bool verbose);
    // Writes line (and a line feed) on standard error.
    void say(const std::string& line);
    void proof_failed();
    // The lower ends' news of a core denser than the K-core that has a k-colouring: every core at
    // least that dense has one too, so none of them is worth a query at k.
    void colourable_core_found(int32_t k, int32_t degree);
    // The least degree of a core found k-colourable so far, 0 for none.
    int32_t colourable_core(int32_t k);
    // Whether an attempt after aim can still move a bound: a lower end's k is at least the bound,
    // below the incumbent's colours, and its core is less dense than any found k-colourable; an
    // upper end's k is below the incumbent's colours and at least the bound.
    bool worth_finishing(const Attempt_aim& aim);

    const std::atomic<uint64_t>& news() const { return news_; }
    Proved_bound bound();
    bool proof_has_failed();

  private:
    friend class Memory_ticket;
    void release(uint64_t bytes);
    // The room left to a request now: the room less the tickets, and no more than the memory
    // admission finds left to the process.
    uint64_t room_left() const;
    // Whether a waiting thread can hope for news: some thread neither waits nor has ended.
    bool others_running() const;
    // Waits until `threads` threads have ended or the deadline (none: no end) has passed.
    bool wait_for_done(unsigned threads, std::optional<std::chrono::steady_clock::time_point> deadline);
    void announce();

    std::mutex lock_;
    std::condition_variable changed_;
    std::atomic<uint64_t> news_ = 0;
    Proved_bound bound_;
    Incumbent_check check_;
    unsigned threads_;
    uint64_t room_;
    std::string room_limit_;
    uint64_t reserved_ = 0;
    uint64_t version_ = 1;
    unsigned waiting_ = 0;
    unsigned done_ = 0;
    bool proof_failed_ = false;
    double busiest_ = 0;
    std::map<int32_t, int32_t> colourable_degree_; // k -> the least degree of a core found k-colourable
    // The colouring with the fewest colours whose check could not read the instance (empty for
    // none), its method, and the phase's time on the thread that found it.
    std::vector<int32_t> unchecked_;
    const char* unchecked_method_ = nullptr;
    double unchecked_time_ = 0;
};
