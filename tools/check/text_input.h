// A file read as text in large blocks: a file that begins with the gzip magic bytes (1f 8b) is
// inflated as it is read, member after member (Gzip_supply, the solver's), any other file is
// read as it stands.
// The bytes before a fault of the data are all delivered; the fault shows in failure() once
// they are used up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Gzip_supply;

namespace check {

class Text_input {
  public:
    explicit Text_input(const std::string& path);
    ~Text_input();
    Text_input(const Text_input&) = delete;
    Text_input& operator=(const Text_input&) = delete;

    bool is_open() const { return fd_ >= 0; }
    // Why the open or a read failed, or why the gzip data cannot be inflated; empty while
    // everything succeeded.
    const std::string& failure() const { return failure_; }

    // The next line, without its line feed, of which only the first `keep` bytes are kept (the
    // rest is read past, taking no memory); cut, when given, tells whether there was more.
    // False at the end of the data or after a failure (a last line without line feed is still
    // a line).
    bool read_line(std::string& line, std::size_t keep, bool* cut = nullptr);

    // Makes at least `bytes` bytes available at cursor(), fewer only at the end of the data or
    // at a failure. Returns the number available.
    std::size_t ensure(std::size_t bytes);
    // The unread bytes are [cursor(), limit()); the byte at limit() is readable and holds a NUL.
    const char* cursor() const { return buffer_.data() + begin_; }
    const char* limit() const { return buffer_.data() + end_; }
    void advance_to(const char* p) { begin_ = static_cast<std::size_t>(p - buffer_.data()); }

    // Inflates the rest of gzip data, so that damage behind the point where reading stopped
    // shows in failure(); nothing for a plain file.
    void check_rest();

  private:
    static constexpr std::size_t block = 1 << 20;

    std::size_t fetch(char* out, std::size_t room);
    std::size_t read_plain(char* out, std::size_t room);
    void start_as_gzip_or_plain();

    int fd_ = -1;
    std::string failure_;
    std::unique_ptr<Gzip_supply> gzip_; // set for gzip data
    bool started_ = false;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool at_end_ = false;
};

} // namespace check
