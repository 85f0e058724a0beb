// gzip-compressed instance files, decompressed block by block for the token reader.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

// Whether the file open on fd begins with the two bytes of the gzip format (1f 8b). Reads them
// at offset 0 without moving the file offset; a file that cannot be read that way (a pipe) is
// taken for plain text.
bool starts_as_gzip(int fd);

// The uncompressed bytes of the gzip data read from fd (not owned). Every member of the data
// is read in turn, so concatenated gzip files read as the concatenation of their contents.
class Gzip_supply {
  public:
    explicit Gzip_supply(int fd);
    ~Gzip_supply();
    Gzip_supply(const Gzip_supply&) = delete;
    Gzip_supply& operator=(const Gzip_supply&) = delete;

    // Fills out with up to capacity uncompressed bytes and returns how many. 0 at the end of the
    // data, and from the first failure on; failure() then tells the two apart.
    std::size_t read(char* out, std::size_t capacity);
    // Empty while everything read well, else what went wrong: a read error, damaged gzip data,
    // or data that end inside a member.
    const std::string& failure() const { return failure_; }

  private:
    bool fill_input();
    bool start_next_member();

    struct Stream;
    std::unique_ptr<Stream> stream_;
    int fd_;
    std::unique_ptr<char[]> input_;
    bool input_ended_ = false;
    bool finished_ = false;
    std::string failure_;
};
