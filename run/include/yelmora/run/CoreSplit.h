// CoreSplit: which nodes of a graph are in its 2-core and which in the forest
// peeled from it.
#ifndef YELMORA_RUN_CORESPLIT_H
#define YELMORA_RUN_CORESPLIT_H

#include <yelmora/Graph.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ymr::run {

/// The measures that number the components of the 2-core and the trees of
/// the peeled forest apart, so that a front end can add the core/forest split
/// to its output. The plug-in cannot say so itself: it declares no
/// parameters, its dispatch order is fixed, and a run leaves nothing behind
/// but its result. So this one table names them.
inline constexpr std::string_view CORE_AND_FOREST_MEASURES[] = {"Connected Tree Component"};

/// Whether `measure` (a registered name, matched exactly) is in
/// CORE_AND_FOREST_MEASURES.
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
/// memory per node id. The measure peels the same core, but leaves only its
/// values behind, and they do not tell core components from forest trees
/// (the trees' numbers start above the largest core number, which is not
/// kept): so the split is peeled again, for a fraction of the measure's time.
CoreSplit splitCore(const Graph& graph);

} // namespace ymr::run

#endif // YELMORA_RUN_CORESPLIT_H
