// The built-in "Connected Component" measure and its registration.
#include <yelmora/ConnectedComponent.h>

#include <yelmora/DoubleProperty.h>
#include <yelmora/FactoryInterface.h>
#include <yelmora/Graph.h>
#include <yelmora/PluginLister.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ymr {

namespace {

constexpr unsigned int NO_INDEX = INVALID_ID;

// Maps node ids to positions 0..n-1 in the graph's node order: a flat table
// when the ids are dense enough (the usual case: a root graph or a large
// sub-graph), a hash table when they are scattered thinly over a large root,
// so that the cost stays proportional to this graph, not to the root.
class NodeIndex {
public:
  explicit NodeIndex(const std::vector<node>& nodes) {
    unsigned int maxId = 0;
    for (node n : nodes)
      maxId = std::max(maxId, n.id);
    dense = !nodes.empty() && maxId / 4 <= nodes.size();
    if (dense) {
      table.assign(static_cast<std::size_t>(maxId) + 1, NO_INDEX);
      for (unsigned int i = 0; i < nodes.size(); ++i)
        table[nodes[i].id] = i;
    } else {
      sparse.reserve(nodes.size());
      for (unsigned int i = 0; i < nodes.size(); ++i)
        sparse.emplace(nodes[i].id, i);
    }
  }
  unsigned int operator[](node n) const {
    if (dense)
      return table[n.id];
    auto found = sparse.find(n.id);
    return found == sparse.end() ? NO_INDEX : found->second;
  }

private:
  bool dense = false;
  std::vector<unsigned int> table;
  std::unordered_map<unsigned int, unsigned int> sparse;
};

class ConnectedComponentFactory : public FactoryInterface {
public:
  ConnectedComponentFactory() { PluginLister::registerPlugin(this); }
  Plugin* createPluginObject(PluginContext* context) override {
    return new ConnectedComponent(context);
  }
};

ConnectedComponentFactory connectedComponentFactory;

} // namespace

ConnectedComponent::ConnectedComponent(const PluginContext* context) : DoubleAlgorithm(context) {}

ConnectedComponent::~ConnectedComponent() = default;

bool ConnectedComponent::check(std::string& errorMessage) {
  if (graph == nullptr || result == nullptr) {
    errorMessage = "\"Connected Component\" needs a graph and a result property";
    return false;
  }
  return true;
}

bool ConnectedComponent::run() {
  if (graph == nullptr || result == nullptr)
    return false;
  const std::vector<node>& nodes = graph->nodes();
  const std::vector<edge>& edges = graph->edges();
  const auto nodeCount = static_cast<unsigned int>(nodes.size());
  const NodeIndex index(nodes);

  // Undirected adjacency in compressed rows: both ends of every edge (a loop
  // twice, harmlessly). Two passes over the edges rather than a copy of their
  // ends, since ends() is a plain lookup.
  std::vector<unsigned int> first(static_cast<std::size_t>(nodeCount) + 1, 0);
  for (edge e : edges) {
    const auto& [source, target] = graph->ends(e);
    ++first[index[source] + 1];
    ++first[index[target] + 1];
  }
  for (unsigned int i = 0; i < nodeCount; ++i)
    first[i + 1] += first[i];
  std::vector<unsigned int> neighbours(first[nodeCount]);
  {
    std::vector<unsigned int> fill(first.begin(), first.end() - 1);
    for (edge e : edges) {
      const auto& [source, target] = graph->ends(e);
      const unsigned int s = index[source];
      const unsigned int t = index[target];
      neighbours[fill[s]++] = t;
      neighbours[fill[t]++] = s;
    }
  }

  // Breadth-first search from every unnumbered node in node order; the queue
  // is a plain array, since each node enters it once.
  std::vector<unsigned int> component(nodeCount, NO_INDEX);
  std::vector<unsigned int> queue(nodeCount);
  unsigned int components = 0;
  for (unsigned int start = 0; start < nodeCount; ++start) {
    if (component[start] != NO_INDEX)
      continue;
    std::size_t head = 0, tail = 0;
    queue[tail++] = start;
    component[start] = components;
    while (head < tail) {
      const unsigned int u = queue[head++];
      for (unsigned int k = first[u]; k < first[u + 1]; ++k) {
        const unsigned int v = neighbours[k];
        if (component[v] == NO_INDEX) {
          component[v] = components;
          queue[tail++] = v;
        }
      }
    }
    ++components;
  }

  for (unsigned int i = 0; i < nodeCount; ++i)
    result->setNodeValue(nodes[i], static_cast<double>(component[i]));
  return true;
}

} // namespace ymr
