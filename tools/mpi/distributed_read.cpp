// The distributed reading of the instance file. Reads: the file (rank 0 the header and, when the
// file is not plain and regular, the edges; else every rank its byte range, with pread). Writes:
// the Rank_graph of every rank, its lists simple (each neighbour once, in increasing order), its
// ghost table and ghost copies.
//
// The edge section goes through three passes. The first one checks it: every rank scans its range
// as if a triple began at its first line; then, rank after rank, each learns from the one before
// it the line, the triple carried over and whether the section has ended already, and scans
// again the rare range whose start was guessed wrong (a triple that spans lines across the
// boundary). The last rank then knows how the section ends (its end, a triple that cannot be read
// in full, a vertex refused, a failed read), exactly as a reading from front to back would. The
// second pass counts each vertex's entries at its owner, the third places them; both send the
// edges in bounded rounds of MPI_Alltoallv.
#include "distributed_read.h"

#include "state/chunk_scanner.h"
#include "state/instance_format.h"
#include "state/instance_source.h"
#include "state/memory_admission.h"
#include "state/messages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace chunk_scan;

namespace {

// Bytes of the file read at once by a rank's scanner.
constexpr std::size_t scan_block_bytes = std::size_t{1} << 20;

// What rank 0 found before the edge section, for every rank.
struct Section_plan {
    int32_t fault = 0;  // rank 0 found a fault: nothing more is read
    int32_t ranged = 0; // the section is read in byte ranges (else by rank 0 alone)
    int64_t n = 0;
    uint64_t begin = 0;      // the offset of the section's first byte, a line start
    uint64_t first_line = 1; // its line number
    uint64_t size = 0;       // the file's size as rank 0 saw it
};

// What the ranks before a range found, handed from rank to rank in the checking pass: the line
// on which the range begins, the triple carried into it and the edges before it, or, once the
// section has ended (ended != chunk_end), how.
struct Chain_state {
    uint64_t line = 1;
    Triple_carry carry;
    uint64_t edges = 0;
    Stop ended = Stop::chunk_end;
    Bad_triple bad;
    int32_t read_error = 0;
};

Input_fault fault_at(uint64_t line, std::string what) {
    return {line, std::move(what)};
}

int this_rank() {
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    return rank;
}

int rank_count() {
    int ranks = 1;
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);
    return ranks;
}

// Whether any rank holds a fault; the first one by rank order is then also rank 0's.
bool any_fault(std::optional<Input_fault>& fault) {
    const int rank = this_rank();
    const int mine = fault ? rank : rank_count();
    int first = 0;
    MPI_Allreduce(&mine, &first, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    if (first == rank_count()) return false;
    if (first == 0) return true;
    if (rank == first) {
        const uint64_t head[2] = {fault->line, fault->what.size()};
        MPI_Send(head, 2, MPI_UINT64_T, 0, 0, MPI_COMM_WORLD);
        MPI_Send(fault->what.data(), static_cast<int>(fault->what.size()), MPI_CHAR, 0, 1, MPI_COMM_WORLD);
    } else if (rank == 0) {
        uint64_t head[2] = {0, 0};
        MPI_Recv(head, 2, MPI_UINT64_T, first, 0, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        std::string what(head[1], '\0');
        MPI_Recv(what.data(), static_cast<int>(head[1]), MPI_CHAR, first, 1, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        fault = fault_at(head[0], std::move(what));
    }
    return true;
}

// A supply of edges for the counting and placing passes: next appends up to capacity edges to
// batch; false when the edges are not those of the checking pass (fault() tells why).
class Edge_supply {
  public:
    virtual ~Edge_supply() = default;
    virtual bool next(std::vector<Scanned_edge>& batch, std::size_t capacity) = 0;
    std::optional<Input_fault>& fault() { return fault_; }

  protected:
    std::optional<Input_fault> fault_;
};

// A rank's byte range, from its start as the checking pass placed it.
class Range_supply : public Edge_supply {
  public:
    Range_supply(int fd, int64_t n, const Chunk_start& start, uint64_t end, bool takes, uint64_t edges)
        : scanner_(fd, scan_block_bytes), n_(n), expected_(edges), done_(!takes) {
        if (takes) scanner_.start(start, end);
    }

    bool next(std::vector<Scanned_edge>& batch, std::size_t capacity) override {
        if (done_) return true;
        batch.resize(capacity);
        std::size_t count = 0;
        const Stop stop = scanner_.scan(n_, batch.data(), capacity, count, true, 0);
        batch.resize(count);
        taken_ += count;
        if (stop == Stop::full) return true;
        done_ = true;
        if (stop == Stop::read_error) {
            fault_ = fault_at(scanner_.carry().token_line,
                              std::string("read failed: ") + std::strerror(scanner_.read_error()));
            return false;
        }
        if (stop == Stop::bad || taken_ != expected_) {
            fault_ = changed_between_passes(scanner_.carry().token_line);
            return false;
        }
        return true;
    }

  private:
    Chunk_scanner scanner_;
    int64_t n_;
    uint64_t expected_;
    uint64_t taken_ = 0;
    bool done_;
};

// The whole section read by rank 0 with the solver's sequential reader, as the solver reads it:
// the first pass checks each batch, the second reads the file again from its start and must find
// the same header and the same edges.
class Sequential_supply : public Edge_supply {
  public:
    // checked: the supply of the checking pass, for the placing pass; nullptr for the checking pass.
    Sequential_supply(Token_reader& in, const Instance_header& header, const Sequential_supply* checked)
        : in_(in), header_(header), checked_(checked), checking_(checked == nullptr) {}

    bool next(std::vector<Scanned_edge>& batch, std::size_t capacity) override {
        if (done_) return true;
        if (!checking_ && !started_ && !restart()) return false;
        started_ = true;
        while (!done_ && batch.size() + triple_batch <= std::max(capacity, triple_batch)) {
            status_ = read_triples(in_, triples_, triple_batch);
            seen_ += triples_.size();
            if (!take(batch)) return false;
            if (status_ != Triple::edge) return finish();
        }
        return true;
    }

    // Whether the pass ended at a triple that cannot be read in full, and the line of its word.
    bool stopped_early() const { return done_ && !fault_ && status_ == Triple::incomplete; }
    uint64_t stopped_at() const { return stopped_at_; }

  private:
    // The placing pass runs once the checking one has ended: it starts the file again and must
    // then find the edges checked.
    bool restart() {
        const File_identity before = in_.identity();
        if (!in_.rewind()) {
            fault_ = fault_at(0, "cannot read the file again: " + std::string(std::strerror(in_.read_error())));
            return false;
        }
        if (in_.identity() != before) {
            fault_ = changed_between_passes(0);
            return false;
        }
        const std::optional<Instance_header> again = find_header(in_);
        if (in_.read_error() != 0) {
            fault_ = fault_at(0, in_.read_failure());
            return false;
        }
        if (!again || again->line != header_.line || again->line_number != header_.line_number) {
            fault_ = changed_between_passes(header_.line_number);
            return false;
        }
        return true;
    }

    bool take(std::vector<Scanned_edge>& batch) {
        if (auto fault = check_edges(triples_, *header_.n, checking_ ? count_origin(header_) : std::string())) {
            fault_ = checking_ ? *fault : changed_between_passes(in_.token_line());
            return false;
        }
        if (!checking_ && seen_ > checked_->seen_) {
            fault_ = changed_between_passes(in_.token_line());
            return false;
        }
        for (const Edge_triple& e : triples_) batch.push_back({static_cast<stored_t>(e.u), static_cast<stored_t>(e.v)});
        return true;
    }

    bool finish() {
        done_ = true;
        stopped_at_ = in_.word_line();
        if (status_ == Triple::incomplete) in_.check_rest_of_gzip();
        if (in_.read_error() != 0) {
            fault_ = fault_at(in_.token_line(), in_.read_failure());
            return false;
        }
        end_line_ = in_.token_line();
        if (!checking_ &&
            (seen_ != checked_->seen_ || status_ != checked_->status_ || end_line_ != checked_->end_line_)) {
            fault_ = changed_between_passes(in_.token_line());
            return false;
        }
        return true;
    }

    Token_reader& in_;
    const Instance_header& header_;
    const Sequential_supply* checked_;
    bool checking_;
    bool started_ = false;
    bool done_ = false;
    std::vector<Edge_triple> triples_;
    uint64_t seen_ = 0;
    Triple status_ = Triple::edge;
    uint64_t stopped_at_ = 0;
    uint64_t end_line_ = 0;
};

// A supply that has nothing: the ranks other than 0 when rank 0 reads alone.
class Empty_supply : public Edge_supply {
  public:
    bool next(std::vector<Scanned_edge>&, std::size_t) override { return true; }
};

// An entry for a list: the list's vertex (its number) and the neighbour's number.
struct Entry_message {
    uint32_t target;
    uint32_t value;
};

// Runs rounds until every supply is dry: each round, every rank takes up to round_edges edges and
// sends them on with post(mailbox, edge); deliver then gets what arrived here. False when a
// supply failed (its fault then is every rank's, its text at rank 0) or deliver refused an item.
template <class Item, class Post, class Deliver>
bool run_rounds(Edge_supply& supply, uint64_t round_edges, int ranks, Post post, Deliver deliver,
                std::optional<Input_fault>& fault) {
    std::vector<Scanned_edge> batch;
    for (;;) {
        batch.clear();
        const bool ok = supply.next(batch, round_edges);
        if (!ok) fault = supply.fault();
        // Whether any rank has edges for this round, and whether any supply failed.
        const int mine[2] = {batch.empty() ? 0 : 1, ok ? 0 : 1};
        int any[2] = {0, 0};
        MPI_Allreduce(mine, any, 2, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
        if (any[1] != 0) return !any_fault(fault);
        if (any[0] == 0) return true;
        Mailbox<Item> mailbox(ranks);
        for (const Scanned_edge& e : batch) post(mailbox, e);
        std::vector<int> got;
        const std::vector<Item> arrived = mailbox.deliver(got);
        if (!deliver(arrived) && !fault) fault = changed_between_passes(0);
        if (any_fault(fault)) return false;
    }
}

// Makes each list simple, in increasing order, and moves the lists together; gives the block's
// unused end back.
void simplify_lists(Rank_graph& graph) {
    uint32_t* const entries = graph.entries.get();
    uint64_t kept = 0;
    for (uint32_t v = 0; v < graph.owned; ++v) {
        uint32_t* const begin = entries + graph.offsets[v];
        uint32_t* const end = entries + graph.offsets[v + 1];
        std::sort(begin, end);
        const uint32_t* const unique_end = std::unique(begin, end);
        graph.offsets[v] = kept;
        for (const uint32_t* e = begin; e != unique_end; ++e) entries[kept++] = *e;
    }
    graph.offsets[graph.owned] = kept;
    void* const fitted = std::realloc(graph.entries.get(), std::max<uint64_t>(kept, 1) * sizeof(uint32_t));
    if (fitted != nullptr) {
        graph.entries.release();
        graph.entries.reset(static_cast<uint32_t*>(fitted));
    }
}

// Collects the ghosts (the neighbours owned elsewhere) in a bitmap of the vertex numbers, turns
// every entry into a local index (a ghost's position is the count of ghosts below it in the
// bitmap), and tells each owner where its vertices stand in this rank's ghost table, so that
// every rank learns its ghost copies. A list sorted by vertex number holds the ghosts below the
// owned block, the owned vertices, then the ghosts above; the first part is moved behind the
// second, so that each list comes out sorted by local index, its owned neighbours first.
void index_ghosts(Rank_graph& graph) {
    const uint64_t entries = graph.offsets[graph.owned];
    uint32_t* const list = graph.entries.get();
    const uint32_t last = graph.first + graph.owned;
    const std::size_t words = static_cast<std::size_t>(graph.n) / 64 + 1;
    std::vector<uint64_t> seen(words, 0);
    for (uint64_t e = 0; e < entries; ++e)
        if (list[e] < graph.first || list[e] >= last) seen[list[e] / 64] |= uint64_t{1} << (list[e] % 64);
    std::vector<uint32_t> below(words, 0); // ghosts in the words before each word
    for (std::size_t word = 0; word < words; ++word) {
        below[word] = graph.ghosts();
        for (uint64_t bits = seen[word]; bits != 0; bits &= bits - 1)
            graph.ghost_ids.push_back(static_cast<uint32_t>(word * 64 + static_cast<unsigned>(__builtin_ctzll(bits))));
    }
    graph.ghost_ids.shrink_to_fit();
    for (uint64_t e = 0; e < entries; ++e) {
        const uint32_t w = list[e];
        if (w >= graph.first && w < last) {
            list[e] = w - graph.first;
            continue;
        }
        const uint64_t lower_bits = seen[w / 64] & ((uint64_t{1} << (w % 64)) - 1);
        list[e] = graph.owned + below[w / 64] + static_cast<uint32_t>(__builtin_popcountll(lower_bits));
    }
    seen = {};
    below = {};
    const uint32_t ghosts_below = static_cast<uint32_t>(
        std::lower_bound(graph.ghost_ids.begin(), graph.ghost_ids.end(), graph.first) - graph.ghost_ids.begin());
    for (uint32_t v = 0; v < graph.owned; ++v) {
        uint32_t* const begin = list + graph.offsets[v];
        uint32_t* const end = list + graph.offsets[v + 1];
        uint32_t* const owned_begin = std::find_if(begin, end, [&graph, ghosts_below](uint32_t w) {
            return w < graph.owned || w >= graph.owned + ghosts_below;
        });
        std::rotate(begin, owned_begin,
                    std::find_if(owned_begin, end, [&graph](uint32_t w) { return w >= graph.owned; }));
    }
    graph.ghost_begin.assign(static_cast<std::size_t>(graph.ranks) + 1, graph.ghosts());
    for (int r = 0; r < graph.ranks; ++r) {
        const uint64_t first = static_cast<uint64_t>(graph.block_size) * static_cast<uint64_t>(r) + 1;
        graph.ghost_begin[static_cast<std::size_t>(r)] = static_cast<uint32_t>(
            std::lower_bound(graph.ghost_ids.begin(), graph.ghost_ids.end(), first) - graph.ghost_ids.begin());
    }
    std::vector<int> parts(static_cast<std::size_t>(graph.ranks));
    for (int r = 0; r < graph.ranks; ++r)
        parts[static_cast<std::size_t>(r)] = static_cast<int>(graph.ghost_begin[static_cast<std::size_t>(r) + 1] -
                                                              graph.ghost_begin[static_cast<std::size_t>(r)]);
    std::vector<int> got;
    const std::vector<uint32_t> held = exchange(graph.ghost_ids, parts, got);
    graph.copy_offsets.assign(static_cast<std::size_t>(graph.owned) + 1, 0);
    for (const uint32_t vertex : held) ++graph.copy_offsets[vertex - graph.first + 1];
    for (uint32_t v = 0; v < graph.owned; ++v) graph.copy_offsets[v + 1] += graph.copy_offsets[v];
    graph.copies.resize(held.size());
    std::vector<uint64_t> cursor(graph.copy_offsets.begin(), graph.copy_offsets.end() - 1);
    std::size_t at = 0;
    for (int r = 0; r < graph.ranks; ++r)
        for (int slot = 0; slot < got[static_cast<std::size_t>(r)]; ++slot, ++at)
            graph.copies[cursor[held[at] - graph.first]++] = {static_cast<uint32_t>(r), static_cast<uint32_t>(slot)};
}

// The counting and placing passes over the supplies, then the simple lists and the ghosts.
bool load_lists(Edge_supply& counting, Edge_supply& placing, uint64_t round_edges, Rank_graph& graph,
                std::optional<Input_fault>& fault) {
    const uint32_t first = graph.first;
    graph.offsets.assign(static_cast<std::size_t>(graph.owned) + 1, 0);
    auto post_ends = [&graph](Mailbox<uint32_t>& mailbox, const Scanned_edge& e) {
        const auto u = static_cast<uint32_t>(e.u);
        const auto v = static_cast<uint32_t>(e.v);
        mailbox.post(graph.owner_of(u), u);
        mailbox.post(graph.owner_of(v), v);
    };
    // Both steps reach the lists in scattered order: the counter, or the list's next slot, is
    // loaded some entries ahead.
    constexpr std::size_t ahead = 32;
    auto count = [&graph, first](const std::vector<uint32_t>& ends) {
        for (std::size_t i = 0; i < ends.size(); ++i) {
            if (i + ahead < ends.size()) prefetch<true>(&graph.offsets[ends[i + ahead] - first + 1]);
            ++graph.offsets[ends[i] - first + 1];
        }
        return true;
    };
    if (!run_rounds<uint32_t>(counting, round_edges, graph.ranks, post_ends, count, fault)) return false;
    for (uint32_t v = 0; v < graph.owned; ++v) graph.offsets[v + 1] += graph.offsets[v];
    const uint64_t total = graph.offsets[graph.owned];
    graph.entries.reset(static_cast<uint32_t*>(std::malloc(std::max<uint64_t>(total, 1) * sizeof(uint32_t))));
    if (!graph.entries) throw std::bad_alloc();
    std::vector<uint64_t> cursor(graph.offsets.begin(), graph.offsets.end() - 1);
    auto post_pairs = [&graph](Mailbox<Entry_message>& mailbox, const Scanned_edge& e) {
        const auto u = static_cast<uint32_t>(e.u);
        const auto v = static_cast<uint32_t>(e.v);
        mailbox.post(graph.owner_of(u), {u, v});
        mailbox.post(graph.owner_of(v), {v, u});
    };
    auto place = [&graph, &cursor, first](const std::vector<Entry_message>& arrived) {
        for (std::size_t i = 0; i < arrived.size(); ++i) {
            if (i + 2 * ahead < arrived.size()) prefetch<true>(&cursor[arrived[i + 2 * ahead].target - first]);
            if (i + ahead < arrived.size()) prefetch<true>(&graph.entries[cursor[arrived[i + ahead].target - first]]);
            const Entry_message& m = arrived[i];
            const uint32_t v = m.target - first;
            if (cursor[v] == graph.offsets[v + 1]) return false;
            graph.entries[cursor[v]++] = m.value;
        }
        return true;
    };
    if (!run_rounds<Entry_message>(placing, round_edges, graph.ranks, post_pairs, place, fault)) return false;
    bool complete = true;
    for (uint32_t v = 0; v < graph.owned; ++v) complete &= cursor[v] == graph.offsets[v + 1];
    if (!complete) fault = changed_between_passes(0);
    if (any_fault(fault)) return false;
    cursor = {};
    simplify_lists(graph);
    index_ghosts(graph);
    graph.edges = sum_over_ranks(graph.offsets[graph.owned]) / 2;
    return true;
}

// The checking pass over the ranges (see the top of the file). Every rank learns how the section
// ended and where its own range starts in truth; false with the fault (rank 0's text) when the
// section holds a refused vertex or a read failed.
struct Range_check {
    Chunk_start start;  // the range's start as placed by the ranks before it
    bool takes = false; // whether the section reaches the range
    uint64_t edges = 0; // the edges the range holds
    Chain_state end;    // how the section ended
};

Chain_state scan_range(Chunk_scanner& scanner, int64_t n, Chain_state state, std::vector<Scanned_edge>& scratch) {
    std::size_t count = 0;
    Stop stop = Stop::full;
    while (stop == Stop::full) {
        stop = scanner.scan(n, scratch.data(), scratch.size(), count, true, 0);
        state.edges += count;
    }
    state.line = scanner.line();
    state.carry = scanner.carry();
    state.ended = stop;
    state.bad = scanner.bad();
    state.read_error = scanner.read_error();
    return state;
}

Range_check check_ranges(int fd, const Section_plan& plan, uint64_t first, uint64_t end) {
    const int rank = this_rank();
    const int ranks = rank_count();
    std::vector<Scanned_edge> scratch(std::size_t{1} << 16);
    Chunk_scanner scanner(fd, scan_block_bytes);
    Range_check check;
    check.start.first = first;
    check.start.at_line_start = rank == 0;
    check.start.line = rank == 0 ? plan.first_line : 1;
    scanner.start(check.start, end);
    Chain_state mine = scan_range(scanner, plan.n, {}, scratch);
    Chain_state before;
    before.line = plan.first_line;
    if (rank > 0) MPI_Recv(&before, sizeof before, MPI_BYTE, rank - 1, 2, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    Chain_state after = before;
    check.takes = before.ended == Stop::chunk_end;
    if (check.takes) {
        check.start.line = before.line;
        check.start.carry = before.carry;
        check.start.first_edge = before.edges;
        if (rank > 0 && before.carry.tokens != 0) {
            scanner.start(check.start, end);
            mine = scan_range(scanner, plan.n, {}, scratch);
        } else if (rank > 0) {
            scanner.shift_lines(before.line - 1, before.carry.token_line);
            mine.line = scanner.line();
            mine.carry = scanner.carry();
            mine.bad = scanner.bad();
        }
        check.edges = mine.edges;
        after = mine;
        after.edges = before.edges + mine.edges;
    }
    if (rank + 1 < ranks) MPI_Send(&after, sizeof after, MPI_BYTE, rank + 1, 2, MPI_COMM_WORLD);
    check.end = after;
    MPI_Bcast(&check.end, sizeof check.end, MPI_BYTE, ranks - 1, MPI_COMM_WORLD);
    return check;
}

// Rank 0's part before the edge section: the file made readable twice, the header found, checked
// and echoed, its warnings noted. The reader stays open for a reading by rank 0 alone.
Section_plan find_section(const std::string& file, std::unique_ptr<Token_reader>& in,
                          std::optional<Instance_header>& header, Read_outcome& outcome) {
    Section_plan plan;
    plan.fault = 1;
    if (file.empty()) {
        outcome.fault = fault_at(0, "no instance file given (option -f)");
        return plan;
    }
    std::string reason;
    const std::optional<std::string> path = prepare_instance(file, reason);
    if (!path) {
        outcome.fault = fault_at(0, reason);
        return plan;
    }
    in = std::make_unique<Token_reader>(*path);
    if (!in->is_open()) {
        outcome.fault = fault_at(0, std::string("cannot open: ") + std::strerror(in->read_error()));
        return plan;
    }
    Header_clues clues;
    header = find_header(*in, &clues);
    if ((outcome.fault = header_fault(header, *in, clues))) return plan;
    // The solver's rule for the memory of a run, applied to the vertices of one rank, in rank
    // 0's room.
    const int64_t block = (*header->n + rank_count() - 1) / rank_count();
    if (auto shortfall = memory_shortfall(block, 0, measure_memory_room())) {
        outcome.fault = fault_at(header->line_number, *shortfall);
        return plan;
    }
    std::cout << header->line << std::endl;
    outcome.notes = header_notes(*header);
    plan.fault = 0;
    plan.n = *header->n;
    struct stat status = {};
    // A copy made of a stream lies on rank 0's machine alone, and a name of a descriptor names
    // another file in every process.
    const bool names_descriptor = file.starts_with("/dev/") || file.starts_with("/proc/");
    plan.ranged =
        *path == file && !names_descriptor && in->reads_regular_file() && fstat(in->descriptor(), &status) == 0;
    plan.begin = in->offset();
    plan.first_line = in->line();
    plan.size = static_cast<uint64_t>(status.st_size);
    return plan;
}

// The fault or the warning of the section's end found by the checking pass.
void note_section_end(const Chain_state& end, const Instance_header& header, Read_outcome& outcome) {
    if (end.ended == Stop::bad)
        outcome.fault = check_edges({{end.bad.u, end.bad.v, end.bad.line}}, *header.n, count_origin(header));
    else if (end.ended == Stop::read_error)
        outcome.fault = fault_at(end.carry.token_line, std::string("read failed: ") + std::strerror(end.read_error));
    else if (end.ended == Stop::incomplete)
        outcome.notes.push_back(stopped_reading(end.carry.word_line));
}

void size_graph(Rank_graph& graph, int64_t n) {
    graph.rank = this_rank();
    graph.ranks = rank_count();
    graph.n = static_cast<uint32_t>(n);
    graph.block_size = std::max<uint32_t>(1, static_cast<uint32_t>((n + graph.ranks - 1) / graph.ranks));
    graph.first = block_first(graph.block_size, graph.rank);
    graph.owned = block_owned(graph.n, graph.block_size, graph.rank);
}

// Every rank's range of the section: equal shares of its bytes, the last one to the file's end.
bool read_in_ranges(const std::string& file, const Section_plan& plan, Token_reader* in,
                    const std::optional<Instance_header>& header, uint64_t round_edges, Rank_graph& graph,
                    Read_outcome& outcome) {
    const int rank = this_rank();
    const int ranks = rank_count();
    int fd = rank == 0 ? in->descriptor() : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    std::optional<Input_fault> fault;
    if (fd < 0) fault = fault_at(0, std::string("cannot open: ") + std::strerror(errno));
    if (any_fault(fault)) {
        if (fd >= 0 && rank != 0) ::close(fd);
        outcome.fault = fault;
        return false;
    }
    const uint64_t length = plan.size > plan.begin ? plan.size - plan.begin : 0;
    const auto share = [&](int r) {
        return plan.begin + length * static_cast<uint64_t>(r) / static_cast<uint64_t>(ranks);
    };
    const uint64_t first = share(rank);
    const uint64_t end = rank + 1 == ranks ? no_end : share(rank + 1);
    const Range_check check = check_ranges(fd, plan, first, end);
    if (rank == 0) note_section_end(check.end, *header, outcome);
    const int faulty = check.end.ended == Stop::bad || check.end.ended == Stop::read_error;
    bool loaded = false;
    if (!faulty) {
        Range_supply counting(fd, plan.n, check.start, end, check.takes, check.edges);
        Range_supply placing(fd, plan.n, check.start, end, check.takes, check.edges);
        loaded = load_lists(counting, placing, round_edges, graph, fault);
        if (!loaded) outcome.fault = fault;
    }
    if (rank != 0) ::close(fd);
    return loaded;
}

// Rank 0 reads the section alone, with the solver's reader, and hands the edges out.
bool read_by_rank_zero(Token_reader* in, const std::optional<Instance_header>& header, uint64_t round_edges,
                       Rank_graph& graph, Read_outcome& outcome) {
    std::optional<Input_fault> fault;
    if (this_rank() != 0) {
        Empty_supply counting;
        Empty_supply placing;
        return load_lists(counting, placing, round_edges, graph, fault);
    }
    Sequential_supply counting(*in, *header, nullptr);
    Sequential_supply placing(*in, *header, &counting);
    const bool loaded = load_lists(counting, placing, round_edges, graph, fault);
    if (counting.stopped_early()) outcome.notes.push_back(stopped_reading(counting.stopped_at()));
    if (!loaded) outcome.fault = fault;
    return loaded;
}

} // namespace

Read_outcome read_distributed(const std::string& file, Rank_graph& graph, uint64_t round_edges) {
    Read_outcome outcome;
    std::unique_ptr<Token_reader> in;
    std::optional<Instance_header> header;
    Section_plan plan;
    if (this_rank() == 0) plan = find_section(file, in, header, outcome);
    MPI_Bcast(&plan, sizeof plan, MPI_BYTE, 0, MPI_COMM_WORLD);
    if (plan.fault) {
        if (!outcome.fault) outcome.fault = Input_fault{};
        return outcome;
    }
    size_graph(graph, plan.n);
    const bool loaded = plan.ranged ? read_in_ranges(file, plan, in.get(), header, round_edges, graph, outcome)
                                    : read_by_rank_zero(in.get(), header, round_edges, graph, outcome);
    if (!loaded) {
        if (!outcome.fault) outcome.fault = Input_fault{};
        return outcome;
    }
    if (this_rank() == 0)
        for (Input_fault& note : edge_count_notes(*header, graph.edges)) outcome.notes.push_back(std::move(note));
    return outcome;
}
