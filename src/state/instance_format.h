// The instance file format, read in fixed-size blocks.
//
// A preamble of lines is skipped up to the header line, the first line whose first token is
// exactly "p"; its third token is n. After it, the edge section is a flat stream of triples:
// a word and two signed 64-bit integers, whitespace (line breaks included) meaningless.
//
// Token_reader reproduces ordinary formatted stream extraction on the classic locale exactly:
// whitespace is space, \t, \n, \v, \f and \r; a word is a run of other bytes; an integer is an
// optional sign followed by decimal digits, ends at the first byte that is not a digit (which
// is left for the next token), and fails without digits or when it does not fit in 64 bits.
//
// A file that begins with the gzip bytes (1f 8b), whatever its name, is read decompressed; line
// numbers then count the lines of the decompressed text.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Edge_triple;

// What identifies the contents of an opened file: a file that keeps these between two
// openings is taken to hold the same bytes.
struct File_identity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t modified_seconds = 0;
    int64_t modified_nanoseconds = 0;
    bool operator==(const File_identity&) const = default;
};

class Gzip_supply;

// Set by a signal handler of a program that embeds the reader (the Python module, on Ctrl-C) to
// end the reading of an instance: every read fails at its next block as if interrupted (EINTR).
// The solver itself never sets it. Atomic, since the reading threads poll it too; lock-free, so
// a signal handler may set it.
extern std::atomic<bool> reading_cancelled;

// Bytes of a line of the preamble or of the header line that the header search keeps and looks
// at; the rest of a longer line is skipped unseen, so that no line can fill the memory.
inline constexpr std::size_t line_prefix_limit = std::size_t{1} << 20;

// Whether the line (without its line feed) is the header line: its first token is exactly "p".
bool is_header_line(std::string_view line);

class Token_reader {
  public:
    explicit Token_reader(const std::string& path);
    ~Token_reader();
    Token_reader(const Token_reader&) = delete;
    Token_reader& operator=(const Token_reader&) = delete;

    bool is_open() const { return fd_ >= 0; }
    // The errno of a failed open or read (EIO for unreadable gzip data), 0 while everything
    // succeeded.
    int read_error() const { return read_error_; }
    // What the failed read was, as a reason for standard error; valid when read_error() is set.
    std::string read_failure() const;

    // One line up to the line feed, which is consumed but not stored. False only when the
    // file is at its end before any byte (a final line without line feed is still a line).
    bool read_line(std::string& line);
    // read_line keeping at most limit bytes of the line; cut tells whether there were more.
    bool read_line(std::string& line, std::size_t limit, bool& cut);
    // Skips one word. False when only whitespace is left.
    bool skip_word();
    // Reads one integer. False on a failed extraction; what it consumed then is lost.
    bool read_integer(int64_t& value);
    // Appends up to capacity triples (a word and two integers) while they lie well inside the
    // block and hold nothing unusual; returns how many. 0, having consumed nothing, when the
    // caller must read the next triple token by token.
    std::size_t read_plain_triples(std::vector<Edge_triple>& batch, std::size_t capacity);
    // The identity of the file as opened, or as last rewound.
    const File_identity& identity() const { return identity_; }
    // Starts the reading again at the first byte of the same open file, as if just opened, and
    // takes its identity again. False, with read_error set, when the file cannot go back.
    bool rewind();
    // Reads what is left of gzip data, discarding it, so that damage past the point where the
    // reading stopped is still found (read_error); nothing for a plain file.
    void check_rest_of_gzip();
    // Whether the bytes read are the file's own (not decompressed) and the file is a regular one,
    // so that they can also be read at any offset with pread (the parallel edge section scan).
    bool reads_regular_file() const;
    // The descriptor of the open file, for such reads; owned by the reader.
    int descriptor() const { return fd_; }
    // For a regular file: the offset of the next byte to be read, and its line (from 1).
    uint64_t offset() const { return consumed_ + pos_; }
    uint64_t line() const { return line_; }
    // The line (from 1) on which the last token read began.
    uint64_t token_line() const { return token_line_; }
    // The line (from 1) on which the last word skipped began: where a triple began.
    uint64_t word_line() const { return word_line_; }

  private:
    static constexpr std::size_t block_size = 1 << 20;
    // Zero bytes kept from len_ on: the sentinel and what a scan of eight bytes at once may
    // read beyond it.
    static constexpr std::size_t padding = 16;

    // Reads the next block; false at the end of the file or on a read error. The byte at len_
    // is always a NUL sentinel (also before the first block and after the last), which is
    // neither a digit nor whitespace, so that the scanning loops need no bounds test: a scan
    // stopped at len_ has only reached the sentinel.
    bool refill();
    bool refill_from_gzip();
    int peek() { return (pos_ < len_ || refill()) ? static_cast<unsigned char>(block_[pos_]) : -1; }
    bool skip_whitespace();
    bool read_integer_slowly(int64_t& value);

    int fd_ = -1;
    int read_error_ = 0;
    File_identity identity_;
    std::unique_ptr<Gzip_supply> gzip_; // set for gzip files
    std::unique_ptr<char[]> block_;     // block_size bytes and the padding
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    uint64_t consumed_ = 0; // bytes of the file before the block (plain files only)
    bool at_end_ = false;
    uint64_t line_ = 1;
    uint64_t token_line_ = 0;
    uint64_t word_line_ = 0;
};

// What the header search found.
struct Instance_header {
    std::string line;                  // the header line as read, without its line feed, cut at line_prefix_limit bytes
    bool line_cut = false;             // whether the header line was longer than line_prefix_limit
    uint64_t line_number = 0;          // its line number
    std::optional<int64_t> n;          // the vertex count, when the third token is an integer
    std::optional<int64_t> edge_count; // the fourth token, when it is an integer (never used but to warn)
    std::string n_token;               // the third token, when n was read from only its start ("1e3")
};

// What the lines searched showed that explains a search that found no header.
struct Header_clues {
    bool p_after_carriage_return = false; // a line held the word p right after a CR: CR-only line ends
    bool p_after_byte_order_mark = false; // the first line began with a UTF-8 byte order mark and p
};

// Reads lines until one whose first token is "p", looking at the first line_prefix_limit bytes
// of each. Empty when the file ends first; then clues (when given) tells what may have hidden
// the header.
std::optional<Instance_header> find_header(Token_reader& in, Header_clues* clues = nullptr);

// Whether the text holds the word p right after a carriage return (blanks between allowed).
bool p_after_carriage_return(const std::string& text);

enum class Triple { edge, end, incomplete };

// Reads one edge triple: a word, then u, then v. end when nothing but whitespace is left,
// incomplete when the triple cannot be read in full.
Triple read_triple(Token_reader& in, int64_t& u, int64_t& v);

// One edge triple and the line on which its second vertex stands.
struct Edge_triple {
    int64_t u;
    int64_t v;
    uint64_t line;
};

// Reads triples into batch (emptied first) until it holds capacity of them or the edge section
// ends. Returns edge when the batch is full, else how the section ended. Working on a batch
// lets the users issue their scattered memory accesses for many edges at once.
Triple read_triples(Token_reader& in, std::vector<Edge_triple>& batch, std::size_t capacity);

// Triples per batch: large enough to overlap memory accesses, small enough to stay in cache.
inline constexpr std::size_t triple_batch = 4096;

// Starts loading the cache line at the address, for reading (write = false) or writing.
template <bool write = false> inline void prefetch(const void* address) {
    __builtin_prefetch(address, write);
}
