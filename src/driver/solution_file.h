// The solution file written with -o: the checked colouring in the DIMACS solution style.
#pragma once

#include "driver/options.h"

// Writes the incumbent to settings.solution_file: comment lines (solver, instance, seed and
// options), "s col K", "b B" with the clique bound, then "l V C" for every vertex 1..n with
// colours numbered 1..K, and last the clique behind the bound ("k S", then "q V" for each of its
// S vertices). The text goes to a temporary file beside the target, which is then
// renamed into place, so no reader ever sees half a file. Returns false after writing the
// reason on standard error when the file cannot be written.
bool write_solution(const Settings& settings);
