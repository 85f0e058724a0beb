// The signal flags, both clear until a run sets them.
#include "state/stop_flags.h"

std::atomic<std::sig_atomic_t> search_stop_requested = 0;
volatile std::sig_atomic_t search_has_colouring = 0;
