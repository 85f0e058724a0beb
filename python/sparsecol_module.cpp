// The compiled part of the Python package sparsecol: the solver's search run in the calling
// process on a NetworkX graph, a SciPy sparse matrix, an igraph Graph, an edge array or an
// instance file, returning the checked colouring and the search's progress events.
//
// Reads the caller's graph and options; loads them into the shared search state through the
// reader, runs the search loop, checks the incumbent as the solver does and copies it out.
// Every call holds one process-wide lock for its whole use of the shared state, starts from a
// cleared state and leaves the state cleared, the copy of a streamed instance removed, however
// it ends. While the search runs the GIL is released; on the main thread SIGINT ends the reading
// of a file at once and asks the search to stop after its iteration, Python's own handlers of
// other signals get a turn every few milliseconds of the search and the exact phase, and Python's
// own handling of SIGINT is back in place before the call returns.
#include "driver/report.h"
#include "driver/search_loop.h"
#include "exact/exact_phase.h"
#include "state/instance_format.h"
#include "state/instance_reader.h"
#include "state/instance_source.h"
#include "state/messages.h"
#include "state/parallel_scan.h"
#include "state/shared_state.h"
#include "state/solution_checker.h"
#include "state/stop_flags.h"
#include "state/temporary_files.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace py = pybind11;

// The forms of graph a call takes, each with its own numbering of the vertices.
enum class Graph_form {
    file,     // an instance file: vertices 1..n as the file numbers them
    networkx, // a NetworkX graph: nodes numbered 1..n in the order of G.nodes
    edges,    // an edge array of vertex numbers base..n-1+base
    matrix,   // a SciPy sparse matrix: vertices 0..n-1, an edge for each stored non-zero entry
    igraph,   // an igraph Graph: vertices 0..n-1, edges in the order of their ids
};

// The graph of one call, converted while the GIL is held. The reader takes rows (u, v) of int64
// vertex numbers 1..n at ends; for the forms numbered from 0 they are the caller's rows shifted
// by one, in numbered.
struct Graph_input {
    Graph_form form = Graph_form::edges;
    std::string file;              // the instance file of Graph_form::file
    int64_t n = 0;                 // vertex count of edges held in memory
    int64_t base = 1;              // the caller's number of the first vertex
    py::array_t<int64_t> edges;    // the caller's rows (numbered from base), C-contiguous
    std::vector<int64_t> numbered; // the rows numbered from 1, for base 0
    const int64_t* ends = nullptr; // the rows numbered from 1, 2 * edge_count values
    std::size_t edge_count = 0;
    py::list nodes; // a NetworkX graph's nodes in order, empty for the other kinds
};

struct Search_options {
    uint32_t seed;
    int64_t time_limit;
    int64_t samples;
    int32_t proportion;
    int64_t exact_seconds = 0; // the solver's -x
    unsigned threads = 0;      // the solver's -j: threads of the exact phase, and at most as many for reading
                               // and the check; 0 when not given (the phase on one thread, the passes on all)
};

// The figures of a search that the result reports beside the colouring and the clique.
struct Search_figures {
    uint64_t colour_count = 0;
    bool optimal = false;
    double reduce_time = 0;
    double best_time = 0;
    uint64_t reduced_vertices = 0;
    uint64_t reduced_edges = 0;
    int64_t lower_bound = 0; // the clique's, or more when the exact phase proved more
};

// What a call hands back, built with the GIL held.
struct Colour_result : Search_figures {
    py::object colouring;
    py::list clique;
    py::list events; // the progress events of the search, as progress= receives them
};

// The shared state's outcome of a search, copied out before the state is cleared.
struct Search_outcome : Search_figures {
    std::vector<stored_t> colours; // n+1 slots, slot 0 unused
    std::vector<stored_t> clique;
};

// Why a load or a check failed, raised once the GIL is held again.
struct Call_failure {
    enum class Kind { value, os, runtime, interrupt } kind;
    std::string message;
    int64_t edge = 0; // the edge (from 1) a refused edge list names, 0 for none
    int error = 0;    // the errno of a file that cannot be opened
    std::string file; // that file
};

static Call_failure refusal(std::string message, int64_t edge = 0) {
    return {Call_failure::Kind::value, std::move(message), edge, 0, {}};
}

static Call_failure unopenable(std::string message, int error, std::string file) {
    return {Call_failure::Kind::os, std::move(message), 0, error, std::move(file)};
}

static Call_failure wrong_answer(std::string message) {
    return {Call_failure::Kind::runtime, "wrong answer: " + std::move(message), 0, 0, {}};
}

static Call_failure interrupted_reading() {
    return {Call_failure::Kind::interrupt, {}, 0, 0, {}};
}

static std::mutex shared_state_lock;
// Set on the thread whose call holds shared_state_lock, so that a call from its own progress
// callback is refused instead of waiting for itself.
static thread_local bool inside_call = false;
static volatile std::sig_atomic_t interrupt_received = 0;
// Set while the call reads the instance: a SIGINT then ends the reading too.
static volatile std::sig_atomic_t reading_instance = 0;

static void note_interrupt(int) {
    interrupt_received = 1;
    search_stop_requested = 1;
    if (reading_instance) reading_cancelled = true;
}

// Replaces the SIGINT action for its lifetime on the main thread (unless SIGINT is ignored),
// and puts the previous one (Python's) back. Without SA_RESTART, so that a blocking open or
// read of a stream returns at once.
class Interrupt_handling {
  public:
    explicit Interrupt_handling(bool main_thread) {
        if (!main_thread) return;
        struct sigaction current = {};
        sigaction(SIGINT, nullptr, &current);
        if (current.sa_handler == SIG_IGN) return;
        struct sigaction action = {};
        action.sa_handler = note_interrupt;
        sigemptyset(&action.sa_mask);
        installed_ = sigaction(SIGINT, &action, &previous_) == 0;
    }
    ~Interrupt_handling() {
        if (installed_) sigaction(SIGINT, &previous_, nullptr);
    }
    Interrupt_handling(const Interrupt_handling&) = delete;
    Interrupt_handling& operator=(const Interrupt_handling&) = delete;

  private:
    struct sigaction previous_ = {};
    bool installed_ = false;
};

// For its lifetime, while SIGTERM would end the process by its default action, removes the copy
// of a streamed instance before it does. A handler of the host's own, or SIGTERM ignored, is
// left alone (the copy then goes when the call ends); the default comes back at the end unless
// the host has installed another action meanwhile.
class Termination_cleanup {
  public:
    Termination_cleanup() {
        struct sigaction current = {};
        if (sigaction(SIGTERM, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
        struct sigaction action = {};
        action.sa_handler = end_by_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        installed_ = sigaction(SIGTERM, &action, nullptr) == 0;
    }
    ~Termination_cleanup() {
        struct sigaction current = {};
        if (!installed_ || sigaction(SIGTERM, nullptr, &current) != 0 || current.sa_handler != end_by_signal) return;
        std::signal(SIGTERM, SIG_DFL);
    }
    Termination_cleanup(const Termination_cleanup&) = delete;
    Termination_cleanup& operator=(const Termination_cleanup&) = delete;

  private:
    bool installed_ = false;
};

// Gives Python's own signal handlers their turns while the search and the exact phase run:
// Python runs a handler only when it is given a turn (PyErr_CheckSignals, on the main thread), so
// for its lifetime, on the main thread, stop_poll takes the GIL and gives them one, at most once
// per handler_turn of wall-clock time, when it is called on that thread (another thread of the
// search is passed over). A handler that returns changes nothing; the exception of one that
// raises is kept (failure()) and asks the search to stop, as a Ctrl-C does.
class Signal_handler_turns {
  public:
    explicit Signal_handler_turns(bool main_thread) {
        if (!main_thread) return;
        active_ = this;
        stop_poll = take_turn;
    }
    ~Signal_handler_turns() {
        if (active_ != this) return;
        stop_poll = nullptr;
        active_ = nullptr;
    }
    Signal_handler_turns(const Signal_handler_turns&) = delete;
    Signal_handler_turns& operator=(const Signal_handler_turns&) = delete;

    // The exception that a handler raised, null when none did.
    std::exception_ptr failure() const { return failure_; }

  private:
    static constexpr std::chrono::milliseconds handler_turn{20};
    static void take_turn();

    static inline Signal_handler_turns* active_ = nullptr; // the one whose call runs
    std::thread::id thread_ = std::this_thread::get_id();  // the main thread, which makes the call
    std::chrono::steady_clock::time_point next_turn_ = {};
    std::exception_ptr failure_;
};

void Signal_handler_turns::take_turn() {
    Signal_handler_turns& turns = *active_;
    if (std::this_thread::get_id() != turns.thread_) return;
    const auto now = std::chrono::steady_clock::now();
    if (turns.failure_ || now < turns.next_turn_) return;
    turns.next_turn_ = now + handler_turn;
    const py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() == 0) return;
    try {
        throw py::error_already_set();
    } catch (const py::error_already_set&) {
        turns.failure_ = std::current_exception();
    }
    search_stop_requested = 1;
}

// Marks the end of a call's hold of the shared state.
struct Call_end {
    ~Call_end() { inside_call = false; }
};

// Clears the shared state when the call is done with it, so that no graph stays loaded, and
// removes the copy of a streamed instance.
struct State_release {
    ~State_release() {
        release_instance();
        clear_shared_state();
    }
};

static bool is_path(const py::handle& graph) {
    const py::module_ os = py::module_::import("os");
    return py::isinstance<py::str>(graph) || py::isinstance<py::bytes>(graph) ||
           py::isinstance(graph, os.attr("PathLike"));
}

// The module of that name if the caller has imported it: a graph of its kind can only come from
// it, so that a module not imported needs no test (and need not be installed).
static std::optional<py::object> imported(const char* name) {
    const py::dict modules = py::module_::import("sys").attr("modules");
    if (!modules.contains(name) || modules[name].is_none()) return std::nullopt;
    return py::reinterpret_borrow<py::object>(modules[name]);
}

static bool is_networkx_graph(const py::handle& graph) {
    const std::optional<py::object> networkx = imported("networkx");
    return networkx && py::isinstance(graph, networkx->attr("Graph"));
}

static bool is_sparse_matrix(const py::handle& graph) {
    const std::optional<py::object> sparse = imported("scipy.sparse");
    return sparse && sparse->attr("issparse")(graph).cast<bool>();
}

static bool is_igraph_graph(const py::handle& graph) {
    const std::optional<py::object> igraph = imported("igraph");
    return igraph && py::isinstance(graph, igraph->attr("Graph"));
}

// An integer argument as int64, empty when it does not fit; TypeError when it is not an
// integer, as for Python's own integer arguments (None and floats included).
static std::optional<int64_t> integer_argument(const char* name, const py::handle& value) {
    if (value.is_none() || !PyIndex_Check(value.ptr()))
        throw py::type_error(std::string(name) + " must be an integer, not " +
                             py::str(py::type::of(value).attr("__name__")).cast<std::string>());
    const auto number = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!number) throw py::error_already_set();
    int overflow = 0;
    const long long x = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow == 0 && x == -1 && PyErr_Occurred() != nullptr) throw py::error_already_set();
    if (overflow != 0) return std::nullopt;
    return x;
}

// An integer argument within lowest..highest; ValueError with the reason otherwise.
static int64_t bounded_argument(const char* name, const py::handle& value, int64_t lowest, int64_t highest,
                                const std::string& reason) {
    const std::optional<int64_t> x = integer_argument(name, value);
    if (!x || *x < lowest || *x > highest) throw py::value_error(reason);
    return *x;
}

// n= of an edge array; a count beyond int64 is refused with the reader's reasons for a negative
// count and for one above the stored width.
static int64_t vertex_count_argument(const py::object& n) {
    if (const std::optional<int64_t> count = integer_argument("n", n)) return *count;
    const std::string text = py::str(n).cast<std::string>();
    if (text[0] == '-') throw py::value_error("negative vertex count " + text);
    const std::string reason = beyond_stored_width(most_stored_vertices + 1);
    throw py::value_error("vertex count " + text + reason.substr(reason.find(" is above")));
}

// The number given to a node of the graph, looked up without temporary objects.
static int64_t node_number(const py::dict& number, PyObject* node) {
    PyObject* value = PyDict_GetItemWithError(number.ptr(), node);
    if (value == nullptr) {
        if (PyErr_Occurred() != nullptr) throw py::error_already_set();
        throw py::value_error("an edge of the graph names " + py::repr(node).cast<std::string>() +
                              ", which is not among its nodes");
    }
    return PyLong_AsLongLong(value);
}

// Points ends and edge_count at the rows numbered from 1, for the part of the call that runs
// without the GIL: the caller's own rows when they are numbered from 1, else numbered.
static Graph_input with_rows(Graph_input input) {
    if (input.base == 1) {
        input.edge_count = static_cast<std::size_t>(input.edges.size()) / 2;
        input.ends = input.edge_count == 0 ? nullptr : input.edges.data();
    } else {
        input.edge_count = input.numbered.size() / 2;
        input.ends = input.numbered.data();
    }
    return input;
}

// A NetworkX graph as rows of node numbers, in the order of G.edges; nodes keeps the labels.
static Graph_input networkx_input(const py::object& graph) {
    Graph_input input;
    input.form = Graph_form::networkx;
    input.nodes = py::list(graph.attr("nodes"));
    input.n = static_cast<int64_t>(input.nodes.size());
    py::dict number;
    for (std::size_t i = 0; i < input.nodes.size(); ++i) number[input.nodes[i]] = py::int_(i + 1);
    const py::object edges = graph.attr("edges");
    const auto m = static_cast<py::ssize_t>(py::len(edges));
    input.edges = py::array_t<int64_t>(std::vector<py::ssize_t>{m, 2});
    auto rows = input.edges.mutable_unchecked<2>();
    py::ssize_t k = 0;
    for (const py::handle edge : edges) {
        if (k == m) throw py::value_error("the graph's edges changed while they were read");
        if (!PyTuple_Check(edge.ptr()) || PyTuple_GET_SIZE(edge.ptr()) < 2)
            throw py::type_error("the graph's edges are not tuples of two nodes");
        rows(k, 0) = node_number(number, PyTuple_GET_ITEM(edge.ptr(), 0));
        rows(k, 1) = node_number(number, PyTuple_GET_ITEM(edge.ptr(), 1));
        ++k;
    }
    if (k != m) throw py::value_error("the graph's edges changed while they were read");
    return with_rows(std::move(input));
}

static std::string shape_text(const py::handle& array) {
    return py::str(py::tuple(array.attr("shape"))).cast<std::string>();
}

// Rows of an integer array whose values all fit int64 (an unsigned array may hold larger ones,
// which name no vertex: the first such row is refused as the reader refuses a vertex outside).
static py::array_t<int64_t> int64_rows(const py::array& array, int64_t n, int64_t base) {
    if (array.dtype().kind() == 'u' && array.itemsize() == 8) {
        const py::module_ np = py::module_::import("numpy");
        const py::array large = np.attr("greater")(array, py::int_(INT64_MAX)).attr("any")(1);
        if (large.attr("any")().cast<bool>()) {
            const auto k = np.attr("argmax")(large).cast<int64_t>();
            const py::object row = array[py::int_(k)];
            const uint64_t u = row[py::int_(0)].cast<uint64_t>();
            const uint64_t v = row[py::int_(1)].cast<uint64_t>();
            throw py::value_error("edge " + std::to_string(k + 1) + " (" + std::to_string(u) + ", " +
                                  std::to_string(v) + "): vertex " + std::to_string(u > INT64_MAX ? u : v) +
                                  " is outside " + std::to_string(base) + ".." + std::to_string(n - 1 + base));
        }
    }
    return py::array_t<int64_t, py::array::c_style | py::array::forcecast>::ensure(array);
}

// The caller's rows numbered from 1 instead of 0. The largest int64, which names no vertex
// either way, becomes 0, which the reader refuses as it would have refused the number itself.
static std::vector<int64_t> numbered_from_one(const py::array_t<int64_t>& rows) {
    const int64_t* values = rows.data();
    std::vector<int64_t> numbered(static_cast<std::size_t>(rows.size()));
    for (std::size_t k = 0; k < numbered.size(); ++k) numbered[k] = values[k] == INT64_MAX ? 0 : values[k] + 1;
    return numbered;
}

// Rows numbered from base, given to the reader numbered from 1.
static Graph_input rows_input(Graph_form form, py::array_t<int64_t> rows, int64_t n, int64_t base) {
    Graph_input input;
    input.form = form;
    input.n = n;
    input.base = base;
    input.edges = std::move(rows);
    if (base == 0) input.numbered = numbered_from_one(input.edges);
    return with_rows(std::move(input));
}

// An edge array of shape (m, 2) and integer type. An empty list (shape (0,)) has no edges too.
static Graph_input array_input(const py::object& graph, const py::object& n, const py::object& base) {
    if (n.is_none()) throw py::type_error("an edge array needs n=, the number of vertices");
    const int64_t count = vertex_count_argument(n);
    const int64_t first =
        base.is_none() ? 1
                       : bounded_argument("base", base, 0, 1, "base must be 0 or 1, the number of the first vertex");
    const py::array array = py::module_::import("numpy").attr("asarray")(graph);
    const bool empty = array.size() == 0 && (array.ndim() == 1 || (array.ndim() == 2 && array.shape(1) == 2));
    if (empty) return rows_input(Graph_form::edges, py::array_t<int64_t>(std::vector<py::ssize_t>{0, 2}), count, first);
    const char kind = array.dtype().kind();
    if (array.size() != 0 && kind != 'i' && kind != 'u')
        throw py::type_error("an edge array holds integer vertex numbers; this one has dtype " +
                             py::str(array.dtype()).cast<std::string>());
    if (array.ndim() != 2 || array.shape(1) != 2)
        throw py::value_error("an edge array has shape (m, 2); this one has shape " + shape_text(array));
    return rows_input(Graph_form::edges, int64_rows(array, count, first), count, first);
}

// The stored entries (a, b) of lines compressed rows (or columns, for CSC), in SciPy's order,
// as rows (i+1, j+1); keep, when given, tells which of them hold a value other than zero.
template <class Index>
static void number_compressed(const Index* starts, const Index* indices, int64_t lines, bool by_rows, const bool* keep,
                              std::vector<int64_t>& numbered) {
    for (int64_t a = 0; a < lines; ++a)
        for (int64_t k = starts[a]; k < starts[a + 1]; ++k) {
            if (keep != nullptr && !keep[k]) continue;
            const int64_t b = indices[k];
            numbered.push_back((by_rows ? a : b) + 1);
            numbered.push_back((by_rows ? b : a) + 1);
        }
}

// The stored entries of a COO matrix, in their order, as rows (i+1, j+1).
template <class Index>
static void number_coordinates(const Index* row, const Index* col, std::size_t count, const bool* keep,
                               std::vector<int64_t>& numbered) {
    for (std::size_t k = 0; k < count; ++k) {
        if (keep != nullptr && !keep[k]) continue;
        numbered.push_back(static_cast<int64_t>(row[k]) + 1);
        numbered.push_back(static_cast<int64_t>(col[k]) + 1);
    }
}

// Two index arrays of a matrix as C arrays of one type: int32 or int64 as SciPy keeps them,
// read in place; any other pair converted to int64.
template <class Walk> static void with_index_arrays(const py::object& first, const py::object& second, Walk walk) {
    using int32_array = py::array_t<int32_t, py::array::c_style>;
    using int64_array = py::array_t<int64_t, py::array::c_style>;
    if (int32_array::check_(first) && int32_array::check_(second))
        return walk(int32_array::ensure(first).data(), int32_array::ensure(second).data());
    const auto a = int64_array::ensure(py::module_::import("numpy").attr("asarray")(first, "int64"));
    const auto b = int64_array::ensure(py::module_::import("numpy").attr("asarray")(second, "int64"));
    if (!a || !b) throw py::error_already_set();
    walk(a.data(), b.data());
}

// A SciPy sparse matrix or array of shape (n, n): an edge (i, j) for every position that
// A.nonzero() gives, in its order. CSR, CSC and COO are read where they are; another format is
// converted to COO by SciPy first.
static Graph_input matrix_input(py::object matrix) {
    const py::tuple shape(matrix.attr("shape"));
    if (shape.size() != 2 || !shape[0].equal(shape[1]))
        throw py::value_error("the sparse matrix of a graph has shape (n, n); this one has shape " +
                              shape_text(matrix));
    std::string format = matrix.attr("format").cast<std::string>();
    if (format != "csr" && format != "csc" && format != "coo") {
        matrix = matrix.attr("tocoo")();
        format = "coo";
    }
    Graph_input input;
    input.form = Graph_form::matrix;
    input.n = shape[0].cast<int64_t>();
    input.base = 0;
    const py::module_ np = py::module_::import("numpy");
    const py::object data = matrix.attr("data");
    const auto stored = py::len(data);
    // Only stored zeros need a mask of the entries kept.
    const bool stored_zeros = np.attr("count_nonzero")(data).cast<std::size_t>() != stored;
    const auto nonzero = py::array_t<bool, py::array::c_style | py::array::forcecast>::ensure(
        stored_zeros ? np.attr("not_equal")(data, 0) : np.attr("empty")(0, "bool"));
    const bool* keep = stored_zeros ? nonzero.data() : nullptr;
    input.numbered.reserve(2 * stored);
    if (format == "coo")
        with_index_arrays(matrix.attr("row"), matrix.attr("col"), [&](const auto* row, const auto* col) {
            number_coordinates(row, col, stored, keep, input.numbered);
        });
    else
        with_index_arrays(matrix.attr("indptr"), matrix.attr("indices"), [&](const auto* starts, const auto* indices) {
            number_compressed(starts, indices, input.n, format == "csr", keep, input.numbered);
        });
    return with_rows(std::move(input));
}

// An igraph Graph: its vertices 0..n-1, its edges in the order of their ids.
static Graph_input igraph_input(const py::object& graph) {
    const py::array list = py::module_::import("numpy").attr("array")(graph.attr("get_edgelist")(), "int64");
    const auto rows = py::array_t<int64_t, py::array::c_style>::ensure(list.attr("reshape")(-1, 2));
    return rows_input(Graph_form::igraph, rows, graph.attr("vcount")().cast<int64_t>(), 0);
}

// The path as the file system takes it; a NUL byte, which would cut it short, is refused as
// Python's open refuses it.
static std::string path_bytes(const py::object& graph) {
    std::string file = py::bytes(py::module_::import("os").attr("fsencode")(graph)).cast<std::string>();
    if (file.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
    return file;
}

// The graph in the reader's terms. n= and base= belong to edge arrays alone.
static Graph_input graph_input(const py::object& graph, const py::object& n, const py::object& base) {
    const char* other = is_path(graph)             ? "an instance file gives its own vertex count"
                        : is_networkx_graph(graph) ? "a NetworkX graph gives its own nodes"
                        : is_sparse_matrix(graph)  ? "a sparse matrix gives its vertex count by its shape"
                        : is_igraph_graph(graph)   ? "an igraph Graph gives its own vertices"
                                                   : nullptr;
    if (other == nullptr) return array_input(graph, n, base);
    if (!n.is_none()) throw py::type_error(std::string("n= is only for edge arrays: ") + other);
    if (!base.is_none()) throw py::type_error(std::string("base= is only for edge arrays: ") + other);
    if (is_path(graph)) {
        Graph_input input;
        input.form = Graph_form::file;
        input.file = path_bytes(graph);
        return input;
    }
    if (is_networkx_graph(graph)) return networkx_input(graph);
    if (is_sparse_matrix(graph)) return matrix_input(graph);
    return igraph_input(graph);
}

// A count argument: not negative, and at most INT64_MAX.
static int64_t count_argument(const char* name, const py::handle& value, const std::string& negative) {
    const std::optional<int64_t> x = integer_argument(name, value);
    if (x && *x < 0) throw py::value_error(negative);
    if (!x && py::str(value).cast<std::string>()[0] == '-') throw py::value_error(negative);
    if (!x) throw py::value_error(std::string(name) + " must lie in 0.." + std::to_string(INT64_MAX));
    return *x;
}

static Search_options search_options(const py::object& seed, const py::object& time_limit, const py::object& samples,
                                     const py::object& proportion) {
    Search_options options;
    options.seed =
        static_cast<uint32_t>(bounded_argument("seed", seed, 0, UINT32_MAX, "seed must lie in 0..4294967295"));
    options.time_limit =
        count_argument("time_limit", time_limit, "time_limit must not be negative: 0 runs one iteration");
    options.samples = count_argument(
        "samples", samples, "samples must not be negative: it is the largest sample count of the clique search");
    const int64_t p = bounded_argument("proportion", proportion, INT32_MIN, INT32_MAX,
                                       "proportion must lie in -2147483648..2147483647");
    if (p == 0)
        throw py::value_error("proportion must not be 0: the clique search tries one start per proportion "
                              "remaining vertices");
    options.proportion = static_cast<int32_t>(p);
    return options;
}

// The reason for a refused file as the solver gives it: "<file>:<line>: <what is wrong>".
static std::string file_reason(const std::string& file, const Input_fault& fault) {
    return fault.line == 0 ? file + ": " + fault.what : file + ":" + std::to_string(fault.line) + ": " + fault.what;
}

// Why a file cannot be read, found without opening it (so that a pipe's writer is not met by a
// reader that goes away): no read permission, or a directory.
static std::optional<Call_failure> unreadable(const std::string& file) {
    if (access(file.c_str(), R_OK) != 0) return unopenable(std::strerror(errno), errno, file);
    struct stat status = {};
    if (stat(file.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return unopenable(std::strerror(EISDIR), EISDIR, file);
    return std::nullopt;
}

// Loads the graph into the cleared shared state; the notes go to warnings, collected here. A
// SIGINT while the file is read ends the reading, and the call.
static std::optional<Call_failure> load_graph(const Graph_input& input, std::vector<std::string>& warnings) {
    if (input.form != Graph_form::file) {
        const Read_outcome outcome = load_edges(input.n, input.ends, input.edge_count);
        if (!outcome.fault) return std::nullopt;
        return refusal(outcome.fault->what, static_cast<int64_t>(outcome.fault->line));
    }
    if (auto failure = unreadable(input.file)) return failure;
    reading_instance = 1;
    const Read_outcome outcome = read_instance(input.file, false);
    reading_instance = 0;
    reading_cancelled = false;
    if (interrupt_received) return interrupted_reading();
    for (const Input_fault& note : outcome.notes) warnings.push_back(file_reason(input.file, note));
    if (!outcome.fault) return std::nullopt;
    return refusal(file_reason(input.file, *outcome.fault));
}

// The solver's check of the incumbent: at least as many colours as the clique, and a proper
// colouring of the graph as given.
static std::optional<Call_failure> check_incumbent(const Graph_input& input) {
    if (best_color_num < static_cast<uint64_t>(max_clique_size)) return wrong_answer("fewer colours than the clique");
    if (input.form != Graph_form::file) {
        if (verify_edges(input.n, input.ends, input.edge_count)) return std::nullopt;
        return wrong_answer("the colouring is not proper");
    }
    const std::optional<bool> proper = verify_file(input.file);
    if (!proper) return unopenable("cannot be opened again for the check", 0, input.file);
    if (*proper) return std::nullopt;
    return wrong_answer("the colouring is not proper for " + input.file);
}

static Search_outcome copy_outcome() {
    Search_outcome outcome;
    outcome.colours = best_vertex_color;
    outcome.colour_count = best_color_num;
    outcome.clique = best_clique;
    outcome.optimal = best_color_num == static_cast<uint64_t>(max_clique_size);
    outcome.reduce_time = reduce_time;
    outcome.best_time = best_time;
    outcome.reduced_vertices = remaining_vertex.vec.size();
    outcome.reduced_edges = remaining_edge_count();
    return outcome;
}

// Keeps every progress event of the search for the result, and hands each to the progress
// callback, called with the GIL; the callback's first exception stops the search and is kept.
class Progress_relay {
  public:
    explicit Progress_relay(py::object callback) : callback_(std::move(callback)) {}

    Progress_sink sink() {
        return [this](const Progress_event& event) { relay(event); };
    }
    void rethrow() {
        if (failure_) std::rethrow_exception(failure_);
    }
    const std::vector<Progress_event>& events() const { return events_; }

  private:
    void relay(const Progress_event& event) {
        events_.push_back(event);
        if (failure_ || callback_.is_none()) return;
        const py::gil_scoped_acquire gil;
        try {
            callback_(py::cast(event, py::return_value_policy::copy));
        } catch (...) {
            failure_ = std::current_exception();
            search_stop_requested = 1;
        }
    }

    py::object callback_;
    std::exception_ptr failure_;
    std::vector<Progress_event> events_;
};

// A Ctrl-C that came while the call waited for another thread's call has reached Python's own
// handler: it is raised now, before the search, rather than after it.
static void raise_pending_signals() {
    const py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

// The limit of the parallel passes (reading, the check) for one call: threads=, or none when
// not given; the limit before is restored when the call ends.
class Pass_threads {
  public:
    explicit Pass_threads(unsigned most) : before_(pass_thread_limit(most)) {}
    ~Pass_threads() { pass_thread_limit(before_); }
    Pass_threads(const Pass_threads&) = delete;
    Pass_threads& operator=(const Pass_threads&) = delete;

  private:
    unsigned before_;
};

// Runs one whole use of the shared state without the GIL: load, search, check, copy out. Sets
// handler_failure to the exception of a Python signal handler that raised meanwhile.
static std::optional<Call_failure> search_without_gil(const Graph_input& input, const Search_options& options,
                                                      bool main_thread, Progress_relay& relay,
                                                      std::vector<std::string>& warnings, Search_outcome& outcome,
                                                      bool& interrupted, std::exception_ptr& handler_failure) {
    const py::gil_scoped_release no_gil;
    const std::lock_guard<std::mutex> lock(shared_state_lock);
    inside_call = true;
    const Call_end end_of_call;
    raise_pending_signals();
    const Termination_cleanup termination;
    const State_release release;
    clear_shared_state();
    search_stop_requested = 0;
    search_has_colouring = 0;
    interrupt_received = 0;
    const Interrupt_handling interrupts(main_thread);
    bms_count = 1;
    proportion = options.proportion;
    srandom(options.seed);
    const Pass_threads pass_threads(options.threads);
    if (auto failure = load_graph(input, warnings)) return failure;
    const Signal_handler_turns handler_turns(main_thread);
    run_search(options.samples, options.time_limit, relay.sink());
    Phase_settings exact_settings;
    exact_settings.seconds = options.exact_seconds;
    exact_settings.seed = options.seed;
    exact_settings.threads = std::max(1u, options.threads);
    const Exact_outcome exact =
        run_exact_phase(exact_settings, [&input] { return !check_incumbent(input).has_value(); });
    if (auto failure = check_incumbent(input)) return failure;
    outcome = copy_outcome();
    outcome.lower_bound = exact.bound.value;
    outcome.optimal = best_color_num == static_cast<uint64_t>(exact.bound.value);
    interrupted = interrupt_received != 0;
    handler_failure = handler_turns.failure();
    search_stop_requested = 0;
    return std::nullopt;
}

// The reason for a refused edge of a form numbered from 0, in the caller's numbers, as the
// reader gives it for one numbered from 1: a vertex outside the range, or a loop.
static std::string edge_fault(int64_t u, int64_t v, int64_t n) {
    if (u >= 0 && u < n && u == v)
        return "edge from vertex " + std::to_string(u) + " to itself: a graph with a loop has no proper colouring";
    return "vertex " + std::to_string(u >= 0 && u < n ? v : u) + " is outside 0.." + std::to_string(n - 1);
}

// The refused edge named in the caller's own terms: its position and ends for an edge array or
// an igraph Graph, its ends (node labels) for a NetworkX graph, the entry for a matrix.
static std::string refused_edge(const Graph_input& input, const Call_failure& failure) {
    const py::ssize_t k = failure.edge - 1;
    const int64_t u = input.ends[2 * k] - 1;
    const int64_t v = input.ends[2 * k + 1] - 1;
    switch (input.form) {
    case Graph_form::matrix:
        return "entry (" + std::to_string(u) + ", " + std::to_string(v) + ") of the matrix" +
               (u == v ? " is on its diagonal: " : ": ") + edge_fault(u, v, input.n);
    case Graph_form::networkx: {
        const py::object a = input.nodes[static_cast<std::size_t>(u)];
        const py::object b = input.nodes[static_cast<std::size_t>(v)];
        return "edge (" + py::repr(a).cast<std::string>() + ", " + py::repr(b).cast<std::string>() +
               ") of the graph, its nodes numbered 1.." + std::to_string(input.n) +
               " in the order of G.nodes: " + failure.message;
    }
    default:
        break;
    }
    const auto rows = input.edges.unchecked<2>();
    const std::string ends = "(" + std::to_string(rows(k, 0)) + ", " + std::to_string(rows(k, 1)) + "): ";
    const std::string reason = input.base == 1 ? failure.message : edge_fault(rows(k, 0), rows(k, 1), input.n);
    if (input.form == Graph_form::igraph) return "edge id " + std::to_string(k) + " " + ends + reason;
    return "edge " + std::to_string(failure.edge) + " " + ends + reason;
}

[[noreturn]] static void raise_failure(const Graph_input& input, const Call_failure& failure) {
    switch (failure.kind) {
    case Call_failure::Kind::os: {
        const py::object error =
            py::module_::import("builtins")
                .attr("OSError")(failure.error, failure.message,
                                 py::module_::import("os").attr("fsdecode")(py::bytes(failure.file)));
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
        throw py::error_already_set();
    }
    case Call_failure::Kind::value:
        throw py::value_error(failure.edge > 0 ? refused_edge(input, failure) : failure.message);
    case Call_failure::Kind::interrupt:
        PyErr_SetNone(PyExc_KeyboardInterrupt);
        throw py::error_already_set();
    case Call_failure::Kind::runtime:
        break;
    }
    throw std::runtime_error(failure.message);
}

// The colouring in the caller's terms: a dict for a NetworkX graph, a list for an igraph Graph
// (as igraph's own colourings come), else a NumPy array whose entry i is the colour of the
// caller's vertex i + base.
static py::object colouring_object(const Graph_input& input, const Search_outcome& outcome) {
    const std::size_t n = outcome.colours.empty() ? 0 : outcome.colours.size() - 1;
    if (input.form == Graph_form::networkx) {
        py::dict colouring;
        for (std::size_t v = 1; v <= n; ++v) colouring[input.nodes[v - 1]] = py::int_(outcome.colours[v]);
        return colouring;
    }
    if (input.form == Graph_form::igraph) {
        py::list colouring(n);
        for (std::size_t v = 1; v <= n; ++v) colouring[v - 1] = py::int_(outcome.colours[v]);
        return colouring;
    }
    py::array_t<int64_t> colouring(static_cast<py::ssize_t>(n));
    auto slots = colouring.mutable_unchecked<1>();
    for (std::size_t v = 1; v <= n; ++v) slots(static_cast<py::ssize_t>(v - 1)) = outcome.colours[v];
    return colouring;
}

static Colour_result result_object(const Graph_input& input, const Search_outcome& outcome,
                                   const std::vector<Progress_event>& events) {
    Colour_result result;
    static_cast<Search_figures&>(result) = outcome;
    result.colouring = colouring_object(input, outcome);
    for (const stored_t v : outcome.clique) {
        if (input.form == Graph_form::networkx)
            result.clique.append(input.nodes[static_cast<std::size_t>(v - 1)]);
        else
            result.clique.append(py::int_(v - 1 + input.base));
    }
    for (const Progress_event& event : events) result.events.append(py::cast(event, py::return_value_policy::copy));
    return result;
}

static bool on_main_thread() {
    const py::module_ threading = py::module_::import("threading");
    return threading.attr("current_thread")().is(threading.attr("main_thread")());
}

// Raises the exception of a signal handler with the checked result as its attribute result; an
// exception that takes no attributes is raised as it is.
[[noreturn]] static void raise_with_result(const std::exception_ptr& handler_failure, Colour_result&& result) {
    try {
        std::rethrow_exception(handler_failure);
    } catch (py::error_already_set& error) {
        if (PyObject_SetAttrString(error.value().ptr(), "result", py::cast(std::move(result)).ptr()) != 0)
            PyErr_Clear();
        throw;
    }
}

// sparsecol.Interrupted, created with the module and kept for the life of the process.
static PyObject* interrupted_type = nullptr;

static Colour_result colour(const py::object& graph, const py::object& n, const py::object& base,
                            const py::object& seed, const py::object& time_limit, const py::object& samples,
                            const py::object& proportion, const py::object& exact, const py::object& threads,
                            const py::object& progress) {
    if (inside_call) throw std::runtime_error("sparsecol.colour cannot be called from its own progress callback");
    Search_options options = search_options(seed, time_limit, samples, proportion);
    options.exact_seconds = count_argument("exact", exact, "exact must not be negative: 0 runs no exact phase");
    if (!threads.is_none())
        options.threads = static_cast<unsigned>(bounded_argument(
            "threads", threads, 1, 1024, "threads must lie in 1..1024: the threads of the exact phase"));
    if (!progress.is_none() && !PyCallable_Check(progress.ptr())) throw py::type_error("progress must be callable");
    const Graph_input input = graph_input(graph, n, base);
    Progress_relay relay(progress);
    std::vector<std::string> warnings;
    Search_outcome outcome;
    bool interrupted = false;
    std::exception_ptr handler_failure;
    const std::optional<Call_failure> failure =
        search_without_gil(input, options, on_main_thread(), relay, warnings, outcome, interrupted, handler_failure);
    const py::module_ warnings_module = py::module_::import("warnings");
    for (const std::string& warning : warnings) warnings_module.attr("warn")(warning, py::arg("stacklevel") = 2);
    relay.rethrow();
    if (failure) raise_failure(input, *failure);
    Colour_result result = result_object(input, outcome, relay.events());
    if (handler_failure) raise_with_result(handler_failure, std::move(result));
    if (interrupted) {
        const py::object error = py::reinterpret_borrow<py::object>(interrupted_type)(
            "the search was interrupted; the best colouring so far is on .result");
        error.attr("result") = py::cast(std::move(result));
        PyErr_SetObject(interrupted_type, error.ptr());
        throw py::error_already_set();
    }
    return result;
}

PYBIND11_MODULE(_sparsecol, m) {
    m.doc() = "The sparsecol solver's search, run in this process: the compiled part of the sparsecol package.";

    interrupted_type = PyErr_NewExceptionWithDoc(
        "sparsecol.Interrupted",
        "Raised by colour() when SIGINT (Ctrl-C) ended the search after its current iteration. A subclass of "
        "KeyboardInterrupt, so that code which does not ask for the result stops as on any Ctrl-C; the best "
        "colouring found so far, checked, is its attribute result.",
        PyExc_KeyboardInterrupt, nullptr);
    if (interrupted_type == nullptr) throw py::error_already_set();
    m.attr("Interrupted") = py::reinterpret_borrow<py::object>(interrupted_type);

    py::class_<Colour_result>(m, "Result", "The outcome of colour(): a checked colouring and the clique bound.")
        .def_readonly("colouring", &Colour_result::colouring,
                      "The colour (0 to colour_count-1) of every vertex: a dict for a NetworkX graph, a list in "
                      "vertex order for an igraph Graph, otherwise a NumPy array of n colours whose entry i is the "
                      "colour of vertex i + base (vertex i of a sparse matrix).")
        .def_readonly("colour_count", &Colour_result::colour_count, "K, the number of colours.")
        .def_readonly("clique", &Colour_result::clique,
                      "The vertices (nodes) of the largest clique found, a lower bound on the number of colours.")
        .def_readonly("optimal", &Colour_result::optimal,
                      "Whether colour_count was proved optimal (equals lower_bound).")
        .def_readonly("lower_bound", &Colour_result::lower_bound,
                      "The largest lower bound proved: the clique's size, or more when the exact phase "
                      "(exact=) proved that the graph has no colouring with fewer colours.")
        .def_readonly("reduce_time", &Colour_result::reduce_time,
                      "Processor seconds from the start of the search to the last successful reduction.")
        .def_readonly(
            "best_time", &Colour_result::best_time,
            "Processor seconds from the start of the search to the best colouring (or to proving it optimal).")
        .def_readonly("reduced_vertices", &Colour_result::reduced_vertices, "Vertices left after the reductions.")
        .def_readonly("reduced_edges", &Colour_result::reduced_edges, "Edges among them.")
        .def_readonly("events", &Colour_result::events,
                      "The progress events of the search (a list of Progress), as progress= receives them.")
        .def("__repr__", [](const Colour_result& r) {
            return "<sparsecol.Result colour_count=" + std::to_string(r.colour_count) +
                   " clique=" + std::to_string(r.clique.size()) + " lower_bound=" + std::to_string(r.lower_bound) +
                   (r.optimal ? " optimal>" : ">");
        });

    py::class_<Progress_event>(m, "Progress",
                               "One progress event of the search, the same as one line that the solver's -v writes "
                               "(str() gives that line).")
        .def_readonly("iteration", &Progress_event::iteration, "The iteration, from 1.")
        .def_readonly("time", &Progress_event::seconds, "The processor time last measured by the search, in seconds.")
        .def_property_readonly(
            "event", [](const Progress_event& e) { return std::string(e.what); },
            "'bound rose', 'reduced' or 'coloured'.")
        .def_readonly("colours", &Progress_event::colours,
                      "Colours of the best colouring so far, None before the first one.")
        .def_readonly("bound", &Progress_event::bound, "The size of the largest clique found so far.")
        .def_readonly("remaining", &Progress_event::remaining, "Vertices not removed by the reductions.")
        .def("__str__", &progress_line)
        .def("__repr__", [](const Progress_event& e) { return "<sparsecol.Progress " + progress_line(e) + ">"; });

    m.def("colour", &colour, py::arg("graph"), py::kw_only(), py::arg("n") = py::none(), py::arg("base") = py::none(),
          py::arg("seed") = 1, py::arg("time_limit") = 60, py::arg("samples") = 64, py::arg("proportion") = 100,
          py::arg("exact") = 0, py::arg("threads") = py::none(), py::arg("progress") = py::none(),
          R"(Colours a graph with as few colours as the solver finds; returns a Result.

graph: a NetworkX graph (any hashable nodes; directed and multigraphs are coloured as the
  undirected simple graph of their edges), a SciPy sparse matrix or array of shape (n, n)
  (vertices 0..n-1, an edge for each non-zero entry off the diagonal, the pattern read as
  undirected), an igraph Graph (vertices 0..n-1), an edge array of shape (m, 2) of vertex
  numbers base..n-1+base with n= given, or the path of an instance file.
base: the number of an edge array's first vertex, 0 or 1 (the default).
seed, time_limit, samples, proportion: the solver's -s, -t (whole processor seconds), -b and -p.
  The same seed, graph and options make the same choices as the solver on the same file.
exact: the solver's -x, whole processor seconds of the exact phase after a search that did not
  prove its colouring optimal (0: none); lower_bound on the result says what it proved.
threads: the solver's -j, the threads of the exact phase (each within exact processor seconds of
  its own), and at most as many for reading a file and the check; None (the default) runs the
  phase on the calling thread, as -j 1 does, and the reading on every processor.
progress: called with a Progress for every event that the solver's -v reports (the result's
  events keep them all).

Repeated edges count once; a loop (a diagonal entry) or a vertex outside the range raises
ValueError naming the edge. Ctrl-C while a file is read raises KeyboardInterrupt; Ctrl-C in the
search ends it after its current iteration and raises sparsecol.Interrupted (a
KeyboardInterrupt) whose attribute result holds the best colouring so far. Calls from several
threads run one at a time.)");
}
