// The instance reader.
//
// Reads: the instance file. Writes: adjacency_list, remaining_vertex and every scratch and
// per-vertex container, sized n+1 and left in its between-operations state (indicator clear,
// counters 0, lists empty, vertex_color all -1, index_vertex_vec all 0). The header line is
// echoed on standard output as it was read, unless the caller asks for silence. Edges held in
// memory (the Python module's graphs) are loaded by the same checking and entering steps.
//
// Beyond the plain format, the reader refuses what no colouring can serve: a vertex number
// outside 1..n and an edge from a vertex to itself. A repeated edge is entered once.
#include "state/instance_reader.h"

#include "state/instance_format.h"
#include "state/instance_source.h"
#include "state/messages.h"
#include "state/shared_state.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <stdexcept>
#include <unistd.h>

static Input_fault fault_at(uint64_t line, std::string what) {
    return {line, std::move(what)};
}

static std::string vertex_range(int64_t n) {
    return "1.." + std::to_string(n);
}

static std::string edge_count_text(int64_t count) {
    return std::to_string(count) + (count == 1 ? " edge" : " edges");
}

// Bytes per vertex of the containers sized for n+1 slots, the neighbour lists not included.
static constexpr uint64_t bytes_per_vertex = 2 * sizeof(std::vector<int64_t>) + 8 * sizeof(int64_t);

// Whether the per-vertex containers alone would outgrow the machine's memory. The system may
// promise such allocations and only fail when they are touched, so this is tested first.
static bool exceeds_memory(int64_t n) {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return false;
    const uint64_t memory = static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
    return static_cast<uint64_t>(n) >= memory / bytes_per_vertex;
}

// Sizes and fills every container but adjacency_list, in their documented start states.
static void size_containers(int64_t n) {
    const auto slots = static_cast<std::size_t>(n) + 1;
    indicator.assign(slots, false);
    color_indicator.assign(slots, 0);
    conflict_vertex_in_color.assign(slots, {});
    vertex_color.assign(slots, -1);
    remaining_vertex.index.assign(slots, -1);
    remaining_vertex.vec.reserve(slots - 1);
    for (int64_t v = 1; v <= n; ++v) remaining_vertex.append(v);
    candidate_degree.assign(slots, 0);
    index_vertex_vec.assign(slots, 0);
}

// Drops the repeats of each neighbour list, keeping first appearances in order, and trims
// every list to its size. Returns the number of distinct edges.
static uint64_t simplify_neighbour_lists() {
    uint64_t entries = 0;
    for (auto& list : adjacency_list) {
        std::size_t kept = 0;
        for (const int64_t u : list) {
            if (indicator[u]) continue;
            indicator[u] = true;
            list[kept++] = u;
        }
        list.resize(kept);
        for (const int64_t u : list) indicator[u] = false;
        list.shrink_to_fit();
        entries += kept;
    }
    return entries / 2;
}

// Appends x to a neighbour list, growing its storage by half at a time. Against doubling, this
// leaves less slack and fewer freed buffers behind while the file is read (the lists are trimmed
// afterwards); smaller steps cost more copies than they save.
static void append_neighbour(std::vector<int64_t>& list, int64_t x) {
    if (list.size() == list.capacity()) list.reserve(list.capacity() + list.capacity() / 2 + 4);
    list.push_back(x);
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
static std::string count_origin(const Instance_header& header) {
    if (header.n_token.empty()) return "";
    return "vertex count " + std::to_string(*header.n) + " read from " + quoted(header.n_token);
}

static Input_fault vertex_outside(int64_t u, int64_t v, int64_t n, uint64_t line, const std::string& origin) {
    const int64_t x = u >= 1 && u <= n ? v : u;
    return fault_at(line, "vertex " + std::to_string(x) + " is outside " + vertex_range(n) +
                              (origin.empty() ? "" : " (" + origin + ")"));
}

// The first triple of the batch that names a vertex outside 1..n or joins a vertex to itself.
static std::optional<Input_fault> check_triples(const std::vector<Edge_triple>& batch, int64_t n,
                                                const std::string& origin) {
    for (const Edge_triple& e : batch) {
        if (e.u < 1 || e.u > n || e.v < 1 || e.v > n) return vertex_outside(e.u, e.v, n, e.line, origin);
        if (e.u == e.v)
            return fault_at(e.line, "edge from vertex " + std::to_string(e.u) +
                                        " to itself: a graph with a loop has no proper colouring");
    }
    return std::nullopt;
}

// Enters each edge of the batch in both neighbour lists, in file order. The lists of an edge a
// little further on are fetched ahead: first their headers, then the slot each append writes.
static void enter_triples(const std::vector<Edge_triple>& batch) {
    constexpr std::size_t headers_ahead = 16;
    constexpr std::size_t slots_ahead = 8;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (i + headers_ahead < batch.size()) {
            prefetch(&adjacency_list[batch[i + headers_ahead].u]);
            prefetch(&adjacency_list[batch[i + headers_ahead].v]);
        }
        if (i + slots_ahead < batch.size()) {
            const std::vector<int64_t>& list_u = adjacency_list[batch[i + slots_ahead].u];
            const std::vector<int64_t>& list_v = adjacency_list[batch[i + slots_ahead].v];
            prefetch<true>(list_u.data() + list_u.size());
            prefetch<true>(list_v.data() + list_v.size());
        }
        append_neighbour(adjacency_list[batch[i].u], batch[i].v);
        append_neighbour(adjacency_list[batch[i].v], batch[i].u);
    }
}

// Reads the edge section into adjacency_list; the lists may hold repeats afterwards.
static std::optional<Input_fault> read_edges(Token_reader& in, const Instance_header& header, Read_outcome& outcome) {
    const int64_t n = *header.n;
    const std::string origin = count_origin(header);
    std::vector<Edge_triple> batch;
    batch.reserve(triple_batch);
    Triple status = Triple::edge;
    while (status == Triple::edge) {
        status = read_triples(in, batch, triple_batch);
        if (auto fault = check_triples(batch, n, origin)) return fault;
        enter_triples(batch);
    }
    // The line of the triple that could not be read in full, where its first word stands.
    const uint64_t stopped_at = in.word_line();
    if (status == Triple::incomplete) in.check_rest_of_gzip();
    if (in.read_error() != 0) return fault_at(in.token_line(), in.read_failure());
    if (status == Triple::incomplete)
        outcome.notes.push_back(fault_at(stopped_at, "edge reading stopped here: an edge is a word and two vertex "
                                                     "numbers; the rest of the file is ignored"));
    return std::nullopt;
}

static std::optional<Input_fault> check_vertex_count(int64_t n, uint64_t line) {
    if (n < 0) return fault_at(line, "negative vertex count " + std::to_string(n));
    if (n == INT64_MAX) return fault_at(line, "vertex count " + std::to_string(n) + " is too large");
    if (exceeds_memory(n))
        return fault_at(line, "not enough memory for " + std::to_string(n) + " vertices on this machine");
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

static std::optional<Input_fault> check_header(const std::optional<Instance_header>& header, const Token_reader& in,
                                               const Header_clues& clues) {
    if (in.read_error() != 0) return fault_at(0, in.read_failure());
    if (!header)
        return fault_at(0, "no header line (a line beginning with the word p) before the end of the file" +
                               hidden_header(clues));
    if (!header->n) return fault_at(header->line_number, "header line has no vertex count as its third token");
    return check_vertex_count(*header->n, header->line_number);
}

static Read_outcome load(const std::string& file, bool echo_header) {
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
    Token_reader in(*path);
    if (!in.is_open()) {
        outcome.fault = fault_at(0, std::string("cannot open: ") + std::strerror(in.read_error()));
        return outcome;
    }
    Header_clues clues;
    const std::optional<Instance_header> header = find_header(in, &clues);
    if ((outcome.fault = check_header(header, in, clues))) return outcome;
    if (echo_header) std::cout << header->line << std::endl;
    if (!header->n_token.empty())
        outcome.notes.push_back(
            fault_at(header->line_number, count_origin(*header) + " (the number at its start; the rest is not read)"));
    if (header->line_cut)
        outcome.notes.push_back(
            fault_at(header->line_number, "header line longer than " + std::to_string(line_prefix_limit) +
                                              " bytes: only its first " + std::to_string(line_prefix_limit) +
                                              " bytes were read and echoed"));

    const int64_t n = *header->n;
    adjacency_list.resize(static_cast<std::size_t>(n) + 1);
    indicator.assign(static_cast<std::size_t>(n) + 1, false);
    if ((outcome.fault = read_edges(in, *header, outcome))) return outcome;
    const uint64_t edges = simplify_neighbour_lists();
    if (edges == 0 && runs_past_carriage_return(header->line))
        outcome.notes.push_back(fault_at(header->line_number,
                                         "no edge read: the header line runs on past carriage returns, "
                                         "which this format does not take as line ends (it ends "
                                         "lines at LF), so the lines after them are part of it"));
    if (header->edge_count && static_cast<uint64_t>(*header->edge_count) != edges)
        outcome.notes.push_back(fault_at(
            header->line_number, "header announces " + edge_count_text(*header->edge_count) + ", the file holds " +
                                     edge_count_text(static_cast<int64_t>(edges)) + " (repeats counted once)"));
    size_containers(n);
    return outcome;
}

// The edges ends[2k], ends[2k+1] taken in batches, each checked and entered as a batch of the file.
static Read_outcome load_pairs(int64_t n, const int64_t* ends, std::size_t edge_count) {
    Read_outcome outcome;
    if ((outcome.fault = check_vertex_count(n, 0))) return outcome;
    adjacency_list.resize(static_cast<std::size_t>(n) + 1);
    indicator.assign(static_cast<std::size_t>(n) + 1, false);
    std::vector<Edge_triple> batch;
    batch.reserve(triple_batch);
    for (std::size_t first = 0; first < edge_count; first += triple_batch) {
        batch.clear();
        for (std::size_t k = first; k < edge_count && k < first + triple_batch; ++k)
            batch.push_back({ends[2 * k], ends[2 * k + 1], k + 1});
        if ((outcome.fault = check_triples(batch, n, ""))) return outcome;
        enter_triples(batch);
    }
    simplify_neighbour_lists();
    size_containers(n);
    return outcome;
}

// Runs one loading step, turning a lack of memory into a fault.
template <class Step> static Read_outcome guarded(Step step) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        return {fault_at(0, "not enough memory for this graph"), {}};
    } catch (const std::length_error&) {
        return {fault_at(0, "vertex count too large to hold this graph"), {}};
    }
}

Read_outcome read_instance(const std::string& file, bool echo_header) {
    return guarded([&] { return load(file, echo_header); });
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
