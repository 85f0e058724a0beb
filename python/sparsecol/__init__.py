"""Graph colouring of large sparse graphs: the sparsecol solver's search, run in this process.

colour() colours a graph (NetworkX, SciPy sparse matrix, igraph, edge array or instance file)
and returns the checked colouring with its clique bound and the search's progress events;
plot() draws those events, the colour count and the bound over processor time.
"""

from sparsecol._sparsecol import Interrupted, Progress, Result, colour
from sparsecol.progress_plot import parse_progress, plot

__all__ = ["Interrupted", "Progress", "Result", "colour", "parse_progress", "plot"]
