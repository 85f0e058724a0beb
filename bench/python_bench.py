"""The Python module beside NetworkX's greedy_color, and its cost against the solver's process.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/python_bench.py [options] GRAPH.col[.gz] ...

For every graph (an instance file, plain or gzipped) it prints, with the median of --repeat runs:
  - the graph read into a NetworkX graph (not counted in any figure below);
  - sparsecol.colour(G) at time limits 0 (one iteration: the first colouring) and --limit:
    processor seconds of the call (conversion, search and check) and colours;
  - nx.greedy_color with strategy largest_first and saturation_largest_first (DSatur): processor
    seconds and colours; DSatur is skipped above --dsatur-max-nodes, since NetworkX's DSatur looks
    at every uncoloured node for every pick and so grows with the square of the node count;
  - the overhead of the module against the solver, both at time limit 0 on the same file: the
    solver's whole process (sparsecol -f FILE -t 0, processor time of the child), colour(FILE)
    and colour(G), each also in wall seconds;
  - with SciPy, the graph as its symmetric adjacency matrix A in CSR (as
    networkx.to_scipy_sparse_array gives it), at time limit 0: colour(A), against colour(FILE)
    and against networkx.from_scipy_sparse_array(A) followed by colour(G).
Times are processor seconds (time.process_time, or the child's rusage) unless marked wall.
"""

import argparse
import gc
import gzip
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

import networkx as nx

import sparsecol


def instance_file(path, folder):
    if not path.endswith(".gz"):
        return path
    plain = os.path.join(folder, os.path.basename(path)[:-3])
    with gzip.open(path, "rb") as packed, open(plain, "wb") as out:
        out.write(packed.read())
    return plain


def networkx_graph(path):
    graph = nx.Graph()
    with open(path) as lines:
        for line in lines:
            fields = line.split()
            if fields[:1] == ["p"]:
                graph.add_nodes_from(range(1, int(fields[2]) + 1))
            elif fields[:1] == ["e"]:
                graph.add_edge(int(fields[1]), int(fields[2]))
    return graph


def timed(call, repeat):
    """Median processor and wall seconds of call(), and its last value."""
    cpu, wall, value = [], [], None
    for _ in range(repeat):
        start_cpu, start_wall = time.process_time(), time.perf_counter()
        value = call()
        cpu.append(time.process_time() - start_cpu)
        wall.append(time.perf_counter() - start_wall)
    return statistics.median(cpu), statistics.median(wall), value


def solver_process(solver, path, repeat):
    """Median processor and wall seconds of the solver's whole process at -t 0."""
    cpu, wall = [], []
    for _ in range(repeat):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start_wall = time.perf_counter()
        subprocess.run([solver, "-f", path, "-s", "1", "-t", "0"], check=True, stdout=subprocess.DEVNULL)
        wall.append(time.perf_counter() - start_wall)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu.append(after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime)
    return statistics.median(cpu), statistics.median(wall)


def greedy(graph, strategy):
    colouring = nx.greedy_color(graph, strategy=strategy)
    return max(colouring.values(), default=-1) + 1


def row(name, seconds, colours, note=""):
    print(f"  {name:<36} {seconds:>9.3f} s {colours!s:>8} colours {note}")


def bench_graph(path, args, folder):
    plain = instance_file(path, folder)
    graph = networkx_graph(plain)
    print(f"{os.path.basename(path)}: {graph.number_of_nodes()} nodes, {graph.number_of_edges()} edges")
    if args.matrix_only:
        bench_matrix(plain, graph, args)
        return
    for limit in (0, args.limit):
        cpu, _, result = timed(lambda: sparsecol.colour(graph, seed=1, time_limit=limit), args.repeat)
        row(f"sparsecol.colour(G, time_limit={limit})", cpu, result.colour_count,
            f"(clique {len(result.clique)}{', optimal' if result.optimal else ''})")
    cpu, _, colours = timed(lambda: greedy(graph, "largest_first"), args.repeat)
    row("greedy_color largest_first", cpu, colours)
    if graph.number_of_nodes() <= args.dsatur_max_nodes:
        cpu, _, colours = timed(lambda: greedy(graph, "saturation_largest_first"), 1)
        row("greedy_color DSatur (one run)", cpu, colours)
    else:
        print(f"  {'greedy_color DSatur':<36} not run: more than {args.dsatur_max_nodes} nodes")
    solver_cpu, solver_wall = solver_process(args.solver, plain, args.repeat)
    file_cpu, file_wall, _ = timed(lambda: sparsecol.colour(plain, seed=1, time_limit=0), args.repeat)
    graph_cpu, graph_wall, _ = timed(lambda: sparsecol.colour(graph, seed=1, time_limit=0), args.repeat)
    print(f"  overhead at time limit 0: solver process {solver_cpu:.3f} s ({solver_wall:.3f} wall), "
          f"colour(FILE) {file_cpu:.3f} s ({file_wall:.3f} wall), colour(G) {graph_cpu:.3f} s "
          f"({graph_wall:.3f} wall)")
    bench_matrix(plain, graph, args)


def through_networkx(matrix, repeat):
    """Median processor seconds of networkx.from_scipy_sparse_array(matrix) and of it followed by
    colour(G), both measured in each of the runs."""
    conversion, whole = [], []
    for _ in range(repeat):
        gc.collect()
        start = time.process_time()
        graph = nx.from_scipy_sparse_array(matrix)
        converted = time.process_time()
        sparsecol.colour(graph, seed=1, time_limit=0)
        conversion.append(converted - start)
        whole.append(time.process_time() - start)
        del graph
    return statistics.median(conversion), statistics.median(whole)


def bench_matrix(plain, graph, args):
    try:
        import scipy.sparse  # noqa: F401  (imported for networkx.to_scipy_sparse_array)
    except ImportError:
        print("  SciPy matrix: not run, SciPy is missing (Debian's python3-scipy)")
        return
    matrix = nx.to_scipy_sparse_array(graph, nodelist=sorted(graph.nodes), format="csr")
    matrix_cpu, _, result = timed(lambda: sparsecol.colour(matrix, seed=1, time_limit=0), args.repeat)
    file_cpu, _, _ = timed(lambda: sparsecol.colour(plain, seed=1, time_limit=0), args.repeat)
    convert_cpu, through_cpu = through_networkx(matrix, args.repeat)
    print(f"  SciPy matrix (CSR, {matrix.nnz} stored entries) at time limit 0: colour(A) {matrix_cpu:.3f} s "
          f"({result.colour_count} colours), colour(FILE) {file_cpu:.3f} s, from_scipy_sparse_array + colour(G) "
          f"{through_cpu:.3f} s (the conversion alone {convert_cpu:.3f} s)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("graphs", nargs="+")
    parser.add_argument("--solver", default="build/release/sparsecol")
    parser.add_argument("--limit", type=int, default=10, help="the longer time limit of sparsecol.colour [10]")
    parser.add_argument("--repeat", type=int, default=3, help="runs per figure, the median kept [3]")
    parser.add_argument("--dsatur-max-nodes", type=int, default=40000, help="[40000]")
    parser.add_argument("--matrix-only", action="store_true",
                        help="only the SciPy matrix against the file and NetworkX's conversion")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        for path in args.graphs:
            bench_graph(path, args, folder)
            sys.stdout.flush()


if __name__ == "__main__":
    main()
