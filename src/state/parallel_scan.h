// The edge section of a plain instance file read on several threads, with exactly the outcome of
// reading it from front to back with Token_reader: the same edges in the same order, the same end
// (the first triple that cannot be read in full, wherever it lies), the same lines.
//
// The section is cut into chunks of a fixed number of bytes; a chunk owns the lines that begin
// inside it. Rounds of one chunk per thread follow each other: each chunk is read with pread into
// a block of its own and scanned into a compact array of edges, taking for granted that a triple
// begins at the chunk's first line (true unless a triple spans lines); then one thread puts the
// chunks in file order, counts their lines, and reads again, with the triple carried over, every
// chunk for which that guess was wrong; then the round's edges go to the caller in parts, one
// part per thread. The chunks and the parts of a round are taken by whichever thread is free.
// A chunk whose edges overflow its array, when one line holds very many triples, is paused there
// and goes on first in the next round.
//
// Every thread has ended when scan_edge_section returns.
#pragma once

#include "state/instance_format.h"
#include "state/shared_state.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <sys/mman.h>

// How the section is cut: bytes per chunk and threads. 0 takes the machine's choice: chunks of
// default_chunk_bytes and one thread per processor this process may run on (at most max_threads),
// fewer when the section is short (bytes_per_thread).
struct Scan_shape {
    std::size_t chunk_bytes = 0;
    unsigned threads = 0;
};

inline constexpr std::size_t default_chunk_bytes = std::size_t{256} << 10;
inline constexpr unsigned max_threads = 32;
// The machine's choice gives each thread at least this much of the section: below it, starting
// a thread costs more than it saves.
inline constexpr uint64_t bytes_per_thread = uint64_t{4} << 20;

// An array of T in pages of its own, given back to the system when it goes: the buffers of one
// reading do not stay in the process's memory after it, and pages never written cost nothing.
template <class T> class Page_array {
  public:
    explicit Page_array(std::size_t count);
    ~Page_array();
    Page_array(const Page_array&) = delete;
    Page_array& operator=(const Page_array&) = delete;
    T* get() const { return data_; }
    T& operator[](std::size_t i) const { return data_[i]; }

  private:
    std::size_t bytes_;
    T* data_;
};

// The processors this process may run on, by the machine and by its affinity mask, and no more
// than the limit of pass_thread_limit; at least 1.
unsigned machine_threads();

// Sets the most threads that a pass of this process takes when its shape leaves the choice to
// the machine (-j); 0, the start, for no limit but the machine's. Returns the limit before.
unsigned pass_thread_limit(unsigned most);

// The shape in which a section of the given length is read: no field left at 0.
Scan_shape resolved_shape(const Scan_shape& shape, uint64_t section_bytes);

// The most edges a chunk of the shape holds at once.
std::size_t chunk_edge_capacity(const Scan_shape& shape);

// An edge whose ends were checked to lie in 1..n and to differ, so that both fit in stored_t.
struct Scanned_edge {
    stored_t u;
    stored_t v;
};

// Which of parts threads owns the vertex: neighbour lists are counted and filled by their owner
// alone, so that no two threads write one list. Blocks of 16 consecutive vertices share an owner,
// so that few cache lines are written by two threads.
inline unsigned owner_of(stored_t vertex, unsigned parts) {
    const uint64_t block = static_cast<uint64_t>(vertex) >> 4;
    return static_cast<unsigned>((((block * 0x9E3779B97F4A7C15) >> 32) * parts) >> 32);
}

// The triple being read where a chunk ends: how many of its tokens are read (0: none, 1: the word,
// 2: the word and u), u, the line of its word, and the line of the last token begun (0 for none).
struct Triple_carry {
    int tokens = 0;
    int64_t u = 0;
    uint64_t word_line = 0;
    uint64_t token_line = 0;
};

// Where a chunk begins, to read it again: its first byte (the file's offset), whether that byte
// begins a line (else the chunk begins after the first line feed from first - 1 on), its first
// line, the triple carried into it and the index of its first edge.
struct Chunk_start {
    uint64_t first = 0;
    bool at_line_start = true;
    uint64_t line = 1;
    Triple_carry carry;
    uint64_t first_edge = 0;
};

// The plain file and where its edge section begins (a line start), with that line's number.
struct Section_source {
    int fd = -1;
    uint64_t begin = 0;
    uint64_t size = 0; // the file's size when the reading started; bytes past it are still read
    uint64_t first_line = 1;
};

// A triple with a vertex outside 1..n, or from a vertex to itself, and the line of its v.
struct Bad_triple {
    int64_t u = 0;
    int64_t v = 0;
    uint64_t line = 0;
};

// How the reading of a section ended.
struct Section_end {
    Triple ending = Triple::end;     // end (only blanks left) or incomplete
    uint64_t edges = 0;              // the edges taken before the end or the stop
    uint64_t word_line = 0;          // incomplete: the line of the word of the triple not read in full
    uint64_t token_line = 0;         // the line of the last token begun, 0 for none
    std::optional<Bad_triple> bad;   // the reading stopped at this triple (edge number edges)
    int read_error = 0;              // the reading stopped at a failed read (errno)
    std::optional<uint64_t> refused; // the first edge (by index) that the sink refused
    Chunk_start stop_chunk;          // where the chunk of the stop, or of the refused edge, begins
};

// One chunk's edges in the section, in file order, for the sink.
struct Section_chunk {
    std::span<const Scanned_edge> edges;
    uint64_t first_edge; // index in the section of edges[0]
    unsigned slot;       // the chunk's buffer (0 .. threads-1), as given to digest
};

// What a pass does with the edges.
class Edge_sink {
  public:
    virtual ~Edge_sink() = default;
    // Called by the thread that read the edges, right after, with the slot that holds them (and
    // again if the chunk is read again); the edges may still turn out to lie past the section's end.
    virtual void digest(unsigned slot, std::span<const Scanned_edge> edges, unsigned parts) = 0;
    // Called once for each part (0 .. parts-1), the parts at the same time on different threads,
    // with the round's chunks that lie in the section, in file order. Returns the index of the
    // first edge it refuses, if any; the reading then stops.
    virtual std::optional<uint64_t> apply(std::span<const Section_chunk> chunks, unsigned part, unsigned parts) = 0;
};

// Reads the section on shape.threads threads (the calling one among them) in chunks of
// shape.chunk_bytes, both resolved beforehand, checking every vertex against 1..n.
Section_end scan_edge_section(const Section_source& source, int64_t n, Edge_sink& sink, const Scan_shape& shape);

// The line of the last token begun once the triple with index target has been read, reading
// from the chunk start on; when the section ends before that triple, the line of the last token
// begun before the end. Triples are only counted, whatever their vertices.
uint64_t token_line_at_edge(const Section_source& source, const Chunk_start& from, uint64_t target);

template <class T> Page_array<T>::Page_array(std::size_t count) : bytes_(std::max<std::size_t>(count, 1) * sizeof(T)) {
    void* const pages = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<T*>(pages);
}

template <class T> Page_array<T>::~Page_array() {
    ::munmap(data_, bytes_);
}
