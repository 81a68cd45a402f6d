// The "Connected Tree Component" measure and the registration of its factory.
#include "ConnectedAndTreeComponent.h"

#include <yelmora/DoubleProperty.h>
#include <yelmora/Graph.h>
#include <yelmora/PluginLister.h>
#include <yelmora/PluginProgress.h>
#include <yelmora/StableIterator.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

using ymr::Graph;
using ymr::node;

namespace {

// Destroys the working sub-graphs if the run is left by an exception; on the
// normal path run() destroys them itself, at their fixed place in its order.
class WorkingSubGraphs {
public:
  explicit WorkingSubGraphs(Graph* root) : root(root) {}
  ~WorkingSubGraphs() { destroy(); }
  WorkingSubGraphs(const WorkingSubGraphs&) = delete;
  WorkingSubGraphs& operator=(const WorkingSubGraphs&) = delete;

  void destroy() {
    if (core != nullptr)
      root->destroySubGraph(core);
    if (forest != nullptr)
      root->destroySubGraph(forest);
    core = forest = nullptr;
  }

  Graph* core = nullptr;
  Graph* forest = nullptr;

private:
  Graph* root;
};

// Ends a run whose inner numbering failed: the working sub-graphs go, and
// since run() has no message of its own, the inner reason goes where the
// framework's algorithms leave theirs, for the caller to pick up.
bool innerNumberingFailed(ymr::PluginProgress* progress, const std::string& message,
                          WorkingSubGraphs& subGraphs) {
  subGraphs.destroy();
  if (progress != nullptr)
    progress->setError(message.empty() ? std::string("numbering the components failed") : message);
  return false;
}

// Sorts `nodes` by ascending id and drops repeats. Ids are usually dense, so a
// bitmap over the id range does it in linear time, well ahead of a sort of
// millions of nodes; thinly scattered ids fall back to the sort.
void sortById(std::vector<node>& nodes) {
  unsigned int maxId = 0;
  for (node n : nodes)
    maxId = std::max(maxId, n.id);
  const std::size_t words = static_cast<std::size_t>(maxId) / 64 + 1;
  if (nodes.empty() || words > nodes.size()) {
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    return;
  }
  std::vector<std::uint64_t> present(words, 0);
  for (node n : nodes)
    present[n.id / 64] |= std::uint64_t(1) << (n.id % 64);
  nodes.clear();
  for (std::size_t w = 0; w < words; ++w)
    for (std::uint64_t bits = present[w]; bits != 0; bits &= bits - 1)
      nodes.emplace_back(
          static_cast<unsigned int>(w * 64 + static_cast<unsigned int>(__builtin_ctzll(bits))));
}

} // namespace

ConnectedAndTreeComponent::ConnectedAndTreeComponent(const ymr::PluginContext* context)
    : ymr::DoubleAlgorithm(context) {
  addDependency("Connected Component", "1.0");
}

ConnectedAndTreeComponent::~ConnectedAndTreeComponent() = default;

bool ConnectedAndTreeComponent::run() {
  if (graph == nullptr || result == nullptr)
    return false;

  WorkingSubGraphs subGraphs(graph);
  Graph* sg = subGraphs.core = graph->createFullSubGraph("unnamed", false);

  std::string errMsg;
  ymr::MutableContainer<bool> visited;
  visited.setAll(false);
  // Room for every node, touched only as far as it is used.
  NodeSet deleted;
  deleted.reserve(sg->numberOfNodes());

  // Each pass walks a snapshot of its own, released with the pass: like the
  // walk's storage and marks below, it is not needed when the sub-graphs
  // below are built, which is when the run holds the most memory.
  {
    // First pass: depth-first stripping from every node not reached yet.
    // The snapshot leaves its source to the caller if it throws while filling.
    std::unique_ptr<ymr::Iterator<node>> source(sg->allNodes());
    ymr::StableIterator<node> it(source.get(), 0, false);
    source.reset();
    while (it.hasNext()) {
      const node n = it.next();
      if (!visited.get(n.id))
        dfsErase(n, sg, deleted, visited);
    }
  }
  std::vector<WalkFrame>().swap(walkPath);
  std::vector<node>().swap(walkSnapshots);
  visited.setAll(false);

  {
    // Second pass: the inner nodes of paths into the core that the first
    // pass entered from their free end, one chain at a time.
    std::unique_ptr<ymr::Iterator<node>> source(sg->allNodes());
    ymr::StableIterator<node> it2(source.get(), 0, false);
    source.reset();
    while (it2.hasNext()) {
      const node n = it2.next();
      if (sg->containsNode(n))
        startChainErase(n, sg, deleted);
    }
  }

  ymr::DoubleProperty connectedcomponent(sg, "");
  // A failed numbering leaves the default value 0 everywhere, which would
  // look like a valid result; so it fails the run before `result` is touched.
  if (!sg->applyPropertyAlgorithm("Connected Component", &connectedcomponent, errMsg, nullptr,
                                  nullptr))
    return innerNumberingFailed(pluginProgress, errMsg, subGraphs);

  sortById(deleted);
  // The set is not needed after this call, which may keep its storage as
  // the sub-graph's node list.
  Graph* sg2 = subGraphs.forest = graph->inducedSubGraph(std::move(deleted), nullptr);
  NodeSet().swap(deleted);

  ymr::DoubleProperty connectedcomponent2(sg2, "");
  if (!sg2->applyPropertyAlgorithm("Connected Component", &connectedcomponent2, errMsg, nullptr,
                                   nullptr))
    return innerNumberingFailed(pluginProgress, errMsg, subGraphs);

  double theMax = 0.0;
  {
    std::unique_ptr<ymr::Iterator<node>> nodes(sg->allNodes());
    while (nodes->hasNext()) {
      const node n = nodes->next();
      const double nv = connectedcomponent.getNodeValue(n);
      if (nv > theMax)
        theMax = nv;
      result->setNodeValue(n, nv);
    }
  }
  theMax = theMax + 1.0;
  {
    std::unique_ptr<ymr::Iterator<node>> nodes(sg2->allNodes());
    while (nodes->hasNext()) {
      const node n = nodes->next();
      result->setNodeValue(n, connectedcomponent2.getNodeValue(n) + theMax);
    }
  }

  subGraphs.destroy();
  return true;
}

void ConnectedAndTreeComponent::dfsErase(node n, Graph* sg, NodeSet& deleted,
                                         ymr::MutableContainer<bool>& visited) {
  if (visited.get(n.id))
    return;

  // The walk keeps its path on the heap rather than in nested calls, since a
  // path can be as long as the graph. Every node on the path owns the snapshot
  // of its neighbours taken when the walk entered it; all snapshots live end
  // to end in one buffer used as a stack, the deepest node's on top. A frame
  // only records where its snapshot starts. Each snapshot is stored reversed
  // and consumed from the back, so that its entries come out in neighbour
  // order and the buffer holds only what is still to be visited.
  //
  // This is the same walk as one StableIterator per entered node: a snapshot
  // is copied once, on entry, and never changes afterwards (removals made by
  // deeper nodes do not touch it); the entries of a node are visited in order,
  // each after everything reached through the previous one; and a node's
  // degree is tested once its snapshot is exhausted, in post-order. Nothing is
  // allocated per node, and a frame costs 8 bytes plus its pending entries.
  // The path has room for every node from the start: a path as long as the
  // graph then grows without being copied, and room it never reaches is
  // never touched.
  std::vector<WalkFrame>& path = walkPath;
  std::vector<node>& pending = walkSnapshots;
  path.clear();
  pending.clear();
  path.reserve(sg->numberOfNodes());

  const auto enter = [&](node m) {
    visited.set(m.id, true);
    const std::size_t begin = pending.size();
    sg->forEachNeighbour(m, [&](node neighbour, ymr::edge) { pending.push_back(neighbour); });
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(begin), pending.end());
    // One entry per incident edge, and edge ids are 32-bit: the count fits.
    path.push_back(WalkFrame{m, static_cast<unsigned int>(pending.size() - begin)});
  };

  enter(n);
  while (!path.empty()) {
    if (path.back().unvisited != 0) {
      --path.back().unvisited;
      const node m = pending.back();
      pending.pop_back();
      if (!visited.get(m.id))
        enter(m);
      continue;
    }
    // Everything reached through this node is done: its degree is final now.
    const node top = path.back().n;
    path.pop_back();
    if (sg->degreeOf(top) <= 1) {
      deleted.push_back(top);
      sg->detachNode(top, false);
    }
  }
}

void ConnectedAndTreeComponent::startChainErase(node n, Graph* sg, NodeSet& deleted) {
  while (sg->degreeOf(n) == 1) {
    deleted.push_back(n);
    // The only entry of a degree-1 node is the other end of its one edge.
    node tmp;
    sg->forEachNeighbour(n, [&tmp](node neighbour, ymr::edge) {
      if (!tmp.isValid())
        tmp = neighbour;
    });
    sg->detachNode(n, false);
    n = tmp;
  }
}

ConnectedAndTreeComponentFactory::ConnectedAndTreeComponentFactory() {
  ymr::PluginLister::registerPlugin(this);
}

ymr::Plugin* ConnectedAndTreeComponentFactory::createPluginObject(ymr::PluginContext* context) {
  return new ConnectedAndTreeComponent(context);
}

// The library's entry point: the one factory, registered when the library is
// loaded and never withdrawn.
__attribute__((visibility("default")))
ConnectedAndTreeComponentFactory ConnectedAndTreeComponentFactoryInitializer;
