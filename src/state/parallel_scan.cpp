// The parallel edge section scan. Reads: the instance file, with pread only (the descriptor's
// offset is not moved). Writes: nothing of the shared state; the sink does what the pass needs.
//
// The section is cut into chunks (chunk_scanner.h says which lines a chunk owns), each scanned
// by a Chunk_scanner of its thread's slot.
#include "state/parallel_scan.h"

#include "state/chunk_scanner.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <sched.h>
#include <thread>
#include <vector>

using namespace chunk_scan;

namespace {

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
