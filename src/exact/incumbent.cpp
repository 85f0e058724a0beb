// The commit of a colouring found by the exact phase: the colouring is put in place of the
// incumbent, checked there by the solver's own check, and the old incumbent is put back when
// the check fails.
#include "exact/incumbent.h"

#include "exact/phase_budget.h"
#include "state/shared_state.h"

#include <algorithm>
#include <cerrno>

// The number of colours of a colouring of vertices 1..n, n >= 1, each in 0, 1, ....
static uint64_t colours_used(const std::vector<int32_t>& colour) {
    return static_cast<uint64_t>(*std::max_element(colour.begin() + 1, colour.end())) + 1;
}

bool commit_checked_colouring(const std::vector<int32_t>& colour, const Incumbent_check& check, int* unread) {
    if (unread != nullptr) *unread = 0;
    if (colour.size() != adjacency_list.size() || colour.size() < 2) return false;
    const uint64_t colours = colours_used(colour);
    if (colours >= best_color_num) return false;
    std::vector<stored_t> previous(colour.begin(), colour.end());
    previous[0] = -1;
    best_vertex_color.swap(previous);
    const uint64_t previous_colours = best_color_num;
    best_color_num = colours;
    const double found = phase_seconds();
    errno = 0;
    const std::optional<bool> proper = check();
    if (proper && *proper) {
        best_time = found;
        return true;
    }
    if (!proper && unread != nullptr) *unread = errno != 0 ? errno : EIO;
    best_vertex_color.swap(previous);
    best_color_num = previous_colours;
    return false;
}
