"""The proof files of -P under strain: a sweep of small random graphs under the sanitizer build,
and the time from the first SIGINT to the end of a run that has just proved a bound.

    python3 bench/proof_bench.py [--sanitize-dir DIR] [--release-dir DIR] [--graphs N] [--jobs J]
                                 [--signal-graph GRAPH.col] [--signal-runs R] [--skip-sweep]
                                 [--skip-signal]

The sweep draws N graphs (default 1000) G(n, p) with Python's random.Random(i) for graph i:
n = 25, 35 or 45 and p = 0.3, 0.5, 0.7 or 0.9 in turn, and runs the sanitizer build on each
with seeds 1 to 3 (`-s S -t 0 -x 5 -P p -o s.sol`, each run in a folder of its own, J runs at a
time). It prints the runs, the crashes (a run ended by a signal, or a sanitizer report on
standard error), the other runs whose exit status was not 0, the pairs written, the pairs whose
CNF names the size and digest of the proof beside it, and the pairs that drat-trim verifies.

The signal part runs the release build R times (default 5) as `-s 1 -t 2 -x 60 -P q -v` on the
signal graph (default DSJC1000.9 of the shared graphs), sends SIGINT as soon as -v reports a
query that is not colourable, and prints the wall seconds from the signal to the end of the
process, each and their median, and the sizes of the pair left.

drat-trim is the one the tests build (build/*/tests/drat-trim), else compiled from the shared
tools' source into the work folder. Everything is written in a mktemp folder, removed at the end.
"""

import argparse
import concurrent.futures
import random
import shutil
import signal
import statistics
import subprocess
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
SHARED = REPO.parent / "shared"


def random_graph(i):
    """Graph i of the sweep as the text of an instance file."""
    n = (25, 35, 45)[i % 3]
    p = (0.3, 0.5, 0.7, 0.9)[(i // 3) % 4]
    draw = random.Random(i)
    edges = [(u, v) for u in range(1, n + 1) for v in range(u + 1, n + 1) if draw.random() < p]
    lines = [f"c G({n}, {p}) drawn with random.Random({i})", f"p edge {n} {len(edges)}"]
    lines += [f"e {u} {v}" for u, v in edges]
    return "\n".join(lines) + "\n"


def fnv1a(data):
    digest = 0xCBF29CE484222325
    for byte in data:
        digest = ((digest ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return digest


def pair_named(folder, prefix):
    """Whether PREFIX.cnf ends with the size and digest of PREFIX.drat."""
    drat = (folder / f"{prefix}.drat").read_bytes()
    last = (folder / f"{prefix}.cnf").read_bytes().rstrip(b"\n").rsplit(b"\n", 1)[-1]
    return last == b"c drat bytes %d fnv1a64 %016x" % (len(drat), fnv1a(drat))


def drat_trim_binary(work):
    for found in sorted(REPO.glob("build/*/tests/drat-trim")):
        return found
    source = SHARED / "tools" / "drat-trim" / "drat-trim.c"
    binary = work / "drat-trim"
    subprocess.run(["cc", "-O2", "-w", "-o", binary, source], check=True)
    return binary


def sweep_run(binary, drat_trim, work, i, seed):
    folder = work / f"run-{i}-{seed}"
    folder.mkdir()
    (folder / "g.col").write_text(random_graph(i))
    run = subprocess.run([binary, "-f", "g.col", "-s", str(seed), "-t", "0", "-x", "5", "-P", "p", "-o", "s.sol"],
                         cwd=folder, capture_output=True, text=True, check=False)
    outcome = {"crash": run.returncode < 0 or run.returncode >= 128 or "ERROR: " in run.stderr,
               "failed": run.returncode != 0, "pair": False, "named": False, "verified": False}
    if (folder / "p.cnf").exists() and (folder / "p.drat").exists():
        outcome["pair"] = True
        outcome["named"] = pair_named(folder, "p")
        check = subprocess.run([drat_trim, "p.cnf", "p.drat"], cwd=folder, capture_output=True, text=True,
                               check=False)
        outcome["verified"] = "s VERIFIED" in check.stdout
    shutil.rmtree(folder)
    return outcome


def sweep(args, work):
    binary = Path(args.sanitize_dir) / "sparsecol"
    drat_trim = drat_trim_binary(work)
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        outcomes = list(pool.map(lambda job: sweep_run(binary, drat_trim, work, *job),
                                 [(i, seed) for i in range(args.graphs) for seed in (1, 2, 3)]))
    counts = {key: sum(outcome[key] for outcome in outcomes) for key in ("crash", "failed", "pair", "named",
                                                                          "verified")}
    print(f"sweep: {len(outcomes)} runs of {binary} in {time.monotonic() - started:.0f} s wall, {args.jobs} at a time")
    print(f"  crashes {counts['crash']}, other runs with status not 0 {counts['failed'] - counts['crash']}")
    print(f"  pairs written {counts['pair']}, naming their proof {counts['named']}, "
          f"verified by drat-trim {counts['verified']}")


def signal_run(binary, graph, folder):
    child = subprocess.Popen([binary, "-f", graph, "-s", "1", "-t", "2", "-x", "60", "-P", "q", "-v"], cwd=folder,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    sent = None
    for line in child.stderr:
        if line.startswith("c exact query") and "not colourable" in line:
            sent = time.monotonic()
            child.send_signal(signal.SIGINT)
            break
    child.stderr.close()
    child.wait()
    if sent is None:
        return None, line
    return time.monotonic() - sent, line


def signal_timing(args, work):
    binary = Path(args.release_dir) / "sparsecol"
    graph = Path(args.signal_graph).resolve()
    seconds = []
    for _ in range(args.signal_runs):
        folder = Path(tempfile.mkdtemp(dir=work))
        taken, line = signal_run(binary, graph, folder)
        sizes = {p.name: p.stat().st_size for p in folder.iterdir()}
        shutil.rmtree(folder)
        if taken is None:
            print(f"signal: no refutation reported on {graph.name}")
            return
        seconds.append(taken)
        print(f"signal: {taken:.3f} s to exit after: {line.strip()}; left {sizes}")
    print(f"signal: median {statistics.median(seconds):.3f} s over {len(seconds)} runs")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--sanitize-dir", default=REPO / "build" / "sanitize")
    parser.add_argument("--release-dir", default=REPO / "build" / "release")
    parser.add_argument("--graphs", type=int, default=1000)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--signal-graph", default=None)
    parser.add_argument("--signal-runs", type=int, default=5)
    parser.add_argument("--skip-sweep", action="store_true")
    parser.add_argument("--skip-signal", action="store_true")
    args = parser.parse_args()
    work = Path(tempfile.mkdtemp(prefix="sparsecol-proof-bench-"))
    try:
        if not args.skip_sweep:
            sweep(args, work)
        if not args.skip_signal:
            if args.signal_graph is None:
                packed = SHARED / "graphs" / "DSJC1000.9.col.gz"
                args.signal_graph = work / "DSJC1000.9.col"
                with open(args.signal_graph, "wb") as out:
                    subprocess.run(["gzip", "-dc", packed], stdout=out, check=True)
            signal_timing(args, work)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
