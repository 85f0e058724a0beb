// The solution file written with -o: the checked colouring in the DIMACS solution style.
#pragma once

#include "driver/options.h"
#include "exact/proved_bound.h"

// Writes the incumbent to settings.solution_file: comment lines (solver, instance, seed and
// options), "s col K", "b B" with the clique bound, with a bound of the exact phase (runs with
// -x) "x L clique" or "x L exhaustive N M" (the exhaustive search found no colouring with L-1
// colours of a D-core of the graph, D >= L-1, of N vertices and M edges; the comment before it
// names D), then "l V C" for every vertex 1..n with colours numbered 1..K, and last the clique
// behind the bound ("k S", then "q V" for each of its S vertices). Where the text goes follows
// the name as Output_file reads it: "-" or the file of standard output after the report, a
// device or FIFO in place, a regular file through a temporary file renamed over it, so no reader
// ever sees half a file. Returns false after writing the reason on standard error when the file
// cannot be written.
bool write_solution(const Settings& settings, const Proved_bound* lower_bound = nullptr);

// Whether the outputs of the run can be used, tested before the instance is read: false, after
// writing the reason on standard error, when standard output is the instance file, and for an -o
// name that is a directory (or ends in a slash), the instance file itself (the same name, or the
// same file under another name, a character device aside), or anything Output_file refuses
// (a block device, a socket, a file this process may not write, a folder where no file can be
// made).
bool solution_file_acceptable(const Settings& settings);

// Whether the proof files of -P can be written, tested before the instance is read as for -o:
// false, after writing the reason on standard error, for a prefix that ends in a slash, and for
// PREFIX.cnf or PREFIX.drat that is a directory, the instance file, the -o file, the other one of
// the pair, or anything that Output_placement::replacement_only refuses (standard output, a
// FIFO, a device, a socket, a file no rename can replace, a folder where no file can be made).
bool proof_files_acceptable(const Settings& settings);
