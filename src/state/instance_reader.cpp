// The instance reader.
//
// Reads: the instance file. Writes: adjacency_list, remaining_vertex and every scratch and
// per-vertex container, sized n+1 and left in its between-operations state (indicator clear,
// counters 0, lists empty, vertex_color all -1, index_vertex_vec all 0). The header line is
// echoed on standard output as it was read, unless the caller asks for silence. Edges held in
// memory (the Python module's graphs) go through the same two passes of checking, counting and
// placing.
//
// Beyond the plain format, the reader refuses what no colouring can serve: a vertex number
// outside 1..n and an edge from a vertex to itself. A repeated edge is entered once.
#include "state/instance_reader.h"

#include "state/instance_format.h"
#include "state/instance_source.h"
#include "state/memory_admission.h"
#include "state/messages.h"
#include "state/parallel_passes.h"
#include "state/shared_state.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <system_error>
#include <thread>

static Input_fault fault_at(uint64_t line, std::string what) {
    return {line, std::move(what)};
}

static std::string vertex_range(int64_t n) {
    return "1.." + std::to_string(n);
}

static std::string edge_count_text(int64_t count) {
    return std::to_string(count) + (count == 1 ? " edge" : " edges");
}

// Sizes and fills every container but the neighbour lists and indicator, in their documented
// start states.
static void size_containers(int64_t n) {
    const auto slots = static_cast<std::size_t>(n) + 1;
    color_indicator.assign(slots, 0);
    conflict_vertex_in_color = std::vector<Compact_list>(slots);
    vertex_color.assign(slots, -1);
    remaining_vertex.index.assign(slots, -1);
    remaining_vertex.vec.reserve(slots - 1);
    for (stored_t v = 1; v <= n; ++v) remaining_vertex.append(v);
    candidate_degree.assign(slots, 0);
    index_vertex_vec.assign(slots, 0);
}

// A neighbour list while the reader counts and places its entries. Repeats are only dropped once
// every entry is placed, so a count can exceed what a Neighbour_list holds; a slice has 64 bits
// for it. While counting, end is 0 and count counts the entries; while placing, see
// allocate_neighbour_entries. Zero bytes are the slice with no entry.
struct Reading_slice {
    uint64_t end;
    uint64_t count;
};

// The n+1 slices between begin_graph and finish_graph, else none. They are taken with calloc,
// which finds fresh pages zero already, so that the kernel zeroes each page when the counting
// first writes it, on whichever thread counts there, and not all of them on one thread at once.
static std::unique_ptr<Reading_slice[], Free_block> reading_slices;
static std::size_t slice_count = 0;

static void release_reading_slices() {
    reading_slices.reset();
    slice_count = 0;
}

void begin_graph(int64_t n) {
    adjacency_list.resize(static_cast<std::size_t>(n) + 1);
    slice_count = static_cast<std::size_t>(n) + 1;
    reading_slices.reset(static_cast<Reading_slice*>(std::calloc(slice_count, sizeof(Reading_slice))));
    if (reading_slices == nullptr) throw std::bad_alloc();
    indicator.assign(static_cast<std::size_t>(n) + 1, false);
}

// A token as a reason quotes it: at most 40 bytes, control bytes as '?'.
static std::string quoted(const std::string& token) {
    std::string text = token.substr(0, 40);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < ' ' || c == '\x7f') c = '?';
    return "'" + text + (token.size() > 40 ? "...'" : "'");
}

// How n was read when the header's third token holds more than a number: "vertex count 1 read
// from '1e3'"; empty otherwise.
std::string count_origin(const Instance_header& header) {
    if (header.n_token.empty()) return "";
    return "vertex count " + std::to_string(*header.n) + " read from " + quoted(header.n_token);
}

static Input_fault vertex_outside(int64_t u, int64_t v, int64_t n, uint64_t line, const std::string& origin) {
    const int64_t x = u >= 1 && u <= n ? v : u;
    return fault_at(line, "vertex " + std::to_string(x) + " is outside " + vertex_range(n) +
                              (origin.empty() ? "" : " (" + origin + ")"));
}

std::optional<Input_fault> check_edges(const std::vector<Edge_triple>& batch, int64_t n, const std::string& origin) {
    for (const Edge_triple& e : batch) {
        if (e.u < 1 || e.u > n || e.v < 1 || e.v > n) return vertex_outside(e.u, e.v, n, e.line, origin);
        if (e.u == e.v)
            return fault_at(e.line, "edge from vertex " + std::to_string(e.u) +
                                        " to itself: a graph with a loop has no proper colouring");
    }
    return std::nullopt;
}

void count_edges(const std::vector<Edge_triple>& batch) {
    constexpr std::size_t ahead = 32;
    Reading_slice* const slices = reading_slices.get();
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (i + ahead < batch.size()) {
            prefetch<true>(&slices[batch[i + ahead].u]);
            prefetch<true>(&slices[batch[i + ahead].v]);
        }
        ++slices[batch[i].u].count;
        ++slices[batch[i].v].count;
    }
}

void count_entries(const stored_t* targets, std::size_t count) {
    constexpr std::size_t ahead = 32;
    Reading_slice* const slices = reading_slices.get();
    for (std::size_t i = 0; i < count; ++i) {
        if (i + ahead < count) prefetch<true>(&slices[targets[i + ahead]]);
        ++slices[targets[i]].count;
    }
}

uint64_t counted_entries() {
    uint64_t entries = 0;
    for (std::size_t v = 0; v < slice_count; ++v) entries += reading_slices[v].count;
    return entries;
}

// Points each list at its slice of the block, the slices in vertex order and kept at their sizes.
static void lay_out(stored_t* block) {
    std::size_t offset = 0;
    for (Neighbour_list& list : adjacency_list) {
        const std::size_t slice = list.size();
        list = Neighbour_list(block + offset, slice);
        offset += slice;
    }
}

// Large pages for a block of at least this size: the lists are placed, and later searched, in
// random order, and with small pages nearly every access would miss the address cache.
static constexpr std::size_t large_page = std::size_t{2} << 20;

// A block for the entries, on large pages when it is large and the system gives them on request.
// Only the whole large pages within the block are asked for: the end that only partly fills a
// large page stays on small pages, so that no memory past the block becomes resident.
static stored_t* entry_block(uint64_t entries) {
    const std::size_t bytes = std::max<uint64_t>(entries, 1) * sizeof(stored_t);
    if (bytes < large_page) return static_cast<stored_t*>(std::malloc(bytes));
    void* block = nullptr;
    if (posix_memalign(&block, large_page, bytes) != 0) return nullptr;
    madvise(block, bytes / large_page * large_page, MADV_HUGEPAGE);
    return static_cast<stored_t*>(block);
}

// While the edges are placed, each slice's end is the index in the block where it ends and its
// count counts the entries still to come, so that the next entry goes to end - count and a full
// slice shows as count 0 without a look at the next slice. Slice v begins where slice v-1 ends.
void allocate_neighbour_entries(uint64_t entries) {
    stored_t* const block = entry_block(entries);
    if (block == nullptr) throw std::bad_alloc();
    neighbour_entries.reset(block);
    uint64_t offset = 0;
    for (std::size_t v = 0; v < slice_count; ++v) {
        offset += reading_slices[v].count;
        reading_slices[v].end = offset;
    }
}

static uint64_t slice_begin(std::size_t v) {
    return v == 0 ? 0 : reading_slices[v - 1].end;
}

// The next entry of a slice being placed, which has room for it; u, checked to lie in 1..n, fits
// in stored_t.
static void place_next(stored_t* block, Reading_slice& slice, int64_t u) {
    block[slice.end - slice.count] = static_cast<stored_t>(u);
    --slice.count;
}

// The count of entries is not needed: each list knows the room left in its own slice.
bool place_edges(const std::vector<Edge_triple>& batch, uint64_t) {
    constexpr std::size_t headers_ahead = 64;
    constexpr std::size_t slots_ahead = 32;
    Reading_slice* const slices = reading_slices.get();
    stored_t* const block = neighbour_entries.get();
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (i + headers_ahead < batch.size()) {
            prefetch<true>(&slices[batch[i + headers_ahead].u]);
            prefetch<true>(&slices[batch[i + headers_ahead].v]);
        }
        if (i + slots_ahead < batch.size()) {
            const Reading_slice& slice_u = slices[batch[i + slots_ahead].u];
            const Reading_slice& slice_v = slices[batch[i + slots_ahead].v];
            prefetch<true>(block + (slice_u.end - slice_u.count));
            prefetch<true>(block + (slice_v.end - slice_v.count));
        }
        Reading_slice& slice_u = slices[batch[i].u];
        Reading_slice& slice_v = slices[batch[i].v];
        if (slice_u.count == 0) return false;
        place_next(block, slice_u, batch[i].v);
        if (slice_v.count == 0) return false;
        place_next(block, slice_v, batch[i].u);
    }
    return true;
}

std::size_t place_entries(const Placed_entry* entries, std::size_t count) {
    constexpr std::size_t headers_ahead = 64;
    constexpr std::size_t slots_ahead = 32;
    Reading_slice* const slices = reading_slices.get();
    stored_t* const block = neighbour_entries.get();
    for (std::size_t i = 0; i < count; ++i) {
        if (i + headers_ahead < count) prefetch<true>(&slices[entries[i + headers_ahead].target]);
        if (i + slots_ahead < count) {
            const Reading_slice& slice = slices[entries[i + slots_ahead].target];
            prefetch<true>(block + (slice.end - slice.count));
        }
        Reading_slice& slice = slices[entries[i].target];
        if (slice.count == 0) return i;
        place_next(block, slice, entries[i].value);
    }
    return count;
}

// Drops the repeats of the slices of vertices first..last-1, each within its own slice: the
// first appearances, in order, at the slice's front become the vertex's neighbour list. An entry
// that stays where it is is not written again, so that until the first repeat the block's cache
// lines are only read and need no writing back. marks has a mark per vertex, all clear, and is
// left so. Returns whether any list is shorter than its slice.
static bool drop_repeats(std::size_t first, std::size_t last, std::vector<bool>& marks) {
    stored_t* const block = neighbour_entries.get();
    bool shorter = false;
    for (std::size_t v = first; v < last; ++v) {
        stored_t* const begin = block + slice_begin(v);
        const stored_t* const placed_end = block + (reading_slices[v].end - reading_slices[v].count);
        stored_t* kept_end = begin;
        for (const stored_t* entry = begin; entry != placed_end; ++entry) {
            const stored_t u = *entry;
            if (marks[u]) continue;
            marks[u] = true;
            if (kept_end != entry) *kept_end = u;
            ++kept_end;
        }
        shorter |= kept_end != block + reading_slices[v].end;
        adjacency_list[v] = Neighbour_list(begin, static_cast<std::size_t>(kept_end - begin));
        for (const stored_t u : adjacency_list[v]) marks[u] = false;
    }
    return shorter;
}

// Moves the lists together at the front of the block, in vertex order, each list that does not
// stand there already. Returns the number of entries kept.
static uint64_t move_lists_together() {
    stored_t* kept_end = neighbour_entries.get();
    for (Neighbour_list& list : adjacency_list) {
        if (list.data() != kept_end) {
            std::copy(list.begin(), list.end(), kept_end);
            list = Neighbour_list(kept_end, list.size());
        }
        kept_end += list.size();
    }
    return static_cast<uint64_t>(kept_end - neighbour_entries.get());
}

// Entries per thread below which one more thread to drop repeats costs more than it saves.
static constexpr uint64_t entries_per_thread = uint64_t{1} << 20;
// The marks of every thread but the first (which takes indicator) take at most this part of
// what the lists themselves take.
static constexpr uint64_t marks_part = 100;

// The threads that drop repeats: those given, else as many as the machine offers within the
// bounds above.
static unsigned repeat_threads(unsigned given, uint64_t entries) {
    if (given != 0) return given;
    const uint64_t mark_bytes = slice_count / 8 + 1;
    const uint64_t list_bytes = entries * sizeof(stored_t) + slice_count * sizeof(Neighbour_list);
    return static_cast<unsigned>(std::min<uint64_t>(
        {machine_threads(), max_threads, entries / entries_per_thread + 1, list_bytes / marks_part / mark_bytes + 1}));
}

// Pieces of consecutive vertices with about the same number of entries each: piece p is
// bounds[p]..bounds[p+1]-1.
static std::vector<std::size_t> piece_bounds(std::size_t pieces, uint64_t entries) {
    std::vector<std::size_t> bounds(pieces + 1, slice_count);
    bounds[0] = 0;
    const Reading_slice* const slices = reading_slices.get();
    for (std::size_t p = 1; p < pieces; ++p) {
        const uint64_t target = entries / pieces * p;
        bounds[p] = static_cast<std::size_t>(
            std::partition_point(slices, slices + slice_count,
                                 [target](const Reading_slice& s) { return s.end <= target; }) -
            slices);
    }
    return bounds;
}

// Makes each slice's entries, repeats dropped and first appearances kept in order, the neighbour
// list of its vertex, the lists together at the front of the block, in vertex order. The slices
// are taken in pieces by the threads, each thread with marks of its own; every thread has ended
// when it returns. Returns the number of entries kept.
static uint64_t simplify_neighbour_lists(uint64_t entries, unsigned given_threads) {
    const unsigned threads = repeat_threads(given_threads, entries);
    const std::size_t pieces = threads == 1 ? 1 : std::size_t{4} * threads;
    const std::vector<std::size_t> bounds = piece_bounds(pieces, entries);
    std::vector<std::vector<bool>> marks(threads - 1, std::vector<bool>(slice_count, false));
    std::atomic<std::size_t> next_piece{0};
    std::atomic<bool> shorter{false};
    auto work = [&](std::vector<bool>& own) {
        bool any = false;
        for (std::size_t p = next_piece++; p < pieces; p = next_piece++)
            any |= drop_repeats(bounds[p], bounds[p + 1], own);
        if (any) shorter = true;
    };
    std::vector<std::thread> workers;
    workers.reserve(marks.size());
    for (std::vector<bool>& own : marks) {
        try {
            workers.emplace_back(work, std::ref(own));
        } catch (const std::system_error&) {
            break;
        }
    }
    work(indicator);
    for (std::thread& worker : workers) worker.join();
    return shorter ? move_lists_together() : entries;
}

// Gives back the block's end past the kept entries; the lists follow the block if it moves.
static void fit_block(uint64_t kept, uint64_t entries) {
    if (kept == entries) return;
    void* const fitted = std::realloc(neighbour_entries.get(), std::max<uint64_t>(kept, 1) * sizeof(stored_t));
    if (fitted == nullptr) return;
    neighbour_entries.release();
    neighbour_entries.reset(static_cast<stored_t*>(fitted));
    lay_out(neighbour_entries.get());
}

uint64_t finish_graph(int64_t n, uint64_t entries, unsigned threads) {
    const uint64_t kept = simplify_neighbour_lists(entries, threads);
    release_reading_slices();
    fit_block(kept, entries);
    size_containers(n);
    return kept / 2;
}

Input_fault changed_between_passes(uint64_t line) {
    return fault_at(line, "the file changed while it was being read (it is read twice, once to count the "
                          "neighbours and once to place them); read it from a copy that stays the same");
}

// What the first pass over the edge section found, for the second to be held against.
struct First_pass {
    File_identity identity;
    uint64_t triples = 0;
    Triple ending = Triple::end;
    uint64_t end_line = 0;
};

Input_fault stopped_reading(uint64_t line) {
    return fault_at(line, "edge reading stopped here: an edge is a word and two vertex numbers; the rest of the "
                          "file is ignored");
}

// The first pass over a regular file, on threads.
static std::optional<Input_fault> count_pass_in_parallel(const Token_reader& in, const Instance_header& header,
                                                         First_pass& pass, Read_outcome& outcome,
                                                         const Scan_shape& shape) {
    const Section_end end = count_section(section_after_header(in), *header.n, shape);
    if (end.bad) return check_edges({{end.bad->u, end.bad->v, end.bad->line}}, *header.n, count_origin(header));
    if (end.read_error != 0)
        return fault_at(end.token_line, std::string("read failed: ") + std::strerror(end.read_error));
    pass.triples = end.edges;
    pass.ending = end.ending;
    pass.end_line = end.token_line;
    if (end.ending == Triple::incomplete) outcome.notes.push_back(stopped_reading(end.word_line));
    return std::nullopt;
}

// The first pass: checks every edge and counts the neighbours of each vertex.
static std::optional<Input_fault> count_pass(Token_reader& in, const Instance_header& header, First_pass& pass,
                                             Read_outcome& outcome, const Scan_shape& shape) {
    if (in.reads_regular_file()) return count_pass_in_parallel(in, header, pass, outcome, shape);
    const int64_t n = *header.n;
    const std::string origin = count_origin(header);
    std::vector<Edge_triple> batch;
    batch.reserve(triple_batch);
    Triple status = Triple::edge;
    while (status == Triple::edge) {
        status = read_triples(in, batch, triple_batch);
        if (auto fault = check_edges(batch, n, origin)) return fault;
        count_edges(batch);
        pass.triples += batch.size();
    }
    // The line of the triple that could not be read in full, where its first word stands.
    const uint64_t stopped_at = in.word_line();
    if (status == Triple::incomplete) in.check_rest_of_gzip();
    if (in.read_error() != 0) return fault_at(in.token_line(), in.read_failure());
    pass.ending = status;
    pass.end_line = in.token_line();
    if (status == Triple::incomplete) outcome.notes.push_back(stopped_reading(stopped_at));
    return std::nullopt;
}

// The second pass over a regular file, on threads. A difference found is reported on the line
// where the reading in batches of triple_batch triples finds it: after the batch that holds the
// first edge refused.
static std::optional<Input_fault> place_pass_in_parallel(const Token_reader& in, const Instance_header& header,
                                                         const First_pass& first, const Scan_shape& shape) {
    const Section_source source = section_after_header(in);
    const Section_end end = place_section(source, *header.n, first.triples, shape);
    std::optional<uint64_t> refused = end.refused;
    if (!refused && end.bad) refused = end.edges;
    if (refused) {
        const uint64_t batch_end = (*refused / triple_batch + 1) * triple_batch - 1;
        return changed_between_passes(token_line_at_edge(source, end.stop_chunk, batch_end));
    }
    if (end.read_error != 0)
        return fault_at(end.token_line, std::string("read failed: ") + std::strerror(end.read_error));
    if (end.edges != first.triples || end.ending != first.ending || end.token_line != first.end_line)
        return changed_between_passes(end.token_line);
    return std::nullopt;
}

// The second pass: reads the file again from its start and places every edge, which must be
// the edges counted.
static std::optional<Input_fault> place_pass(Token_reader& in, const Instance_header& header, const First_pass& first,
                                             uint64_t entries, const Scan_shape& shape) {
    if (!in.rewind()) return fault_at(0, "cannot read the file again: " + std::string(std::strerror(in.read_error())));
    if (in.identity() != first.identity) return changed_between_passes(0);
    const std::optional<Instance_header> again = find_header(in);
    if (in.read_error() != 0) return fault_at(0, in.read_failure());
    if (!again || again->line != header.line || again->line_number != header.line_number)
        return changed_between_passes(header.line_number);
    if (in.reads_regular_file()) return place_pass_in_parallel(in, header, first, shape);
    std::vector<Edge_triple> batch;
    batch.reserve(triple_batch);
    uint64_t triples = 0;
    Triple status = Triple::edge;
    while (status == Triple::edge) {
        status = read_triples(in, batch, triple_batch);
        triples += batch.size();
        if (triples > first.triples || check_edges(batch, *header.n) || !place_edges(batch, entries))
            return changed_between_passes(in.token_line());
    }
    if (status == Triple::incomplete) in.check_rest_of_gzip();
    if (in.read_error() != 0) return fault_at(in.token_line(), in.read_failure());
    if (triples != first.triples || status != first.ending || in.token_line() != first.end_line)
        return changed_between_passes(in.token_line());
    return std::nullopt;
}

static std::optional<Input_fault> vertex_count_fault(int64_t n, uint64_t line) {
    if (n < 0) return fault_at(line, "negative vertex count " + std::to_string(n));
    if (n > most_stored_vertices) return fault_at(line, beyond_stored_width(n));
    return std::nullopt;
}

static std::optional<Input_fault> check_vertex_count(int64_t n, uint64_t line, const Memory_room& room) {
    if (auto fault = vertex_count_fault(n, line)) return fault;
    if (auto shortfall = memory_shortfall(n, 0, room)) return fault_at(line, *shortfall);
    return std::nullopt;
}

// Whether text follows a carriage return in the line: lines that end in CR alone.
static bool runs_past_carriage_return(const std::string& line) {
    const std::size_t cr = line.find('\r');
    return cr != std::string::npos && line.find_first_not_of(" \t\n\v\f\r", cr) != std::string::npos;
}

// Why the search may have found no header, for the end of its reason.
static std::string hidden_header(const Header_clues& clues) {
    if (clues.p_after_byte_order_mark)
        return "; the first line begins with a UTF-8 byte order mark, which this format reads as part of the "
               "first word, so that word is not p";
    if (clues.p_after_carriage_return)
        return "; a line holds the word p after a carriage return: its lines end in CR alone, which this format "
               "does not take as line ends (it ends lines at LF)";
    return "";
}

std::optional<Input_fault> header_fault(const std::optional<Instance_header>& header, const Token_reader& in,
                                        const Header_clues& clues) {
    if (in.read_error() != 0) return fault_at(0, in.read_failure());
    if (!header)
        return fault_at(0, "no header line (a line beginning with the word p) before the end of the file" +
                               hidden_header(clues));
    if (!header->n) return fault_at(header->line_number, "header line has no vertex count as its third token");
    return vertex_count_fault(*header->n, header->line_number);
}

static std::optional<Input_fault> check_header(const std::optional<Instance_header>& header, const Token_reader& in,
                                               const Header_clues& clues, const Memory_room& room) {
    if (auto fault = header_fault(header, in, clues)) return fault;
    if (auto shortfall = memory_shortfall(*header->n, 0, room)) return fault_at(header->line_number, *shortfall);
    return std::nullopt;
}

std::vector<Input_fault> header_notes(const Instance_header& header) {
    std::vector<Input_fault> notes;
    if (!header.n_token.empty())
        notes.push_back(
            fault_at(header.line_number, count_origin(header) + " (the number at its start; the rest is not read)"));
    if (header.line_cut)
        notes.push_back(fault_at(header.line_number, "header line longer than " + std::to_string(line_prefix_limit) +
                                                         " bytes: only its first " + std::to_string(line_prefix_limit) +
                                                         " bytes were read and echoed"));
    return notes;
}

std::vector<Input_fault> edge_count_notes(const Instance_header& header, uint64_t edges) {
    std::vector<Input_fault> notes;
    if (edges == 0 && runs_past_carriage_return(header.line))
        notes.push_back(fault_at(header.line_number, "no edge read: the header line runs on past carriage returns, "
                                                     "which this format does not take as line ends (it ends "
                                                     "lines at LF), so the lines after them are part of it"));
    if (header.edge_count && static_cast<uint64_t>(*header.edge_count) != edges)
        notes.push_back(fault_at(header.line_number,
                                 "header announces " + edge_count_text(*header.edge_count) + ", the file holds " +
                                     edge_count_text(static_cast<int64_t>(edges)) + " (repeats counted once)"));
    return notes;
}

static Read_outcome load(const std::string& file, bool echo_header, const Scan_shape& shape) {
    Read_outcome outcome;
    if (file.empty()) {
        outcome.fault = fault_at(0, "no instance file given (option -f)");
        return outcome;
    }
    std::string reason;
    const std::optional<std::string> path = prepare_instance(file, reason);
    if (!path) {
        outcome.fault = fault_at(0, reason);
        return outcome;
    }
    const Memory_room room = measure_memory_room();
    Token_reader in(*path);
    if (!in.is_open()) {
        outcome.fault = fault_at(0, std::string("cannot open: ") + std::strerror(in.read_error()));
        return outcome;
    }
    Header_clues clues;
    const std::optional<Instance_header> header = find_header(in, &clues);
    if ((outcome.fault = check_header(header, in, clues, room))) return outcome;
    if (echo_header) std::cout << header->line << std::endl;
    outcome.notes = header_notes(*header);

    const int64_t n = *header->n;
    begin_graph(n);
    First_pass first;
    first.identity = in.identity();
    if ((outcome.fault = count_pass(in, *header, first, outcome, shape))) return outcome;
    const uint64_t entries = counted_entries();
    if (auto shortfall = memory_shortfall(n, entries, room)) {
        outcome.fault = fault_at(header->line_number, *shortfall);
        return outcome;
    }
    allocate_neighbour_entries(entries);
    if ((outcome.fault = place_pass(in, *header, first, entries, shape))) return outcome;
    const uint64_t edges = finish_graph(n, entries, shape.threads);
    for (Input_fault& note : edge_count_notes(*header, edges)) outcome.notes.push_back(std::move(note));
    return outcome;
}

// Hands the edges ends[2k], ends[2k+1] to step in batches as the file's are read, each edge's
// line being its number; the first fault that step finds ends the walk.
template <class Step>
static std::optional<Input_fault> for_each_batch(const int64_t* ends, std::size_t edge_count, Step step) {
    std::vector<Edge_triple> batch;
    batch.reserve(triple_batch);
    for (std::size_t first = 0; first < edge_count; first += triple_batch) {
        batch.clear();
        for (std::size_t k = first; k < edge_count && k < first + triple_batch; ++k)
            batch.push_back({ends[2 * k], ends[2 * k + 1], k + 1});
        if (auto fault = step(batch)) return fault;
    }
    return std::nullopt;
}

// The edges held in memory, through the steps of the file's two passes.
static Read_outcome load_pairs(int64_t n, const int64_t* ends, std::size_t edge_count) {
    Read_outcome outcome;
    const Memory_room room = measure_memory_room();
    if ((outcome.fault = check_vertex_count(n, 0, room))) return outcome;
    begin_graph(n);
    outcome.fault = for_each_batch(ends, edge_count, [n](const std::vector<Edge_triple>& batch) {
        std::optional<Input_fault> fault = check_edges(batch, n);
        if (!fault) count_edges(batch);
        return fault;
    });
    if (outcome.fault) return outcome;
    const uint64_t entries = counted_entries();
    if (auto shortfall = memory_shortfall(n, entries, room)) {
        outcome.fault = fault_at(0, *shortfall);
        return outcome;
    }
    allocate_neighbour_entries(entries);
    outcome.fault = for_each_batch(ends, edge_count, [n, entries](const std::vector<Edge_triple>& batch) {
        std::optional<Input_fault> fault;
        if (check_edges(batch, n) || !place_edges(batch, entries))
            fault = fault_at(0, "the edges changed while they were read");
        return fault;
    });
    if (outcome.fault) return outcome;
    finish_graph(n, entries);
    return outcome;
}

// Runs one loading step, turning a lack of memory into a fault. The reading slices go whatever
// the outcome, as the step may have stopped between begin_graph and finish_graph.
template <class Step> static Read_outcome guarded(Step step) {
    Read_outcome outcome;
    try {
        outcome = step();
    } catch (const std::bad_alloc&) {
        outcome = {fault_at(0, "not enough memory for this graph"), {}};
    } catch (const std::length_error&) {
        outcome = {fault_at(0, "vertex count too large to hold this graph"), {}};
    }
    release_reading_slices();
    return outcome;
}

Read_outcome read_instance(const std::string& file, bool echo_header, const Scan_shape& shape) {
    return guarded([&] { return load(file, echo_header, shape); });
}

Read_outcome load_edges(int64_t n, const int64_t* ends, std::size_t edge_count) {
    return guarded([&] { return load_pairs(n, ends, edge_count); });
}

void build(std::string file) {
    const Read_outcome outcome = read_instance(file);
    for (const Input_fault& note : outcome.notes) explain(file, note.line, "warning: " + note.what);
    if (!outcome.fault) return;
    say_in_file_error();
    explain(file, outcome.fault->line, outcome.fault->what);
    std::exit(1);
}
