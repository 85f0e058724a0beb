// The exact phase: after a search that ended without proving its colouring optimal, complete
// methods try, within a budget of processor time, to raise the lower bound and to find
// colourings with fewer colours, until the two meet.
#pragma once

#include "exact/core_graph.h"
#include "exact/incumbent.h"
#include "exact/phase_board.h"
#include "exact/phase_budget.h"
#include "exact/proved_bound.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the run asks of the phase: the driver fills it from the command line.
struct Phase_settings {
    int64_t seconds = 0;    // -x: processor seconds of the phase, 0 for none
    uint32_t seed = 1;      // -s (1 without it): seeds the methods' own generators
    bool verbose = false;   // -v: a line on standard error per attempt
    std::string proof_file; // -P: the prefix of the proof files, empty for none
    unsigned threads = 1;   // -j: the threads of the phase; 1 runs it on the search's thread
};

// What the phase's methods share while it runs. On the search's thread (no board) the incumbent
// is the shared state's; on a thread of the phase (-j N) each thread has its own Phase_state,
// whose bound and incumbent are its view of the board's, taken in by sync.
struct Phase_state {
    Core_graph graph;            // the whole instance graph, vertex v at index v-1
    std::vector<int32_t> clique; // best_clique, as indices of graph
    Proved_bound bound;          // raised by a method that proves more; with a board, view.bound
    double phase_end = 0;        // processor seconds since start at which the phase's budget ends
    Incumbent_check check;       // the solver's own check, for commit_checked_colouring
    uint32_t seed = 1;           // -s (1 without it): seeds the own generator of a method that draws
    bool verbose = false;        // -v: a line on standard error per attempt
    std::string proof_file;      // -P: the prefix of the proof files, empty for none
    bool proof_failed = false;   // a proof file could not be written (with a board, the board's)
    // The colouring with the fewest colours among those whose check could not read the instance
    // (by vertex, as commit_checked_colouring takes it), and its method; empty when there is none.
    // With a board, the board keeps it.
    std::vector<int32_t> unchecked;
    const char* unchecked_method = nullptr;
    Phase_board* board = nullptr; // the threads' shared bounds; null on the search's thread
    unsigned thread = 0;          // with a board: the thread's number, 0 .. threads-1
    Board_view view;              // with a board: the bound and the incumbent as last taken in

    // The incumbent's colours, and its colour per instance vertex (n+1 slots).
    uint64_t colours() const;
    const std::vector<int32_t>& incumbent() const;
    // Whether the incumbent meets the bound: nothing is left to do.
    bool settled() const;
    // Commits a colouring of graph (one colour per index) through commit_checked_colouring; under -v
    // says so. Returns whether it became the incumbent; with a board, also true when another
    // thread's incumbent has as few colours already (the target is settled all the same). A
    // colouring whose check could not read the instance is kept as unchecked (when it has fewer
    // colours than the one kept so far).
    bool commit(const std::vector<int32_t>& colour, const char* method);
    // Checks the unchecked colouring again, once the phase's files are closed, and commits it
    // when it passes.
    void commit_unchecked();
    // A refutation proved `proved`: the bound rises to it when it is more, and then proof's files
    // (or none) are kept.
    void raise_bound(const Proved_bound& proved, Proof_files* proof);
    // Takes in the board's bound and incumbent; nothing on the search's thread.
    void sync();
    // Writes a line of -v on standard error, whole.
    void say(const std::string& line) const;
    // Room for a method's tables of bytes: on the search's thread, granted when they fit in the
    // room that the memory admission measures now; on a thread of the phase, a share of the
    // board's room, waiting while other threads hold what it lacks.
    Room_grant admit_tables(uint64_t bytes) const;
    // Whether a proof file failed; marks one that did.
    bool proof_has_failed() const { return board ? board->proof_has_failed() : proof_failed; }
    void proof_failure();
};

// One method of the phase's schedule. A method tries one target at a time: a colour count to
// refute or to reach. It keeps what it needs to know of its own earlier attempts.
class Phase_method {
  public:
    virtual ~Phase_method() = default;
    // The colour count that the method would try next with share processor seconds; none when it
    // has nothing worth that much time (a deterministic method that starts afresh gains nothing
    // from a share no larger than the one its last attempt at the target failed with).
    virtual std::optional<int32_t> next_target(const Phase_state& state, double share) const = 0;
    // One attempt at next_target(state, the budget's time) within budget. Returns whether it
    // settled the target: raised the bound past it or committed a colouring with at most that
    // many colours.
    virtual bool attempt(Phase_state& state, const Phase_budget& budget) = 0;
    // The method's weight in the sharing of the time left.
    virtual double weight() const { return 1; }
    // A method whose turns this one shares: while both want a share, each has half of that
    // method's weight and this one's own weight does not count. None for most methods.
    virtual const Phase_method* shares_turns_of() const { return nullptr; }
};

// The schedule, in rounds: at the start of a round the time left is shared among the methods that
// want a share, in proportion to their weights (two that share turns splitting one weight), and
// each of them makes one attempt with its share, in their order. Ends when the bound meets the
// incumbent, the budget is exhausted, or no method wants even the whole time left.
void run_schedule(Phase_state& state, const std::vector<Phase_method*>& methods, Phase_budget& budget);

struct Exact_outcome {
    Proved_bound bound;         // the clique's, or more when the phase proved more
    bool proof_failed = false;  // a proof file of -P could not be written
    double busiest_seconds = 0; // -v: the processor seconds of the phase's busiest thread (-j 1: the process's)
};

// Runs the phase for settings.seconds processor seconds when they are above 0, the search
// holds a colouring that does not meet the clique bound, and no signal ended the search. Reads
// and may replace the incumbent; sets best_time when it does.
Exact_outcome run_exact_phase(const Phase_settings& settings, const Incumbent_check& check);
