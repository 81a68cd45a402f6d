"""Yelmora's graph measures for the graphs of networkx, igraph, graph-tool,
NumPy, SciPy and for graph files.

    >>> import networkx as nx, yelmora
    >>> yelmora.run("Connected Tree Component", nx.path_graph(3))
    {0: 1.0, 1: 1.0, 2: 1.0}

run() applies a measure plug-in to a graph and answers in the graph's own
terms; plugins() lists the measures that load; summary() gives the counts the
command's summary gives. Measure names match as in the command: exactly, then
ignoring case, then as the start of one name, then as its initials ("ctc").

Plug-ins come from the plug-in folder of the core library's installation (or
build tree), then each folder of the colon-separated YELMORA_PLUGIN_PATH, then
`plugin_path`. Calls from several threads are served one at a time; the GIL is
released while a graph is built and measured.
"""

import os
import sys
import warnings

from ._build import INTERPRETER as _INTERPRETER, PYTHON_VERSION as _PYTHON_VERSION


def _wrong_interpreter(what, error):
    return ImportError(
        "yelmora needs %s, which %s (Python %d.%d) cannot import (%s); this build of yelmora is "
        "for %s (Python %s): run it with that interpreter, or build yelmora for this one"
        % (what, sys.executable, sys.version_info[0], sys.version_info[1], error, _INTERPRETER,
           _PYTHON_VERSION))


# Every route hands NumPy arrays over; without NumPy the first call would
# fail, even on a file path, so the import fails instead and says why.
try:
    import numpy as _numpy  # noqa: F401
except ImportError as _error:
    raise _wrong_interpreter("NumPy", _error) from _error
try:
    from . import _native
except ImportError as _error:
    raise _wrong_interpreter("its extension module _native", _error) from _error

__all__ = ["run", "plugins", "summary", "Summary", "input_formats"]
__version__ = _native.__version__


def run(algorithm, graph, *, n=None, input_format=None, plugin_path=None, progress=None):
    """Apply the measure `algorithm` to `graph` and return one value per node.

    `graph` may be, with what comes back:

    - a networkx Graph, DiGraph, MultiGraph or MultiDiGraph (or a view of
      one): a dict node -> value in the graph's node order. Loops and each
      parallel edge count, and an arc of a directed graph is an edge.
    - an igraph Graph: a list of values by vertex index.
    - a graph-tool Graph: a vertex property map of type "double".
    - a NumPy integer array of shape (m, 2), one edge per row between node
      numbers 0 to n - 1 (`n` defaults to the largest number plus one), or a
      list of such pairs: a float64 ndarray by node number. The array is read
      where it lies, without a copy, whatever its strides.
    - a SciPy sparse matrix, square: a float64 ndarray by row. Each stored
      entry is an edge, except that a symmetric matrix gives each edge once
      (its upper triangle and diagonal), as a symmetric Matrix Market file
      does.
    - a path (str, bytes or os.PathLike) to a graph file in any format the
      command reads, compressed or not, found from its content as the command
      finds it: a tuple (labels, values), a list of the node labels and an
      ndarray of their values, in input order. `input_format` names the
      format instead, by one of the names of the command's --input-format
      (input_formats() lists them).

    `plugin_path` is a folder or plug-in library, or a list of them, loaded
    after the default folder and YELMORA_PLUGIN_PATH. `progress` is a
    callable progress(phase, done, total), or True for tqdm progress bars.
    The phases count: "reading" the bytes of a file, the nodes of a networkx
    graph or the edges of anything else; "building" edges (total 0 while a
    file's graph is built, which is not counted); "computing" one step (the
    measure is one call that is waited for); "collecting" nodes.

    Raises LookupError (listing the measures available) for a name that fits
    no measure, or several; ValueError with the command's message ("FILE:LINE:
    what") for input it cannot read, node numbers out of range, and a named
    plug-in folder that is missing; RuntimeError when the measure fails;
    TypeError for a graph of no kind above; KeyboardInterrupt for Ctrl-C,
    which is honoured between the phases (the computing phase is one call and
    is waited for). Whatever it raises, nothing is left behind.
    """
    folders = _folders(plugin_path)
    kind = _kind(graph)
    report = _reporter(progress, kind)
    try:
        if n is not None and kind not in ("array", "list"):
            raise TypeError("n= is for edge arrays only; a %s graph knows its nodes" % kind)
        _check_input_format(input_format, kind)
        if kind == "path":
            return _native.run_file(algorithm, os.fsencode(graph), input_format, folders, report)
        if kind == "networkx":
            return _native.run_networkx(algorithm, graph, graph.is_directed(),
                                        graph.is_multigraph(), folders, report)
        if kind == "igraph":
            return _run_igraph(algorithm, graph, folders, report)
        if kind == "graph_tool":
            return _run_graph_tool(algorithm, graph, folders, report)
        if kind == "scipy":
            sources, targets, nodes = _sparse_edges(graph)
            return _native.run_columns(algorithm, sources, targets, nodes, folders, report,
                                       "the sparse matrix")
        edges = _edge_array(graph)
        return _native.run_columns(algorithm, edges[:, 0], edges[:, 1], _node_count(n),
                                   folders, report, "the edge array")
    finally:
        close = getattr(report, "close", None)
        if close is not None:
            close()


def plugins(*, plugin_path=None):
    """The plug-ins that load, as `yelmora plugins` lists them.

    One dict per plug-in, in name order: name, group, category, release,
    framework (the framework release it was built for), real_valued (whether
    run() can apply it), library (the file it came from) and dependencies (a
    list of dicts name, release, satisfied). Libraries that fail to load are
    reported as RuntimeWarnings when first tried. Raises ValueError for a
    named plug-in folder that is missing or holds no plug-in.
    """
    return _native.plugins(_folders(plugin_path))


class Summary(dict):
    """The command's summary of a result: a dict of its figures (algorithm,
    nodes, edges, classes, largest_classes, class_sizes and, for a measure
    that splits the graph into its core and the forest peeled from it, core
    and forest), whose str() is the command's table."""

    def __init__(self, figures, table):
        super().__init__(figures)
        self.table = table

    def __str__(self):
        return self.table


def summary(graph, values, *, algorithm="Connected Tree Component", n=None, input_format=None,
            plugin_path=None):
    """The command's summary of `values`, the result of run(algorithm, graph).

    `graph` is any graph run() takes and `values` what run() returned for it
    (or the values in node order). Classes are the sets of nodes of equal
    value; the largest ten are listed, and class sizes are counted by powers
    of two. Returns a Summary: a dict of the figures whose str() is the
    command's table. Raises what run() raises for the graph and the name, and
    ValueError when the values do not match the graph's nodes.
    """
    import numpy

    folders = _folders(plugin_path)
    kind = _kind(graph)
    _check_input_format(input_format, kind)
    order = None
    if kind == "path":
        nodes, ends = _native.file_edges(os.fsencode(graph), input_format)
        sources, targets = ends[:, 0], ends[:, 1]
    elif kind == "networkx":
        order, ends = _native.networkx_edges(graph, graph.is_directed(), graph.is_multigraph())
        nodes, sources, targets = len(order), ends[:, 0], ends[:, 1]
    elif kind == "igraph":
        nodes = graph.vcount()
        ends = _native.pair_edges(graph.get_edgelist(), nodes)
        sources, targets = ends[:, 0], ends[:, 1]
    elif kind == "graph_tool":
        sources, targets, nodes, _ = _graph_tool_edges(graph)
    elif kind == "scipy":
        sources, targets, nodes = _sparse_edges(graph)
    else:
        edges = _edge_array(graph)
        sources, targets = edges[:, 0], edges[:, 1]
        nodes = _node_count(n)
        if nodes is None:
            nodes = int(edges.max()) + 1 if len(edges) else 0
    if isinstance(values, tuple) and len(values) == 2:
        values = values[1]
    if isinstance(values, dict):
        if order is None:
            raise TypeError("values given as a dict need a networkx graph")
        values = [values[node] for node in order]
    elif hasattr(values, "fa") and hasattr(values, "get_graph"):
        values = values.fa
    values = numpy.asarray(values, dtype=numpy.float64)
    import json

    figures, table = _native.summary(algorithm, sources, targets, nodes, values, folders)
    return Summary(json.loads(figures), table)


def input_formats():
    """The names input_format= takes, those of the command's --input-format."""
    return _native.input_formats()


def _check_input_format(input_format, kind):
    if input_format is None:
        return
    if kind != "path":
        raise TypeError("input_format= is for graph files only; a %s graph has no format" % kind)
    if not isinstance(input_format, str):
        raise TypeError("input_format= takes a format name, one of %s"
                        % ", ".join(_native.input_formats()))


def _folders(plugin_path):
    if plugin_path is None:
        return []
    if isinstance(plugin_path, (str, bytes, os.PathLike)):
        return [os.fsencode(plugin_path)]
    return [os.fsencode(folder) for folder in plugin_path]


def _kind(graph):
    if isinstance(graph, (str, bytes, os.PathLike)):
        return "path"
    # By the defining module, so that no graph library is imported to ask.
    for cls in type(graph).__mro__:
        library = (getattr(cls, "__module__", None) or "").split(".")[0]
        if library in ("networkx", "igraph", "graph_tool", "scipy", "numpy"):
            if library == "scipy" and not hasattr(graph, "tocoo"):
                break
            return "array" if library == "numpy" else library
    if isinstance(graph, (list, tuple)):
        return "list"
    raise TypeError("cannot measure a %s: give a networkx, igraph or graph-tool graph, an "
                    "(m, 2) integer array, a SciPy sparse matrix or a file path"
                    % type(graph).__name__)


def _node_count(n):
    if n is None:
        return None
    import operator

    n = operator.index(n)
    if n < 0:
        raise ValueError("n=%d: a graph cannot have fewer than 0 nodes" % n)
    return n


def _edge_array(graph):
    import numpy

    edges = numpy.asarray(graph)
    if edges.size == 0 and edges.ndim == 1:
        edges = edges.reshape(0, 2)
    if edges.ndim != 2 or edges.shape[1] != 2:
        raise ValueError("an edge array has the shape (m, 2), not %s" % (edges.shape,))
    if edges.dtype.kind not in "iu":
        if edges.size == 0:
            return edges.astype(numpy.int64)
        raise TypeError("an edge array holds integer node numbers, not %s" % edges.dtype)
    if not edges.dtype.isnative:
        edges = edges.astype(edges.dtype.newbyteorder("="))
    return edges


def _sparse_edges(matrix):
    import numpy

    rows, columns = matrix.shape
    if rows != columns:
        raise ValueError("a sparse matrix of %d rows and %d columns is no adjacency matrix; it "
                         "must be square" % (rows, columns))
    coo = matrix.tocoo()
    sources, targets = coo.row, coo.col
    if rows > 0 and coo.nnz > 0:
        csr = coo.tocsr()
        if (csr != csr.T).nnz == 0:
            upper = sources <= targets
            sources, targets = sources[upper], targets[upper]
    return (numpy.ascontiguousarray(sources), numpy.ascontiguousarray(targets), rows)


def _run_igraph(algorithm, graph, folders, report):
    # The C core's 0.10 series keeps the edge ends in two arrays that are read
    # in place from its graph record; a tuple per edge costs more than the
    # measure on large graphs. Other series take the edge list.
    import igraph

    core = getattr(igraph._igraph, "__igraph_version__", "")
    as_capsule = getattr(graph, "__graph_as_capsule", None)
    if core.split(".")[:2] == ["0", "10"] and as_capsule is not None:
        values = _native.run_igraph(algorithm, as_capsule(), graph.vcount(), graph.ecount(),
                                    folders, report)
        if values is not None:
            return values
    return _native.run_pairs(algorithm, graph.get_edgelist(), graph.vcount(), folders, report)


def _graph_tool_edges(graph):
    import numpy

    edges = graph.get_edges()
    total = graph.num_vertices(ignore_filter=True)
    if graph.num_vertices() == total:
        return edges[:, 0], edges[:, 1], total, False
    # A filtered view: its vertices renumbered in index order.
    renumber = numpy.full(total, -1, dtype=numpy.int64)
    vertices = graph.get_vertices()
    renumber[vertices] = numpy.arange(len(vertices))
    edges = renumber[edges]
    return edges[:, 0], edges[:, 1], len(vertices), True


def _run_graph_tool(algorithm, graph, folders, report):
    sources, targets, nodes, filtered = _graph_tool_edges(graph)
    values = _native.run_columns(algorithm, sources, targets, nodes, folders, report,
                                 "the graph-tool graph")
    result = graph.new_vertex_property("double")
    if filtered:
        result.fa = values
    else:
        result.a = values
    return result


class _TqdmBars:
    """One tqdm bar per phase of a call, in the unit that phase counts."""

    UNITS = {"building": " edges", "computing": " steps", "collecting": " nodes"}
    # What "reading" counts, by the kind of graph: a file's bytes, a networkx
    # graph's nodes, the edges of anything else.
    READING = {"path": "B", "networkx": " nodes"}

    def __init__(self, tqdm, kind):
        self.tqdm = tqdm
        self.units = dict(self.UNITS, reading=self.READING.get(kind, " edges"))
        self.phase = None
        self.bar = None

    def __call__(self, phase, done, total):
        if phase != self.phase:
            self.close()
            self.phase = phase
            self.bar = self.tqdm(desc=phase, total=total or None, unit=self.units.get(phase, ""),
                                 unit_scale=True, leave=False)
        elif total and self.bar.total != total:
            self.bar.total = total
        self.bar.update(done - self.bar.n)

    def close(self):
        if self.bar is not None:
            self.bar.close()
            self.bar = None
        self.phase = None


def _reporter(progress, kind):
    if progress is None or progress is False:
        return None
    if progress is True:
        try:
            from tqdm.auto import tqdm
        except ImportError:
            warnings.warn("progress=True needs tqdm (Debian package python3-tqdm); no bar shown",
                          RuntimeWarning, stacklevel=3)
            return None
        return _TqdmBars(tqdm, kind)
    if not callable(progress):
        raise TypeError("progress must be a callable progress(phase, done, total), True or None")
    return progress
