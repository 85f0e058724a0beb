// The text of gzip data as zlib's own gzread gives it: the reference for the fuzz targets when
// an input begins with the gzip bytes, which the solver's reader then decompresses.
#pragma once

#include <cstddef>
#include <string>
#include <zlib.h>

inline bool starts_as_gzip_bytes(const std::string& bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

struct Gzip_text {
    std::string text;   // the decompressed text, or its first limit + 1 bytes when it is longer
    bool whole = false; // whether gzread read the data to their end without an error
};

inline Gzip_text gzip_text(const std::string& path, std::size_t limit) {
    Gzip_text result;
    gzFile in = gzopen(path.c_str(), "rb");
    if (in == nullptr) return result;
    char buffer[1 << 16];
    int got = 0;
    while (result.text.size() <= limit && (got = gzread(in, buffer, sizeof buffer)) > 0)
        result.text.append(buffer, static_cast<std::size_t>(got));
    result.whole = got == 0 && result.text.size() <= limit;
    if (gzclose(in) != Z_OK) result.whole = false;
    return result;
}
