// The signal flags, both clear until a run sets them, and the host's turn at their test.
#include "state/stop_flags.h"

std::atomic<std::sig_atomic_t> search_stop_requested = 0;
volatile std::sig_atomic_t search_has_colouring = 0;
void (*stop_poll)() = nullptr;

bool stop_requested() {
    if (stop_poll != nullptr) stop_poll();
    return search_stop_requested != 0;
}
