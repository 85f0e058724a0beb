"""The search drawn: progress events read from -v text and from a Result, drawn by sparsecol.plot
and by scripts/plot-progress; and the module without its optional packages."""

import importlib.util
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

import sparsecol
from conftest import EXAMPLES, TEST_DATA, run_solver

needs_matplotlib = pytest.mark.skipif(importlib.util.find_spec("matplotlib") is None,
                                      reason="no Matplotlib (Debian's python3-matplotlib)")

PLOT_SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "plot-progress"


def assert_readable_picture(path):
    """A PNG that Matplotlib's reader opens, of a useful size and not of one colour."""
    from matplotlib.image import imread

    image = imread(path)
    assert image.shape[0] >= 200 and image.shape[1] >= 300
    assert np.ptp(image[..., :3]) > 0.5
    assert path.stat().st_size > 10000


LINE = "c iteration {} time {} {}: colours {} bound {} remaining {}\n"
NO_IMPROVEMENT = LINE.format(1, 0, "bound rose", "none", 3, 40) + LINE.format(1, 0.001, "coloured", 5, 3, 40)
PROVED = (LINE.format(1, 0, "bound rose", "none", 2, 9) + LINE.format(1, 1e-05, "reduced", "none", 2, 4) +
          LINE.format(1, 2e-05, "coloured", 3, 2, 4) + LINE.format(7, 0.25, "bound rose", 3, 3, 4))
WITH_REPORT = "p edge 9 12\n" + PROVED + "0.1 color num = 3\nmaxclique size = 3\noptimal solution found\n"
CUT_OFF = NO_IMPROVEMENT + LINE.format(4, 0.5, "coloured", 4, 3, 40) + "c iteration 9 time 0.7 colo"

# The text, the events read from it (iteration, colours), and whether it shows a proved optimum.
EVENT_STREAMS = [
    ("no improvement", NO_IMPROVEMENT, [(1, None), (1, 5)], False),
    ("proved optimum", PROVED, [(1, None), (1, None), (1, 3), (7, 3)], True),
    ("report lines between", WITH_REPORT, [(1, None), (1, None), (1, 3), (7, 3)], True),
    ("cut off", CUT_OFF, [(1, None), (1, 5), (4, 4)], False),
]


@needs_matplotlib
@pytest.mark.parametrize("text, expected, optimal", [case[1:] for case in EVENT_STREAMS],
                         ids=[case[0] for case in EVENT_STREAMS])
def test_event_streams_are_read_and_drawn(text, expected, optimal, tmp_path):
    events = sparsecol.parse_progress(text)
    assert [(event.iteration, event.colours) for event in events] == expected
    assert sparsecol.progress_plot.run_of(text)[2] == optimal
    picture = tmp_path / "progress.png"
    sparsecol.plot(text, picture)
    assert_readable_picture(picture)


ATTEMPT = "c exact {} {} colours: {}core 40 vertices 228 edges, {}\n"
COLOURING = "c exact time {} {} coloured: colours {} bound {}\n"
SEARCH = NO_IMPROVEMENT  # ends at 0.001 with 5 colours and bound 3
TABU_COLOURS_4 = (ATTEMPT.format("tabu", 4, "", "coloured, iterations 15, time 0.5") +
                  COLOURING.format(2.5, "tabu", 4, 3))
REFUTES_3 = ATTEMPT.format("query", 3, "", "not colourable, time 0.25")


def nothing_at(k):
    """A tabu search and an evolutionary search at k colours that find nothing in 1.5 s."""
    return (ATTEMPT.format("tabu", k, "", "unknown (budget used up), iterations 900, time 1") +
            ATTEMPT.format("evolution", k, "", "unknown (budget used up), generations 2, iterations 40, time 0.5"))


# The exact phase's lines after the search's, the phase_start given, and the steps drawn: the
# colourings and rises of the bound on the run's clock, the phase's start and how it was found,
# its end, and whether the run ends proved optimal. A colouring line fixes the clock; the attempts
# before it count back from it, those after forward.
PHASE_STREAMS = [
    ("colouring fixes the start", nothing_at(4) + TABU_COLOURS_4 + REFUTES_3, None,
     [(2.5, 4)], [(2.75, 4)], 0.5, "log", 2.75, True),
    ("colouring overrides the start given", TABU_COLOURS_4 + nothing_at(3), 9, [(2.5, 4)], [], 2, "log", 4, False),
    ("only rises, start given", nothing_at(4) + REFUTES_3 + ATTEMPT.format("query", 4, "9-", "colourable, time 0.25") +
     ATTEMPT.format("query", 4, "", "skipped: out of memory"), 5, [], [(6.75, 4)], 5, "given", 7, False),
    ("only rises, start assumed, last line cut off",
     REFUTES_3 + "c exact sat colouring refused by the check\n" + "c exact query 4 colours: core 40 vert", None,
     [], [(0.251, 4)], 0.001, "assumed", 0.251, False),
]


@pytest.mark.parametrize("phase, start, colourings, rises, phase_start, found, end, optimal",
                         [case[1:] for case in PHASE_STREAMS], ids=[case[0] for case in PHASE_STREAMS])
def test_exact_phase_lines_continue_the_search(phase, start, colourings, rises, phase_start, found, end, optimal):
    events, steps, proved, _ = sparsecol.progress_plot.run_of(SEARCH + phase, start)
    assert (steps.colourings, steps.rises, steps.start, steps.found, steps.end, proved) == \
        (colourings, rises, phase_start, found, end, optimal)
    drawn = sparsecol.progress_plot.progress_steps(events, steps)
    assert drawn.colours == [(0.001, 5)] + colourings + [(end, (colourings or [(0, 5)])[-1][1])]
    assert drawn.bounds[-1] == (end, (rises or [(0, 3)])[-1][1])


@pytest.mark.parametrize("text, path, reason", [
    ("", "p.png", "no progress events"),
    ("p edge 3 0\n", "p.png", "no progress events"),
    (NO_IMPROVEMENT + "c iteration 2 time x coloured\n" + PROVED, "p.png", "line 3 is not a whole progress line"),
    (NO_IMPROVEMENT + "c exact query 3 colours: core 4 vertices\n", "p.png",
     "line 3 is not a whole line of the exact phase"),
    (PROVED, "p.jpg", r"ends in \.png or \.svg"),
], ids=["empty", "no progress line", "damaged line inside", "damaged phase line", "other format"])
def test_refused_streams(text, path, reason, tmp_path):
    with pytest.raises(ValueError, match=reason):
        sparsecol.plot(text, tmp_path / path)


@needs_matplotlib
def test_result_events_are_the_lines_of_verbose_and_drawn(tmp_path):
    instance = TEST_DATA / "mycielski-5-cycle.col"
    run = run_solver("-f", instance, "-s", 2, "-t", 0, "-v")
    result = sparsecol.colour(instance, seed=2, time_limit=0)
    parsed = sparsecol.parse_progress(run.stderr)
    assert len(parsed) == len(result.events) > 0
    for mine, theirs in zip(result.events, parsed):
        assert (mine.iteration, mine.event, mine.colours, mine.bound, mine.remaining) == \
            (theirs.iteration, theirs.event, theirs.colours, theirs.bound, theirs.remaining)
    for name in ("result.png", "result.svg"):
        sparsecol.plot(result, tmp_path / name)
    assert_readable_picture(tmp_path / "result.png")
    assert "<svg" in (tmp_path / "result.svg").read_text()[:1000]
    sparsecol.plot(sparsecol.colour(EXAMPLES / "huck.col").events, tmp_path / "events.png")
    assert_readable_picture(tmp_path / "events.png")


@needs_matplotlib
def test_plot_progress_script_on_standard_input_and_on_a_file(tmp_path):
    run = run_solver("-f", EXAMPLES / "huck.col", "-s", 1, "-v")
    log = tmp_path / "huck.log"
    log.write_text(run.stdout + run.stderr)
    from_stdin = subprocess.run([sys.executable, PLOT_SCRIPT, "-o", tmp_path / "stdin.png"], input=run.stderr,
                                capture_output=True, text=True, check=False)
    from_file = subprocess.run([sys.executable, PLOT_SCRIPT, "-o", tmp_path / "file.svg", "--title", "huck", log],
                               capture_output=True, text=True, check=False)
    assert (from_stdin.returncode, from_stdin.stderr, from_file.returncode, from_file.stderr) == (0, "", 0, "")
    assert_readable_picture(tmp_path / "stdin.png")
    assert "huck" in (tmp_path / "file.svg").read_text()
    empty = subprocess.run([sys.executable, PLOT_SCRIPT, "-o", tmp_path / "empty.png"], input="",
                           capture_output=True, text=True, check=False)
    assert (empty.returncode, empty.stderr) == (1, "plot-progress: no progress events to draw\n")


# A run whose exact phase colours with fewer colours and proves the bound: drawn from its -v lines
# (the phase after the search, on the clock of the report's second line) by the script, and from
# the Result, whose colouring comes from the phase.
@needs_matplotlib
def test_whole_run_with_its_exact_phase_is_drawn(tmp_path):
    instance = TEST_DATA / "planted-4-colouring-40.col"
    run = run_solver("-f", instance, "-s", 1, "-t", 0, "-x", 5, "-v")
    assert "c exact time " in run.stderr and "lower bound = 4\noptimal solution found\n" in run.stdout
    events, steps, optimal, _ = sparsecol.progress_plot.run_of(run.stderr)
    assert events[-1].time <= steps.start <= steps.colourings[0][0] and steps.found == "log"
    assert (steps.colourings[-1][1], steps.rises[-1][1], optimal) == (4, 4, True)
    assert steps.colourings[-1][0] == float(run.stdout.split("\n")[2].split()[0])  # the report's second line
    log = tmp_path / "run.log"
    log.write_text(run.stderr)
    script = subprocess.run([sys.executable, PLOT_SCRIPT, "-o", tmp_path / "run.png", "--phase-start", "0", log],
                            capture_output=True, text=True, check=False)
    assert (script.returncode, script.stderr) == (0, "")
    assert_readable_picture(tmp_path / "run.png")
    result = sparsecol.colour(instance, seed=1, time_limit=0, exact=5)
    _, from_result, optimal, lower_bound = sparsecol.progress_plot.run_of(result)
    assert (from_result.colourings, optimal, lower_bound) == ([(result.best_time, 4)], True, 4)
    sparsecol.plot(result, tmp_path / "result.png")
    assert_readable_picture(tmp_path / "result.png")


# A child in which the optional packages cannot be imported, as on a machine without them.
WITHOUT_EXTRAS = """
import sys
for name in ("scipy", "igraph", "matplotlib"):
    sys.modules[name] = None
import networkx, sparsecol
print(sparsecol.colour([[1, 2], [2, 3]], n=3).colour_count, sparsecol.colour(networkx.path_graph(4)).colour_count)
try:
    sparsecol.plot(sparsecol.colour([[1, 2]], n=2), sys.argv[1])
except ImportError as error:
    print(error)
"""


def test_module_without_scipy_igraph_and_matplotlib(tmp_path):
    run = subprocess.run([sys.executable, "-c", WITHOUT_EXTRAS, tmp_path / "p.png"], capture_output=True, text=True,
                         check=False)
    assert (run.returncode, run.stderr) == (0, "")
    assert run.stdout == "2 2\nsparsecol.plot needs Matplotlib: install Debian's package python3-matplotlib\n"
    assert not (tmp_path / "p.png").exists()
