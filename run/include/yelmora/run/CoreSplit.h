// CoreSplit: which nodes of a graph are in its 2-core and which in the forest
// peeled from it.
#ifndef YELMORA_TOOLS_CORESPLIT_H
#define YELMORA_TOOLS_CORESPLIT_H

#include <yelmora/Graph.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ymr {

/// Whether the measure called `measure` numbers the components of the 2-core
/// and the trees of the peeled forest apart, so that the command can add the
/// core/forest split to its output. The one place that decides it.
bool splitsIntoCoreAndForest(std::string_view measure);

/// The 2-core of a graph: what survives removing nodes of degree 0 or 1 again
/// and again, a loop counting 2 towards its node's degree and each parallel
/// edge once.
struct CoreSplit {
  /// Indexed by node id: 1 for a core node, 0 for a forest node (and for ids
  /// the graph does not hold).
  std::vector<std::uint8_t> inCore;
  std::size_t coreNodes = 0;

  bool isCore(node n) const { return inCore[n.id] != 0; }
};

/// Peels `graph` down to its 2-core in O(nodes + edges) time and 9 bytes of
/// memory per node id.
CoreSplit splitCore(const Graph& graph);

} // namespace ymr

#endif // YELMORA_TOOLS_CORESPLIT_H
