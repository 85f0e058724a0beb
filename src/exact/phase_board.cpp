// The shared bounds of the threads of the exact phase. Every change goes through lock_: a
// colouring is checked and committed, a refutation raises the bound and keeps its proof files,
// a query or a table takes its room, all under the one lock, and each change that matters to
// the other threads counts as news, which ends their running attempts (phase_budget.h).
#include "exact/phase_board.h"

#include "exact/phase_budget.h"
#include "exact/proof_files.h"
#include "state/memory_admission.h"
#include "state/messages.h"
#include "state/shared_state.h"
#include "state/stop_flags.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <sstream>

// How long a waiting thread sleeps between two looks at the stop flag, which a signal handler
// sets without notifying.
static constexpr std::chrono::milliseconds stop_poll_interval{20};

// Lines without the prefix come back unchanged. For thread 2, "c exact time 5" becomes "c exact
// thread 2 time 5".
std::string thread_line(const std::string& line, unsigned thread) {
    static const std::string prefix = "c exact ";
    if (!line.starts_with(prefix)) return line;
    return prefix + "thread " + std::to_string(thread) + " " + line.substr(prefix.size());
}

// The source is left without a board, so its destructor gives nothing back; otherwise the same
// bytes would leave reserved_ twice.
Memory_ticket::Memory_ticket(Memory_ticket&& other) noexcept : board_(other.board_), bytes_(other.bytes_) {
    other.board_ = nullptr;
    other.bytes_ = 0;
}

// The room this ticket already holds goes back first. Without the self-assignment test, a ticket
// assigned to itself would give up its room and end empty.
Memory_ticket& Memory_ticket::operator=(Memory_ticket&& other) noexcept {
    if (this == &other) return *this;
    release();
    board_ = other.board_;
    bytes_ = other.bytes_;
    other.board_ = nullptr;
    other.bytes_ = 0;
    return *this;
}

Memory_ticket::~Memory_ticket() {
    release();
}

// Giving room back takes the board's lock_, which is not recursive, so a ticket that holds room
// must not be destroyed or overwritten by a thread holding that lock.
void Memory_ticket::release() {
    if (board_) board_->release(bytes_);
    board_ = nullptr;
    bytes_ = 0;
}

Phase_board::Phase_board(const Proved_bound& bound, const Incumbent_check& check, unsigned threads, uint64_t room,
                         std::string room_limit)
    : bound_(bound), check_(check), threads_(threads), room_(room), room_limit_(std::move(room_limit)) {}

void Phase_board::sync(Board_view& view) {
    const std::lock_guard<std::mutex> held(lock_);
    view.bound = bound_;
    view.colours = best_color_num;
    // version_ starts at 1 and a fresh view at 0, so the first sync always copies the colouring;
    // later ones copy it only after a commit.
    if (view.incumbent_version != version_) {
        view.incumbent.assign(best_vertex_color.begin(), best_vertex_color.end());
        view.incumbent_version = version_;
    }
    // News is counted under lock_ too, so the count marked as seen matches exactly the bounds just
    // copied.
    if (Phase_thread_clock* clock = phase_thread_clock()) clock->seen = news_.load();
}

// The caller holds lock_. Running attempts notice the new count when they next test their budget;
// the notification is for threads asleep on changed_.
void Phase_board::announce() {
    news_.fetch_add(1);
    changed_.notify_all();
}

// The colours of a colouring of vertices 1..n (n+1 slots, colours 0, 1, ...); 0 for none.
static uint64_t colours_of(const std::vector<int32_t>& colour) {
    // Slot 0 belongs to no vertex and is skipped. The result is the highest colour plus one, not
    // the number of distinct colours: vertices coloured 0, 2, 2 give 3.
    if (colour.size() < 2) return 0;
    return static_cast<uint64_t>(*std::max_element(colour.begin() + 1, colour.end())) + 1;
}

bool Phase_board::commit(const std::vector<int32_t>& colour, const char* method, bool verbose, Board_view& view) {
    bool settled = false;
    {
        const std::lock_guard<std::mutex> held(lock_);
        std::ostringstream line;
        const uint64_t colours = colours_of(colour);
        if (colours >= best_color_num) {
            // Another thread got there first: the target is settled all the same.
            settled = true;
            line << "c exact " << method << " coloured: colours " << colours << ", no fewer than the incumbent's "
                 << best_color_num << "\n";
        } else if (int unread = 0; commit_checked_colouring(colour, check_, &unread)) {
            settled = true;
            ++version_;
            announce();
            line << "c exact time " << best_time << " " << method << " coloured: colours " << best_color_num
                 << " bound " << bound_.value << "\n";
        } else if (unread == 0) {
            line << "c exact " << method << " colouring refused by the check\n";
        } else {
            line << "c exact " << method << " colouring not checked: " << message::verify_in_file_error << ": "
                 << std::strerror(unread) << "; kept to be checked again at the end of the phase\n";
            // Only the colouring with the fewest colours is kept, and on a tie the earlier one
            // stays. Its time is taken now, on the finder's own clock, because the later check
            // runs on another.
            if (unchecked_.empty() || colours < colours_of(unchecked_)) {
                unchecked_ = colour;
                unchecked_method_ = method;
                unchecked_time_ = phase_seconds();
            }
        }
        // Written directly because say would take lock_ a second time.
        if (verbose) std::cerr << thread_line(line.str(), view.thread) << std::flush;
    }
    // sync locks for itself, so it must come after the block above has let go. After a refusal the
    // view stays as it was.
    if (settled) sync(view);
    return settled;
}

// An equal or lower bound changes nothing on the board, but the caller's view is still brought up
// to date. When the files cannot be kept the bound rises all the same, and the failure is
// remembered.
void Phase_board::raise(const Proved_bound& proved, Proof_files* proof, Board_view& view) {
    {
        const std::lock_guard<std::mutex> held(lock_);
        if (proved.value > bound_.value) {
            bound_ = proved;
            if (proof && !proof->keep()) proof_failed_ = true;
            announce();
        }
    }
    sync(view);
}

void Phase_board::wait_until_done() {
    wait_for_done(threads_, std::nullopt);
}

bool Phase_board::wait_until_done(unsigned threads, std::chrono::steady_clock::duration limit) {
    return wait_for_done(threads, std::chrono::steady_clock::now() + limit);
}

bool Phase_board::wait_for_done(unsigned threads, std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::unique_lock<std::mutex> held(lock_);
    while (done_ < threads) {
        if (deadline && std::chrono::steady_clock::now() >= *deadline) return false;
        // The lock is dropped while the host has its turn, so that running threads can go on using
        // the board. done_ is tested again afterwards because a notification sent in between would
        // have been missed.
        held.unlock();
        stop_requested();
        held.lock();
        if (done_ < threads) changed_.wait_for(held, stop_poll_interval);
    }
    return true;
}

void Phase_board::commit_unchecked(bool verbose) {
    if (unchecked_.empty()) return;
    // A temporary clock starts at the time of the finding, so phase_seconds() reads about 12.5 for
    // a colouring found at 12.5, however late this runs. It has no news, so nothing interrupts it.
    Phase_thread_clock clock{unchecked_time_, thread_processor_seconds(), nullptr, 0, nullptr, {}};
    use_phase_thread_clock(&clock);
    Board_view view;
    // Moved out first because commit may fill unchecked_ again if the instance still cannot be
    // read.
    const std::vector<int32_t> kept = std::move(unchecked_);
    unchecked_.clear();
    commit(kept, unchecked_method_, verbose, view);
    use_phase_thread_clock(nullptr);
}

// Call with lock_ held; reserved_ never exceeds room_, so the subtraction cannot wrap. With a room
// of 1000, 600 reserved and 300 measured, 300 is left.
uint64_t Phase_board::room_left() const {
    const uint64_t pooled = room_ - reserved_;
    return std::min(pooled, measure_memory_room().bytes);
}

// The waiting caller has already counted itself in waiting_, so false means that nobody is left to
// bring news or return room.
bool Phase_board::others_running() const {
    return waiting_ + done_ < threads_;
}

static std::string shortfall_text(uint64_t need, uint64_t left, const std::string& limit) {
    return "needs about " + std::to_string(need >> 20) + " MiB, " + std::to_string(left >> 20) + " MiB left (" + limit +
           ")";
}

Room_grant Phase_board::reserve(uint64_t bytes) {
    std::unique_lock<std::mutex> held(lock_);
    const Phase_thread_clock* clock = phase_thread_clock();
    const uint64_t seen = clock ? clock->seen : news_.load();
    ++waiting_;
    Room_grant grant;
    for (;;) {
        const uint64_t left = room_left();
        if (bytes <= left) {
            reserved_ += bytes;
            grant.answer = Room_answer::granted;
            // grant.ticket is still empty here, so the assignment releases nothing and does not
            // try to take lock_ again.
            grant.ticket = Memory_ticket(this, bytes);
            break;
        }
        const std::string why =
            shortfall_text(bytes, left, room_limit_ + ", shared by " + std::to_string(threads_) + " threads");
        // The reason stays that of the first shortfall while the thread waits; only a refusal
        // replaces it with current figures.
        if (!grant.waited) grant.why = why;
        // left + reserved_ is what would be free with every ticket returned. With a room of 1000,
        // 700 reserved and 100 left, a request for 900 is refused at once, while one for 500 waits
        // as long as another thread runs.
        if (bytes > std::min(room_, left + reserved_) || !others_running()) {
            grant.answer = Room_answer::refused;
            grant.why = why;
            break;
        }
        if (search_stop_requested || news_.load() != seen) {
            grant.answer = Room_answer::gave_up;
            break;
        }
        grant.waited = true;
        // This thread now counts as waiting, which may leave the others with nobody to wait for,
        // so they are woken to look again.
        changed_.notify_all();
        // The timed wait also catches changes in the measured memory, which notify nobody.
        changed_.wait_for(held, stop_poll_interval);
    }
    --waiting_;
    return grant;
}

void Phase_board::release(uint64_t bytes) {
    const std::lock_guard<std::mutex> held(lock_);
    reserved_ -= bytes;
    changed_.notify_all();
}

// Also ends when the incumbent's colours meet the bound, as nothing is left to improve. That, or
// every thread waiting or ended, returns false unless there is news or a stop.
bool Phase_board::wait_for_news(uint64_t seen) {
    std::unique_lock<std::mutex> held(lock_);
    ++waiting_;
    changed_.notify_all();
    while (!search_stop_requested && news_.load() == seen && others_running() &&
           best_color_num > static_cast<uint64_t>(bound_.value))
        changed_.wait_for(held, stop_poll_interval);
    --waiting_;
    return search_stop_requested || news_.load() != seen;
}

void Phase_board::thread_done(double seconds) {
    const std::lock_guard<std::mutex> held(lock_);
    busiest_ = std::max(busiest_, seconds);
    ++done_;
    // Wakes both the thread waiting for the end and those whose last running partner this may have
    // been.
    changed_.notify_all();
}

void Phase_board::say(const std::string& line) {
    const std::lock_guard<std::mutex> held(lock_);
    std::cerr << line + "\n" << std::flush;
}

void Phase_board::proof_failed() {
    const std::lock_guard<std::mutex> held(lock_);
    proof_failed_ = true;
}

void Phase_board::colourable_core_found(int32_t k, int32_t degree) {
    const std::lock_guard<std::mutex> held(lock_);
    // A new entry starts at 0, which stands for none, so a recorded degree must be above 0. With
    // 30 recorded, 35 changes nothing, while 25 replaces it and counts as news.
    int32_t& least = colourable_degree_[k];
    if (least != 0 && least <= degree) return;
    least = degree;
    announce();
}

int32_t Phase_board::colourable_core(int32_t k) {
    const std::lock_guard<std::mutex> held(lock_);
    const auto found = colourable_degree_.find(k);
    return found == colourable_degree_.end() ? 0 : found->second;
}

// Takes lock_, so a budget must not be tested while holding it. With the bound at 10 and an
// incumbent of 13 colours, k from 10 to 12 is worth finishing; a lower end must also ask a core of
// degree strictly below the one recorded for k.
bool Phase_board::worth_finishing(const Attempt_aim& aim) {
    const std::lock_guard<std::mutex> held(lock_);
    if (aim.k < bound_.value || static_cast<uint64_t>(aim.k) >= best_color_num) return false;
    if (aim.end != Attempt_aim::End::lower) return true;
    const auto found = colourable_degree_.find(aim.k);
    return found == colourable_degree_.end() || aim.degree < found->second;
}

double Phase_board::busiest_seconds() {
    const std::lock_guard<std::mutex> held(lock_);
    return busiest_;
}

Proved_bound Phase_board::bound() {
    const std::lock_guard<std::mutex> held(lock_);
    return bound_;
}

bool Phase_board::proof_has_failed() {
    const std::lock_guard<std::mutex> held(lock_);
    return proof_failed_;
}
