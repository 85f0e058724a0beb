#include "edge_table.h"

#include "line_reader.h"

#include <algorithm>
#include <bit>
#include <string>

void sort_keys(Word_array& keys, unsigned bits) {
    if (keys.size() < 4096) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    // Least significant digit first, 11 bits a pass; a pass whose digit is the same in every
    // key is skipped.
    constexpr unsigned digit_bits = 11;
    constexpr std::size_t buckets = std::size_t{1} << digit_bits;
    const unsigned passes = (bits + digit_bits - 1) / digit_bits;
    std::vector<std::size_t> counts(passes * buckets, 0);
    for (const uint64_t key : keys)
        for (unsigned pass = 0; pass < passes; ++pass)
            ++counts[pass * buckets + ((key >> (pass * digit_bits)) & (buckets - 1))];
    Word_array other(keys.size());
    for (unsigned pass = 0; pass < passes; ++pass) {
        std::size_t* count = counts.data() + pass * buckets;
        if (std::find(count, count + buckets, keys.size()) != count + buckets) continue;
        std::size_t start = 0;
        for (std::size_t b = 0; b < buckets; ++b) {
            const std::size_t here = count[b];
            count[b] = start;
            start += here;
        }
        const unsigned shift = pass * digit_bits;
        for (const uint64_t key : keys) other[count[(key >> shift) & (buckets - 1)]++] = key;
        keys.swap(other);
    }
}

// Sorts the keys and keeps one of each; counts what was dropped.
static void keep_distinct(Edge_list& list, unsigned bits) {
    Word_array& keys = list.keys;
    sort_keys(keys, bits);
    const auto kept = static_cast<std::size_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
    list.repeats += keys.size() - kept;
    keys.resize(kept);
}

static unsigned width_of(uint64_t n) {
    return n == 0 ? 1 : static_cast<unsigned>(std::bit_width(n));
}

Numbered_table::Numbered_table(uint64_t n) : n_(n), low_bits_(width_of(n)) {}

Edge_list Numbered_table::started_list() const {
    Edge_list list;
    list.vertex_count = n_;
    list.low_bits = low_bits_;
    list.entries = entries_;
    list.loops = loops_;
    return list;
}

Edge_list Numbered_edges::finish() {
    Edge_list list = started_list();
    list.keys = std::move(keys_);
    keep_distinct(list, 2 * low_bits_);
    return list;
}

// The number of copies of keys[i] from i on.
static std::size_t run_length(const Word_array& keys, std::size_t i) {
    std::size_t j = i + 1;
    while (j < keys.size() && keys[j] == keys[i]) ++j;
    return j - i;
}

Edge_list Listed_edges::finish() {
    Edge_list list = started_list();
    sort_keys(from_smaller_, 2 * low_bits_);
    sort_keys(from_larger_, 2 * low_bits_);
    Word_array merged;
    merged.reserve(std::max(from_smaller_.size(), from_larger_.size()));
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < from_smaller_.size() || j < from_larger_.size()) {
        const bool take_smaller =
            j == from_larger_.size() || (i < from_smaller_.size() && from_smaller_[i] <= from_larger_[j]);
        const uint64_t key = take_smaller ? from_smaller_[i] : from_larger_[j];
        const std::size_t a = i < from_smaller_.size() && from_smaller_[i] == key ? run_length(from_smaller_, i) : 0;
        const std::size_t b = j < from_larger_.size() && from_larger_[j] == key ? run_length(from_larger_, j) : 0;
        if (a == 0 || b == 0) {
            ++list.one_sided;
            list.repeats += a + b - 1;
        } else {
            list.repeats += a + b - 2;
        }
        merged.push_back(key);
        i += a;
        j += b;
    }
    from_smaller_ = Word_array();
    from_larger_ = Word_array();
    list.keys = std::move(merged);
    return list;
}

namespace {

// New numbers for ids within a range not much wider than the number of ids: one bit per id
// of the range, and beside each 64-bit word of bits the count of ids before it, so that an
// id's number is its rank and costs one cache line to look up.
class Dense_numbering {
  public:
    Dense_numbering(const Word_array& ends, uint64_t smallest, uint64_t width_minus_one)
        : smallest_(smallest), words_(width_minus_one / 64 + 1) {
        constexpr std::size_t ahead = 32;
        for (std::size_t i = 0; i < ends.size(); ++i) {
            if (i + ahead < ends.size()) prefetch(ends[i + ahead]);
            const uint64_t offset = ends[i] - smallest_;
            words_[offset >> 6].bits |= uint64_t{1} << (offset & 63);
        }
        uint64_t running = 0;
        for (Word& word : words_) {
            word.before = running;
            running += static_cast<uint64_t>(std::popcount(word.bits));
        }
        count_ = running;
    }
    uint64_t count() const { return count_; }
    // Random ids miss the cache: the loops ask for the word of an id some entries ahead.
    void prefetch(uint64_t id) const { __builtin_prefetch(&words_[(id - smallest_) >> 6]); }
    uint64_t number(uint64_t id) const {
        const uint64_t offset = id - smallest_;
        const Word& word = words_[offset >> 6];
        const uint64_t below = word.bits & ((uint64_t{1} << (offset & 63)) - 1);
        return word.before + static_cast<uint64_t>(std::popcount(below)) + 1;
    }
    std::vector<int64_t> ids() const {
        std::vector<int64_t> ids;
        ids.reserve(count_);
        for (std::size_t w = 0; w < words_.size(); ++w)
            for (uint64_t bits = words_[w].bits; bits != 0; bits &= bits - 1)
                ids.push_back(static_cast<int64_t>(smallest_ + 64 * w + std::countr_zero(bits)));
        return ids;
    }

  private:
    struct Word {
        uint64_t bits = 0;
        uint64_t before = 0;
    };
    uint64_t smallest_;
    uint64_t count_ = 0;
    std::vector<Word, Huge_page_allocator<Word>> words_;
};

// New numbers for ids spread over a wide range: the sorted distinct ids, searched.
class Sparse_numbering {
  public:
    explicit Sparse_numbering(const Word_array& ends) {
        // Sorting the ids with the sign bit flipped sorts them as signed numbers.
        Word_array flipped(ends);
        for (uint64_t& id : flipped) id ^= uint64_t{1} << 63;
        sort_keys(flipped, 64);
        flipped.erase(std::unique(flipped.begin(), flipped.end()), flipped.end());
        for (uint64_t& id : flipped) id ^= uint64_t{1} << 63;
        ids_.assign(flipped.begin(), flipped.end());
    }
    uint64_t count() const { return ids_.size(); }
    void prefetch(uint64_t) const {}
    uint64_t number(uint64_t id) const {
        const auto signed_id = static_cast<int64_t>(id);
        return static_cast<uint64_t>(std::lower_bound(ids_.begin(), ids_.end(), signed_id) - ids_.begin()) + 1;
    }
    std::vector<int64_t> ids() const { return ids_; }

  private:
    std::vector<int64_t> ids_;
};

// Rewrites the entries in place as keys over the new numbers (key i lands in slot i, which
// the loop has already read), dropping loops.
template <class Numbering> void number_entries(Word_array& ends, const Numbering& numbering, Edge_list& list) {
    const std::size_t entries = ends.size() / 2;
    std::size_t kept = 0;
    constexpr std::size_t ahead = 16;
    for (std::size_t i = 0; i < entries; ++i) {
        if (i + ahead < entries) {
            numbering.prefetch(ends[2 * (i + ahead)]);
            numbering.prefetch(ends[2 * (i + ahead) + 1]);
        }
        uint64_t u = numbering.number(ends[2 * i]);
        uint64_t v = numbering.number(ends[2 * i + 1]);
        if (u == v) {
            ++list.loops;
            continue;
        }
        if (u > v) std::swap(u, v);
        ends[kept++] = (u << list.low_bits) | v;
    }
    ends.resize(kept);
}

template <class Numbering> Edge_list finish_with(Word_array& ends, const Numbering& numbering, bool ids_kept) {
    if (numbering.count() > most_vertices)
        throw Input_error{0, "more than " + std::to_string(most_vertices) + " distinct vertex ids"};
    Edge_list list;
    list.vertex_count = numbering.count();
    list.low_bits = width_of(list.vertex_count);
    list.entries = ends.size() / 2;
    if (!ids_kept) list.input_ids = numbering.ids();
    number_entries(ends, numbering, list);
    list.keys = std::move(ends);
    keep_distinct(list, 2 * list.low_bits);
    return list;
}

} // namespace

Edge_list Named_edges::finish() {
    if (ends_.empty()) return Edge_list{};
    const auto smallest = static_cast<uint64_t>(smallest_);
    const uint64_t width_minus_one = static_cast<uint64_t>(largest_) - smallest;
    // The bit table costs two bits per id of the range: used while that is at most about two
    // bytes per id named (and never above 16 GiB).
    const uint64_t dense_limit =
        std::min<uint64_t>(std::max<uint64_t>(ends_.size() * 8, uint64_t{1} << 27), uint64_t{1} << 36);
    if (width_minus_one < dense_limit) {
        const Dense_numbering numbering(ends_, smallest, width_minus_one);
        const bool ids_kept = smallest_ == 1 && numbering.count() == width_minus_one + 1;
        return finish_with(ends_, numbering, ids_kept);
    }
    const Sparse_numbering numbering(ends_);
    return finish_with(ends_, numbering, false);
}
