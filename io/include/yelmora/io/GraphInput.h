// GraphInput: a graph read from a file, with the label of every node.
#ifndef YELMORA_IO_GRAPHINPUT_H
#define YELMORA_IO_GRAPHINPUT_H

#include <yelmora/Graph.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ymr::io {

/// The most nodes, and the most edges, a graph can hold: every 32-bit id but
/// the invalid one.
constexpr std::uint64_t MAX_GRAPH_ELEMENTS = 4294967294u;

/// What a reader needs besides the bytes.
struct ReadOptions {
  /// Larger inputs are refused with an error; lowered by tests.
  std::uint64_t maxElements = MAX_GRAPH_ELEMENTS;
  /// Called now and then with the bytes parsed so far and the total, and with
  /// done == total once parsing is over and the graph is being built; may be
  /// empty.
  std::function<void(std::size_t done, std::size_t total)> progress;
  /// Bytes between two progress calls.
  std::size_t progressStep = std::size_t{32} << 20;
};

/// A root graph built by a reader, owned here, and its node labels.
///
/// Nodes were created in input order, so the node with id i is the i-th node
/// of graph->nodes() and its label is labels[i]. The labels point into
/// `storage` (a copy the reader made, or its parsed document), which lives as long
/// as this object.
struct GraphInput {
  std::unique_ptr<Graph> graph;
  std::vector<std::string_view> labels;
  /// Whether the file declared its edges directed (GraphML); the measure
  /// ignores directions, the GraphML writer keeps them.
  bool directed = false;
  std::shared_ptr<const void> storage;
};

} // namespace ymr::io

#endif // YELMORA_IO_GRAPHINPUT_H
