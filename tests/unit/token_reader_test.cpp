// Token_reader against formatted stream extraction: an std::ifstream on the same file runs
// the same operations, and every result must agree (see fuzz/token_oracle.h). Inputs are a
// table of hand-written tricky cases, inputs larger than Token_reader's block with tokens
// across the block boundary, generated token soups and random mutations of instance files.
//
// read_triples takes a fast path only while at least 256 bytes of the block remain, so the
// short cases are also run with a few triples before them and a few hundred bytes after.
// Some inputs are also given gzip-compressed to Token_reader, against the stream on the text.
#include "../../fuzz/token_oracle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>
#include <zlib.h>

using token_oracle::Op;

namespace {

constexpr std::size_t block = std::size_t{1} << 20; // Token_reader's block size

class Token_files {
  public:
    Token_files() {
        std::string pattern = (std::filesystem::temp_directory_path() / "token_reader_test.XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir_ = pattern;
    }
    ~Token_files() { std::filesystem::remove_all(dir_); }

    // Writes the bytes to the one scratch file and returns its path.
    std::string write(const std::string& bytes) const {
        const std::string path = (dir_ / "input").string();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) std::abort();
        return path;
    }

    // Writes the bytes gzip-compressed, in two members when they are long, to a second file.
    std::string write_packed(const std::string& bytes) const {
        const std::string path = (dir_ / "input.gz").string();
        const std::size_t half = bytes.size() > 1000 ? bytes.size() / 2 : bytes.size();
        append_member(path, "wb", bytes.substr(0, half));
        if (half < bytes.size()) append_member(path, "ab", bytes.substr(half));
        return path;
    }

  private:
    static void append_member(const std::string& path, const char* mode, const std::string& bytes) {
        gzFile out = gzopen(path.c_str(), mode);
        if (out == nullptr) std::abort();
        if (!bytes.empty()) gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
        if (gzclose(out) != Z_OK) std::abort();
    }

    std::filesystem::path dir_;
};

// How a script is run: once and then read_triple until a failure, or over and over.
enum class Then { triples, repeat };

// Runs one script on a fresh Token_reader and a fresh ifstream over the file.
std::string compare(const std::string& ours_path, const std::string& path, const std::string& bytes,
                    const std::vector<Op>& script, Then then) {
    Token_reader ours(ours_path);
    std::ifstream reference(path);
    if (!ours.is_open() || !reference) return "cannot open " + path;
    token_oracle::Comparison comparison(ours, reference, bytes);
    return then == Then::repeat ? comparison.repeat(script) : comparison.run(script, true);
}

std::string plain_triples(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "e " + std::to_string(i + 1) + " " + std::to_string(2 * i + 3) + "\n";
    return text;
}

std::vector<Op> random_script(std::mt19937& random, std::size_t max_length) {
    std::vector<Op> script(std::uniform_int_distribution<std::size_t>(0, max_length)(random));
    for (Op& op : script) op = static_cast<Op>(std::uniform_int_distribution<int>(0, 3)(random));
    return script;
}

// The fixed scripts run on every input, each until the first failure: every line (the header
// search), read_triple from the start or after a line or two of preamble, a word and two
// integers at a time, every word, every integer; then random mixtures, each followed by
// read_triple. Large inputs (no random scripts) get the scans of the whole file only.
void expect_agreement(const Token_files& files, const std::string& bytes, std::mt19937& random, int random_scripts,
                      const std::string& name, bool packed = false) {
    const std::string path = files.write(bytes);
    const std::string ours_path = packed ? files.write_packed(bytes) : path;
    const bool large = random_scripts == 0;
    const struct {
        std::vector<Op> script;
        Then then;
        bool on_large;
        const char* what;
    } fixed[] = {
        {{Op::line}, Then::repeat, true, "every line"},
        {{}, Then::triples, true, "triples"},
        {{Op::line}, Then::triples, false, "a line, then triples"},
        {{Op::line, Op::line}, Then::triples, false, "two lines, then triples"},
        {{Op::word, Op::integer, Op::integer}, Then::repeat, false, "a word and two integers at a time"},
        {{Op::word}, Then::repeat, true, "every word"},
        {{Op::integer}, Then::repeat, true, "every integer"},
    };
    for (const auto& run : fixed) {
        if (large && !run.on_large) continue;
        EXPECT_EQ(compare(ours_path, path, bytes, run.script, run.then), "")
            << name << ", " << run.what << ", input \"" << token_oracle::printable(bytes, 200) << "\"";
    }
    for (int i = 0; i < random_scripts; ++i) {
        const std::vector<Op> script = random_script(random, 12);
        std::string ops;
        for (const Op op : script) ops += std::string(token_oracle::op_name(op)) + " ";
        EXPECT_EQ(compare(ours_path, path, bytes, script, Then::triples), "")
            << name << ", script " << ops << "then triples, input \"" << token_oracle::printable(bytes, 200) << "\"";
    }
}

} // namespace

TEST(TokenReaderDifferential, HandWrittenInputs) {
    using namespace std::string_literals;
    const std::string cases[] = {
        "",
        " ",
        "\n",
        "\n\n\n",
        "e 1 2",
        "e 1 2\n",
        "p edge 5 3\ne 1 2\ne 2 3\ne 3 4\n",
        "c comment\n\np edge 3 2\ne 1 2 e 2\n3\n",
        // signs
        "e +5 -5",
        "e -0 +0",
        "e --5 1",
        "e +-5 1",
        "e -+5 1",
        "e - 5 1",
        "e + 5",
        "e 5- 6",
        "e -",
        "e +",
        "e 5 -",
        "e 5 +\n",
        // leading zeros
        "e 007 0000000000000000000000000000000000000000009223372036854775807",
        "e -00 000",
        "e 00000000000000000000000000000000000000000000000000000000000000001 2",
        // the ends of the 64-bit range and one past them
        "e 9223372036854775807 -9223372036854775808",
        "e 9223372036854775808 1",
        "e -9223372036854775809 1",
        "e 1 9223372036854775808",
        "e 1 -9223372036854775809",
        "e 99999999999999999999999999999 1",
        "e 18446744073709551616 1",
        "e 18446744073709551615 1",
        "e 92233720368547758070 1",
        "e -92233720368547758080 1",
        // tokens that start as a number and go on
        "e 12abc 3",
        "e 1 12abc",
        "e 3.5 4",
        "e 1 3.5",
        "e .5 1",
        "e 0x10 1",
        "e 1 0x10",
        "e 1e5 2",
        "e 1,000 2",
        "e 1_0 2",
        "12abc",
        "1 2 3 4 5 6 7 8 9 10",
        "e1 2 3",
        "e 1\t2\n",
        "e 5\x80 6",
        "e 5\xff\xfe 6",
        // line breaks anywhere, no final line feed, carriage returns, other blanks
        "e\n1\n2\ne\n\n3\n4",
        "e 1\n2 e 3\n4\n",
        "e 1 2\r\ne 2 3\r\n",
        "p edge 3 1\r\ne 1 2\r",
        "\r\r\n\r",
        "e\r1\r2",
        "e\v1\f2\te\r3\n4",
        "\v\f\t\r\n ",
        "line one\nline two",
        "ends in cr\r",
        "\n\ne 1 2\n\n",
        "e 1 2\n\n\n\n",
        // NUL bytes and words of any non-blank bytes
        "e\0 1 2"s,
        "\0"s,
        "e 1\0 2"s,
        "e 1 2\0"s,
        "p\0 edge 3 0\n\0\0\n"s,
        "\x01\x02\x7f 1 2",
        "\xc3\xa9\xe2\x82\xac 1 2",
        "#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ 3 4",
        "- 1 2",
        "+ 1 2",
        "-1 1 2",
        // lines of every length, including only blanks
        "   \n\t\t\n   e 1 2   \n",
        "p\n",
        "p",
        " p edge 4 0 ",
        "\n\n"s + std::string(300, 'x') + "\n",
    };
    Token_files files;
    std::mt19937 random(20240601);
    for (const std::string& bytes : cases) {
        expect_agreement(files, bytes, random, 12, "hand-written case");
        expect_agreement(files, "e 1 2\ne 2 3\n" + bytes + "\n" + plain_triples(60), random, 4,
                         "hand-written case between triples");
    }
}

// Vertex numbers of every length from 1 to 20 digits, with and without a sign, where the fast
// path reads them: its digit scan takes eight bytes at a time and must give every length its
// value, and give up at the lengths that may not fit.
TEST(TokenReaderDifferential, NumbersOfEveryLength) {
    const std::string digits = "98765432109876543210";
    std::string bytes = plain_triples(3);
    for (std::size_t length = 1; length <= digits.size(); ++length) {
        const std::string number = digits.substr(digits.size() - length);
        bytes += "e " + number + " -" + number + "\ne +" + number + " " + std::to_string(length) + "\n";
        bytes += "e " + std::string(length, '9') + " " + std::string(length, '0') + "\n";
    }
    Token_files files;
    std::mt19937 random(7);
    expect_agreement(files, bytes + plain_triples(60), random, 4, "numbers of every length");
}

// Tokens placed across the first and the second boundary of Token_reader's block, with the
// boundary at the interesting positions inside the token and just before and after it. The
// token stands, by turns, where the first or the second vertex of a triple belongs, behind
// lines of blanks, so that the triples reach it as an integer, from a triple that begins far
// enough from the end of the block for read_triple's fast path, and the word scan as a word.
TEST(TokenReaderDifferential, TokensAcrossTheBlockBoundary) {
    const std::string tokens[] = {
        "-9223372036854775808", "9223372036854775808", "--5", "12abc", "\r\n", "-", "wordword",
    };
    Token_files files;
    std::mt19937 random(7);
    for (const std::size_t boundary : {block, 2 * block}) {
        for (const std::string& token : tokens) {
            // How far before the boundary the token starts: just behind it, its first bytes
            // (the sign) before it, half the token, all but the last byte, just before it; at
            // the second boundary only halfway.
            std::set<std::size_t> starts = {token.size() / 2};
            if (boundary == block) starts.insert({0, 1, 2, token.size() - 1, token.size(), token.size() + 1});
            bool second_vertex = false;
            for (const std::size_t before_boundary : starts) {
                second_vertex = !second_vertex;
                std::string bytes;
                bytes.reserve(boundary + 64);
                bytes += second_vertex ? "e 1 2\ne 5" : "e 1 2\ne";
                while (bytes.size() + 100 + before_boundary < boundary) bytes += std::string(99, ' ') + '\n';
                bytes.append(boundary - before_boundary - bytes.size(), ' ');
                bytes += token;
                bytes += second_vertex ? "\ne 9 10" : " 8\ne 9 10";
                expect_agreement(files, bytes, random, 0,
                                 "\"" + token + "\" starting " + std::to_string(before_boundary) +
                                     " bytes before offset " + std::to_string(boundary) +
                                     (second_vertex ? " as the second vertex" : " as the first vertex"));
            }
        }
    }
}

TEST(TokenReaderDifferential, RunsLongerThanTheBlock) {
    Token_files files;
    std::mt19937 random(11);
    const std::string cases[] = {
        std::string(block + 1000, ' ') + "e 1 2",               // blanks across the boundary
        std::string(block + 1000, '\n') + "e 1 2\n",            // line breaks across it
        "e " + std::string(block + 5, '7') + " 2",              // an integer longer than the block
        std::string(2 * block + 3, 'w') + " 1 2",               // a word longer than two blocks
        "head\n" + std::string(2 * block + 3, 'x') + "\ne 1 2", // a line longer than two blocks
        "e 1 " + std::string(block, '0') + "5 e 2 3",           // leading zeros across the boundary
    };
    for (const std::string& bytes : cases) {
        expect_agreement(files, bytes, random, 0, "long run");
        expect_agreement(files, bytes, random, 0, "long run, gzip", true);
    }
}

TEST(TokenReaderDifferential, GzipInputsReadAsTheirText) {
    Token_files files;
    std::mt19937 random(5);
    const std::string cases[] = {
        "",
        "e 1 2",
        "c comment\n\np edge 3 2\ne 1 2 e 2\n3\n",
        "e 9223372036854775808 1",
        "e\r1\r2",
        "c x\np edge 5000 4999\n" + plain_triples(120000),
        std::string(block - 3, ' ') + "-9223372036854775808 8",
    };
    for (const std::string& bytes : cases) expect_agreement(files, bytes, random, 3, "gzip", true);
}

// The header search looks at the first line_prefix_limit bytes of a line and skips the rest,
// so that it never holds a longer line.
TEST(HeaderSearch, KeepsOnlyTheStartOfALongLine) {
    Token_files files;
    const std::string tail(line_prefix_limit, 'y');
    const struct {
        std::string text;
        std::optional<int64_t> n;
        bool cut;
    } cases[] = {
        {"c " + tail + "\np edge 7 0\n", 7, false},
        {"p edge 7 0 " + tail + "\ne 1 2\n", 7, true},
        {std::string(line_prefix_limit, ' ') + "p edge 7 0\n", std::nullopt, false},
    };
    for (const auto& row : cases) {
        Token_reader in(files.write(row.text));
        const std::optional<Instance_header> header = find_header(in);
        ASSERT_EQ(header.has_value(), row.n.has_value());
        if (!header) continue;
        EXPECT_EQ(header->n, row.n);
        EXPECT_EQ(header->line_cut, row.cut);
        EXPECT_LE(header->line.size(), line_prefix_limit);
    }
}

namespace {

// Pieces that generated inputs are made of: blanks, signs, digits, range ends, words, bytes.
const std::vector<std::string>& pieces() {
    using namespace std::string_literals;
    static const std::vector<std::string> all = {
        " ",
        " ",
        "\n",
        "\t",
        "\r",
        "\v",
        "\f",
        "\r\n",
        "e",
        "p",
        "c",
        "edge",
        "+",
        "-",
        "0",
        "1",
        "7",
        "00",
        "42",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775808",
        "-9223372036854775809",
        "922337203685477580",
        "99999999999999999999",
        ".",
        "x",
        "0x",
        "abc",
        "\0"s,
        "\x80",
        "\xff",
        "#",
    };
    return all;
}

std::string soup(std::mt19937& random, std::size_t count) {
    std::uniform_int_distribution<std::size_t> pick(0, pieces().size() - 1);
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) bytes += pieces()[pick(random)];
    return bytes;
}

// One random change of an input: a byte replaced or removed, a piece inserted, a range removed
// or doubled.
void mutate(std::string& bytes, std::mt19937& random) {
    auto at = [&](std::size_t size) { return std::uniform_int_distribution<std::size_t>(0, size)(random); };
    switch (std::uniform_int_distribution<int>(0, 4)(random)) {
    case 0:
        if (!bytes.empty()) bytes[at(bytes.size() - 1)] = static_cast<char>(random() & 0xff);
        break;
    case 1:
        if (!bytes.empty()) bytes.erase(at(bytes.size() - 1), 1);
        break;
    case 2:
        bytes.insert(at(bytes.size()), pieces()[at(pieces().size() - 1)]);
        break;
    case 3: {
        const std::size_t from = at(bytes.size());
        bytes.erase(from, at(8));
        break;
    }
    default: {
        const std::size_t from = at(bytes.size());
        bytes.insert(from, bytes.substr(from, at(12)));
        break;
    }
    }
}

} // namespace

TEST(TokenReaderDifferential, GeneratedTokenSoups) {
    Token_files files;
    std::mt19937 random(1234);
    for (int i = 0; i < 1000; ++i) {
        std::string bytes = soup(random, std::uniform_int_distribution<std::size_t>(0, 40)(random));
        if (i % 2 == 1) bytes = plain_triples(2) + bytes + plain_triples(40); // for the fast path
        expect_agreement(files, bytes, random, 1, "soup " + std::to_string(i));
    }
}

TEST(TokenReaderDifferential, MutatedInstanceFiles) {
    const std::string base = "c a small instance\nc\np edge 90 40\n" + plain_triples(40);
    Token_files files;
    std::mt19937 random(99);
    for (int i = 0; i < 1000; ++i) {
        std::string bytes = base;
        const int changes = std::uniform_int_distribution<int>(1, 6)(random);
        for (int c = 0; c < changes; ++c) mutate(bytes, random);
        expect_agreement(files, bytes, random, 1, "mutation " + std::to_string(i));
    }
}
