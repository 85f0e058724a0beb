// Fuzz target: Token_reader against formatted extraction from an std::istringstream on the
// same bytes (the oracle of fuzz/token_oracle.h, also used by the unit test). Any difference
// aborts with a description of it.
//
// Input layout: the first byte gives a script length k (its low 7 bits modulo 17), the next k
// bytes the script (each byte modulo 4: read_line, skip_word, read_integer, read_triple), and
// the remaining bytes are the file. When the first byte's top bit is clear, the script runs and
// is followed by read_triple until an operation fails; when it is set, every line of the file
// is read instead. One comparison per input: each Token_reader maps a fresh 1 MiB block
// under AddressSanitizer, which is most of the time an input takes.
//
// A plain file is also read by the parallel edge section scan (fuzz/section_oracle.h) in chunks
// of 1 to 24 bytes on 1 to 3 threads, the shape taken from the first byte, against Token_reader
// reading the section triple by triple.
//
// A file that begins with the gzip bytes is read decompressed by Token_reader: the reference is
// then the text that zlib's gzread gives, when both read the data to their end without an
// error; other gzip inputs (damaged, truncated, or with bytes after the last member, which
// gzread ignores) are only read through, for the sanitizers.
#include "fuzz_input_file.h"
#include "gzip_text.h"
#include "section_oracle.h"
#include "token_oracle.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using token_oracle::Op;

namespace {

Fuzz_input_file* input_file = nullptr;

// Decompressed text beyond this is not compared (a small input can hold much text).
constexpr std::size_t max_text = std::size_t{1} << 22;

// The script followed by triples, or with every_line, read_line until the end.
void expect_agreement(const std::string& path, const std::string& bytes, const std::vector<Op>& script,
                      bool every_line) {
    Token_reader ours(path);
    std::istringstream reference(bytes);
    if (!ours.is_open()) std::abort();
    token_oracle::Comparison comparison(ours, reference, bytes);
    const std::string difference = every_line ? comparison.repeat({Op::line}) : comparison.run(script, true);
    if (difference.empty()) return;
    std::fprintf(stderr, "fuzz_token_reader: Token_reader and the stream differ: %s\n", difference.c_str());
    std::abort();
}

// The parallel scan of the section in one shape against the sequential reading.
void expect_same_section(const std::string& path, uint8_t shape_byte) {
    constexpr int64_t n = 1000;
    const Scan_shape shape = {std::size_t{1} + shape_byte % 24, 1u + shape_byte / 24 % 3};
    bool order_broken = false;
    const section_oracle::Reading got = section_oracle::parallel_reading(path, n, shape, order_broken);
    const section_oracle::Reading expected = section_oracle::sequential_reading(path, n);
    if (!order_broken && got == expected) return;
    std::fprintf(stderr, "fuzz_token_reader: chunks of %zu bytes on %u threads: %s against %s\n", shape.chunk_bytes,
                 shape.threads, section_oracle::describe(got).c_str(), section_oracle::describe(expected).c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    input_file = new Fuzz_input_file;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const bool every_line = size != 0 && (data[0] & 0x80) != 0;
    const std::size_t script_length = size == 0 ? 0 : (data[0] & 0x7f) % 17;
    const std::size_t header = size == 0 ? 0 : 1 + std::min(script_length, size - 1);
    std::vector<Op> script;
    for (std::size_t i = 1; i < header; ++i) script.push_back(static_cast<Op>(data[i] % 4));
    const std::string bytes(reinterpret_cast<const char*>(data) + header, size - header);
    const std::string& path = input_file->hold(data + header, size - header);

    if (starts_as_gzip_bytes(bytes)) {
        const Gzip_text reference = gzip_text(path, max_text);
        Token_reader through(path);
        through.check_rest_of_gzip();
        if (reference.whole && through.read_error() == 0) expect_agreement(path, reference.text, script, every_line);
        return 0;
    }
    expect_agreement(path, bytes, script, every_line);
    expect_same_section(path, size == 0 ? 0 : data[0]);
    return 0;
}
