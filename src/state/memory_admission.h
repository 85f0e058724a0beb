// Memory admission: whether the run for a graph fits in the memory that this process may use,
// told before the graph's containers are sized.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The memory this process may still take, and what sets that limit.
struct Memory_room {
    uint64_t bytes = UINT64_MAX;
    std::string limit = "no limit found";
};

// The tightest of: the system's available memory, the memory limit of this process's control
// group (version 2 memory.max or version 1 memory.limit_in_bytes, on every level), and the
// address space and data segment limits (RLIMIT_AS, RLIMIT_DATA), each less what this process
// already holds of it. Page cache counts as free room, tmpfs and shared memory pages do not (the
// system's MemAvailable already leaves them out). Measured once, before the graph is sized.
Memory_room measure_memory_room();

// Bytes the whole run needs, at its largest, for n vertices and this many neighbour entries
// (repeats included): every per-vertex and per-colour container of the search, the entries,
// and a fixed allowance for the rest. Saturates at UINT64_MAX.
uint64_t run_bytes(int64_t n, uint64_t entries);

// The reason for refusing the run when run_bytes exceeds the room, else nothing.
std::optional<std::string> memory_shortfall(int64_t n, uint64_t entries, const Memory_room& room);
