// The parallel edge section scan. Reads: the instance file, with pread only (the descriptor's
// offset is not moved). Writes: nothing of the shared state; the sink does what the pass needs.
//
// A chunk [first, end) owns the lines that begin in it: its bytes run from the first line start
// at or after first to the first line start at or after end, that is up to and with the first
// line feed at or after end - 1. The last chunk has no end and reads to the end of the file.
// A token never holds a line feed, so a chunk ends between two tokens, and the only state that
// passes from one chunk to the next is the triple being read (Triple_carry) and the line count.
#include "state/parallel_scan.h"

#include "state/token_scan.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace token_scan;

namespace {

constexpr uint64_t no_end = UINT64_MAX;

// The bytes read past a chunk's end in its first read: room for the line that crosses the end.
constexpr std::size_t overrun = 4096;
// Zero bytes kept after the data: the sentinel and what a scan of eight bytes at once may read.
constexpr std::size_t padding = 16;
// The fast path takes triples that begin at least reach / 2 bytes before the block's end.
constexpr std::size_t reach = 256;

enum class Stop { chunk_end, full, limit, end_of_file, incomplete, bad, read_error };

// Reads one chunk from the file into a block of its own and scans it into edges. The scan can be
// paused when the edge array is full and taken up again.
class Chunk_scanner {
  public:
    Chunk_scanner(int fd, std::size_t block_bytes) : fd_(fd), capacity_(block_bytes), block_(block_bytes + padding) {
        std::memset(block_.get(), 0, padding);
    }

    // Places the scan at the chunk's start, with lines counted from start.line.
    void start(const Chunk_start& start, uint64_t end) {
        stop_from_ = end == no_end ? no_end : end - 1;
        block_offset_ = start.at_line_start ? start.first : start.first - 1;
        len_ = pos_ = 0;
        at_end_ = false;
        read_error_ = 0;
        line_ = start.line;
        carry_ = start.carry;
        bad_ = {};
        std::memset(block_.get(), 0, padding);
        empty_ = !start.at_line_start && !skip_to_line_start();
    }

    // Scans on: stores up to capacity edges in out (count holds how many), checking them against
    // 1..n, or with store false only counts triples, up to limit of them.
    Stop scan(int64_t n, Scanned_edge* out, std::size_t capacity, std::size_t& count, bool store, uint64_t limit) {
        count = 0;
        if (empty_) return Stop::chunk_end;
        for (;;) {
            if (carry_.tokens == 0) {
                if (store && count == capacity) return Stop::full;
                if (!store && count == limit) return Stop::limit;
                if (store && len_ - pos_ >= reach) {
                    const Stop stop = fast_triples(n, out, capacity, count);
                    if (stop != Stop::chunk_end) return stop;
                    if (count == capacity) continue;
                }
                const Blanks blanks = skip_blanks_slowly();
                if (blanks == Blanks::chunk_end) return Stop::chunk_end;
                if (blanks == Blanks::end_of_file) return ended(Stop::end_of_file);
                carry_.token_line = carry_.word_line = line_;
                skip_word();
                carry_.tokens = 1;
                continue;
            }
            const Blanks blanks = skip_blanks_slowly();
            if (blanks == Blanks::chunk_end) return Stop::chunk_end;
            if (blanks == Blanks::end_of_file) return ended(Stop::incomplete);
            carry_.token_line = line_;
            int64_t value = 0;
            if (!read_integer(value)) return ended(Stop::incomplete);
            if (carry_.tokens == 1) {
                carry_.u = value;
                carry_.tokens = 2;
                continue;
            }
            carry_.tokens = 0;
            if (!store) {
                ++count;
            } else if (!take(carry_.u, value, n, out, count)) {
                return Stop::bad;
            }
        }
    }

    // Adds delta to every line (lines were counted from 1 before the chunk's first line was
    // known); a token line still 0 takes the one carried in.
    void shift_lines(uint64_t delta, uint64_t carried_token_line) {
        line_ += delta;
        carry_.token_line = carry_.token_line == 0 ? carried_token_line : carry_.token_line + delta;
        if (carry_.word_line != 0) carry_.word_line += delta;
        if (bad_.line != 0) bad_.line += delta;
    }

    uint64_t line() const { return line_; }
    const Triple_carry& carry() const { return carry_; }
    const Bad_triple& bad() const { return bad_; }
    int read_error() const { return read_error_; }

  private:
    enum class Blanks { token, chunk_end, end_of_file };

    // The next block from the file; false at its end, on a failed read or once the reading is
    // cancelled (read_error_ set, EINTR for a cancelled one, as Token_reader does).
    bool refill() {
        if (at_end_) return false;
        block_offset_ += len_;
        pos_ = len_ = 0;
        if (reading_cancelled) {
            read_error_ = EINTR;
            at_end_ = true;
            std::memset(block_.get(), 0, padding);
            return false;
        }
        for (;;) {
            const ssize_t got = ::pread(fd_, block_.get(), capacity_, static_cast<off_t>(block_offset_));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) read_error_ = errno;
            if (got <= 0) {
                at_end_ = true;
                std::memset(block_.get(), 0, padding);
                return false;
            }
            len_ = static_cast<std::size_t>(got);
            std::memset(block_.get() + len_, 0, padding);
            return true;
        }
    }

    int peek() { return (pos_ < len_ || refill()) ? static_cast<unsigned char>(block_[pos_]) : -1; }

    uint64_t offset_of(std::size_t pos) const { return block_offset_ + pos; }

    // Moves past the first line feed at or after the chunk's first byte - 1 and before its end - 1,
    // where its first line begins. False when there is none: the chunk owns no line.
    bool skip_to_line_start() {
        for (;;) {
            if (pos_ == len_ && !refill()) return false;
            const char* const begin = block_.get() + pos_;
            const auto* feed = static_cast<const char*>(std::memchr(begin, '\n', len_ - pos_));
            const std::size_t at = feed == nullptr ? len_ : static_cast<std::size_t>(feed - block_.get());
            if (stop_from_ != no_end && offset_of(at) >= stop_from_) return false;
            pos_ = at;
            if (feed != nullptr) {
                ++pos_;
                return true;
            }
        }
    }

    // Skips blanks, counting lines. Stops at a token, at the end of the file, or right after the
    // line feed that ends the chunk.
    Blanks skip_blanks_slowly() {
        for (;;) {
            const int c = peek();
            if (c < 0) return Blanks::end_of_file;
            if (!is_blank(c)) return Blanks::token;
            ++pos_;
            if (c == '\n') {
                ++line_;
                if (offset_of(pos_ - 1) >= stop_from_) return Blanks::chunk_end;
            }
        }
    }

    void skip_word() {
        for (int c = peek(); c >= 0 && !is_blank(c); c = peek()) ++pos_;
    }

    // Formatted extraction of a signed 64-bit integer: a sign, digits up to the first byte that
    // is not one; false without digits or when the value does not fit.
    bool read_integer(int64_t& value) {
        if (len_ - pos_ >= reach) {
            const char* const end = plain_number(block_.get() + pos_, value);
            if (end != nullptr) {
                pos_ = static_cast<std::size_t>(end - block_.get());
                return true;
            }
        }
        return extract_integer([this] { return peek(); }, [this] { ++pos_; }, value);
    }

    // Stores the edge u v, or records it as bad: a vertex outside 1..n, or u = v.
    bool take(int64_t u, int64_t v, int64_t n, Scanned_edge* out, std::size_t& count) {
        if (u < 1 || u > n || v < 1 || v > n || u == v) {
            bad_ = {u, v, carry_.token_line};
            return false;
        }
        out[count++] = {static_cast<stored_t>(u), static_cast<stored_t>(v)};
        return true;
    }

    // Plain triples while they lie well inside the block and before the line feed that may end
    // the chunk. chunk_end here only means that the slow steps must go on.
    Stop fast_triples(int64_t n, Scanned_edge* out, std::size_t capacity, std::size_t& count) {
        const char* const base = block_.get();
        std::size_t far_pos = len_ - reach / 2;
        if (stop_from_ != no_end && stop_from_ < block_offset_ + far_pos)
            far_pos = stop_from_ > block_offset_ ? static_cast<std::size_t>(stop_from_ - block_offset_) : 0;
        const char* const far = base + far_pos;
        const char* p = base + pos_;
        int64_t u = 0;
        int64_t v = 0;
        while (count < capacity && p < far) {
            uint64_t lines = 0;
            const char* const next = plain_triple(p, far, u, v, lines);
            if (next == nullptr) break;
            p = next;
            line_ += lines;
            carry_.token_line = line_;
            if (!take(u, v, n, out, count)) {
                pos_ = static_cast<std::size_t>(p - base);
                return Stop::bad;
            }
        }
        pos_ = static_cast<std::size_t>(p - base);
        return Stop::chunk_end;
    }

    // An end of the section, or the failed read that looks like one.
    Stop ended(Stop stop) const { return read_error_ != 0 ? Stop::read_error : stop; }

    int fd_;
    std::size_t capacity_;
    Page_array<char> block_;
    uint64_t block_offset_ = 0; // the file offset of block_[0]
    std::size_t len_ = 0;
    std::size_t pos_ = 0;
    bool at_end_ = false;
    bool empty_ = false;
    int read_error_ = 0;
    uint64_t stop_from_ = no_end; // a line feed at this offset or later ends the chunk
    uint64_t line_ = 1;
    Triple_carry carry_;
    Bad_triple bad_;
};

// The work of the rounds, shared by the threads as it comes: each phase (the scans of a round,
// then the handing over of its edges in parts) is a number of items, each taken by whichever
// thread asks first, so that a thread that the system holds back delays only the item it holds.
// The thread that finishes a phase's last item runs the step between two phases alone: it
// returns the next phase's item count, 0 to end. A thread without an item first spins a little
// and then sleeps until the next phase: a phase takes about a millisecond, and a sleep and a
// wake-up cost more than most waits.
class Phases {
  public:
    explicit Phases(unsigned first_items) : items_(first_items) {}

    template <class Item, class Between> void work(Item item, Between between) {
        uint64_t phase = 1;
        for (;;) {
            uint64_t ticket = ticket_.load(std::memory_order_acquire);
            if ((ticket >> 32) < phase) {
                wait_for_change(ticket);
                continue;
            }
            if (finished_.load(std::memory_order_acquire)) return;
            phase = ticket >> 32;
            const auto index = static_cast<unsigned>(ticket & 0xFFFFFFFF);
            if (index >= items_.load(std::memory_order_relaxed)) {
                ++phase;
                continue;
            }
            if (!ticket_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel)) continue;
            // The phase cannot end while this item is held, so its item count is read here: once
            // this item is counted done, the last item's thread may already have set the next
            // phase's count, which this thread's done count could equal.
            const unsigned items = items_.load(std::memory_order_relaxed);
            item(index);
            if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 != items) continue;
            const unsigned next = between();
            done_.store(0, std::memory_order_relaxed);
            items_.store(next, std::memory_order_relaxed);
            if (next == 0) finished_.store(true, std::memory_order_relaxed);
            ticket_.store((phase + 1) << 32, std::memory_order_release);
            ticket_.notify_all();
        }
    }

  private:
    static constexpr int spins = 1 << 10;

    void wait_for_change(uint64_t ticket) {
        for (int spin = 0; spin < spins; ++spin) {
            if (ticket_.load(std::memory_order_acquire) != ticket) return;
            relax();
        }
        ticket_.wait(ticket, std::memory_order_acquire);
    }

    // Tells the processor that this is a spin, so that it spends less on it.
    static void relax() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    std::atomic<uint64_t> ticket_{uint64_t{1} << 32}; // the phase (from 1) and its next item
    std::atomic<unsigned> done_{0};                   // items of the phase finished
    std::atomic<unsigned> items_;                     // items of the phase
    std::atomic<bool> finished_{false};
};

// One thread's chunk: its scanner, its edges and what the last scan of it gave.
struct Slot {
    Slot(int fd, std::size_t chunk_bytes, std::size_t capacity)
        : scanner(fd, chunk_bytes + 1 + overrun), edges(capacity) {}

    Chunk_scanner scanner;
    Page_array<Scanned_edge> edges;
    std::size_t count = 0;
    Stop stop = Stop::chunk_end;
    Chunk_start start; // first, at_line_start; the rest once the chunk is placed in the section
    uint64_t end = no_end;
    bool placed = false; // whether lines and carry are the real ones (else guessed: a triple begins at its start)
};

// The rounds, their resolution and the threads.
class Section_scan {
  public:
    Section_scan(const Section_source& source, int64_t n, Edge_sink& sink, const Scan_shape& shape)
        : source_(source), n_(n), sink_(sink), shape_(shape), capacity_(chunk_edge_capacity(shape)) {
        for (unsigned i = 0; i < shape.threads; ++i)
            slots_.push_back(std::make_unique<Slot>(source.fd, shape.chunk_bytes, capacity_));
        parts_ = shape.threads;
        next_first_ = source.begin;
        line_ = source.first_line;
        refusals_.assign(shape.threads, std::nullopt);
    }

    Section_end run() {
        plan_round(nullptr);
        Phases phases(static_cast<unsigned>(round_.size()));
        auto item = [this](unsigned index) {
            if (scanning_)
                scan(*round_[index]);
            else
                apply_part(index);
        };
        auto between = [this]() -> unsigned {
            scanning_ = !scanning_;
            if (!scanning_) {
                resolve();
                return parts_;
            }
            finish_round();
            return done_ ? 0 : static_cast<unsigned>(round_.size());
        };
        auto work = [&] { phases.work(item, between); };
        std::vector<std::thread> threads;
        for (unsigned t = 1; t < shape_.threads; ++t) {
            try {
                threads.emplace_back(work);
            } catch (const std::system_error&) {
                break;
            }
        }
        work();
        for (std::thread& thread : threads) thread.join();
        return end_;
    }

  private:
    // The round's chunks in file order: a paused chunk first, then new chunks of the section.
    void plan_round(Slot* paused) {
        round_.clear();
        if (paused != nullptr) round_.push_back(paused);
        for (auto& slot : slots_) {
            if (round_.size() == parts_ || next_first_ == no_end) break;
            if (slot.get() == paused) continue;
            Slot& s = *slot;
            s.start = {};
            s.start.first = next_first_;
            s.start.at_line_start = next_first_ == source_.begin;
            s.end = next_first_ + shape_.chunk_bytes >= source_.size ? no_end : next_first_ + shape_.chunk_bytes;
            s.placed = false;
            s.scanner.start(s.start, s.end);
            next_first_ = s.end;
            round_.push_back(&s);
        }
    }

    unsigned slot_of(const Slot& s) const {
        for (unsigned i = 0; i < slots_.size(); ++i)
            if (slots_[i].get() == &s) return i;
        return 0;
    }

    void scan(Slot& s) {
        s.stop = s.scanner.scan(n_, s.edges.get(), capacity_, s.count, true, 0);
        sink_.digest(slot_of(s), {s.edges.get(), s.count}, parts_);
    }

    // Puts the round's chunks in file order into the section, reading again each chunk whose
    // start was guessed wrong, up to the first that ends the section or is paused.
    void resolve() {
        chunks_.clear();
        for (Slot* s : round_) {
            if (!s->placed) {
                s->start.line = line_;
                s->start.carry = carry_;
                s->start.first_edge = edges_;
                if (carry_.tokens == 0) {
                    s->scanner.shift_lines(line_ - 1, carry_.token_line);
                } else {
                    s->scanner.start(s->start, s->end);
                    scan(*s);
                }
                s->placed = true;
            }
            chunks_.push_back({{s->edges.get(), s->count}, edges_, slot_of(*s)});
            edges_ += s->count;
            line_ = s->scanner.line();
            carry_ = s->scanner.carry();
            if (s->stop == Stop::chunk_end) continue;
            if (s->stop == Stop::full) {
                paused_ = s;
                next_first_ = s->end;
            } else {
                end_section(*s);
            }
            break;
        }
    }

    void end_section(const Slot& s) {
        done_ = true;
        end_.ending = s.stop == Stop::end_of_file ? Triple::end : Triple::incomplete;
        end_.edges = edges_;
        end_.word_line = s.scanner.carry().word_line;
        end_.token_line = s.scanner.carry().token_line;
        if (s.stop == Stop::bad) end_.bad = s.scanner.bad();
        if (s.stop == Stop::read_error) end_.read_error = s.scanner.read_error();
        end_.stop_chunk = s.start;
    }

    void apply_part(unsigned part) {
        refusals_[part] = chunks_.empty() ? std::nullopt : sink_.apply(chunks_, part, parts_);
    }

    // Takes the first refused edge, and plans the next round unless the section has ended.
    void finish_round() {
        std::optional<uint64_t> refused;
        for (const auto& r : refusals_)
            if (r && (!refused || *r < *refused)) refused = r;
        // A refused edge lies before any stop of the section: its chunk is the one to read again.
        if (refused) {
            done_ = true;
            end_.refused = refused;
            for (const Section_chunk& chunk : chunks_)
                if (chunk.first_edge <= *refused) end_.stop_chunk = slots_[chunk.slot]->start;
        }
        if (done_) return;
        Slot* const paused = paused_;
        paused_ = nullptr;
        plan_round(paused);
        if (round_.empty()) done_ = true;
    }

    const Section_source& source_;
    int64_t n_;
    Edge_sink& sink_;
    Scan_shape shape_;
    std::size_t capacity_;
    unsigned parts_ = 1;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<Slot*> round_;
    std::vector<Section_chunk> chunks_;
    std::vector<std::optional<uint64_t>> refusals_;
    Slot* paused_ = nullptr;
    uint64_t next_first_ = 0; // the first byte of the next new chunk, no_end once the last is out
    uint64_t line_ = 1;       // the line on which the next chunk begins
    uint64_t edges_ = 0;      // edges in the chunks placed so far
    Triple_carry carry_;      // the triple carried into the next chunk
    bool scanning_ = true;    // which phase of the round runs: the scans, or the handing over
    bool done_ = false;
    Section_end end_;
};

} // namespace

// The limit of pass_thread_limit, 0 for none.
static std::atomic<unsigned> thread_limit = 0;

unsigned pass_thread_limit(unsigned most) {
    return thread_limit.exchange(most);
}

unsigned machine_threads() {
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        threads = std::min(threads, static_cast<unsigned>(CPU_COUNT(&set)));
    if (const unsigned limit = thread_limit.load(); limit != 0) threads = std::min(threads, limit);
    return std::max(1u, threads);
}

Scan_shape resolved_shape(const Scan_shape& shape, uint64_t section_bytes) {
    Scan_shape resolved = shape;
    if (resolved.chunk_bytes == 0) resolved.chunk_bytes = default_chunk_bytes;
    if (resolved.threads == 0) {
        const uint64_t enough = section_bytes / bytes_per_thread + 1;
        resolved.threads = static_cast<unsigned>(std::min<uint64_t>({machine_threads(), max_threads, enough}));
    }
    return resolved;
}

// A triple takes at least five bytes ("e 1+2e 3+4" packs them closest); a chunk's first read is
// its bytes and the overrun.
std::size_t chunk_edge_capacity(const Scan_shape& shape) {
    return (shape.chunk_bytes + overrun) / 5 + 1;
}

Section_end scan_edge_section(const Section_source& source, int64_t n, Edge_sink& sink, const Scan_shape& shape) {
    Section_scan scan(source, n, sink, shape);
    return scan.run();
}

uint64_t token_line_at_edge(const Section_source& source, const Chunk_start& from, uint64_t target) {
    Chunk_scanner scanner(source.fd, default_chunk_bytes);
    scanner.start(from, no_end);
    std::size_t count = 0;
    scanner.scan(0, nullptr, 0, count, false, target - from.first_edge + 1);
    return scanner.carry().token_line;
}
