// The 2-core by peeling: a queue of nodes whose remaining degree is below 2.
#include <yelmora/run/CoreSplit.h>

#include <algorithm>
#include <iterator>

namespace ymr::run {

bool splitsIntoCoreAndForest(std::string_view measure) {
  return std::find(std::begin(CORE_AND_FOREST_MEASURES), std::end(CORE_AND_FOREST_MEASURES),
                   measure) != std::end(CORE_AND_FOREST_MEASURES);
}

CoreSplit splitCore(const Graph& graph) {
  const std::vector<node>& nodes = graph.nodes();
  std::size_t ids = 0;
  for (const node n : nodes)
    ids = std::max<std::size_t>(ids, std::size_t{n.id} + 1);
  CoreSplit split;
  split.inCore.assign(ids, 0);
  std::vector<unsigned int> degree(ids, 0);
  std::vector<unsigned int> pending;
  for (const node n : nodes) {
    split.inCore[n.id] = 1;
    degree[n.id] = graph.degreeOf(n);
    if (degree[n.id] < 2)
      pending.push_back(n.id);
  }
  split.coreNodes = nodes.size();
  // A node is queued once: when it starts below 2, or when its degree falls
  // from 2 to 1. A loop keeps its node at 2 or more, so a peeled node has
  // none and every neighbour seen here is another node.
  while (!pending.empty()) {
    const node n(pending.back());
    pending.pop_back();
    split.inCore[n.id] = 0;
    --split.coreNodes;
    graph.forEachNeighbour(n, [&](node m, edge) {
      if (split.inCore[m.id] != 0 && m != n && degree[m.id]-- == 2)
        pending.push_back(m.id);
    });
  }
  return split;
}

} // namespace ymr::run
