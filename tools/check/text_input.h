// A file read as text in large blocks through zlib: a file that begins with the gzip magic
// bytes (1f 8b) is decompressed as it is read, any other file is read as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace check {

class Text_input {
  public:
    explicit Text_input(const std::string& path);
    ~Text_input();
    Text_input(const Text_input&) = delete;
    Text_input& operator=(const Text_input&) = delete;

    bool is_open() const { return file_ != nullptr; }
    // Why the open or a read failed; empty while everything succeeded.
    const std::string& failure() const { return failure_; }

    // The next line, without its line feed. False only at the end of the data or after a
    // failed read (a last line without line feed is still a line).
    bool read_line(std::string& line);

    // Makes at least `bytes` bytes available at cursor() (fewer only at the end of the data).
    // Returns the number available, 0 at the end or after a failed read.
    std::size_t ensure(std::size_t bytes);
    // The unread bytes are [cursor(), limit()); the byte at limit() is readable and holds a NUL.
    const char* cursor() const { return buffer_.data() + begin_; }
    const char* limit() const { return buffer_.data() + end_; }
    void advance_to(const char* p) { begin_ = static_cast<std::size_t>(p - buffer_.data()); }

  private:
    static constexpr std::size_t block = 1 << 20;

    void* file_ = nullptr; // gzFile
    std::string failure_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool at_end_ = false;
};

} // namespace check
