// sparsecol-read-bench: throughput and memory of the instance reader and of the solution checker
// on one file, beside a reference tokenizer built on formatted stream extraction.
//
//   sparsecol-read-bench FILE [--repeat R] [--no-istream] [--threads T]
//
// In one process, in this order, with the file already in the page cache (it is read once
// before anything is timed):
//   1. istream: std::ifstream, the header found line by line (first word "p"), then
//      `in >> word >> u >> v` until a triple fails; the plain way to read the format.
//   2. read:  read_instance(FILE), the solver's own reader (header echo suppressed).
//   3. check: verify_fast(FILE) on the proper colouring colour(v) = v-1 with n colours, which
//      walks the whole edge section.
//   4. independent check: sparsecol-check's reading of FILE (header, then every edge tested
//      against the same colouring, given as colours 1..n), without its solution file.
// Each is run R times (default 1) and the fastest run counts. With --threads, the reader and the
// check read a plain file's edge section on T threads instead of the machine's choice. Peak RSS
// is the process's high-water mark after the first read (getrusage), so it is the reader's peak
// over the istream's small one; the resident size after reading shows what the reader keeps.
//
// Output: one "key value" line per figure, for scripts and for people.
#include "state/instance_reader.h"
#include "state/shared_state.h"
#include "state/solution_checker.h"
#include "verdict.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Reads the file once so that every timed pass finds it in the page cache; returns its size.
uint64_t warm_up(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) {
        std::perror(file.c_str());
        std::exit(2);
    }
    std::vector<char> block(1 << 20);
    uint64_t bytes = 0;
    for (ssize_t got; (got = ::read(fd, block.data(), block.size())) > 0;) bytes += static_cast<uint64_t>(got);
    ::close(fd);
    return bytes;
}

struct Istream_result {
    uint64_t triples = 0;
    uint64_t checksum = 0;
};

Istream_result istream_tokenize(const std::string& file) {
    Istream_result result;
    std::ifstream in(file);
    std::string line;
    std::string first;
    std::string second;
    int64_t n = 0;
    bool header = false;
    while (!header && std::getline(in, line)) {
        std::istringstream fields(line);
        header = static_cast<bool>(fields >> first) && first == "p";
        if (header) fields >> second >> n;
    }
    std::string word;
    int64_t u = 0;
    int64_t v = 0;
    while (in >> word >> u >> v) {
        ++result.triples;
        result.checksum += static_cast<uint64_t>(u) * 31 + static_cast<uint64_t>(v);
    }
    return result;
}

long peak_rss_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long current_rss_kb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A stream buffer that drops everything, to silence the header echo.
struct Null_buffer : std::streambuf {
    int overflow(int c) override { return c; }
};

bool timed_read(const std::string& file, const Scan_shape& shape, double& seconds) {
    Null_buffer sink;
    std::streambuf* saved = std::cout.rdbuf(&sink);
    const double begin = now();
    const Read_outcome outcome = read_instance(file, true, shape);
    seconds = now() - begin;
    std::cout.rdbuf(saved);
    if (outcome.fault) {
        std::fprintf(stderr, "sparsecol-read-bench: %s: line %llu: %s\n", file.c_str(),
                     static_cast<unsigned long long>(outcome.fault->line), outcome.fault->what.c_str());
        return false;
    }
    return true;
}

// sparsecol-check's pass over the instance file for the colouring v -> v with n colours.
bool independent_check(const std::string& file, uint64_t n, double& seconds) {
    check::Claim claim;
    claim.colours = n;
    claim.colours_line = 1;
    claim.colour.resize(n + 1);
    claim.colour_line.assign(n + 1, 1);
    for (uint64_t v = 0; v <= n; ++v) claim.colour[v] = static_cast<uint32_t>(v);
    const double begin = now();
    check::Text_input in(file);
    check::Instance_scan scan(in);
    int64_t count = 0;
    const bool passed = !scan.read_header(count) && static_cast<uint64_t>(count) == n &&
                        check::check_edges(scan, file, count, claim, "-").outcome == check::Outcome::valid;
    seconds = now() - begin;
    if (!passed) std::fprintf(stderr, "sparsecol-read-bench: sparsecol-check rejected the colouring v -> v\n");
    return passed;
}

void print(const char* key, double value) {
    std::printf("%-22s %.6g\n", key, value);
}
void print(const char* key, uint64_t value) {
    std::printf("%-22s %llu\n", key, static_cast<unsigned long long>(value));
}

} // namespace

int main(int argc, char** argv) {
    std::string file;
    int repeat = 1;
    bool with_istream = true;
    Scan_shape shape;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--repeat" && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--no-istream")
            with_istream = false;
        else if (arg == "--threads" && i + 1 < argc)
            shape.threads = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        else if (file.empty() && arg[0] != '-')
            file = arg;
        else {
            std::fprintf(stderr, "usage: sparsecol-read-bench FILE [--repeat R] [--no-istream] [--threads T]\n");
            return 2;
        }
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: sparsecol-read-bench FILE [--repeat R] [--no-istream] [--threads T]\n");
        return 2;
    }
    const uint64_t bytes = warm_up(file);
    const double mb = static_cast<double>(bytes) / 1e6;
    print("file_mb", mb);

    double istream_s = 0;
    if (with_istream) {
        Istream_result reference;
        for (int r = 0; r < repeat; ++r) {
            const double begin = now();
            reference = istream_tokenize(file);
            const double took = now() - begin;
            if (r == 0 || took < istream_s) istream_s = took;
        }
        print("triples", reference.triples);
        print("istream_s", istream_s);
        print("istream_mbps", mb / istream_s);
    }
    const long rss_before_read = peak_rss_kb();

    double read_s = 0;
    long read_peak_kb = 0;
    long kept_kb = 0;
    for (int r = 0; r < repeat; ++r) {
        if (r > 0) clear_shared_state();
        double took = 0;
        if (!timed_read(file, shape, took)) return 1;
        if (r == 0) {
            read_peak_kb = peak_rss_kb();
            kept_kb = current_rss_kb();
        }
        if (r == 0 || took < read_s) read_s = took;
    }
    const uint64_t n = adjacency_list.size() - 1;
    uint64_t entries = 0;
    for (const auto& list : adjacency_list) entries += list.size();
    const uint64_t m = entries / 2;
    print("n", n);
    print("m", m);
    print("read_s", read_s);
    print("read_mbps", mb / read_s);

    best_vertex_color.assign(n + 1, -1);
    for (uint64_t v = 1; v <= n; ++v) best_vertex_color[v] = static_cast<int64_t>(v - 1);
    best_color_num = n;
    double check_s = 0;
    for (int r = 0; r < repeat; ++r) {
        const double begin = now();
        const bool proper = verify_file(file, shape).value_or(false);
        const double took = now() - begin;
        if (!proper) {
            std::fprintf(stderr, "sparsecol-read-bench: the check rejected the colouring v -> v-1\n");
            return 1;
        }
        if (r == 0 || took < check_s) check_s = took;
    }
    print("check_s", check_s);
    print("check_mbps", mb / check_s);
    double independent_s = 0;
    for (int r = 0; r < repeat; ++r) {
        double took = 0;
        if (!independent_check(file, n, took)) return 1;
        if (r == 0 || took < independent_s) independent_s = took;
    }
    print("independent_check_s", independent_s);
    print("independent_check_mbps", mb / independent_s);
    print("independent_vs_check", check_s / independent_s);
    if (with_istream) {
        print("read_vs_istream", istream_s / read_s);
        print("check_vs_istream", istream_s / check_s);
    }

    // The memory the data model needs once the file is read: 2m neighbour entries, and per vertex
    // the list header, conflict_vertex_in_color's list header, and six slots: color_indicator,
    // vertex_color, candidate_degree, index_vertex_vec and remaining_vertex's two.
    constexpr double entry_bytes = sizeof(stored_t);
    constexpr double vertex_bytes = sizeof(Neighbour_list) + sizeof(Compact_list) + 6 * sizeof(stored_t);
    const double floor_bytes = 2 * entry_bytes * static_cast<double>(m) + vertex_bytes * static_cast<double>(n + 1);
    print("rss_before_read_mb", static_cast<double>(rss_before_read) / 1024.0);
    print("read_peak_rss_mb", static_cast<double>(read_peak_kb) / 1024.0);
    print("read_kept_rss_mb", static_cast<double>(kept_kb) / 1024.0);
    print("read_floor_mb", floor_bytes / 1048576.0);
    if (m > 0) {
        print("read_peak_bytes_per_edge", static_cast<double>(read_peak_kb) * 1024.0 / static_cast<double>(m));
        print("read_peak_vs_floor", static_cast<double>(read_peak_kb) * 1024.0 / floor_bytes);
    }
    return 0;
}
