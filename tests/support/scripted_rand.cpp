/*
 * Serves rand from a script, a call counter and an observer kept as file state.
 */
#include "support/scripted_rand.h"

#include <cstdlib>

static std::vector<int> script;
static std::size_t calls = 0;
static std::function<void()> observer;

void on_rand(std::function<void()> f) { observer = std::move(f); }

void script_rand(std::vector<int> numbers) {
    script = std::move(numbers);
    calls = 0;
}

std::size_t rand_calls() { return calls; }

extern "C" int rand() noexcept {
    // Runs before the count moves, so rand_calls() here gives the current number's index.
    if (observer) observer();
    const int number = calls < script.size() ? script[calls] : 0;
    ++calls;
    return number;
}
