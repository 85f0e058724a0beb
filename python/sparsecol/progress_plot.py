"""The search drawn: the colour count and the clique bound of a sparsecol search as steps over
processor time, the reductions marked, and the optimum when it was proved.

The events come from a Result (its events), a list of Progress events, or the text that the
solver's -v writes on standard error. Matplotlib (Debian's python3-matplotlib) is needed only to
draw. This file imports nothing of the compiled module, so that scripts/plot-progress can load
it on its own.
"""

import re
from pathlib import Path
from types import SimpleNamespace

PROGRESS_LINE = re.compile(r"c iteration (\d+) time (\S+) (bound rose|reduced|coloured): "
                           r"colours (\d+|none) bound (-?\d+) remaining (\d+)")

PICTURE_FORMATS = (".png", ".svg")


def parse_progress(text):
    """The progress events of the text that sparsecol -v writes, as objects with the attributes
    of sparsecol.Progress. Lines that do not begin with "c iteration" (the report, warnings) are
    skipped. A last line without its line feed was cut off (the run was still going, or was
    killed) and is left out; any other progress line that does not read raises ValueError."""
    lines = text.split("\n")
    events = []
    for number, line in enumerate(lines[:-1], 1):
        if not line.startswith("c iteration"):
            continue
        match = PROGRESS_LINE.fullmatch(line)
        if match is None:
            raise ValueError(f"line {number} is not a whole progress line: {line[:80]!r}")
        iteration, time, event, colours, bound, remaining = match.groups()
        events.append(SimpleNamespace(iteration=int(iteration), time=float(time), event=event,
                                      colours=None if colours == "none" else int(colours), bound=int(bound),
                                      remaining=int(remaining)))
    return events


def progress_steps(events):
    """What the picture shows of the events: the colour count and the bound as step points
    [(time, value)], each starting at its first event and extended to the last event's time;
    the reductions [(time, remaining)]; and the end time."""
    end = max(event.time for event in events)
    colours = [(event.time, event.colours) for event in events if event.colours is not None]
    bounds = [(event.time, event.bound) for event in events]
    reductions = [(event.time, event.remaining) for event in events if event.event == "reduced"]
    for steps in (colours, bounds):
        if steps:
            steps.append((end, steps[-1][1]))
    return colours, bounds, reductions, end


def proved_optimal(events):
    """Whether the last event shows the colour count equal to the bound."""
    last = events[-1]
    return last.colours is not None and last.colours == last.bound


def events_of(result_or_events):
    """The events and whether the optimum was proved, from a Result, a list of events or -v text."""
    if hasattr(result_or_events, "events"):
        return list(result_or_events.events), result_or_events.optimal
    events = parse_progress(result_or_events) if isinstance(result_or_events, str) else list(result_or_events)
    return events, bool(events) and proved_optimal(events)


def plot(result_or_events, path, *, title=None):
    """Draws the colour count and the clique bound over processor time into path (.png or .svg):
    from a Result (its events), a list of Progress events, or the text that sparsecol -v
    writes. Reductions are marked by triangles along the time axis, a proved optimum by a star. Raises
    ValueError when there is no event or the path names another format, and ImportError
    naming Debian's package when Matplotlib is missing."""
    events, optimal = events_of(result_or_events)
    if not events:
        raise ValueError("no progress events to draw")
    if Path(path).suffix.lower() not in PICTURE_FORMATS:
        raise ValueError(f"the picture's path ends in .png or .svg, not {Path(path).name!r}")
    try:
        from matplotlib.figure import Figure
        from matplotlib.ticker import MaxNLocator
    except ImportError as error:
        raise ImportError("sparsecol.plot needs Matplotlib: install Debian's package python3-matplotlib") from error
    colours, bounds, reductions, end = progress_steps(events)
    figure = Figure(figsize=(7, 4), dpi=100, layout="constrained")
    axes = figure.subplots()
    if colours:
        axes.step(*zip(*colours), where="post", color="tab:blue", linewidth=2, label="colours of the best colouring")
    axes.step(*zip(*bounds), where="post", color="tab:red", linewidth=2, label="bound (largest clique found)")
    if reductions:
        times = [time for time, _ in reductions]
        axes.plot(times, [0.03] * len(times), transform=axes.get_xaxis_transform(), marker="^", markersize=6,
                  color="tab:grey", linestyle="none",
                  label=f"reductions ({reductions[-1][1]} vertices left after the last)")
    if optimal and colours:
        axes.plot([end], [colours[-1][1]], marker="*", markersize=16, color="tab:green", linestyle="none",
                  label=f"optimum proved: {colours[-1][1]} colours")
    axes.set_xlabel("processor time (s)")
    axes.set_ylabel("colours")
    axes.yaxis.set_major_locator(MaxNLocator(integer=True))
    axes.set_xlim(left=0, right=max(end, 1e-3) * 1.04)
    axes.grid(True, alpha=0.3)
    axes.legend(loc="best", fontsize=8)
    if title:
        axes.set_title(title)
    figure.savefig(path)
