// The colouring passes and the steps they share.
#pragma once

#include "state/shared_state.h"

#include <cstdint>

// Called by the one-step recolouring just before neighbour u of v moves from colour j to
// colour k, while u still has colour j and v is uncoloured.
using Before_recolour = void (*)(stored_t u, stored_t v, stored_t j, stored_t k);

// Gives the uncoloured vertex v a colour: the smallest one free among its neighbours; else the
// colour of a neighbour that is alone in its class and can move to a higher free colour; else
// a new colour. Leaves color_indicator, conflict_vertex_in_color and indicator clear. Returns
// true when v opened a new colour.
bool choose_colour(stored_t v, Before_recolour before_recolour);

// True when the pass has opened as many colours as the incumbent has, and so must give up.
bool pass_reached_incumbent();

// The end of a pass that coloured every remaining vertex: colours the reduced vertices,
// makes the colouring the incumbent when it has fewer colours, and blanks vertex_color.
void finish_pass();

// Puts the remaining vertices into core (degeneracy) order in vertex_sorted.
void kcore_decomposition();

// One pass colouring vertex_sorted, freshly recomputed, from its last entry to its first.
void sequential_color_kcore();

// One pass colouring next, each time, an uncoloured vertex of the highest saturation degree,
// chosen at random among those; the vertex set is vertex_sorted.
void sequential_color_pure_saturability();
