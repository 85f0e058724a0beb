// Definitions of the process-wide search state declared in shared_state.h.
#include "state/shared_state.h"

#include <algorithm>
#include <ctime>
#include <new>

// Runs when push_back finds no block or a full one. The doubling is done in 64 bits so that it
// cannot wrap before the clamp: capacities go 0, 4, 8, 16 and stop at UINT32_MAX.
void Compact_list::grow() {
    const uint32_t held = block_ == nullptr ? 0 : block_->capacity;
    const auto capacity = static_cast<uint32_t>(std::clamp<uint64_t>(2 * uint64_t{held}, 4, UINT32_MAX));
    void* const grown = std::realloc(block_, sizeof(Block) + capacity * sizeof(stored_t));
    // A failed realloc leaves the old block allocated and block_ still points to it, so the list
    // keeps its entries.
    if (grown == nullptr) throw std::bad_alloc();
    // Only a first block has an unset size; realloc carries the size of an older one over with its
    // entries.
    if (block_ == nullptr) static_cast<Block*>(grown)->size = 0;
    block_ = static_cast<Block*>(grown);
    block_->capacity = capacity;
}

std::unique_ptr<stored_t[], Free_block> neighbour_entries;
std::vector<Neighbour_list> adjacency_list;
Vertex_vec_with_index remaining_vertex;

std::vector<stored_t> vertex_color;
uint64_t color_num = 0;
std::vector<stored_t> best_vertex_color;
uint64_t best_color_num = 0;
int64_t max_clique_size = 0;
std::vector<stored_t> best_clique;
double best_time = 0;
double reduce_time = 0;
std::clock_t start_t = 0;

uint64_t bms_count = 0;
int32_t proportion = 0;

std::vector<bool> indicator;
std::vector<stored_t> color_indicator;
std::vector<Compact_list> conflict_vertex_in_color;
std::vector<stored_t> candidate_degree;

std::vector<stored_t> vertex_sorted;
std::vector<stored_t> vertex_vec;
std::vector<stored_t> index_vertex_vec;
std::vector<stored_t> sat_begin_pos;

std::vector<std::vector<stored_t>> all_independent_set;
std::vector<uint64_t> all_lb;
std::vector<std::vector<Neighbour_list>> all_independent_set_adjacency_list;

void clear_shared_state() {
    // The vectors of move-only lists are assigned from a named temporary, because = {} would pick
    // the initializer-list assignment, which has to copy elements.
    adjacency_list = std::vector<Neighbour_list>();
    remaining_vertex = {};
    vertex_color = {};
    color_num = 0;
    best_vertex_color = {};
    best_color_num = 0;
    max_clique_size = 0;
    best_clique = {};
    best_time = 0;
    reduce_time = 0;
    start_t = 0;
    bms_count = 0;
    proportion = 0;
    indicator = {};
    color_indicator = {};
    conflict_vertex_in_color = std::vector<Compact_list>();
    candidate_degree = {};
    vertex_sorted = {};
    vertex_vec = {};
    index_vertex_vec = {};
    sat_begin_pos = {};
    all_independent_set = {};
    all_lb = {};
    all_independent_set_adjacency_list = std::vector<std::vector<Neighbour_list>>();
    // Released after the lists that point into it, so none is left dangling.
    neighbour_entries = {};
}

// Processor time of the whole process, so threads running together add up. clock() counts
// microseconds on POSIX: 2500000 ticks give 2.5.
double seconds_since_start() {
    return static_cast<double>(std::clock() - start_t) / 1000000.0;
}

double progress_seconds_since_start() {
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // Brought to the microseconds of start_t before subtracting: 3 s and 500000000 ns make
    // 3500000.
    const double microseconds = static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
    return (microseconds - static_cast<double>(start_t)) / 1000000.0;
}
