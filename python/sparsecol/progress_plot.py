"""The run drawn: the colour count and the lower bound of a sparsecol run as steps over processor
time, the search's reductions marked, the exact phase's colourings and rises of the bound on the
same axes with the phase's start, and the optimum when it was proved.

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

# The exact phase's lines: an attempt of a method at K colours (its outcome, then its processor
# seconds unless it was skipped), a colouring committed at a time of the run, a colouring refused.
PHASE_ATTEMPT = re.compile(r"c exact (query|tabu|evolution) (\d+) colours: (?:\d+-)?core \d+ vertices \d+ edges, (.+)")
ATTEMPT_SECONDS = re.compile(r".*, time (\S+)")
PHASE_COLOURING = re.compile(r"c exact time (\S+) (\w+) coloured: colours (\d+) bound (-?\d+)")
PHASE_REFUSAL = re.compile(r"c exact \w+ colouring refused by the check")
# The phase's start on the run's clock, its threads' prefix, and the lines that tell of the phase
# without a step to draw (its threads and their roles, its end, a colouring left to check later).
PHASE_START = re.compile(r"c exact phase started: time (\S+)")
THREAD_LINE = re.compile(r"c exact thread (\d+) (.+)")
PHASE_NOTE = re.compile(r"c exact (?:phase ended: .+|phase on \d+ threads.*|\w+ colouring not checked: .+)")

PICTURE_FORMATS = (".png", ".svg")


def whole_lines(text, prefix):
    """The numbered lines of the text that begin with the prefix. A last line without its line
    feed was cut off (the run was still going, or was killed) and is left out."""
    return [(number, line) for number, line in enumerate(text.split("\n")[:-1], 1) if line.startswith(prefix)]


def parse_progress(text):
    """The progress events of the search in the text that sparsecol -v writes, as objects with
    the attributes of sparsecol.Progress. Lines that do not begin with "c iteration" (the
    report, warnings, the exact phase's lines) are skipped, and so is a last line cut off; any
    other progress line that does not read raises ValueError."""
    events = []
    for number, line in whole_lines(text, "c iteration"):
        match = PROGRESS_LINE.fullmatch(line)
        if match is None:
            raise ValueError(f"line {number} is not a whole progress line: {line[:80]!r}")
        iteration, time, event, colours, bound, remaining = match.groups()
        events.append(SimpleNamespace(iteration=int(iteration), time=float(time), event=event,
                                      colours=None if colours == "none" else int(colours), bound=int(bound),
                                      remaining=int(remaining)))
    return events


def phase_line(line):
    """One line of the exact phase as an object: an attempt (method, target, outcome, seconds),
    a colouring (method, time, colours, bound) or a refusal of one by the check; None when it
    does not read. On several threads a line names its thread ("c exact thread N ..."): it is read
    as the same line without that, with the thread's number as its thread; on one thread, thread
    is None. The phase's start, and lines with nothing to draw, are read as kind "start" (with its
    time) and "note"."""
    if match := THREAD_LINE.fullmatch(line):
        if (read := phase_line("c exact " + match.group(2))) is not None and read.kind != "start":
            read.thread = int(match.group(1))
            return read
        return SimpleNamespace(kind="note", thread=int(match.group(1))) if match.group(2).startswith("runs ") else None
    if match := PHASE_START.fullmatch(line):
        return SimpleNamespace(kind="start", time=float(match.group(1)), thread=None)
    if PHASE_NOTE.fullmatch(line):
        return SimpleNamespace(kind="note", thread=None)
    read = phase_line_of_one_thread(line)
    if read is not None:
        read.thread = None
    return read


def phase_line_of_one_thread(line):
    """An attempt, a colouring or a refusal, as phase_line reads them; None for any other line."""
    if match := PHASE_ATTEMPT.fullmatch(line):
        method, target, outcome = match.groups()
        seconds = ATTEMPT_SECONDS.fullmatch(outcome)
        return SimpleNamespace(kind="attempt", method=method, target=int(target), outcome=outcome,
                               seconds=float(seconds.group(1)) if seconds else 0.0)
    if match := PHASE_COLOURING.fullmatch(line):
        time, method, colours, bound = match.groups()
        return SimpleNamespace(kind="colouring", method=method, time=float(time), colours=int(colours),
                               bound=int(bound))
    if PHASE_REFUSAL.fullmatch(line):
        return SimpleNamespace(kind="refusal")
    return None


def parse_phase(text):
    """The lines of the exact phase ("c exact ...") in the text that sparsecol -v writes, in
    their order, as phase_line reads them. Other lines are skipped, and so is a last line cut
    off; any other line of the phase that does not read raises ValueError."""
    lines = []
    for number, line in whole_lines(text, "c exact "):
        read = phase_line(line)
        if read is None:
            raise ValueError(f"line {number} is not a whole line of the exact phase: {line[:80]!r}")
        lines.append(read)
    return lines


def refutes(line):
    """Whether the line is a SAT query that proved no colouring of K colours: the bound is K+1."""
    return line.kind == "attempt" and line.method == "query" and line.outcome.startswith("not colourable")


def phase_steps(phase, search_end, start=None):
    """Where the exact phase's lines fall on the run's clock, in processor seconds from the start
    of the search as the report's second line counts them: the phase's colourings [(time,
    colours)], its rises of the bound [(time, bound)], its start and end, and how the start was
    found ("log", "given" or "assumed").

    The start is the phase's own start line when the log has one. A colouring line gives its
    time; an attempt line gives only its own seconds, which follow one another on its thread. The
    attempts before a thread's first colouring are counted forward from the start, those after a
    colouring forward from it. A log without a start line (an older solver's) counts the first
    colouring's thread back from that colouring; without any colouring the start is the one
    given (the run's -t, the search handing over at its time limit), else the search's last
    event, search_end."""
    elapsed = []
    spent = {}
    for line in phase:
        if line.kind == "attempt":
            spent[line.thread] = spent.get(line.thread, 0.0) + line.seconds
        elapsed.append(spent.get(line.thread, 0.0))
    logged = next((line.time for line in phase if line.kind == "start"), None)
    first = next((i for i, line in enumerate(phase) if line.kind == "colouring"), None)
    if logged is not None:
        start, found = logged, "log"
    elif first is not None:
        start, found = phase[first].time - elapsed[first], "log"
    elif start is not None:
        found = "given"
    else:
        start, found = search_end, "assumed"
    offsets = {}
    colourings, rises = [], []
    for line, spent_then in zip(phase, elapsed):
        if line.kind == "colouring":
            offsets[line.thread] = line.time - spent_then
            colourings.append((line.time, line.colours))
        elif refutes(line):
            rises.append((offsets.get(line.thread, start) + spent_then, line.target + 1))
    end = max([start] + [offsets.get(thread, start) + seconds for thread, seconds in spent.items()])
    return SimpleNamespace(colourings=colourings, rises=rises, start=start, end=end, found=found)


def progress_steps(events, phase=None):
    """What the picture shows: the colour count and the bound as step points [(time, value)],
    the search's events followed by the exact phase's steps (phase_steps, or None without a
    phase), each line starting at its first point and extended to the run's end; the
    reductions [(time, remaining)]; and the end time."""
    colours = [(event.time, event.colours) for event in events if event.colours is not None]
    bounds = [(event.time, event.bound) for event in events]
    reductions = [(event.time, event.remaining) for event in events if event.event == "reduced"]
    end = max(event.time for event in events)
    if phase:
        colours += phase.colourings
        bounds += phase.rises
        end = max([end, phase.end] + [time for time, _ in phase.colourings])
    for line in (colours, bounds):
        if line:
            line.append((end, line[-1][1]))
    return SimpleNamespace(colours=colours, bounds=bounds, reductions=reductions, phase=phase, end=end)


def proved_optimal(events, phase=()):
    """Whether the run ends with the colour count equal to the bound: the last event of the
    search, or the phase's last colouring and its rises of the bound after it."""
    colours, bound = events[-1].colours, events[-1].bound
    for line in phase:
        if line.kind == "colouring":
            colours, bound = line.colours, line.bound
        elif refutes(line):
            bound = line.target + 1
    return colours is not None and colours == bound


def result_phase(result, phase_start=None):
    """What a Result tells of the exact phase: the colouring it found, at the result's best_time,
    when it has fewer colours than the search's; a Result keeps no other step of the phase, nor
    its start (phase_start gives it)."""
    last = result.events[-1].colours if result.events else None
    if last is None or result.colour_count >= last:
        return None
    return SimpleNamespace(colourings=[(result.best_time, result.colour_count)], rises=[], start=phase_start,
                           end=result.best_time, found="given")


def run_of(source, phase_start=None):
    """The search's events, the exact phase's steps (or None), whether the optimum was proved and,
    for a Result, its lower bound (None otherwise: the text's rises of the bound are steps), from
    a Result, a list of events or -v text."""
    if hasattr(source, "events"):
        return list(source.events), result_phase(source, phase_start), source.optimal, source.lower_bound
    if not isinstance(source, str):
        events = list(source)
        return events, None, bool(events) and proved_optimal(events), None
    events, lines = parse_progress(source), parse_phase(source)
    if not events:
        return events, None, False, None
    phase = phase_steps(lines, max(event.time for event in events), phase_start) if lines else None
    return events, phase, proved_optimal(events, lines), None


def phase_start_label(steps):
    how = {"log": "", "given": ", as given", "assumed": ": not in the log, drawn after the search's last event"}
    return f"exact phase from {steps.start:.3g} s{how[steps.found]}"


def plot(result_or_events, path, *, title=None, phase_start=None):
    """Draws the colour count and the lower bound over processor time into path (.png or .svg):
    from a Result (its events), a list of Progress events, or the text that sparsecol -v
    writes. Reductions are marked by triangles along the time axis, a proved optimum by a star.
    The exact phase's colourings and rises of the bound (read from -v text) continue the lines,
    marked by dots, after a dashed line at the phase's start, which the phase's first line gives. phase_start
    gives that start (processor seconds: the run's -t, where the search hands over) for an older
    log without that line in which the phase found no colouring. A Result gives only the phase's
    colouring, and the lower bound it proved as a dotted line. Raises ValueError when there is
    no event or the path names another format, and ImportError naming Debian's package when
    Matplotlib is missing."""
    events, phase, optimal, lower_bound = run_of(result_or_events, phase_start)
    if not events:
        raise ValueError("no progress events to draw")
    if Path(path).suffix.lower() not in PICTURE_FORMATS:
        raise ValueError(f"the picture's path ends in .png or .svg, not {Path(path).name!r}")
    try:
        from matplotlib.figure import Figure
        from matplotlib.ticker import MaxNLocator
    except ImportError as error:
        raise ImportError("sparsecol.plot needs Matplotlib: install Debian's package python3-matplotlib") from error
    steps = progress_steps(events, phase)
    figure = Figure(figsize=(7, 4), dpi=100, layout="constrained")
    axes = figure.subplots()
    if steps.colours:
        axes.step(*zip(*steps.colours), where="post", color="tab:blue", linewidth=2,
                  label="colours of the best colouring")
    bound_label = "lower bound (largest clique found" + (", then the exact phase's)" if phase and phase.rises else ")")
    axes.step(*zip(*steps.bounds), where="post", color="tab:red", linewidth=2, label=bound_label)
    if steps.reductions:
        times = [time for time, _ in steps.reductions]
        axes.plot(times, [0.03] * len(times), transform=axes.get_xaxis_transform(), marker="^", markersize=6,
                  color="tab:grey", linestyle="none",
                  label=f"reductions ({steps.reductions[-1][1]} vertices left after the last)")
    if phase:
        draw_phase(axes, phase)
    if lower_bound is not None and lower_bound > steps.bounds[-1][1]:
        axes.axhline(lower_bound, color="tab:red", linestyle=":",
                     label=f"lower bound proved by the exact phase: {lower_bound}")
    if optimal and steps.colours:
        axes.plot([steps.end], [steps.colours[-1][1]], marker="*", markersize=16, color="tab:green",
                  linestyle="none", label=f"optimum proved: {steps.colours[-1][1]} colours")
    axes.set_xlabel("processor time (s)")
    axes.set_ylabel("colours")
    axes.yaxis.set_major_locator(MaxNLocator(integer=True))
    axes.set_xlim(left=0, right=max(steps.end, 1e-3) * 1.04)
    axes.grid(True, alpha=0.3)
    axes.legend(loc="best", fontsize=8)
    if title:
        axes.set_title(title)
    figure.savefig(path)


def draw_phase(axes, steps):
    """The exact phase's start (when known) as a dashed line, its colourings and rises of the
    bound as dots."""
    if steps.start is not None:
        axes.axvline(steps.start, color="tab:grey", linestyle="--", linewidth=1, label=phase_start_label(steps))
    if steps.colourings:
        axes.plot(*zip(*steps.colourings), marker="o", markersize=5, color="tab:blue", linestyle="none",
                  label="colourings found by the exact phase")
    if steps.rises:
        axes.plot(*zip(*steps.rises), marker="o", markersize=5, color="tab:red", linestyle="none",
                  label="bound raised by the exact phase")
