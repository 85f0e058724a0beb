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

// Chooses the format from the start of the input (which stays unread) and the file name:
//  - a first line beginning with %%MatrixMarket: Matrix Market;
//  - a name ending in .mtx: Matrix Market; in .graph or .metis: METIS (before any .gz);
//  - a first data line of two to four integers that reads as a METIS header, followed by
//    lines that an edge list would not have (blank lines between data lines, or lines with
//    another number of fields than the first), all of which read as METIS vertex lines: METIS;
//  - only lines of exactly two integers, no comment lines: plain;
//  - otherwise: SNAP.
Format detect_format(Line_reader& in, const std::string& path);

// What a reader found.
struct Converted {
    Edge_list edges;
    bool ids_kept = true;          // vertex v is id v of the input
    uint64_t lines = 0;            // lines read
    std::string detail;            // format details for the comment lines ("symmetric pattern")
    std::vector<Input_error> notes; // remarks that do not stop the conversion
};

// Reads the whole input in the given format. Throws Input_error on bad input.
Converted read_input(Line_reader& in, Format format);
