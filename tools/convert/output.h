// Writing the converted graph in the solver's input format, and the side file of ids.
#pragma once

#include "formats.h"

#include <string>

struct Output_plan {
    std::string input_name; // as given on the command line
    Format format = Format::snap;
    bool detected = false; // the format was chosen by detection
    bool compressed = false;
    std::string map_file; // -m FILE, empty for c map lines in the preamble
};

// The start of the name of the temporary file beside an output being written.
inline constexpr const char* temporary_prefix = ".sparsecol-convert-";

// Writes the graph to path ("-" for standard output). False (with errno set) on failure, and the
// file path named is then as it was, a device or FIFO aside (written in place, as far as it got).
bool write_graph(const std::string& path, const Converted& converted, const Output_plan& plan);
// Writes the side file of ids: one line "new old" per vertex, after a # comment line. The same
// rules as write_graph.
bool write_id_map(const std::string& path, const Converted& converted, const Output_plan& plan);
