// A rand of the tests' own: it returns the numbers given to script_rand, in order, and counts
// its calls. Linked only into the scripted test executable, where it replaces the C library's.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// Sets the numbers the next calls of rand return and resets the call count. Once the script
// is used up, rand returns 0.
void script_rand(std::vector<int> numbers);

// Calls of rand since the last script_rand.
std::size_t rand_calls();

// A function that rand calls first, every time, until replaced (nullptr for none): a test can
// look at the shared state at each point where the solver draws a number.
void on_rand(std::function<void()> observer);
