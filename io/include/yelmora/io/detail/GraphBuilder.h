// GraphBuilder: the one place where every reader turns what it parsed into
// a graph and its labels.
#ifndef YELMORA_IO_GRAPHBUILDER_H
#define YELMORA_IO_GRAPHBUILDER_H

#include <yelmora/io/GraphInput.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace ymr::io {

/// What a reader collected, before the graph exists.
struct ParsedGraph {
  /// The file's name, for messages.
  std::string_view source;
  /// Node ids in order of first appearance, each once.
  std::vector<std::string_view> ids;
  /// The same ids as a label list of their own, where the reader made one
  /// (`ids` and `names` are empty then).
  LabelList labels;
  /// Each node's label attribute where the file gives one (an empty view
  /// where a node has none); left empty when no node has one.
  std::vector<std::string_view> names;
  /// Edge ends, node(i) being the node of ids[i], in file order.
  std::vector<std::pair<node, node>> edges;
  bool directed = false;
  /// Per edge, 1 where it is directed; empty when every edge follows `directed`.
  std::vector<std::uint8_t> edgeDirected;
  std::shared_ptr<const GraphAttributes> attributes;
  /// Keeps the text of `ids` and `names` alive.
  std::shared_ptr<const void> storage;
};

/// Builds the graph: one node per id, in order, then the edges, in order, in
/// two bulk calls. The labels are the names where `options.labelAttribute` is
/// not "id" and some node has a name (a node without one keeps its id);
/// when those labels are not unique, `options.warning` hears it once and the
/// ids are written instead. `parsed` is consumed; its buffers are released as
/// soon as the graph holds them.
GraphInput buildGraph(ParsedGraph&& parsed, const ReadOptions& options);

} // namespace ymr::io

#endif // YELMORA_IO_GRAPHBUILDER_H
