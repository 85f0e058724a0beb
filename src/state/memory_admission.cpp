// Memory admission. Reads /proc/meminfo, /proc/self/cgroup, the control group files under
// /sys/fs/cgroup, /proc/self/statm and the resource limits; writes nothing of the shared state.
//
// The estimate is of the run at its largest: the containers sized by the reader, those the
// search fills later (the incumbent, the orderings, the reduction stacks) and the work arrays
// one step holds for a while (the core ordering's), so that a run admitted on an idle machine
// is not stopped for lack of memory later.
#include "state/memory_admission.h"

#include "state/shared_state.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

// Bytes per vertex of the run at its largest, container by container.
static constexpr uint64_t run_bytes_per_vertex =
    // adjacency_list, and the reduction's saved lists
    2 * sizeof(Neighbour_list) +
    // remaining_vertex (vec and index), vertex_color, best_vertex_color, color_indicator,
    // candidate_degree, vertex_sorted, vertex_vec, index_vertex_vec, sat_begin_pos
    10 * sizeof(stored_t) +
    // conflict_vertex_in_color: the headers, and their entries grown by doubling
    sizeof(Compact_list) + 2 * sizeof(stored_t) +
    // all_independent_set (reserved and used); the core ordering's places and buckets (its
    // degrees are kept in candidate_degree)
    4 * sizeof(stored_t) +
    // the saturation pass's colour masks
    2 * sizeof(uint64_t) +
    // indicator (a bit, rounded up), the clique search's and the colour choice's marks
    3;

// The process itself, the file blocks, the reduction's pieces of deletions and the heap's own
// bookkeeping.
static constexpr uint64_t fixed_bytes = uint64_t{64} << 20;

static constexpr uint64_t mebibyte = uint64_t{1} << 20;

static uint64_t saturating_add(uint64_t a, uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

static uint64_t saturating_product(uint64_t a, uint64_t b) {
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

uint64_t run_bytes(int64_t n, uint64_t entries) {
    const uint64_t vertices = saturating_add(static_cast<uint64_t>(n), 1);
    const uint64_t per_vertex = saturating_product(vertices, run_bytes_per_vertex);
    return saturating_add(saturating_add(per_vertex, saturating_product(entries, sizeof(stored_t))), fixed_bytes);
}

// Lowers the room to bytes when that is tighter, naming the limit.
static void tighten(Memory_room& room, uint64_t bytes, const std::string& limit) {
    if (bytes >= room.bytes) return;
    room.bytes = bytes;
    room.limit = limit;
}

// The value in kB of a "Name: value kB" line of /proc/meminfo, in bytes.
static std::optional<uint64_t> meminfo_bytes(const std::string& name) {
    std::ifstream in("/proc/meminfo");
    std::string key;
    uint64_t kilobytes = 0;
    std::string unit;
    while (in >> key >> kilobytes) {
        std::getline(in, unit);
        if (key == name + ":") return kilobytes * 1024;
    }
    return std::nullopt;
}

// Pages of this process from /proc/self/statm: field 0 is the address space, 1 the resident
// set, 5 the data segment and stack.
static uint64_t statm_bytes(int field) {
    std::ifstream in("/proc/self/statm");
    uint64_t value = 0;
    for (int i = 0; i <= field && in >> value; ++i) {
    }
    const long page = sysconf(_SC_PAGE_SIZE);
    return in ? value * static_cast<uint64_t>(page > 0 ? page : 4096) : 0;
}

// The first number in the file; nothing when it is missing or says "max".
static std::optional<uint64_t> file_number(const std::string& path) {
    std::ifstream in(path);
    uint64_t value = 0;
    if (in >> value) return value;
    return std::nullopt;
}

// The value of a "key value" line of a memory.stat file.
static uint64_t stat_value(const std::string& path, const std::string& name) {
    std::ifstream in(path);
    std::string key;
    uint64_t value = 0;
    while (in >> key >> value)
        if (key == name) return value;
    return 0;
}

// The control group paths of this process: the version 2 path, and the version 1 path of the
// memory controller; empty when there is none.
struct Cgroup_paths {
    std::string unified;
    std::string memory;
};

static Cgroup_paths cgroup_paths() {
    Cgroup_paths paths;
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        const auto first = line.find(':');
        const auto second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (controllers.empty()) paths.unified = path;
        std::istringstream names(controllers);
        for (std::string name; std::getline(names, name, ',');)
            if (name == "memory") paths.memory = path;
    }
    return paths;
}

// The directory and each of its ancestors up to the root of the hierarchy.
static std::vector<std::string> with_ancestors(const std::string& root, std::string path) {
    std::vector<std::string> levels;
    for (;;) {
        levels.push_back(root + path);
        if (path.empty() || path == "/") return levels;
        path = path.substr(0, path.find_last_of('/'));
    }
}

// Room under a limit of which usage is taken already, page cache not counted as taken (it is
// given back under pressure), this process's own resident memory not counted either (the
// estimate covers it). The cache given is that of files on disk: tmpfs and shared memory pages
// (a stream's copy in a TMPDIR on tmpfs, say) are counted as cache by the kernel but can only go
// to swap, so they stay taken.
static uint64_t room_under(uint64_t limit, uint64_t usage, uint64_t cache, uint64_t own) {
    const uint64_t others = usage > cache + own ? usage - cache - own : 0;
    return limit > others ? limit - others : 0;
}

// The page cache of the control group in dir that the kernel can give back without swap: the
// cache it counts (the key "file" in version 2, "cache" in version 1) less its tmpfs and
// shared memory pages ("shmem" in both).
static uint64_t reclaimable_cache(const std::string& dir, const std::string& cache_key) {
    const std::string stat = dir + "/memory.stat";
    const uint64_t cache = stat_value(stat, cache_key);
    const uint64_t shared = stat_value(stat, "shmem");
    return cache > shared ? cache - shared : 0;
}

static void tighten_by_cgroups(Memory_room& room, uint64_t own) {
    const Cgroup_paths paths = cgroup_paths();
    if (!paths.unified.empty() || paths.memory.empty()) {
        for (const std::string& dir : with_ancestors("/sys/fs/cgroup", paths.unified)) {
            const auto limit = file_number(dir + "/memory.max");
            if (!limit) continue;
            const uint64_t usage = file_number(dir + "/memory.current").value_or(0);
            tighten(room, room_under(*limit, usage, reclaimable_cache(dir, "file"), own),
                    "control group memory.max of " + std::to_string(*limit / mebibyte) + " MB");
        }
    }
    if (paths.memory.empty()) return;
    for (const std::string& dir : with_ancestors("/sys/fs/cgroup/memory", paths.memory)) {
        const auto limit = file_number(dir + "/memory.limit_in_bytes");
        if (!limit || *limit >= (uint64_t{1} << 62)) continue;
        const uint64_t usage = file_number(dir + "/memory.usage_in_bytes").value_or(0);
        tighten(room, room_under(*limit, usage, reclaimable_cache(dir, "cache"), own),
                "control group memory.limit_in_bytes of " + std::to_string(*limit / mebibyte) + " MB");
    }
}

static void tighten_by_rlimit(Memory_room& room, int resource, uint64_t held, const std::string& name) {
    struct rlimit limit = {};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
    const uint64_t bytes = limit.rlim_cur;
    tighten(room, bytes > held ? bytes - held : 0, name + " of " + std::to_string(bytes / mebibyte) + " MB");
}

Memory_room measure_memory_room() {
    Memory_room room;
    const uint64_t own = statm_bytes(1);
    if (const auto available = meminfo_bytes("MemAvailable")) {
        tighten(room, *available + own, "available memory");
    } else {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long page = sysconf(_SC_PAGE_SIZE);
        if (pages > 0 && page > 0)
            tighten(room, static_cast<uint64_t>(pages) * static_cast<uint64_t>(page), "physical memory");
    }
    tighten_by_cgroups(room, own);
    tighten_by_rlimit(room, RLIMIT_AS, statm_bytes(0), "address space limit (RLIMIT_AS, ulimit -v)");
    tighten_by_rlimit(room, RLIMIT_DATA, statm_bytes(5), "data segment limit (RLIMIT_DATA, ulimit -d)");
    return room;
}

static std::string megabytes(uint64_t bytes) {
    return std::to_string(bytes / mebibyte + (bytes % mebibyte != 0)) + " MB";
}

std::optional<std::string> memory_shortfall(int64_t n, uint64_t entries, const Memory_room& room) {
    const uint64_t needed = run_bytes(n, entries);
    if (needed <= room.bytes) return std::nullopt;
    const std::string amount = needed == UINT64_MAX ? "more than " + megabytes(needed) : "about " + megabytes(needed);
    std::string what = "not enough memory: the run needs " + amount + " for " + std::to_string(n) + " vertices";
    if (entries != 0) what += " and " + std::to_string(entries) + " neighbour entries";
    return what + ", this process may use " + megabytes(room.bytes) + " (" + room.limit + ")";
}
