// How a colouring found after the search becomes the incumbent.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The solver's own check of the incumbent (best_vertex_color with best_color_num colours)
// against the instance as it was given: true when it is a proper colouring; empty, with errno
// set, when the instance cannot be read (too many open files, a read error): then it says
// nothing of the colouring.
using Incumbent_check = std::function<std::optional<bool>()>;

// Makes colour the incumbent when it uses fewer colours than the incumbent and the check passes
// on it; then best_time is phase_seconds() as read just before the check, as for a
// colouring of the search. colour has
// n+1 slots, slot 0 unused, and gives each vertex 1..n a colour 0, 1, .... Otherwise the
// incumbent stays as it was. Returns whether colour became the incumbent; when the check could
// not read the instance, sets *unread (when given) to its errno value, else to 0.
bool commit_checked_colouring(const std::vector<int32_t>& colour, const Incumbent_check& check, int* unread = nullptr);
