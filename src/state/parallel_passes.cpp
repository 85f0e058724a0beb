// The passes over a plain file's edge section on threads. Reads: the file, and for the check
// best_vertex_color. Writes: the counting pass the lengths of adjacency_list's lists, the placing
// pass the entries of their slices (both through instance_reader's steps); the check nothing.
//
// Counting and placing sort each chunk's edge ends by the owner of their list (owner_of): each
// thread then counts or places only the ends of lists it owns, chunk after chunk in file order,
// so that every list gets its entries in file order and no two threads write one list.
#include "state/parallel_passes.h"

#include "state/instance_reader.h"
#include "state/shared_state.h"

#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <vector>

Section_source section_after_header(const Token_reader& in) {
    struct stat status = {};
    const uint64_t size = ::fstat(in.descriptor(), &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
    return {in.descriptor(), in.offset(), std::max(size, in.offset()), in.line()};
}

namespace {

// Per slot, its chunk's edge ends sorted by owner: the ends of part p at [bounds[p], bounds[p+1]).
template <class End> class Ends_by_owner {
  public:
    Ends_by_owner(unsigned slots, std::size_t edge_capacity)
        : slots_(slots), capacity_(2 * edge_capacity), ends_(slots * capacity_),
          bounds_(static_cast<std::size_t>(slots) * (slots + 1)) {}

    // Sorts the edges' ends, u's before v's, each kept in edge order within its owner: make(x, y)
    // is the end in x's list that names y.
    template <class Make> void sort(unsigned slot, std::span<const Scanned_edge> edges, unsigned parts, Make make) {
        End* const ends = ends_.get() + slot * capacity_;
        std::size_t* const bounds = bounds_.data() + static_cast<std::size_t>(slot) * (slots_ + 1);
        if (parts == 1) {
            std::size_t k = 0;
            for (const Scanned_edge& e : edges) {
                ends[k++] = make(e.u, e.v);
                ends[k++] = make(e.v, e.u);
            }
            bounds[0] = 0;
            bounds[1] = k;
            return;
        }
        std::fill(bounds, bounds + parts + 1, 0);
        for (const Scanned_edge& e : edges) {
            ++bounds[owner_of(e.u, parts) + 1];
            ++bounds[owner_of(e.v, parts) + 1];
        }
        for (unsigned p = 1; p <= parts; ++p) bounds[p] += bounds[p - 1];
        std::size_t cursor[max_threads];
        std::copy(bounds, bounds + parts, cursor);
        for (const Scanned_edge& e : edges) {
            ends[cursor[owner_of(e.u, parts)]++] = make(e.u, e.v);
            ends[cursor[owner_of(e.v, parts)]++] = make(e.v, e.u);
        }
    }

    std::span<const End> of(unsigned slot, unsigned part) const {
        const End* const ends = ends_.get() + slot * capacity_;
        const std::size_t* const bounds = bounds_.data() + static_cast<std::size_t>(slot) * (slots_ + 1);
        return {ends + bounds[part], bounds[part + 1] - bounds[part]};
    }

  private:
    unsigned slots_; // also the most parts
    std::size_t capacity_;
    Page_array<End> ends_;
    std::vector<std::size_t> bounds_;
};

class Count_sink final : public Edge_sink {
  public:
    explicit Count_sink(const Scan_shape& shape) : ends_(shape.threads, chunk_edge_capacity(shape)) {}

    void digest(unsigned slot, std::span<const Scanned_edge> edges, unsigned parts) override {
        ends_.sort(slot, edges, parts, [](stored_t list, stored_t) { return list; });
    }

    std::optional<uint64_t> apply(std::span<const Section_chunk> chunks, unsigned part, unsigned) override {
        for (const Section_chunk& chunk : chunks) {
            const std::span<const stored_t> targets = ends_.of(chunk.slot, part);
            count_entries(targets.data(), targets.size());
        }
        return std::nullopt;
    }

  private:
    Ends_by_owner<stored_t> ends_;
};

class Place_sink final : public Edge_sink {
  public:
    Place_sink(const Scan_shape& shape, uint64_t counted_edges)
        : ends_(shape.threads, chunk_edge_capacity(shape)), counted_edges_(counted_edges) {}

    void digest(unsigned slot, std::span<const Scanned_edge> edges, unsigned parts) override {
        ends_.sort(slot, edges, parts, [](stored_t list, stored_t neighbour) { return Placed_entry{list, neighbour}; });
    }

    std::optional<uint64_t> apply(std::span<const Section_chunk> chunks, unsigned part, unsigned parts) override {
        for (const Section_chunk& chunk : chunks) {
            const std::span<const Placed_entry> entries = ends_.of(chunk.slot, part);
            const std::size_t placed = place_entries(entries.data(), entries.size());
            std::optional<uint64_t> refused;
            if (placed < entries.size()) refused = chunk.first_edge + edge_of_end(chunk, part, parts, placed);
            if (chunk.first_edge + chunk.edges.size() > counted_edges_ && (!refused || *refused > counted_edges_))
                refused = counted_edges_;
            if (refused) return refused;
        }
        return std::nullopt;
    }

  private:
    // The edge (index in the chunk) of the part's end number k.
    static std::size_t edge_of_end(const Section_chunk& chunk, unsigned part, unsigned parts, std::size_t k) {
        for (std::size_t i = 0; i < chunk.edges.size(); ++i) {
            const Scanned_edge& e = chunk.edges[i];
            if (owner_of(e.u, parts) == part && k-- == 0) return i;
            if (owner_of(e.v, parts) == part && k-- == 0) return i;
        }
        return chunk.edges.size();
    }

    Ends_by_owner<Placed_entry> ends_;
    uint64_t counted_edges_;
};

// The check: each chunk's thread tests its edges right after reading them; the first chunk in
// the section with an edge of one colour decides.
class Check_sink final : public Edge_sink {
  public:
    explicit Check_sink(const Scan_shape& shape) : clash_(shape.threads) {}

    void digest(unsigned slot, std::span<const Scanned_edge> edges, unsigned) override {
        constexpr std::size_t ahead = 16;
        clash_[slot].reset();
        for (std::size_t i = 0; i < edges.size(); ++i) {
            if (i + ahead < edges.size()) {
                prefetch(&best_vertex_color[edges[i + ahead].u]);
                prefetch(&best_vertex_color[edges[i + ahead].v]);
            }
            if (best_vertex_color[edges[i].u] == best_vertex_color[edges[i].v]) {
                clash_[slot] = i;
                return;
            }
        }
    }

    std::optional<uint64_t> apply(std::span<const Section_chunk> chunks, unsigned part, unsigned) override {
        if (part != 0) return std::nullopt;
        for (const Section_chunk& chunk : chunks)
            if (clash_[chunk.slot]) return chunk.first_edge + *clash_[chunk.slot];
        return std::nullopt;
    }

  private:
    std::vector<std::optional<std::size_t>> clash_;
};

} // namespace

Section_end count_section(const Section_source& source, int64_t n, const Scan_shape& shape) {
    const Scan_shape resolved = resolved_shape(shape, source.size - source.begin);
    Count_sink sink(resolved);
    return scan_edge_section(source, n, sink, resolved);
}

Section_end place_section(const Section_source& source, int64_t n, uint64_t counted_edges, const Scan_shape& shape) {
    const Scan_shape resolved = resolved_shape(shape, source.size - source.begin);
    Place_sink sink(resolved, counted_edges);
    return scan_edge_section(source, n, sink, resolved);
}

// The check runs while the search's containers are all held, so its buffers add to the peak of
// the process: smaller chunks keep them at about a tenth of a MiB per thread.
static constexpr std::size_t check_chunk_bytes = std::size_t{64} << 10;

bool section_colouring_proper(const Section_source& source, int64_t n, const Scan_shape& shape) {
    Scan_shape check_shape = shape;
    if (check_shape.chunk_bytes == 0) check_shape.chunk_bytes = check_chunk_bytes;
    const Scan_shape resolved = resolved_shape(check_shape, source.size - source.begin);
    Check_sink sink(resolved);
    const Section_end end = scan_edge_section(source, n, sink, resolved);
    return !end.refused && !end.bad && end.read_error == 0;
}
