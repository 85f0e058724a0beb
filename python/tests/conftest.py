"""Shared helpers of the module's tests: the solver, its fixtures and the shared graphs."""

import gzip
import os
import subprocess
import tempfile
from pathlib import Path

import numpy as np
import pytest

SOLVER = os.environ.get("SPARSECOL_BINARY", "")
TEST_DATA = Path(os.environ.get("SPARSECOL_TEST_DATA", Path(__file__).resolve().parents[2] / "tests" / "data"))
EXAMPLES = Path(__file__).resolve().parents[2] / "examples"
SHARED_GRAPHS = Path(os.environ.get("SPARSECOL_SHARED_GRAPHS", "/nonexistent"))


@pytest.fixture
def tmp_path():
    """A fresh folder for one test's files, removed with everything in it when the test ends
    (pytest's own keeps the folders of its last three sessions)."""
    with tempfile.TemporaryDirectory(prefix="sparsecol-pytest-") as folder:
        yield Path(folder)


def instance_edges(path):
    """The vertex count and the edges (as an (m, 2) array, in file order) of an instance file
    whose edge section is plain triples of a word and two numbers."""
    lines = Path(path).read_text().splitlines()
    header = next(i for i, line in enumerate(lines) if line.split()[:1] == ["p"])
    n = int(lines[header].split()[2])
    tokens = " ".join(lines[header + 1:]).split()
    ends = [(int(tokens[k + 1]), int(tokens[k + 2])) for k in range(0, len(tokens) - 2, 3)]
    return n, np.array(ends, dtype=np.int64).reshape(-1, 2)


def run_solver(*args):
    if not SOLVER:
        pytest.skip("SPARSECOL_BINARY names no solver")
    return subprocess.run([SOLVER, *map(str, args)], capture_output=True, text=True, check=False)


def solver_colouring(instance, tmp_path, *options):
    """The colouring (entry v-1 for vertex v, from 0) that the solver writes with -o, and its
    standard output and error."""
    solution = tmp_path / "solution.sol"
    run = run_solver("-f", instance, "-o", solution, *options)
    assert run.returncode == 0, run.stderr
    colours = {}
    for line in solution.read_text().splitlines():
        fields = line.split()
        if fields[:1] == ["l"]:
            colours[int(fields[1])] = int(fields[2]) - 1
    return np.array([colours[v] for v in range(1, len(colours) + 1)], dtype=np.int64), run


def shared_graph(name, tmp_path):
    """A shared graph unpacked into tmp_path; skips the test when the shared graphs are absent."""
    packed = SHARED_GRAPHS / f"{name}.col.gz"
    if not packed.exists():
        pytest.skip(f"no shared graph {packed}")
    unpacked = tmp_path / f"{name}.col"
    unpacked.write_bytes(gzip.decompress(packed.read_bytes()))
    return unpacked
