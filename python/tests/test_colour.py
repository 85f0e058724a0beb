"""sparsecol.colour against the solver on the same files, on NetworkX graphs and on bad input."""

import gzip
import itertools
import os
import re
import signal
import subprocess
import sys
import threading
import time

import networkx as nx
import numpy as np
import pytest
from networkx.algorithms.coloring.equitable_coloring import is_coloring

import sparsecol
from conftest import EXAMPLES, TEST_DATA, instance_edges, run_solver, shared_graph, solver_colouring


def assert_proper(n, edges, result):
    colours = result.colouring
    assert colours.shape == (n,)
    assert all(0 <= c < result.colour_count for c in colours)
    assert all(colours[u - 1] != colours[v - 1] for u, v in edges)


def assert_clique(graph, clique):
    assert len(set(clique)) == len(clique)
    assert all(graph.has_edge(u, v) for u, v in itertools.combinations(clique, 2))


def report_figures(stdout):
    colours = int(re.search(r"color num = (\d+)", stdout).group(1))
    bound = int(re.search(r"maxclique size = (\d+)", stdout).group(1))
    return colours, bound, "optimal solution found" in stdout


# Instance, seed, time limit, and whether the run ends on a proved optimum (else the limit ends it).
SAME_CHOICE_CASES = [
    (EXAMPLES / "huck.col", 1, 60, True),
    (EXAMPLES / "huck.col", 9, 0, False),
    (TEST_DATA / "triangle.col", 1, 60, True),
    (TEST_DATA / "one-edge-and-isolated.col", 5, 60, True),
    (TEST_DATA / "malformed" / "repeated-edge-both-orientations.col", 1, 60, True),
    (TEST_DATA / "planted-4-colouring-40.col", 3, 0, False),
    (TEST_DATA / "mycielski-5-cycle.col", 7, 0, False),
    ("ca-hepth", 1, 60, True),
    ("DSJC500.1", 3, 0, False),
    ("soc-facebook-combined", 1, 0, False),
]


@pytest.mark.parametrize("instance, seed, limit, ends_optimal", SAME_CHOICE_CASES,
                         ids=lambda value: getattr(value, "name", str(value)))
def test_same_choices_as_the_solver(instance, seed, limit, ends_optimal, tmp_path):
    if isinstance(instance, str):
        instance = shared_graph(instance, tmp_path)
    expected, run = solver_colouring(instance, tmp_path, "-s", seed, "-t", limit)
    colours, bound, optimal = report_figures(run.stdout)
    assert optimal == ends_optimal
    n, edges = instance_edges(instance)
    for result in (sparsecol.colour(edges, n=n, seed=seed, time_limit=limit),
                   sparsecol.colour(instance, seed=seed, time_limit=limit),
                   sparsecol.colour(str(instance), seed=seed, time_limit=limit)):
        np.testing.assert_array_equal(result.colouring, expected)
        assert (result.colour_count, len(result.clique), result.optimal) == (colours, bound, optimal)
        assert_proper(n, edges, result)
        assert_clique(nx.Graph(edges.tolist()), result.clique)


def masked_times(lines):
    return [re.sub(r" time \S+ ", " time T ", line) for line in lines]


@pytest.mark.parametrize("instance, seed, limit", [(EXAMPLES / "huck.col", 1, 60),
                                                   (TEST_DATA / "planted-4-colouring-40.col", 3, 0)])
def test_progress_gets_the_events_of_verbose(instance, seed, limit):
    run = run_solver("-f", instance, "-s", seed, "-t", limit, "-v")
    expected = [line for line in run.stderr.splitlines() if line.startswith("c iteration")]
    events = []
    sparsecol.colour(instance, seed=seed, time_limit=limit, progress=events.append)
    assert expected
    assert masked_times(map(str, events)) == masked_times(expected)
    assert {event.event for event in events} <= {"bound rose", "reduced", "coloured"}
    assert events[0].colours is None and events[-1].colours is not None


def test_networkx_graph_of_any_nodes():
    graphs = [nx.karate_club_graph(), nx.grid_2d_graph(6, 7), nx.relabel_nodes(nx.petersen_graph(), str),
              nx.MultiDiGraph([(1, 2), (2, 1), (1, 2), (2, 3), (3, 1)])]
    for graph in graphs:
        result = sparsecol.colour(graph, time_limit=0)
        simple = nx.Graph(graph)
        assert is_coloring(simple, result.colouring)
        assert list(result.colouring) == list(graph.nodes)
        assert result.colour_count == len(set(result.colouring.values()))
        assert_clique(simple, result.clique)
        assert result.optimal == (result.colour_count == len(result.clique))


def test_networkx_graph_is_coloured_as_its_numbered_edge_array():
    graph = nx.relabel_nodes(nx.les_miserables_graph(), lambda name: name.upper())
    number = {node: v for v, node in enumerate(graph.nodes, 1)}
    edges = np.array([(number[u], number[v]) for u, v in graph.edges])
    by_graph = sparsecol.colour(graph, seed=4, time_limit=0)
    by_array = sparsecol.colour(edges, n=len(number), seed=4, time_limit=0)
    assert [by_graph.colouring[node] for node in graph.nodes] == by_array.colouring.tolist()
    assert [number[node] for node in by_graph.clique] == by_array.clique


def test_repeated_edges_count_once():
    once = sparsecol.colour([[1, 2], [2, 3], [3, 4]], n=4)
    repeated = sparsecol.colour([[1, 2], [2, 1], [2, 3], [1, 2], [3, 4], [4, 3]], n=4)
    np.testing.assert_array_equal(once.colouring, repeated.colouring)
    assert (repeated.reduced_vertices, repeated.reduced_edges) == (once.reduced_vertices, once.reduced_edges)


def test_graphs_without_edges_or_vertices():
    assert sparsecol.colour([], n=0).colour_count == 0
    assert sparsecol.colour(nx.Graph()).colouring == {}
    for no_edges in (np.zeros((0, 2), dtype=np.int32), np.zeros((0, 2)), []):
        empty = sparsecol.colour(no_edges, n=3)
        assert (empty.colouring.tolist(), empty.colour_count, empty.optimal) == ([0, 0, 0], 1, True)


UNSIGNED_BEYOND_INT64 = np.array([[1, 2], [3, 2**64 - 1]], dtype=np.uint64)

REFUSED_CALLS = [
    (([[1, 2]],), {}, TypeError, "needs n="),
    ((nx.path_graph(3),), {"n": 3}, TypeError, "only for edge arrays"),
    ((EXAMPLES / "huck.col",), {"n": 74}, TypeError, "only for edge arrays"),
    (([[1.5, 2]],), {"n": 3}, TypeError, "dtype float64"),
    (([[1, 2, 3]],), {"n": 3}, ValueError, r"shape \(m, 2\); this one has shape \(1, 3\)"),
    (([[1, 2], [2, 2]],), {"n": 3}, ValueError, r"^edge 2 \(2, 2\): edge from vertex 2 to itself"),
    (([[1, 0]],), {"n": 3}, ValueError, r"^edge 1 \(1, 0\): vertex 0 is outside 1\.\.3"),
    (([[1, 2], [4, 1]],), {"n": 3}, ValueError, r"^edge 2 \(4, 1\): vertex 4 is outside 1\.\.3"),
    ((UNSIGNED_BEYOND_INT64,), {"n": 3}, ValueError, r"^edge 2 \(3, 18446744073709551615\): vertex 1844"),
    (([[1, 2]],), {"n": -1}, ValueError, "negative vertex count -1"),
    (([],), {"n": 2**31 - 2}, ValueError, r"^not enough memory: .* for 2147483646 vertices"),
    (([],), {"n": 2**31 - 1}, ValueError, r"^vertex count 2147483647 is above 2147483646, the most sparsecol holds"),
    (([],), {"n": 10**15}, ValueError, r"^vertex count 1000000000000000 is above 2147483646"),
    ((nx.Graph([("a", "b"), ("b", "b")]),), {}, ValueError, r"^edge \('b', 'b'\) of the graph"),
    ((TEST_DATA / "malformed" / "self-loop.col",), {}, ValueError, r"self-loop\.col:\d+: edge from vertex"),
    ((TEST_DATA / "malformed" / "no-header.col",), {}, ValueError, "no header line"),
    ((TEST_DATA / "no-such-file.col",), {}, FileNotFoundError, "no-such-file"),
    (([[1, 2]],), {"n": 2, "seed": -1}, ValueError, "seed"),
    (([[1, 2]],), {"n": 2, "seed": 2**32}, ValueError, "seed"),
    (([[1, 2]],), {"n": 2, "samples": -1}, ValueError, "samples must not be negative"),
    (([[1, 2]],), {"n": 2, "proportion": 0}, ValueError, "proportion must not be 0"),
    (([[1, 2]],), {"n": 2, "progress": 3}, TypeError, "callable"),
    ((str(TEST_DATA / "triangle.col") + "\0.gz",), {}, ValueError, "embedded null byte"),
    ((TEST_DATA,), {}, IsADirectoryError, "Is a directory"),
    ((np.zeros((3, 0)),), {"n": 3}, ValueError, r"shape \(m, 2\); this one has shape \(3, 0\)"),
    ((np.arange(9).reshape(3, 3)[:, 2:],), {"n": 3}, ValueError, r"this one has shape \(3, 1\)"),
    ((np.zeros((0, 3), dtype=int),), {"n": 3}, ValueError, r"this one has shape \(0, 3\)"),
    (([[0, 3]],), {"n": 3, "base": 0}, ValueError, r"^edge 1 \(0, 3\): vertex 3 is outside 0\.\.2$"),
    (([[1, -1]],), {"n": 3, "base": 0}, ValueError, r"^edge 1 \(1, -1\): vertex -1 is outside 0\.\.2$"),
    (([[0, 2**63 - 1]],), {"n": 3, "base": 0}, ValueError, r"vertex 9223372036854775807 is outside 0\.\.2$"),
    (([[0, 1], [2, 2]],), {"n": 3, "base": 0}, ValueError, r"^edge 2 \(2, 2\): edge from vertex 2 to itself"),
    (([[1, 2]],), {"n": 3, "base": 2}, ValueError, "base must be 0 or 1"),
    (([[1, 2]],), {"n": 2**63}, ValueError, "^vertex count 9223372036854775808 is above 2147483646, the most"),
    (([[1, 2]],), {"n": -2**63 - 1}, ValueError, "^negative vertex count -9223372036854775809$"),
    (([[1, 2]],), {"n": 2, "seed": 2**64}, ValueError, "seed must lie in 0..4294967295"),
    (([[1, 2]],), {"n": 2, "seed": None}, TypeError, "seed must be an integer, not NoneType"),
    (([[1, 2]],), {"n": 2, "time_limit": 2**63}, ValueError, "time_limit must lie in 0..9223372036854775807"),
    (([[1, 2]],), {"n": 2, "time_limit": -1}, ValueError, "time_limit must not be negative"),
    (([[1, 2]],), {"n": 2, "time_limit": 0.5}, TypeError, "time_limit must be an integer, not float"),
    (([[1, 2]],), {"n": 2, "samples": 2**64}, ValueError, "samples must lie in 0..9223372036854775807"),
    (([[1, 2]],), {"n": 2, "proportion": 2**31}, ValueError, "proportion must lie in"),
    (([[1, 2]],), {"n": 2, "threads": 0}, ValueError, "threads must lie in 1..1024"),
    (([[1, 2]],), {"n": 2, "threads": 1.5}, TypeError, "threads must be an integer, not float"),
]


def call_id(case):
    args, kwargs, error, _ = case
    graph = args[0]
    if isinstance(graph, (str, os.PathLike)):
        shown = os.path.basename(graph)
    elif isinstance(graph, (list, np.ndarray)):
        shown = f"array{graph.shape}" if isinstance(graph, np.ndarray) else repr(graph)
    else:
        shown = type(graph).__name__
    return f"{error.__name__}-{shown[:30]}-" + ",".join(f"{key}={value!r}"[:30] for key, value in kwargs.items())


@pytest.mark.parametrize("args, kwargs, error, reason", REFUSED_CALLS, ids=[call_id(case) for case in REFUSED_CALLS])
def test_refused_calls_leave_the_module_usable(args, kwargs, error, reason):
    with pytest.raises(error, match=reason):
        sparsecol.colour(*args, **kwargs)
    assert sparsecol.colour([[1, 2], [2, 3], [3, 1]], n=3).colour_count == 3


def test_gzipped_instance_file(tmp_path):
    packed = tmp_path / "huck.col.gz"
    packed.write_bytes(gzip.compress((EXAMPLES / "huck.col").read_bytes()))
    plain = sparsecol.colour(EXAMPLES / "huck.col", seed=3, time_limit=0)
    np.testing.assert_array_equal(sparsecol.colour(packed, seed=3, time_limit=0).colouring, plain.colouring)


def test_instance_from_a_pipe(tmp_path):
    fifo = tmp_path / "huck.fifo"
    os.mkfifo(fifo)
    writer = threading.Thread(target=lambda: fifo.write_bytes((EXAMPLES / "huck.col").read_bytes()))
    writer.start()
    piped = sparsecol.colour(fifo, seed=3, time_limit=0)
    writer.join()
    plain = sparsecol.colour(EXAMPLES / "huck.col", seed=3, time_limit=0)
    np.testing.assert_array_equal(piped.colouring, plain.colouring)


def stream_copies(folder):
    return sorted(path.name for path in folder.iterdir() if path.name.startswith("sparsecol-input-"))


@pytest.mark.parametrize("content, error", [(b"p edge 2 1\ne 1 2\n", None), (b"c no header\n", ValueError)],
                         ids=["accepted", "refused"])
def test_stream_copy_removed_when_the_call_ends(content, error, tmp_path, monkeypatch):
    monkeypatch.setenv("TMPDIR", str(tmp_path))
    fifo = tmp_path / "graph.fifo"
    os.mkfifo(fifo)
    writer = threading.Thread(target=lambda: fifo.write_bytes(content))
    writer.start()
    if error is None:
        assert sparsecol.colour(fifo, time_limit=0).colour_count == 2
    else:
        with pytest.raises(error):
            sparsecol.colour(fifo, time_limit=0)
    writer.join()
    assert stream_copies(tmp_path) == []


# A child that calls colour on an instance whose reading does not end soon, told ready on its
# standard output; after KeyboardInterrupt it reports Python's SIGINT handling and a next call.
STREAM_CHILD = """
import signal, sys, sparsecol
print("ready", flush=True)
try:
    sparsecol.colour(sys.argv[1], time_limit=0)
except KeyboardInterrupt as stopped:
    print(type(stopped).__name__, signal.getsignal(signal.SIGINT) is signal.default_int_handler,
          sparsecol.colour([[1, 2]], n=2).colour_count, flush=True)
"""


def open_stalled_writer(fifo):
    """Opens the FIFO for writing (once the child opened it) and writes a header, kept open."""
    descriptor = os.open(fifo, os.O_WRONLY)
    os.write(descriptor, b"p edge 3 2\ne 1 2\n")
    return descriptor


def sparse_file_of_zeros(folder):
    """64 GiB of zero bytes taking no room: the header search reads them for many seconds."""
    path = folder / "zeros.col"
    with open(path, "wb") as out:
        out.truncate(64 << 30)
    return path


READS = [
    ("regular file being read", sparse_file_of_zeros, None),
    ("FIFO without writer", lambda tmp: tmp / "idle.fifo", None),
    ("FIFO whose writer stalls", lambda tmp: tmp / "stalled.fifo", open_stalled_writer),
    ("/dev/zero", lambda tmp: "/dev/zero", None),
]


@pytest.mark.parametrize("signal_number", [signal.SIGINT, signal.SIGTERM], ids=["SIGINT", "SIGTERM"])
@pytest.mark.parametrize("make_path, writer", [case[1:] for case in READS], ids=[case[0] for case in READS])
def test_signal_while_an_instance_is_read(make_path, writer, signal_number, tmp_path):
    path = make_path(tmp_path)
    if str(path).endswith(".fifo"):
        os.mkfifo(path)
    child = subprocess.Popen([sys.executable, "-c", STREAM_CHILD, str(path)], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, env={**os.environ, "TMPDIR": str(tmp_path)})
    assert child.stdout.readline() == "ready\n"
    descriptor = writer(path) if writer else None
    time.sleep(0.3)  # lets the call reach its blocking open or read; not a measure of anything
    child.send_signal(signal_number)
    out, err = child.communicate(timeout=60)
    if descriptor is not None:
        os.close(descriptor)
    if signal_number == signal.SIGINT:
        assert (child.returncode, out) == (0, "KeyboardInterrupt True 2\n"), err
    else:
        assert child.returncode == -signal.SIGTERM, err
    assert stream_copies(tmp_path) == []


def test_header_edge_count_differing_is_a_warning(tmp_path):
    instance = tmp_path / "short.col"
    instance.write_text("p edge 3 5\ne 1 2\ne 2 3\n")
    with pytest.warns(UserWarning, match=r"short\.col:1: header announces 5 edges"):
        assert sparsecol.colour(instance).colour_count == 2


def test_nothing_on_standard_output(capfd):
    sparsecol.colour(EXAMPLES / "huck.col", progress=lambda event: None)
    sparsecol.colour(nx.karate_club_graph())
    assert capfd.readouterr() == ("", "")


def test_interrupt_ends_the_search_with_the_best_colouring_so_far():
    n, edges = instance_edges(TEST_DATA / "mycielski-5-cycle.col")
    events = []

    def interrupt_once(event):
        if not events:
            signal.raise_signal(signal.SIGINT)
        events.append(event)

    with pytest.raises(sparsecol.Interrupted) as caught:
        sparsecol.colour(edges, n=n, time_limit=60, progress=interrupt_once)
    assert isinstance(caught.value, KeyboardInterrupt)
    assert {event.iteration for event in events} == {1}
    assert_proper(n, edges, caught.value.result)
    assert not caught.value.result.optimal
    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler
    with pytest.raises(KeyboardInterrupt):
        signal.raise_signal(signal.SIGINT)
    assert sparsecol.colour(edges, n=n, time_limit=0).colour_count == caught.value.result.colour_count


def test_a_signal_handler_that_raises_ends_the_call_with_the_colouring_so_far():
    n, edges = instance_edges(TEST_DATA / "queen-10-10.col")

    def time_out(signum, frame):
        raise TimeoutError("out of time")

    previous = signal.signal(signal.SIGALRM, time_out)
    try:
        for delay in (0.3, 1.5):  # in the search, then in the exact phase
            started = time.monotonic()
            signal.setitimer(signal.ITIMER_REAL, delay)
            with pytest.raises(TimeoutError, match="out of time") as caught:
                sparsecol.colour(edges, n=n, time_limit=1, exact=60, seed=1)
            assert time.monotonic() - started < delay + 0.5
            assert_proper(n, edges, caught.value.result)
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)


def test_a_signal_handler_that_returns_changes_nothing():
    n, edges = instance_edges(TEST_DATA / "queen-10-10.col")
    handled = []
    previous = signal.signal(signal.SIGALRM, lambda signum, frame: handled.append(signum))
    try:
        signal.setitimer(signal.ITIMER_REAL, 0.05, 0.05)
        result = sparsecol.colour(edges, n=n, time_limit=0, exact=1, seed=1)
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
    assert len(handled) >= 5
    assert_proper(n, edges, result)


def test_progress_exception_stops_the_search_and_propagates():
    def fail(event):
        raise LookupError(f"stop at {event.event}")

    with pytest.raises(LookupError, match="stop at bound rose"):
        sparsecol.colour(TEST_DATA / "mycielski-5-cycle.col", time_limit=60, progress=fail)
    assert sparsecol.colour(TEST_DATA / "triangle.col").optimal


def test_a_call_from_the_progress_callback_is_refused():
    def call_again(event):
        sparsecol.colour([[1, 2]], n=2)

    with pytest.raises(RuntimeError, match="from its own progress callback"):
        sparsecol.colour(TEST_DATA / "triangle.col", progress=call_again)
    assert sparsecol.colour(TEST_DATA / "triangle.col").optimal


def test_calls_from_threads_run_one_at_a_time():
    instances = [EXAMPLES / "huck.col", TEST_DATA / "planted-4-colouring-40.col"] * 3
    alone = [sparsecol.colour(path, seed=2, time_limit=0).colouring for path in instances]
    together = [None] * len(instances)

    def run(k):
        together[k] = sparsecol.colour(instances[k], seed=2, time_limit=0, progress=lambda event: None).colouring

    threads = [threading.Thread(target=run, args=(k,)) for k in range(len(instances))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for expected, got in zip(alone, together):
        np.testing.assert_array_equal(got, expected)


# exact= runs the solver's exact phase (-x): on graphs whose chromatic number exceeds the clique,
# lower_bound rises to the chromatic number and the result is optimal, as the solver reports it
# (and repr shows beside the clique); without it lower_bound is the clique's size.
@pytest.mark.parametrize("name, chromatic", [("odd-wheel-7.col", 4), ("mycielski-4.col", 5),
                                             ("planted-4-colouring-40.col", 4)])
def test_exact_phase_proves_the_bound(name, chromatic):
    instance = TEST_DATA / name
    run = run_solver("-f", str(instance), "-s", "1", "-t", "0", "-x", "10")
    assert f"lower bound = {chromatic}\noptimal solution found\n" in run.stdout
    n, edges = instance_edges(instance)
    result = sparsecol.colour(instance, seed=1, time_limit=0, exact=10)
    assert_proper(n, edges, result)
    assert (result.colour_count, result.lower_bound, result.optimal) == (chromatic, chromatic, True)
    assert repr(result) == (f"<sparsecol.Result colour_count={chromatic} clique={len(result.clique)} "
                            f"lower_bound={chromatic} optimal>")
    plain = sparsecol.colour(instance, seed=1, time_limit=0)
    assert plain.lower_bound == len(plain.clique) < chromatic
    assert not plain.optimal


# threads= runs the exact phase on threads of its own (-j): the same bounds proved, the
# colouring checked, the proof of the bound by whichever thread; threads=1 is the phase as
# without it, choices and all.
@pytest.mark.parametrize("name, chromatic", [("mycielski-4.col", 5), ("planted-4-colouring-40.col", 4)])
def test_exact_phase_on_threads(name, chromatic):
    instance = TEST_DATA / name
    n, edges = instance_edges(instance)
    for threads in (2, 4):
        result = sparsecol.colour(instance, seed=1, time_limit=0, exact=10, threads=threads)
        assert_proper(n, edges, result)
        assert (result.colour_count, result.lower_bound, result.optimal) == (chromatic, chromatic, True)
    one = sparsecol.colour(instance, seed=1, time_limit=0, exact=10, threads=1)
    alone = sparsecol.colour(instance, seed=1, time_limit=0, exact=10)
    assert one.colouring.tolist() == alone.colouring.tolist()
    assert (one.colour_count, one.lower_bound) == (alone.colour_count, alone.lower_bound)


# On threads of its own the phase gives Python's signal handlers their turns all the same (the
# calling thread, which waits for the phase's threads, takes them), and a handler that raises
# ends every thread's method.
def test_a_signal_handler_ends_the_phase_on_threads():
    n, edges = instance_edges(TEST_DATA / "queen-10-10.col")

    def time_out(signum, frame):
        raise TimeoutError("out of time")

    previous = signal.signal(signal.SIGALRM, time_out)
    try:
        started = time.monotonic()
        signal.setitimer(signal.ITIMER_REAL, 1.5)
        with pytest.raises(TimeoutError, match="out of time") as caught:
            sparsecol.colour(edges, n=n, time_limit=1, exact=60, seed=1, threads=3)
        assert time.monotonic() - started < 2.5
        assert_proper(n, edges, caught.value.result)
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
