// gzip-compressed input, decompressed block by block, with one rule for the end of the data
// that the solver, sparsecol-check and sparsecol-convert share, that of gzip -t: members follow
// one another up to the end of the file, and zero bytes after the last member up to the end of
// the file are padding (as a tape or a block device leaves). Anything else after a member is
// refused as trailing data, and data that end inside a member as a truncated file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Whether the file open on fd begins with the two bytes of the gzip format (1f 8b). Reads them
// at offset 0 without moving the file offset; a file that cannot be read that way (a pipe) is
// taken for plain text.
bool starts_as_gzip(int fd);

// Whether the bytes begin with the two bytes of the gzip format.
bool is_gzip_start(std::string_view bytes);

// The uncompressed bytes of the gzip data read from fd (not owned). Every member of the data
// is read in turn, so concatenated gzip files read as the concatenation of their contents.
class Gzip_supply {
  public:
    // leading holds the first bytes of the data when the caller has read them from fd already.
    explicit Gzip_supply(int fd, std::string_view leading = {});
    ~Gzip_supply();
    Gzip_supply(const Gzip_supply&) = delete;
    Gzip_supply& operator=(const Gzip_supply&) = delete;

    // Fills out with up to capacity uncompressed bytes and returns how many. 0 at the end of the
    // data, and from the first failure on; failure() then tells the two apart.
    std::size_t read(char* out, std::size_t capacity);
    // Empty while everything read well, else what went wrong: a read error, damaged gzip data,
    // data that end inside a member, or data after a member that are neither a member nor
    // padding.
    const std::string& failure() const { return failure_; }

  private:
    bool fill_input();
    bool start_next_member();
    void fail(const std::string& what);

    struct Stream;
    std::unique_ptr<Stream> stream_;
    int fd_;
    std::vector<unsigned char> input_;
    bool input_ended_ = false;
    bool finished_ = false;
    uint64_t member_ = 1; // the member being read, from 1
    std::string failure_;
};
