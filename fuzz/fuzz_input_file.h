// The fuzz targets hand each input to code that reads a file by name. The input goes into one
// temporary file per process, unlinked at once and named through /proc/self/fd, so that no
// file is left behind whatever way the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

class Fuzz_input_file {
  public:
    Fuzz_input_file() {
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/sparsecol-fuzz.XXXXXX";
        fd_ = mkstemp(pattern.data());
        if (fd_ < 0) {
            std::perror("mkstemp");
            std::abort();
        }
        unlink(pattern.c_str());
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }

    // Replaces the file's contents by the bytes and returns the name to open it by.
    const std::string& hold(const uint8_t* data, std::size_t size) {
        if (ftruncate(fd_, 0) != 0) std::abort();
        std::size_t done = 0;
        while (done < size) {
            const ssize_t wrote = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            if (wrote <= 0) std::abort();
            done += static_cast<std::size_t>(wrote);
        }
        return path_;
    }

  private:
    int fd_ = -1;
    std::string path_;
};
