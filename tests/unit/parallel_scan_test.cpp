// The edge section read on threads in chunks against Token_reader reading it from front to back.
//
// Small inputs are read in chunks of every size from 1 byte up, so that a chunk boundary falls
// on every byte: at every position of a triple, inside words and numbers, inside comment lines
// and between the bytes of CR LF, so that chunks are guessed right and wrong about where a
// triple begins and read again; on 1, 2, 3 and 5 threads. Both sides must give the same edges in
// the same order, the same end, the same lines (of the last token, of the word of an incomplete
// triple, of the first triple outside 1..n or from a vertex to itself). Lines with more triples
// than a chunk holds at once pause a chunk and take it up in the next round. Then the reader
// and the checker as a whole: every shape loads the same lists with the same notes and faults as
// the sequential reading of the same text (given gzip-compressed, which is read sequentially).
#include "../../fuzz/section_oracle.h"
#include "state/instance_reader.h"
#include "state/parallel_passes.h"
#include "state/parallel_scan.h"
#include "state/shared_state.h"
#include "state/solution_checker.h"
#include "support/test_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

constexpr int64_t vertex_count = 1000;

using section_oracle::describe;
using section_oracle::Reading;

// Reads the section of header + body in chunks of every size from 1 to max_chunk bytes (and a
// few larger ones) on one thread, which guesses and reads again as several do, and in chunks of
// some of these sizes on 2, 3 and 5 threads.
void expect_same_reading(const std::string& body, std::size_t max_chunk, const std::string& name) {
    const std::string text = "c x\np edge 1000 0\n" + body;
    const std::string path = write_temp_file(text);
    const Reading expected = section_oracle::sequential_reading(path, vertex_count);
    std::vector<Scan_shape> shapes;
    for (std::size_t c = 1; c <= max_chunk; ++c) shapes.push_back({c, 1});
    for (const std::size_t c : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{11}, max_chunk / 2 + 1,
                                std::size_t{97}, std::size_t{70000}})
        for (const unsigned threads : {2u, 3u, 5u}) shapes.push_back({c, threads});
    for (const Scan_shape& shape : shapes) {
        bool order_broken = false;
        const Reading got = section_oracle::parallel_reading(path, vertex_count, shape, order_broken);
        ASSERT_FALSE(order_broken) << name;
        ASSERT_EQ(got, expected) << name << ", chunks of " << shape.chunk_bytes << " bytes on " << shape.threads
                                 << " threads: " << describe(got) << " against " << describe(expected) << ", body \""
                                 << body.substr(0, 200) << "\"";
    }
}

} // namespace

TEST(ParallelScanDifferential, ChunkBoundariesOnEveryByte) {
    using namespace std::string_literals;
    const std::string cases[] = {
        "",
        "\n",
        "e 1 2",
        "e 1 2\n",
        "e 1 2\ne 2 3\ne 3 4\n",
        "e 10 200\ne 300 4\n\ne 5 6\n",
        // triples across lines, two on one line
        "e\n1\n2\ne\n\n3\n4",
        "e 1\n2 e 3\n4\n",
        "e 1 2 e 3 4 e 5 6\ne 7\n8 e\n9 10\n",
        // comments inside the section end it, unless their tokens read as a triple
        "e 1 2\nc this ends the edges\ne 3 4\n",
        "e 1 2\nc 3 4\ne 5 6\n",
        "e 1 2\nc 3\ne 5 6\n",
        "c\ne 1 2\n",
        // line ends
        "e 1 2\r\ne 2 3\r\ne 3 4\r\n",
        "e 1 2\re 2 3\r",
        "e\r\n1\r\n2\r\n",
        "e 1 2\n\n\n\n",
        "\n\n\ne 1 2",
        "e\t1\v2\fe 3\t\t4\n",
        "   e    1      2    \n  \n",
        // numbers: signs, leading zeros, the ends of the 64-bit range, tokens that go on
        "e +5 -5\ne 1 2\n",
        "e +7 8\ne 007 0000000000000000000000000000000000009\n",
        "e 1 9223372036854775807\n",
        "e 1 9223372036854775808\ne 2 3\n",
        "e 99999999999999999999 1\n",
        "e 12abc 3\n",
        "e 1 2x 3 4\n",
        "e 1-2 e 3+4\ne 5 6\n",
        "e 1+2e 3+4e 5+6\n",
        "e 5- 6\n",
        "e - 5 1\n",
        "e 3.5 4\n",
        // vertices outside 1..n and loops
        "e 1 2\ne 0 3\ne 4 5\n",
        "e 1 2\ne 3 1001\n",
        "e 1 2\ne -4 3\n",
        "e 1 2\ne 7 7\ne 2 3\n",
        "e 1\n\n7 e 7 7",
        "e 1 2\nc 1001 x\n",
        // NUL bytes and other bytes in words
        "e\0 1 2\n\0 3 4\n"s,
        "e 1 2\0\ne 3 4\n"s,
        "\x01\x7f 1 2\n\xc3\xa9 3 4\n",
        // a long word, a long run of blanks
        std::string(300, 'w') + " 1 2\n" + std::string(300, ' ') + "\ne 3 4\n",
    };
    for (const std::string& body : cases) expect_same_reading(body, body.size() + 2, "hand-written case");
}

namespace {

// A random section: triples mostly plain, cut over lines at random, with now and then a bad
// token, a vertex out of range, a loop, a comment or CR LF.
std::string random_section(std::mt19937& random, int triples) {
    auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
    auto vertex = [&] { return std::to_string(std::uniform_int_distribution<int>(1, vertex_count)(random)); };
    auto gap = [&] {
        if (chance(80)) return std::string(" ");
        const char* gaps[] = {"\n", "\r\n", "\t", "  ", "\n\n", " \n "};
        return std::string(gaps[std::uniform_int_distribution<int>(0, 5)(random)]);
    };
    std::string text;
    for (int i = 0; i < triples; ++i) {
        text += chance(2) ? "edge" : "e";
        text += gap() + vertex() + gap() + vertex();
        if (chance(1)) text += "x";
        text += chance(85) ? "\n" : gap();
    }
    if (chance(30)) text.insert(std::uniform_int_distribution<std::size_t>(0, text.size())(random), "\nc comment\n");
    if (chance(20)) text += "e 7";
    return text;
}

} // namespace

TEST(ParallelScanDifferential, RandomSections) {
    std::mt19937 random(2027);
    for (int i = 0; i < 40; ++i) {
        const std::string body = random_section(random, std::uniform_int_distribution<int>(1, 30)(random));
        expect_same_reading(body, 32, "random section " + std::to_string(i));
    }
}

// A line with more triples than a chunk holds at once (and a section that begins with one):
// the chunk is paused and taken up in the next round, and the chunks behind it read again.
TEST(ParallelScanDifferential, LinesWithMoreTriplesThanAChunkHolds) {
    std::string long_line;
    for (int i = 0; i < 3000; ++i)
        long_line += "e " + std::to_string(i % 999 + 1) + " " + std::to_string(i % 998 + 2) + " ";
    const std::string bodies[] = {
        long_line + "\ne 1 2\ne 2 3\n",
        "e 1 2\n" + long_line + "\n" + long_line + "\ne 3 4\n",
        "e 1 2\n" + long_line + "\nc stop\n",
    };
    for (const std::string& body : bodies) {
        const std::string path = write_temp_file("p edge 1000 0\n" + body);
        const Reading expected = section_oracle::sequential_reading(path, vertex_count);
        for (const std::size_t chunk : {7u, 1000u}) {
            for (const unsigned threads : {1u, 3u}) {
                bool order_broken = false;
                const Reading got =
                    section_oracle::parallel_reading(path, vertex_count, {chunk, threads}, order_broken);
                EXPECT_FALSE(order_broken);
                EXPECT_EQ(got, expected) << "chunks of " << chunk << " on " << threads << " threads: " << describe(got)
                                         << " against " << describe(expected);
            }
        }
    }
}

namespace {

std::string write_gzip_copy(const std::string& text) {
    const std::string path = write_temp_file("", ".gz");
    gzFile out = gzopen(path.c_str(), "wb");
    if (out == nullptr) std::abort();
    if (!text.empty()) gzwrite(out, text.data(), static_cast<unsigned>(text.size()));
    gzclose(out);
    return path;
}

struct Loaded {
    Entry_lists lists;
    std::vector<std::pair<uint64_t, std::string>> notes;
    std::optional<std::pair<uint64_t, std::string>> fault;
    bool operator==(const Loaded&) const = default;
};

Loaded load_with(const std::string& path, const Scan_shape& shape) {
    clear_shared_state();
    const Read_outcome outcome = read_instance(path, false, shape);
    Loaded loaded;
    if (!outcome.fault) loaded.lists = entries_of(adjacency_list);
    for (const Input_fault& note : outcome.notes) loaded.notes.emplace_back(note.line, note.what);
    if (outcome.fault) loaded.fault = std::make_pair(outcome.fault->line, outcome.fault->what);
    return loaded;
}

} // namespace

// The whole reader: every shape loads the lists, notes and faults of the sequential reading.
TEST(ParallelReading, LoadsWhatTheSequentialReadingLoads) {
    std::mt19937 random(31);
    std::vector<std::string> texts = {
        "p edge 6 5\ne 1 2\ne 2 3\ne 3 1\ne 1 2\ne 2 1\ne 4 5\n",
        "p edge 5 3\ne 1 2\ne 2\n3\nc stop here\ne 4 5\n",
        "p edge 5 3\ne 1 2\ne 2 6\n",
        "p edge 5 3\ne 1 2\ne 3 3\n",
        "p edge 1e3 1\ne 1 2\n",
        "p edge 4 2\r\ne 1 2\r\ne 3 4\r\n",
    };
    for (int i = 0; i < 6; ++i) {
        std::string text = "p edge 1000 0\n" + random_section(random, 400);
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        const Loaded expected = load_with(write_gzip_copy(text), {});
        const std::string path = write_temp_file(text);
        for (const Scan_shape shape : {Scan_shape{}, Scan_shape{1, 1}, Scan_shape{5, 3}, Scan_shape{64, 4},
                                       Scan_shape{1000, 2}, Scan_shape{3, 15}}) {
            EXPECT_EQ(load_with(path, shape), expected) << "chunks of " << shape.chunk_bytes << " on " << shape.threads
                                                        << " threads, text \"" << text.substr(0, 120) << "\"";
        }
    }
    clear_shared_state();
}

// The check: the answer of the sequential reading for a proper colouring, for one that an edge
// breaks (in the first or in the last chunk), and for one that only an edge past the end of the
// section would break.
TEST(ParallelReading, CheckGivesTheSequentialAnswer) {
    std::string text = "p edge 300 0\n";
    for (int v = 1; v < 300; ++v) text += "e " + std::to_string(v) + " " + std::to_string(v + 1) + "\n";
    struct Case {
        std::string text;
        bool proper;
    } cases[] = {
        {text, true},
        {text + "e 1 3\n", false},
        {"p edge 300 0\ne 2 4\n" + text.substr(14), false},
        {text + "c end\ne 1 3\n", true},
        {text + "e 1 301\n", false},
    };
    for (const Case& c : cases) {
        load_with(write_temp_file(text), {});
        best_vertex_color.assign(301, 0);
        for (int v = 1; v <= 300; ++v) best_vertex_color[v] = v % 2;
        best_color_num = 2;
        const std::string path = write_temp_file(c.text);
        EXPECT_EQ(verify_file(write_gzip_copy(c.text)), c.proper);
        for (const Scan_shape shape : {Scan_shape{}, Scan_shape{1, 3}, Scan_shape{17, 2}, Scan_shape{100, 5}})
            EXPECT_EQ(verify_file(path, shape), c.proper) << "chunks of " << shape.chunk_bytes;
    }
    clear_shared_state();
}

namespace {

// The lists that the edges give, each neighbour once, in the order of its first appearance.
Entry_lists first_appearances(int64_t n, const std::vector<std::pair<int64_t, int64_t>>& edges) {
    Entry_lists lists(static_cast<std::size_t>(n) + 1);
    auto enter = [&lists](int64_t v, int64_t u) {
        std::vector<stored_t>& list = lists[static_cast<std::size_t>(v)];
        if (std::find(list.begin(), list.end(), u) == list.end()) list.push_back(static_cast<stored_t>(u));
    };
    for (const auto& [u, v] : edges) {
        enter(u, v);
        enter(v, u);
    }
    return lists;
}

// Whether the lists stand one after the other in the entry block, in vertex order, from its start.
bool lists_together() {
    const stored_t* next = neighbour_entries.get();
    for (const Neighbour_list& list : adjacency_list) {
        if (list.data() != next) return false;
        next += list.size();
    }
    return true;
}

} // namespace

// Repeats are dropped on every thread count as one thread drops them: each list keeps first
// appearances in file order, and the lists stand together in the block. The graphs hold a
// repeat in some lists only (so that some lists move and others not), in every list, or in
// a single list late in the vertex order, and a vertex joined to every other many times over.
TEST(ParallelReading, DropsRepeatsAsOneThreadDoes) {
    std::mt19937 random(7);
    std::vector<std::pair<int64_t, std::vector<std::pair<int64_t, int64_t>>>> graphs;
    for (const int64_t n : {6, 40, 300}) {
        std::vector<std::pair<int64_t, int64_t>> edges;
        std::uniform_int_distribution<int64_t> vertex(1, n);
        for (int i = 0; i < 600; ++i) {
            const int64_t u = vertex(random);
            const int64_t v = vertex(random);
            if (u != v) edges.emplace_back(u, v);
        }
        graphs.emplace_back(n, edges);
    }
    std::vector<std::pair<int64_t, int64_t>> hub;
    for (int round = 0; round < 3; ++round)
        for (int64_t v = 2; v <= 200; ++v) hub.emplace_back(round % 2 == 0 ? 1 : v, round % 2 == 0 ? v : 1);
    graphs.emplace_back(200, hub);
    std::vector<std::pair<int64_t, int64_t>> late = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {8, 7}};
    graphs.emplace_back(8, late);
    for (const auto& [n, edges] : graphs) {
        std::string text = "p edge " + std::to_string(n) + " 0\n";
        for (const auto& [u, v] : edges) text += "e " + std::to_string(u) + " " + std::to_string(v) + "\n";
        const std::string path = write_temp_file(text);
        const Entry_lists expected = first_appearances(n, edges);
        for (const unsigned threads : {1u, 2u, 3u, 7u, 15u}) {
            clear_shared_state();
            ASSERT_FALSE(read_instance(path, false, {64, threads}).fault);
            EXPECT_EQ(entries_of(adjacency_list), expected) << n << " vertices on " << threads << " threads";
            EXPECT_TRUE(lists_together()) << n << " vertices on " << threads << " threads";
        }
        std::vector<int64_t> ends;
        for (const auto& [u, v] : edges) ends.insert(ends.end(), {u, v});
        clear_shared_state();
        ASSERT_FALSE(load_edges(n, ends.data(), edges.size()).fault);
        EXPECT_EQ(entries_of(adjacency_list), expected) << n << " vertices from memory";
        EXPECT_TRUE(lists_together()) << n << " vertices from memory";
    }
    clear_shared_state();
}
