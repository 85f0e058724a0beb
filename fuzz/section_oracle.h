// A differential oracle for the parallel edge section scan: the section after the header read
// by scan_edge_section in a given shape, against Token_reader reading it triple by triple, up to
// the first triple with a vertex outside 1..n or from a vertex to itself. Both give a Reading:
// the edges in order, how the section ended, the line of the last token, of the word of an
// incomplete triple and of a bad triple. parallel_reading also tells whether the chunks came
// in file order. Used by the unit test (parallel_scan_test.cpp) and by fuzz_token_reader.
#pragma once

#include "state/instance_format.h"
#include "state/parallel_passes.h"
#include "state/parallel_scan.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace section_oracle {

// What reading the section gave, on either side.
struct Reading {
    std::vector<std::pair<int64_t, int64_t>> edges;
    Triple ending = Triple::end;
    uint64_t word_line = 0; // only for an incomplete triple
    uint64_t token_line = 0;
    bool bad = false;
    int64_t bad_u = 0;
    int64_t bad_v = 0;
    uint64_t bad_line = 0;

    bool operator==(const Reading&) const = default;
};

inline std::string describe(const Reading& r) {
    std::string text = std::to_string(r.edges.size()) + " edges";
    if (!r.edges.empty())
        text += " (last " + std::to_string(r.edges.back().first) + " " + std::to_string(r.edges.back().second) + ")";
    text += r.ending == Triple::end ? ", end" : ", incomplete";
    text += ", word line " + std::to_string(r.word_line) + ", token line " + std::to_string(r.token_line);
    if (r.bad)
        text += ", bad " + std::to_string(r.bad_u) + " " + std::to_string(r.bad_v) + " on line " +
                std::to_string(r.bad_line);
    return text;
}

// Token_reader from the header on, triple by triple, up to the first bad triple.
inline Reading sequential_reading(const std::string& path, int64_t vertex_count) {
    Token_reader in(path);
    find_header(in);
    Reading r;
    int64_t u = 0;
    int64_t v = 0;
    Triple status = Triple::edge;
    while ((status = read_triple(in, u, v)) == Triple::edge) {
        if (u < 1 || u > vertex_count || v < 1 || v > vertex_count || u == v) {
            r.bad = true;
            r.bad_u = u;
            r.bad_v = v;
            r.bad_line = in.token_line();
            break;
        }
        r.edges.emplace_back(u, v);
    }
    if (!r.bad) {
        r.ending = status;
        if (status == Triple::incomplete) r.word_line = in.word_line();
    }
    r.token_line = r.bad ? 0 : in.token_line();
    return r;
}

// Collects the edges in the order the scan hands them over.
class Recording_sink final : public Edge_sink {
  public:
    void digest(unsigned, std::span<const Scanned_edge>, unsigned) override {}
    std::optional<uint64_t> apply(std::span<const Section_chunk> chunks, unsigned part, unsigned) override {
        if (part != 0) return std::nullopt;
        for (const Section_chunk& chunk : chunks) {
            if (chunk.first_edge != edges.size()) order_broken = true;
            for (const Scanned_edge& e : chunk.edges) edges.emplace_back(e.u, e.v);
        }
        return std::nullopt;
    }
    std::vector<std::pair<int64_t, int64_t>> edges;
    bool order_broken = false;
};

inline Reading parallel_reading(const std::string& path, int64_t vertex_count, const Scan_shape& shape,
                                bool& order_broken) {
    Token_reader in(path);
    find_header(in);
    Recording_sink sink;
    const Section_source source = section_after_header(in);
    const Section_end end = scan_edge_section(source, vertex_count, sink, shape);
    order_broken = sink.order_broken || end.read_error != 0 || end.edges != sink.edges.size();
    Reading r;
    r.edges = sink.edges;
    if (end.bad) {
        r.bad = true;
        r.bad_u = end.bad->u;
        r.bad_v = end.bad->v;
        r.bad_line = end.bad->line;
        return r;
    }
    r.ending = end.ending;
    if (end.ending == Triple::incomplete) r.word_line = end.word_line;
    r.token_line = end.token_line;
    return r;
}

} // namespace section_oracle
