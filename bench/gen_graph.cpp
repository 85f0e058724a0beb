// sparsecol-gen: writes a large random sparse graph in the instance format.
//
//   sparsecol-gen MODEL -m EDGES [-n VERTICES] [-s SEED] [-o FILE] [model options] [--natural]
//
// Models:
//   rmat     R-MAT (recursive matrix) with quadrant probabilities a, b, c (d = 1-a-b-c);
//            --abc A,B,C, default 0.57,0.19,0.19; n defaults to the power of two nearest m/16.
//   chunglu  Chung-Lu power law: both ends of every edge drawn with probability proportional to
//            the weight (i+1)^(-1/(gamma-1)) of vertex i; --gamma G, default 2.5; n = m/8.
//   gnm      G(n,m): m distinct pairs drawn uniformly; n defaults to m/8.
//   grid     2-D grid of --rows R by --cols C vertices, each joined to its right and lower
//            neighbour; without them a square grid with at least m edges (or of about n vertices).
//   geo      random geometric: n points uniform in the unit square, joined when their distance is
//            at most r, where r is chosen so that exactly m pairs qualify; n defaults to m/8.
//
// Every edge is written once as "e u v", without loops, vertices numbered 1..n, after one comment
// line and the header "p edge n m", where m is the exact number of edge lines. The output is a
// function of the arguments alone: the only randomness is a xoshiro256** generator seeded (by
// splitmix64) with -s, default 1. Unless --natural is given, vertex numbers are relabelled by a
// random permutation, the edges come in random order and each edge in a random orientation, so
// that no model hands the reader its structure in the file order.
//
// Random models draw pairs, pack each as one 64-bit key (smaller end in the high bits), sort the
// keys by radix sort, drop repeats and draw again until m distinct pairs exist; a random shuffle
// then picks m of them. Memory: about 16 bytes per edge while sorting (keys and a buffer).
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "sparsecol-gen: %s\n", what.c_str());
    std::exit(1);
}

uint64_t splitmix64(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// xoshiro256**, seeded through splitmix64.
class Random {
  public:
    explicit Random(uint64_t seed) {
        for (uint64_t& word : s_) word = splitmix64(seed);
    }

    uint64_t next() {
        const uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }

    // Uniform in [0, bound), bound > 0 (Lemire's multiply-and-reject).
    uint64_t below(uint64_t bound) {
        unsigned __int128 product = static_cast<unsigned __int128>(next()) * bound;
        uint64_t low = static_cast<uint64_t>(product);
        if (low < bound) {
            const uint64_t threshold = (0 - bound) % bound;
            while (low < threshold) {
                product = static_cast<unsigned __int128>(next()) * bound;
                low = static_cast<uint64_t>(product);
            }
        }
        return static_cast<uint64_t>(product >> 64);
    }

    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

  private:
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t s_[4];
};

unsigned bit_width(uint64_t x) {
    unsigned bits = 0;
    while (x != 0) {
        ++bits;
        x >>= 1;
    }
    return bits;
}

// An unordered pair of 0-based vertices as one key: smaller end above, larger end below.
struct Packing {
    unsigned shift = 1;
    explicit Packing(uint64_t n) : shift(std::max(1u, bit_width(n - 1))) {}
    uint64_t pack(uint64_t u, uint64_t v) const {
        return u < v ? (u << shift) | v : (v << shift) | u;
    }
    uint64_t high(uint64_t key) const { return key >> shift; }
    uint64_t low(uint64_t key) const { return key & ((uint64_t{1} << shift) - 1); }
    unsigned key_bits() const { return 2 * shift; }
};

// LSD radix sort of the low `bits` bits (the rest are zero), 11 bits per pass.
void radix_sort(std::vector<uint64_t>& keys, unsigned bits) {
    constexpr unsigned digit_bits = 11;
    constexpr std::size_t buckets = std::size_t{1} << digit_bits;
    const unsigned passes = (bits + digit_bits - 1) / digit_bits;
    if (passes == 0 || keys.size() < 2) return;
    std::vector<std::size_t> count(passes * buckets, 0);
    for (const uint64_t key : keys)
        for (unsigned p = 0; p < passes; ++p)
            ++count[p * buckets + ((key >> (p * digit_bits)) & (buckets - 1))];
    std::vector<uint64_t> buffer(keys.size());
    for (unsigned p = 0; p < passes; ++p) {
        std::size_t* start = &count[p * buckets];
        std::size_t sum = 0;
        for (std::size_t b = 0; b < buckets; ++b) {
            const std::size_t c = start[b];
            start[b] = sum;
            sum += c;
        }
        const unsigned shift = p * digit_bits;
        for (const uint64_t key : keys) buffer[start[(key >> shift) & (buckets - 1)]++] = key;
        keys.swap(buffer);
    }
}

template <class T> void fisher_yates(T* items, std::size_t count, Random& random) {
    for (std::size_t i = count; i > 1; --i) std::swap(items[i - 1], items[random.below(i)]);
}

// A uniformly random permutation (Rao-Sandelius): every item goes to one of 1024 buckets at
// random, then each bucket, small enough for the cache, is shuffled in place. The bucket draws
// are made twice from one saved generator state, once to count and once to scatter.
template <class T> void shuffle(std::vector<T>& items, Random& random) {
    constexpr unsigned bucket_bits = 10;
    constexpr std::size_t buckets = std::size_t{1} << bucket_bits;
    if (items.size() < 64 * buckets) {
        fisher_yates(items.data(), items.size(), random);
        return;
    }
    const Random replay = random;
    auto for_each_bucket = [&](Random& draws, auto visit) {
        uint64_t bits = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i % 6 == 0) bits = draws.next();
            visit(i, static_cast<std::size_t>(bits & (buckets - 1)));
            bits >>= bucket_bits;
        }
    };
    std::vector<std::size_t> start(buckets + 1, 0);
    for_each_bucket(random, [&](std::size_t, std::size_t b) { ++start[b + 1]; });
    for (std::size_t b = 0; b < buckets; ++b) start[b + 1] += start[b];
    std::vector<T> scattered(items.size());
    {
        Random again = replay;
        std::vector<std::size_t> fill(start.begin(), start.end() - 1);
        for_each_bucket(again, [&](std::size_t i, std::size_t b) { scattered[fill[b]++] = items[i]; });
    }
    for (std::size_t b = 0; b < buckets; ++b)
        fisher_yates(scattered.data() + start[b], start[b + 1] - start[b], random);
    items.swap(scattered);
}

uint64_t max_pairs(uint64_t n) {
    const unsigned __int128 pairs = static_cast<unsigned __int128>(n) * (n - 1) / 2;
    return pairs > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(pairs);
}

// Draws pairs with `draw` (which may return loops; they are dropped) until m distinct pairs
// exist, then keeps a uniformly random m of them, in random order.
template <class Draw>
std::vector<uint64_t> distinct_pairs(uint64_t m, const Packing& packing, Random& random, Draw draw) {
    std::vector<uint64_t> keys;
    keys.reserve(m + m / 16 + 64);
    uint64_t batch = m;
    for (int round = 0; keys.size() < m; ++round) {
        if (round == 200) fail("could not draw " + std::to_string(m) + " distinct edges");
        const std::size_t before = keys.size();
        for (uint64_t drawn = 0; drawn < batch;) {
            uint64_t u = 0;
            uint64_t v = 0;
            draw(u, v);
            if (u == v) continue;
            keys.push_back(packing.pack(u, v));
            ++drawn;
        }
        radix_sort(keys, packing.key_bits());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        const uint64_t gained = keys.size() > before ? keys.size() - before : 0;
        if (keys.size() >= m) break;
        // The next batch, scaled by the share of new pairs that the last one brought.
        const double per_draw = std::max(1e-3, static_cast<double>(gained) / static_cast<double>(batch));
        batch = static_cast<uint64_t>(static_cast<double>(m - keys.size()) / per_draw * 1.02) + 64;
    }
    shuffle(keys, random);
    keys.resize(m);
    return keys;
}

std::vector<uint64_t> rmat_edges(uint64_t n, uint64_t m, double a, double b, double c,
                                 const Packing& packing, Random& random) {
    const unsigned levels = std::max(1u, bit_width(n - 1));
    const auto a_cut = static_cast<uint32_t>(a * 65536.0);
    const auto b_cut = static_cast<uint32_t>((a + b) * 65536.0);
    const auto c_cut = static_cast<uint32_t>((a + b + c) * 65536.0);
    return distinct_pairs(m, packing, random, [&](uint64_t& u, uint64_t& v) {
        do {
            u = 0;
            v = 0;
            uint64_t bits = 0;
            for (unsigned level = 0; level < levels; ++level) {
                if (level % 4 == 0) bits = random.next();
                const auto r = static_cast<uint32_t>(bits & 0xffff);
                bits >>= 16;
                // Quadrants: a top left, b top right, c bottom left, d bottom right.
                const uint64_t right = r >= a_cut && (r < b_cut || r >= c_cut);
                const uint64_t down = r >= b_cut;
                u = (u << 1) | down;
                v = (v << 1) | right;
            }
        } while (u >= n || v >= n);
    });
}

std::vector<uint64_t> chung_lu_edges(uint64_t n, uint64_t m, double gamma, const Packing& packing,
                                     Random& random) {
    // Vose's alias table over the weights (i+1)^(-1/(gamma-1)).
    struct Slot {
        uint64_t keep; // draw i itself when a 64-bit random number is below this
        uint64_t alias;
    };
    const double exponent = -1.0 / (gamma - 1.0);
    std::vector<double> scaled(n);
    double total = 0;
    for (uint64_t i = 0; i < n; ++i) total += scaled[i] = std::pow(static_cast<double>(i + 1), exponent);
    for (double& w : scaled) w *= static_cast<double>(n) / total;
    std::vector<Slot> table(n, Slot{UINT64_MAX, 0});
    std::vector<uint64_t> small;
    std::vector<uint64_t> large;
    for (uint64_t i = 0; i < n; ++i) (scaled[i] < 1.0 ? small : large).push_back(i);
    while (!small.empty() && !large.empty()) {
        const uint64_t s = small.back();
        small.pop_back();
        const uint64_t l = large.back();
        table[s].keep = static_cast<uint64_t>(std::ldexp(std::max(0.0, scaled[s]), 64));
        table[s].alias = l;
        scaled[l] -= 1.0 - scaled[s];
        if (scaled[l] < 1.0) {
            large.pop_back();
            small.push_back(l);
        }
    }
    for (const uint64_t i : small) table[i] = Slot{UINT64_MAX, i};
    for (const uint64_t i : large) table[i] = Slot{UINT64_MAX, i};
    std::vector<double>().swap(scaled);
    auto pick = [&]() {
        const uint64_t i = random.below(n);
        return random.next() < table[i].keep ? i : table[i].alias;
    };
    return distinct_pairs(m, packing, random, [&](uint64_t& u, uint64_t& v) {
        u = pick();
        v = pick();
    });
}

std::vector<uint64_t> gnm_edges(uint64_t n, uint64_t m, const Packing& packing, Random& random) {
    return distinct_pairs(m, packing, random, [&](uint64_t& u, uint64_t& v) {
        u = random.below(n);
        v = random.below(n);
    });
}

std::vector<uint64_t> grid_edges(uint64_t rows, uint64_t cols, const Packing& packing) {
    std::vector<uint64_t> keys;
    keys.reserve(rows * (cols - 1) + (rows - 1) * cols);
    for (uint64_t r = 0; r < rows; ++r)
        for (uint64_t c = 0; c < cols; ++c) {
            const uint64_t v = r * cols + c;
            if (c + 1 < cols) keys.push_back(packing.pack(v, v + 1));
            if (r + 1 < rows) keys.push_back(packing.pack(v, v + cols));
        }
    return keys;
}

// Expected number of pairs within distance r among n uniform points in the unit square.
double expected_geometric_pairs(uint64_t n, double r) {
    const double pairs = static_cast<double>(n) * static_cast<double>(n - 1) / 2.0;
    return pairs * (std::numbers::pi * r * r - 8.0 / 3.0 * r * r * r + r * r * r * r / 2.0);
}

std::vector<uint64_t> geometric_edges(uint64_t n, uint64_t m, const Packing& packing, Random& random) {
    std::vector<double> x(n);
    std::vector<double> y(n);
    for (uint64_t i = 0; i < n; ++i) {
        x[i] = random.unit();
        y[i] = random.unit();
    }
    double lo = 0;
    double hi = 1;
    for (int step = 0; step < 100; ++step) {
        const double mid = (lo + hi) / 2;
        (expected_geometric_pairs(n, mid) < static_cast<double>(m) ? lo : hi) = mid;
    }
    double radius = std::min(std::sqrt(2.0), hi * 1.03);
    for (;;) {
        // Points bucketed by square cells no smaller than the radius; a pair within the radius
        // lies in one cell or in two neighbouring ones.
        const uint64_t side = std::clamp<uint64_t>(static_cast<uint64_t>(1.0 / radius), 1,
                                                   std::max<uint64_t>(1, static_cast<uint64_t>(std::sqrt(4.0 * static_cast<double>(n)))));
        auto cell_of = [&](uint64_t i) {
            const uint64_t cx = std::min(side - 1, static_cast<uint64_t>(x[i] * static_cast<double>(side)));
            const uint64_t cy = std::min(side - 1, static_cast<uint64_t>(y[i] * static_cast<double>(side)));
            return cy * side + cx;
        };
        std::vector<uint64_t> start(side * side + 1, 0);
        for (uint64_t i = 0; i < n; ++i) ++start[cell_of(i) + 1];
        for (uint64_t c = 0; c < side * side; ++c) start[c + 1] += start[c];
        std::vector<uint32_t> members(n);
        {
            std::vector<uint64_t> fill(start.begin(), start.end() - 1);
            for (uint64_t i = 0; i < n; ++i) members[fill[cell_of(i)]++] = static_cast<uint32_t>(i);
        }
        const double r2 = radius * radius;
        std::vector<uint64_t> keys;
        std::vector<float> dist2;
        keys.reserve(m + m / 8);
        dist2.reserve(m + m / 8);
        auto consider = [&](uint64_t i, uint64_t j) {
            const double dx = x[i] - x[j];
            const double dy = y[i] - y[j];
            const double d2 = dx * dx + dy * dy;
            if (d2 > r2) return;
            keys.push_back(packing.pack(i, j));
            dist2.push_back(static_cast<float>(d2));
        };
        for (uint64_t cy = 0; cy < side; ++cy)
            for (uint64_t cx = 0; cx < side; ++cx) {
                const uint64_t cell = cy * side + cx;
                for (uint64_t p = start[cell]; p < start[cell + 1]; ++p) {
                    const uint64_t i = members[p];
                    for (uint64_t q = p + 1; q < start[cell + 1]; ++q) consider(i, members[q]);
                    // Half of the neighbourhood: right, and the three cells of the row below.
                    const int64_t around[4][2] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};
                    for (const auto& d : around) {
                        const int64_t nx = static_cast<int64_t>(cx) + d[0];
                        const int64_t ny = static_cast<int64_t>(cy) + d[1];
                        if (nx < 0 || ny < 0 || nx >= static_cast<int64_t>(side) || ny >= static_cast<int64_t>(side))
                            continue;
                        const uint64_t other = static_cast<uint64_t>(ny) * side + static_cast<uint64_t>(nx);
                        for (uint64_t q = start[other]; q < start[other + 1]; ++q) consider(i, members[q]);
                    }
                }
            }
        if (keys.size() < m) {
            if (radius >= std::sqrt(2.0)) fail("fewer than m pairs exist");
            radius = std::min(std::sqrt(2.0), radius * 1.1);
            continue;
        }
        // Keep the m closest pairs: all below the m-th smallest distance, then ties in scan order.
        std::vector<float> order(dist2);
        std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(m - 1), order.end());
        const float cut = order[m - 1];
        std::vector<float>().swap(order);
        uint64_t below_cut = 0;
        for (const float d : dist2) below_cut += d < cut;
        uint64_t ties_left = m - below_cut;
        std::size_t kept = 0;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            bool keep = dist2[k] < cut;
            if (!keep && dist2[k] == cut && ties_left > 0) {
                keep = true;
                --ties_left;
            }
            if (keep) keys[kept++] = keys[k];
        }
        keys.resize(kept);
        return keys;
    }
}

// Buffered writer with its own decimal formatting.
class Writer {
  public:
    explicit Writer(const std::string& path) {
        if (path.empty() || path == "-") fd_ = 1;
        else fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0) fail("cannot open " + path + ": " + std::strerror(errno));
        buffer_.resize(1 << 22);
    }
    void finish() {
        flush();
        if (fd_ > 2 && ::close(fd_) != 0) fail(std::string("close failed: ") + std::strerror(errno));
        fd_ = -1;
    }

    void text(const std::string& s) {
        for (const char ch : s) byte(ch);
    }
    void byte(char ch) {
        if (len_ == buffer_.size()) flush();
        buffer_[len_++] = ch;
    }
    void number(uint64_t value) {
        static const char pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                    "8081828384858687888990919293949596979899";
        char digits[20];
        char* end = digits + sizeof digits;
        char* p = end;
        while (value >= 100) {
            const auto two = static_cast<unsigned>(value % 100) * 2;
            value /= 100;
            *--p = pairs[two + 1];
            *--p = pairs[two];
        }
        if (value >= 10) {
            *--p = pairs[value * 2 + 1];
            *--p = pairs[value * 2];
        } else {
            *--p = static_cast<char>('0' + value);
        }
        const auto count = static_cast<std::size_t>(end - p);
        if (buffer_.size() - len_ < count) flush();
        std::memcpy(buffer_.data() + len_, p, count);
        len_ += count;
    }
    // One edge line; room for the longest is made in one test.
    void edge(uint64_t u, uint64_t v) {
        if (buffer_.size() - len_ < 48) flush();
        buffer_[len_++] = 'e';
        buffer_[len_++] = ' ';
        number(u);
        buffer_[len_++] = ' ';
        number(v);
        buffer_[len_++] = '\n';
    }

  private:
    void flush() {
        std::size_t done = 0;
        while (done < len_) {
            const ssize_t wrote = ::write(fd_, buffer_.data() + done, len_ - done);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) fail(std::string("write failed: ") + std::strerror(errno));
            done += static_cast<std::size_t>(wrote);
        }
        len_ = 0;
    }

    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t len_ = 0;
};

uint64_t parse_count(const char* option, const char* text) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value > 0x1.0p63 || value != std::floor(value))
        fail(std::string("option ") + option + ": not a count: " + text);
    return static_cast<uint64_t>(value);
}

double parse_real(const char* option, const char* text) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0') fail(std::string("option ") + option + ": not a number: " + text);
    return value;
}

void usage() {
    std::fprintf(stderr,
                 "usage: sparsecol-gen rmat|chunglu|gnm|grid|geo -m EDGES [-n VERTICES] [-s SEED]\n"
                 "                     [-o FILE] [--abc A,B,C] [--gamma G] [--rows R --cols C]\n"
                 "                     [--natural]\n");
    std::exit(2);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) usage();
    const std::string model = argv[1];
    uint64_t m = 0;
    uint64_t n = 0;
    uint64_t seed = 1;
    uint64_t rows = 0;
    uint64_t cols = 0;
    double gamma = 2.5;
    double a = 0.57, b = 0.19, c = 0.19;
    bool natural = false;
    std::string output;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) fail("option " + arg + " needs a value");
            return argv[++i];
        };
        if (arg == "-m") m = parse_count("-m", value());
        else if (arg == "-n") n = parse_count("-n", value());
        else if (arg == "-s") seed = parse_count("-s", value());
        else if (arg == "-o") output = value();
        else if (arg == "--gamma") gamma = parse_real("--gamma", value());
        else if (arg == "--rows") rows = parse_count("--rows", value());
        else if (arg == "--cols") cols = parse_count("--cols", value());
        else if (arg == "--natural") natural = true;
        else if (arg == "--abc") {
            const char* text = value();
            if (std::sscanf(text, "%lf,%lf,%lf", &a, &b, &c) != 3 || a < 0 || b < 0 || c < 0 || a + b + c > 1)
                fail(std::string("option --abc: three probabilities A,B,C with sum at most 1: ") + text);
        } else if (arg == "-h" || arg == "--help") usage();
        else fail("unknown argument " + arg);
    }

    const auto started = std::chrono::steady_clock::now();
    std::string parameters;
    if (model == "grid") {
        if (rows == 0 || cols == 0) {
            uint64_t side = 1;
            if (n > 0) side = std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(std::sqrt(static_cast<double>(n)))));
            else while (2 * side * (side - 1) < m) ++side;
            if (rows == 0) rows = side;
            if (cols == 0) cols = side;
        }
        n = rows * cols;
        parameters = " rows " + std::to_string(rows) + " cols " + std::to_string(cols);
    } else {
        if (m == 0) fail("option -m (number of edges) is required for model " + model);
        if (n == 0) {
            if (model == "rmat") {
                uint64_t power = 2; // the power of two nearest to m/16
                while (power * 24 <= m) power *= 2;
                n = power;
            } else {
                n = std::max<uint64_t>(2, m / 8);
            }
        }
    }
    if (n == 0 || n > UINT32_MAX) fail("the number of vertices must be 1 .. 4294967295");
    const Packing packing(n);
    Random random(seed);

    std::vector<uint64_t> keys;
    if (model != "grid" && m > max_pairs(n)) fail("more edges than vertex pairs");
    if (model == "rmat") {
        char text[96];
        std::snprintf(text, sizeof text, " a %g b %g c %g", a, b, c);
        parameters = text;
        keys = rmat_edges(n, m, a, b, c, packing, random);
    } else if (model == "chunglu") {
        if (!(gamma > 1.0)) fail("--gamma must be above 1");
        parameters = " gamma " + std::to_string(gamma);
        keys = chung_lu_edges(n, m, gamma, packing, random);
    } else if (model == "gnm") {
        keys = gnm_edges(n, m, packing, random);
    } else if (model == "grid") {
        keys = grid_edges(rows, cols, packing);
    } else if (model == "geo") {
        keys = geometric_edges(n, m, packing, random);
    } else {
        fail("unknown model " + model + " (rmat, chunglu, gnm, grid, geo)");
    }
    m = keys.size();

    std::vector<uint32_t> label;
    if (natural) {
        radix_sort(keys, packing.key_bits());
    } else {
        label.resize(n);
        for (uint64_t v = 0; v < n; ++v) label[v] = static_cast<uint32_t>(v);
        shuffle(label, random);
        if (model == "grid" || model == "geo") shuffle(keys, random); // the others come shuffled
    }

    {
        Writer out(output);
        out.text("c sparsecol-gen " + model + " seed " + std::to_string(seed) + parameters +
                 (natural ? " natural" : "") + "\n");
        out.text("p edge ");
        out.number(n);
        out.byte(' ');
        out.number(m);
        out.byte('\n');
        uint64_t bits = 0;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            uint64_t u = packing.high(keys[k]);
            uint64_t v = packing.low(keys[k]);
            if (!natural) {
                u = label[u];
                v = label[v];
                if (k % 64 == 0) bits = random.next();
                if ((bits >> (k % 64)) & 1) std::swap(u, v);
            }
            out.edge(u + 1, v + 1);
        }
        out.finish();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "sparsecol-gen: %s n %llu m %llu in %.2f s\n", model.c_str(),
                 static_cast<unsigned long long>(n), static_cast<unsigned long long>(m), seconds);
    return 0;
}
