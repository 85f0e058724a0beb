"""The graph forms numbered from 0 (SciPy sparse matrices, igraph graphs, edge arrays with
base=0) against the solver on the instance file of their edges in the order the form gives them."""

import numpy as np
import pytest

import sparsecol
from conftest import EXAMPLES, TEST_DATA, instance_edges, shared_graph, solver_colouring


def sparse():
    return pytest.importorskip("scipy.sparse")


def symmetric_coordinates(n, edges):
    """Both orientations of every edge (numbered from 0), as the adjacency matrix holds them."""
    ends = np.concatenate([edges, edges[:, ::-1]])
    return sparse().coo_array((np.ones(len(ends), dtype=np.int8), (ends[:, 0], ends[:, 1])), shape=(n, n))


def with_zeros_stored(n, edges):
    """The adjacency matrix in CSR with a zero stored on every diagonal entry and at (i, i+1 mod n)."""
    vertices = np.arange(n)
    rows = np.concatenate([edges[:, 0], edges[:, 1], vertices, vertices])
    cols = np.concatenate([edges[:, 1], edges[:, 0], vertices, (vertices + 1) % n])
    values = np.concatenate([np.full(2 * len(edges), 2.5), np.zeros(2 * n)])
    matrix = sparse().csr_matrix((values, (rows, cols)), shape=(n, n))
    assert matrix.nnz > np.count_nonzero(matrix.data)
    return matrix


def igraph_graph(n, edges):
    igraph = pytest.importorskip("igraph")
    return igraph.Graph(n=n, edges=edges.tolist())


def nonzero_order(matrix):
    return np.stack(matrix.nonzero(), axis=1)


# Each form: its name, the graph from (n, edges numbered from 0 in file order), the keywords of
# the call for n, and the edges (numbered from 0) in the order the form gives them.


def no_keywords(n):
    return {}


FORMS = [
    ("csr symmetric", lambda n, e: symmetric_coordinates(n, e).tocsr(), no_keywords, nonzero_order),
    ("csc symmetric", lambda n, e: symmetric_coordinates(n, e).tocsc(), no_keywords, nonzero_order),
    ("coo symmetric", symmetric_coordinates, no_keywords, nonzero_order),
    ("csr matrix, one orientation", lambda n, e: sparse().csr_matrix((np.ones(len(e)), (e[:, 0], e[:, 1])),
                                                                     shape=(n, n)), no_keywords, nonzero_order),
    ("csc array, one orientation", lambda n, e: sparse().csc_array((np.ones(len(e)), (e[:, 0], e[:, 1])),
                                                                   shape=(n, n)), no_keywords, nonzero_order),
    ("coo, each edge as given", lambda n, e: sparse().coo_array((np.ones(len(e), dtype=bool), (e[:, 0], e[:, 1])),
                                                                shape=(n, n)), no_keywords, nonzero_order),
    ("lil, converted by SciPy", lambda n, e: symmetric_coordinates(n, e).tolil(), no_keywords, nonzero_order),
    ("csr with stored zeros", with_zeros_stored, no_keywords, nonzero_order),
    ("igraph", igraph_graph, no_keywords, lambda graph: np.array(graph.get_edgelist()).reshape(-1, 2)),
    ("edge array base 0", lambda n, e: e, lambda n: {"n": n, "base": 0}, lambda edges: edges),
]

# Instance, seed, time limit, and whether the run ends on a proved optimum.
GRAPHS = [
    (EXAMPLES / "huck.col", 1, 60, True),
    (EXAMPLES / "huck.col", 9, 0, False),
    (TEST_DATA / "planted-4-colouring-40.col", 3, 0, False),
    (TEST_DATA / "mycielski-5-cycle.col", 7, 0, False),
    ("ca-hepth", 1, 60, True),
]


def write_instance(path, n, edges):
    lines = [f"p edge {n} {len(edges)}"] + [f"e {u + 1} {v + 1}" for u, v in edges]
    path.write_text("\n".join(lines) + "\n")


@pytest.mark.parametrize("instance, seed, limit, ends_optimal", GRAPHS,
                         ids=lambda value: getattr(value, "name", str(value)))
@pytest.mark.parametrize("form, make, keywords, order", FORMS, ids=[form[0] for form in FORMS])
def test_same_choices_as_the_solver_on_the_edges_in_form_order(form, make, keywords, order, instance, seed, limit,
                                                                ends_optimal, tmp_path):
    if isinstance(instance, str):
        instance = shared_graph(instance, tmp_path)
    n, edges = instance_edges(instance)
    graph = make(n, edges - 1)
    in_order = tmp_path / "in-form-order.col"
    write_instance(in_order, n, order(graph))
    expected, run = solver_colouring(in_order, tmp_path, "-s", seed, "-t", limit)
    assert ("optimal solution found" in run.stdout) == ends_optimal
    result = sparsecol.colour(graph, seed=seed, time_limit=limit, **keywords(n))
    np.testing.assert_array_equal(np.asarray(result.colouring), expected)
    assert isinstance(result.colouring, list if form == "igraph" else np.ndarray)
    assert result.optimal == ends_optimal
    adjacency = {(u, v) for u, v in edges - 1} | {(v, u) for u, v in edges - 1}
    assert all((u, v) in adjacency for u in result.clique for v in result.clique if u != v)
    assert all(expected[u] != expected[v] for u, v in adjacency)


def test_base_0_and_base_1_colour_alike():
    n, edges = instance_edges(TEST_DATA / "mycielski-5-cycle.col")
    from_one = sparsecol.colour(edges, n=n, seed=5, time_limit=0)
    from_zero = sparsecol.colour(edges - 1, n=n, base=0, seed=5, time_limit=0)
    np.testing.assert_array_equal(from_zero.colouring, from_one.colouring)
    assert from_zero.clique == [v - 1 for v in from_one.clique]


def refused_matrix(rows, cols, n, values=None):
    values = np.ones(len(rows)) if values is None else np.asarray(values)
    return sparse().csr_array((values, (rows, cols)), shape=(n, n))


REFUSED_FORMS = [
    ("diagonal entry", lambda: refused_matrix([0, 1, 2, 2], [1, 2, 0, 2], 4), {}, ValueError,
     r"^entry \(2, 2\) of the matrix is on its diagonal: edge from vertex 2 to itself"),
    ("matrix not square", lambda: refused_matrix([0], [1], 3).tocoo().reshape((1, 9)), {}, ValueError,
     r"has shape \(n, n\); this one has shape \(1, 9\)"),
    ("matrix with n", lambda: refused_matrix([0], [1], 3), {"n": 3}, TypeError,
     "n= is only for edge arrays: a sparse matrix"),
    ("matrix with base", lambda: refused_matrix([0], [1], 3), {"base": 0}, TypeError, "base= is only for edge arrays"),
    ("igraph loop", lambda: igraph_graph(3, np.array([[0, 1], [1, 1]])), {}, ValueError,
     r"^edge id 1 \(1, 1\): edge from vertex 1 to itself"),
]


@pytest.mark.parametrize("make, keywords, error, reason", [case[1:] for case in REFUSED_FORMS],
                         ids=[case[0] for case in REFUSED_FORMS])
def test_refused_forms(make, keywords, error, reason):
    with pytest.raises(error, match=reason):
        sparsecol.colour(make(), **keywords)
    assert sparsecol.colour(refused_matrix([0, 1], [1, 2], 3)).colour_count == 2
