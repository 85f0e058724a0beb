// The input formats: detection and one reader for each.
#pragma once

#include "edge_table.h"
#include "line_reader.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class Format { snap, mtx, metis, plain };

// The name used by -F and in messages.
const char* format_name(Format format);
// The format named by -F (auto is no format); empty for an unknown name.
std::optional<Format> format_named(std::string_view name, bool& is_auto);

// A format chosen without -F, and whether it was judged from the lines at the start of the
// input (rather than from a %%MatrixMarket banner or from the file name).
struct Detected {
    Format format;
    bool judged;
};

// Chooses the format from the start of the input (which stays unread) and the file name:
//  - a first line beginning with %%MatrixMarket: Matrix Market;
//  - a name ending in .mtx: Matrix Market; in .graph or .metis: METIS (before any .gz);
//  - lines that read as a METIS file (a header of two to four integers, then vertex lines
//    of neighbours within 1..n) and that an edge list would not have (lines with another
//    number of fields than the first, or blank lines between data lines): METIS. The sample
//    is the first 2 MiB (and at least three lines); when that is the whole file, its lines
//    must also match the header's counts (n vertex lines, 2m neighbours), and a file that
//    fits METIS but for the counts, with lines of varying length, is refused as ambiguous;
//  - only lines of exactly two integers, no comment lines: plain;
//  - otherwise: SNAP.
Detected detect_format(Line_reader& in, const std::string& path);
// What a reader found.
struct Converted {
    Edge_list edges;
    bool ids_kept = true;           // vertex v is id v of the input
    uint64_t lines = 0;             // lines read
    std::string detail;             // format details for the comment lines ("symmetric pattern")
    std::vector<Input_error> notes; // remarks that do not stop the conversion
};

// Reads the whole input in the given format. Throws Input_error on bad input, and on an empty
// input. A format judged from the start of the file is checked against the rest of it: a plain
// list turns into SNAP at a comment line or a line of more fields (format then says so), METIS
// must list every edge of the header from both ends, and an edge list that reads as a whole
// METIS file is refused (or noted, when its lines are also alike as in an edge list).
Converted read_input(Line_reader& in, Format& format, bool judged);
