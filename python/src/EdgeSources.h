// EdgeSources: the edges of the graphs Python hands the module, turned into
// the node pairs a framework graph is built from.
#ifndef YELMORA_PYTHON_EDGESOURCES_H
#define YELMORA_PYTHON_EDGESOURCES_H

#include <yelmora/GraphElements.h>

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ymr::python {

/// Edge ends by node index: node(i) is the i-th node of a graph built with
/// addNodes() on a fresh root.
using EdgeEnds = std::vector<std::pair<node, node>>;

/// A graph of `nodes` nodes numbered 0 to nodes - 1 and its edges.
struct NumberedGraph {
  std::uint64_t nodes = 0;
  EdgeEnds ends;
};

/// One column of node numbers, read where it lies: `count` native-endian
/// integers of `itemSize` bytes (1, 2, 4 or 8), `stride` bytes apart (any
/// sign, any alignment), as a NumPy array or one of its column views holds
/// them. The memory is not owned and must stay unchanged while it is read.
struct IndexColumn {
  const char* data = nullptr;
  std::ptrdiff_t stride = 0;
  std::size_t count = 0;
  std::size_t itemSize = 8;
  bool isSigned = true;
};

/// The edges sources[i] -- targets[i] (columns of equal length) of a graph of
/// `nodes` nodes, or of one more than the largest number when `nodes` is not
/// given. One pass over each column, one allocation; needs no GIL. Throws
/// BadInput naming the first edge with a negative number or one not below
/// `nodes`, and for more nodes or edges than a graph holds.
NumberedGraph numberedEdges(const IndexColumn& sources, const IndexColumn& targets,
                            std::optional<std::uint64_t> nodes);

/// The edges of a networkx graph and its nodes, in node order.
struct NetworkxGraph {
  /// The graph's nodes: node i of `graph` is nodes[i].
  pybind11::list nodes;
  NumberedGraph graph;
};

/// Walks the adjacency of the networkx graph `graph` (Graph, DiGraph,
/// MultiGraph, MultiDiGraph, or a view of one) once: every edge once, a loop
/// once, a multigraph's parallel edges once each, a directed graph's arcs
/// each as one edge. Plain dictionaries are read directly, other mappings
/// through their items(). Nodes that are the integers 0, 1, ... in node
/// order are their own numbers and are looked up in no table. Needs the GIL;
/// throws BadInput for an adjacency that names a node the graph lacks, and
/// pybind11::error_already_set for a failure inside Python.
NetworkxGraph networkxEdges(pybind11::handle graph, bool directed, bool multigraph);

/// The edges of a sequence of pairs of node numbers (igraph's get_edgelist())
/// of a graph of `nodes` nodes. Needs the GIL; throws BadInput for an item that
/// is no pair of integers from 0 to nodes - 1.
NumberedGraph pairEdges(pybind11::handle pairs, std::uint64_t nodes);

/// The edges of an igraph graph of `nodes` nodes and `edges` edges, read from
/// the graph record that python-igraph's __graph_as_capsule() hands out, as
/// the C core of the 0.10 series lays it out (the caller checks the series).
/// Empty when the record does not show those counts. Needs the GIL, which
/// keeps the graph from changing while it is read; throws BadInput for an
/// end out of range.
std::optional<NumberedGraph> igraphEdges(pybind11::handle capsule, std::uint64_t nodes,
                                         std::uint64_t edges);

} // namespace ymr::python

#endif // YELMORA_PYTHON_EDGESOURCES_H
