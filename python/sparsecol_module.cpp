// The Python module sparsecol: the solver's search run in the calling process on a NetworkX
// graph, an edge array or an instance file, returning the checked colouring.
//
// Reads the caller's graph and options; loads them into the shared search state through the
// reader, runs the search loop, checks the incumbent as the solver does and copies it out.
// Every call holds one process-wide lock for its whole use of the shared state, starts from a
// cleared state and leaves the state cleared, however it ends. While the search runs the GIL
// is released; on the main thread SIGINT only asks the search to stop after its iteration, and
// Python's own handling of SIGINT is back in place before the call returns.
#include "driver/report.h"
#include "driver/search_loop.h"
#include "state/instance_reader.h"
#include "state/shared_state.h"
#include "state/solution_checker.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace py = pybind11;

// The graph of one call, converted while the GIL is held. Edges are rows (u, v) of int64
// vertex numbers 1..n; a NetworkX graph's nodes are numbered 1..n in the order of G.nodes.
struct Graph_input {
    std::string file;              // an instance file, or empty for edges held in memory
    int64_t n = 0;                 // vertex count of edges held in memory
    py::array_t<int64_t> edges;    // the rows, C-contiguous
    const int64_t* ends = nullptr; // their data, 2 * edge_count values
    std::size_t edge_count = 0;
    py::list nodes;                // a NetworkX graph's nodes in order, empty for the other kinds
    py::object graph = py::none(); // the NetworkX graph itself, or None
};

struct Search_options {
    uint32_t seed;
    int64_t time_limit;
    int64_t samples;
    int32_t proportion;
};

// The figures of a search that the result reports beside the colouring and the clique.
struct Search_figures {
    uint64_t colour_count = 0;
    bool optimal = false;
    double reduce_time = 0;
    double best_time = 0;
    uint64_t reduced_vertices = 0;
    uint64_t reduced_edges = 0;
};

// What a call hands back, built with the GIL held.
struct Colour_result : Search_figures {
    py::object colouring;
    py::list clique;
};

// The shared state's outcome of a search, copied out before the state is cleared.
struct Search_outcome : Search_figures {
    std::vector<stored_t> colours; // n+1 slots, slot 0 unused
    std::vector<stored_t> clique;
};

// Why a load or a check failed, raised once the GIL is held again.
struct Call_failure {
    enum class Kind { value, os, runtime } kind;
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

static std::mutex shared_state_lock;
// Set on the thread whose call holds shared_state_lock, so that a call from its own progress
// callback is refused instead of waiting for itself.
static thread_local bool inside_call = false;
static volatile std::sig_atomic_t interrupt_received = 0;

static void note_interrupt(int) {
    interrupt_received = 1;
    search_stop_requested = 1;
}

// Replaces the SIGINT action for its lifetime on the main thread (unless SIGINT is ignored),
// and puts the previous one (Python's) back.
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
        action.sa_flags = SA_RESTART;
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

// Marks the end of a call's hold of the shared state.
struct Call_end {
    ~Call_end() { inside_call = false; }
};

// Clears the shared state when the call is done with it, so that no graph stays loaded.
struct State_release {
    ~State_release() { clear_shared_state(); }
};

static bool is_path(const py::handle& graph) {
    const py::module_ os = py::module_::import("os");
    return py::isinstance<py::str>(graph) || py::isinstance<py::bytes>(graph) ||
           py::isinstance(graph, os.attr("PathLike"));
}

static bool is_networkx_graph(const py::handle& graph) {
    const py::dict modules = py::module_::import("sys").attr("modules");
    if (!modules.contains("networkx")) return false;
    return py::isinstance(graph, modules["networkx"].attr("Graph"));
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

// A NetworkX graph as rows of node numbers, in the order of G.edges; nodes keeps the labels.
static Graph_input networkx_input(const py::object& graph) {
    Graph_input input;
    input.graph = graph;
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
    return input;
}

static std::string shape_text(const py::array& array) {
    return py::str(py::tuple(array.attr("shape"))).cast<std::string>();
}

// Rows of an integer array whose values all fit int64 (an unsigned array may hold larger ones,
// which name no vertex: the first such row is refused as the reader refuses a vertex outside 1..n).
static py::array_t<int64_t> int64_rows(const py::array& array, int64_t n) {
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
                                  " is outside 1.." + std::to_string(n));
        }
    }
    return py::array_t<int64_t, py::array::c_style | py::array::forcecast>::ensure(array);
}

// Points ends and edge_count at the rows, for the part of the call that runs without the GIL.
static Graph_input with_rows(Graph_input input) {
    input.edge_count = static_cast<std::size_t>(input.edges.size()) / 2;
    input.ends = input.edge_count == 0 ? nullptr : input.edges.data();
    return input;
}

// An edge array of shape (m, 2) and integer type; an empty array of any shape has no edges.
static Graph_input array_input(const py::object& graph, const std::optional<int64_t>& n) {
    if (!n) throw py::type_error("an edge array needs n=, the number of vertices");
    const py::array array = py::module_::import("numpy").attr("asarray")(graph);
    Graph_input input;
    input.n = *n;
    if (array.size() == 0) {
        input.edges = py::array_t<int64_t>(std::vector<py::ssize_t>{0, 2});
        return input;
    }
    const char kind = array.dtype().kind();
    if (kind != 'i' && kind != 'u')
        throw py::type_error("an edge array holds integer vertex numbers; this one has dtype " +
                             py::str(array.dtype()).cast<std::string>());
    if (array.ndim() != 2 || array.shape(1) != 2)
        throw py::value_error("an edge array has shape (m, 2); this one has shape " + shape_text(array));
    input.edges = int64_rows(array, *n);
    return input;
}

static Graph_input graph_input(const py::object& graph, const std::optional<int64_t>& n) {
    if (is_path(graph)) {
        if (n) throw py::type_error("n= is only for edge arrays: an instance file gives its own vertex count");
        Graph_input input;
        input.file = py::bytes(py::module_::import("os").attr("fsencode")(graph)).cast<std::string>();
        return input;
    }
    if (is_networkx_graph(graph)) {
        if (n) throw py::type_error("n= is only for edge arrays: a NetworkX graph gives its own nodes");
        return with_rows(networkx_input(graph));
    }
    return with_rows(array_input(graph, n));
}

static Search_options search_options(int64_t seed, int64_t time_limit, int64_t samples, int64_t proportion) {
    if (seed < 0 || seed > UINT32_MAX) throw py::value_error("seed must lie in 0..4294967295");
    if (samples < 0)
        throw py::value_error("samples must not be negative: it is the largest sample count of the clique search");
    if (proportion == 0)
        throw py::value_error("proportion must not be 0: the clique search tries one start per proportion "
                              "remaining vertices");
    if (proportion < INT32_MIN || proportion > INT32_MAX)
        throw py::value_error("proportion must lie in -2147483648..2147483647");
    return {static_cast<uint32_t>(seed), time_limit, samples, static_cast<int32_t>(proportion)};
}

// The reason for a refused file as the solver gives it: "<file>:<line>: <what is wrong>".
static std::string file_reason(const std::string& file, const Input_fault& fault) {
    return fault.line == 0 ? file + ": " + fault.what : file + ":" + std::to_string(fault.line) + ": " + fault.what;
}

// Loads the graph into the cleared shared state; the notes go to warnings, collected here.
static std::optional<Call_failure> load_graph(const Graph_input& input, std::vector<std::string>& warnings) {
    // Tested without opening it, so that a pipe's writer is not met by a reader that goes away.
    if (!input.file.empty() && access(input.file.c_str(), R_OK) != 0)
        return unopenable(std::strerror(errno), errno, input.file);
    const Read_outcome outcome =
        input.file.empty() ? load_edges(input.n, input.ends, input.edge_count) : read_instance(input.file, false);
    for (const Input_fault& note : outcome.notes) warnings.push_back(file_reason(input.file, note));
    if (!outcome.fault) return std::nullopt;
    if (!input.file.empty()) return refusal(file_reason(input.file, *outcome.fault));
    return refusal(outcome.fault->what, static_cast<int64_t>(outcome.fault->line));
}

// The solver's check of the incumbent: at least as many colours as the clique, and a proper
// colouring of the graph as given.
static std::optional<Call_failure> check_incumbent(const Graph_input& input) {
    if (best_color_num < static_cast<uint64_t>(max_clique_size)) return wrong_answer("fewer colours than the clique");
    if (input.file.empty()) {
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

// The progress callback, called with the GIL; its first exception stops the search and is kept.
class Progress_relay {
  public:
    explicit Progress_relay(py::object callback) : callback_(std::move(callback)) {}

    Progress_sink sink() {
        if (callback_.is_none()) return {};
        return [this](const Progress_event& event) { relay(event); };
    }
    void rethrow() {
        if (failure_) std::rethrow_exception(failure_);
    }

  private:
    void relay(const Progress_event& event) {
        if (failure_) return;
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
};

// A Ctrl-C that came while the call waited for another thread's call has reached Python's own
// handler: it is raised now, before the search, rather than after it.
static void raise_pending_signals() {
    const py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

// Runs one whole use of the shared state without the GIL: load, search, check, copy out.
static std::optional<Call_failure> search_without_gil(const Graph_input& input, const Search_options& options,
                                                      bool main_thread, Progress_relay& relay,
                                                      std::vector<std::string>& warnings, Search_outcome& outcome,
                                                      bool& interrupted) {
    const py::gil_scoped_release no_gil;
    const std::lock_guard<std::mutex> lock(shared_state_lock);
    inside_call = true;
    const Call_end end_of_call;
    raise_pending_signals();
    const State_release release;
    clear_shared_state();
    search_stop_requested = 0;
    search_has_colouring = 0;
    interrupt_received = 0;
    const Interrupt_handling interrupts(main_thread);
    bms_count = 1;
    proportion = options.proportion;
    srandom(options.seed);
    if (auto failure = load_graph(input, warnings)) return failure;
    run_search(options.samples, options.time_limit, relay.sink());
    if (auto failure = check_incumbent(input)) return failure;
    outcome = copy_outcome();
    interrupted = interrupt_received != 0;
    search_stop_requested = 0;
    return std::nullopt;
}

// The refused edge named in the caller's own terms: its position and ends for an edge array,
// its ends (node labels) for a NetworkX graph.
static std::string refused_edge(const Graph_input& input, const Call_failure& failure) {
    const auto rows = input.edges.unchecked<2>();
    const py::ssize_t k = failure.edge - 1;
    if (input.graph.is_none())
        return "edge " + std::to_string(failure.edge) + " (" + std::to_string(rows(k, 0)) + ", " +
               std::to_string(rows(k, 1)) + "): " + failure.message;
    const py::object u = input.nodes[static_cast<std::size_t>(rows(k, 0) - 1)];
    const py::object v = input.nodes[static_cast<std::size_t>(rows(k, 1) - 1)];
    return "edge (" + py::repr(u).cast<std::string>() + ", " + py::repr(v).cast<std::string>() + ") of the graph, " +
           "its nodes numbered 1.." + std::to_string(input.n) + " in the order of G.nodes: " + failure.message;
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
    case Call_failure::Kind::runtime:
        break;
    }
    throw std::runtime_error(failure.message);
}

static py::object colouring_object(const Graph_input& input, const Search_outcome& outcome) {
    const std::size_t n = outcome.colours.empty() ? 0 : outcome.colours.size() - 1;
    if (!input.graph.is_none()) {
        py::dict colouring;
        for (std::size_t v = 1; v <= n; ++v) colouring[input.nodes[v - 1]] = py::int_(outcome.colours[v]);
        return colouring;
    }
    py::array_t<int64_t> colouring(static_cast<py::ssize_t>(n));
    auto slots = colouring.mutable_unchecked<1>();
    for (std::size_t v = 1; v <= n; ++v) slots(static_cast<py::ssize_t>(v - 1)) = outcome.colours[v];
    return colouring;
}

static Colour_result result_object(const Graph_input& input, const Search_outcome& outcome) {
    Colour_result result;
    static_cast<Search_figures&>(result) = outcome;
    result.colouring = colouring_object(input, outcome);
    for (const stored_t v : outcome.clique) {
        if (input.graph.is_none())
            result.clique.append(py::int_(v));
        else
            result.clique.append(input.nodes[static_cast<std::size_t>(v - 1)]);
    }
    return result;
}

static bool on_main_thread() {
    const py::module_ threading = py::module_::import("threading");
    return threading.attr("current_thread")().is(threading.attr("main_thread")());
}

// sparsecol.Interrupted, created with the module and kept for the life of the process.
static PyObject* interrupted_type = nullptr;

static Colour_result colour(const py::object& graph, std::optional<int64_t> n, int64_t seed, int64_t time_limit,
                            int64_t samples, int64_t proportion, const py::object& progress) {
    if (inside_call) throw std::runtime_error("sparsecol.colour cannot be called from its own progress callback");
    const Search_options options = search_options(seed, time_limit, samples, proportion);
    if (!progress.is_none() && !PyCallable_Check(progress.ptr())) throw py::type_error("progress must be callable");
    const Graph_input input = graph_input(graph, n);
    Progress_relay relay(progress);
    std::vector<std::string> warnings;
    Search_outcome outcome;
    bool interrupted = false;
    const std::optional<Call_failure> failure =
        search_without_gil(input, options, on_main_thread(), relay, warnings, outcome, interrupted);
    const py::module_ warnings_module = py::module_::import("warnings");
    for (const std::string& warning : warnings) warnings_module.attr("warn")(warning, py::arg("stacklevel") = 2);
    relay.rethrow();
    if (failure) raise_failure(input, *failure);
    Colour_result result = result_object(input, outcome);
    if (interrupted) {
        const py::object error = py::reinterpret_borrow<py::object>(interrupted_type)(
            "the search was interrupted; the best colouring so far is on .result");
        error.attr("result") = py::cast(std::move(result));
        PyErr_SetObject(interrupted_type, error.ptr());
        throw py::error_already_set();
    }
    return result;
}

PYBIND11_MODULE(sparsecol, m) {
    m.doc() = "Graph colouring of large sparse graphs: the sparsecol solver's search, run in this process.";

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
                      "The colour (0 to colour_count-1) of every node: a dict for a NetworkX graph, otherwise a "
                      "NumPy array of n colours whose entry v-1 is the colour of vertex v.")
        .def_readonly("colour_count", &Colour_result::colour_count, "K, the number of colours.")
        .def_readonly("clique", &Colour_result::clique,
                      "The nodes of the largest clique found, a lower bound on the number of colours.")
        .def_readonly("optimal", &Colour_result::optimal,
                      "Whether colour_count was proved optimal (equals the clique).")
        .def_readonly("reduce_time", &Colour_result::reduce_time,
                      "Processor seconds from the start of the search to the last successful reduction.")
        .def_readonly(
            "best_time", &Colour_result::best_time,
            "Processor seconds from the start of the search to the best colouring (or to proving it optimal).")
        .def_readonly("reduced_vertices", &Colour_result::reduced_vertices, "Vertices left after the reductions.")
        .def_readonly("reduced_edges", &Colour_result::reduced_edges, "Edges among them.")
        .def("__repr__", [](const Colour_result& r) {
            return "<sparsecol.Result colour_count=" + std::to_string(r.colour_count) +
                   " clique=" + std::to_string(r.clique.size()) + (r.optimal ? " optimal>" : ">");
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

    m.def("colour", &colour, py::arg("graph"), py::kw_only(), py::arg("n") = py::none(), py::arg("seed") = 1,
          py::arg("time_limit") = 60, py::arg("samples") = 64, py::arg("proportion") = 100,
          py::arg("progress") = py::none(),
          R"(Colours a graph with as few colours as the solver finds; returns a Result.

graph: a NetworkX graph (any hashable nodes; directed and multigraphs are coloured as the
  undirected simple graph of their edges), an edge array of shape (m, 2) of vertex numbers 1..n
  with n= given, or the path of an instance file.
seed, time_limit, samples, proportion: the solver's -s, -t (whole processor seconds), -b and -p.
  The same seed, graph and options make the same choices as the solver on the same file.
progress: called with a Progress for every event that the solver's -v reports.

Repeated edges count once; a loop or a vertex outside 1..n raises ValueError naming the edge.
Ctrl-C ends the search after its current iteration and raises sparsecol.Interrupted (a
KeyboardInterrupt) whose attribute result holds the best colouring so far. Calls from several
threads run one at a time.)");
}
