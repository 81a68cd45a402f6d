// The built-in "Connected Component" measure and its registration.
#include <yelmora/ConnectedComponent.h>

#include <yelmora/DoubleProperty.h>
#include <yelmora/FactoryInterface.h>
#include <yelmora/Graph.h>
#include <yelmora/PluginLister.h>
#include <yelmora/detail/HugePages.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ymr {

namespace {

constexpr unsigned int NO_COMPONENT = INVALID_ID;

// Numbers the components of `graph` by breadth-first search over its own
// adjacency, starting from every unnumbered node in node order, and writes
// the numbers into `result`. `componentOf(n)` is the number slot of node n.
template <typename ComponentOf>
void numberComponents(const Graph& graph, DoubleProperty& result, ComponentOf componentOf) {
  const std::vector<node>& nodes = graph.nodes();
  // Each node enters the queue once, so a plain array does.
  std::vector<node> queue;
  queue.reserve(nodes.size());
  unsigned int components = 0;
  for (node start : nodes) {
    if (componentOf(start) != NO_COMPONENT)
      continue;
    queue.clear();
    queue.push_back(start);
    componentOf(start) = components;
    for (std::size_t head = 0; head < queue.size(); ++head) {
      graph.forEachNeighbour(queue[head], [&](node v, edge) {
        unsigned int& c = componentOf(v);
        if (c == NO_COMPONENT) {
          c = components;
          queue.push_back(v);
        }
      });
    }
    ++components;
  }
  std::vector<node>().swap(queue);
  for (node n : nodes)
    result.setNodeValue(n, static_cast<double>(componentOf(n)));
}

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
  unsigned int maxId = 0;
  for (node n : nodes)
    maxId = std::max(maxId, n.id);
  // Numbers indexed by node id while the ids are dense enough (a root graph
  // or a large sub-graph); a hash table when they are scattered thinly over a
  // large root, so that the cost stays proportional to this graph.
  if (!nodes.empty() && maxId / 4 <= nodes.size()) {
    std::vector<unsigned int> component;
    detail::reserveWithHugePages(component, static_cast<std::size_t>(maxId) + 1);
    component.assign(static_cast<std::size_t>(maxId) + 1, NO_COMPONENT);
    numberComponents(*graph, *result,
                     [&component](node n) -> unsigned int& { return component[n.id]; });
  } else {
    std::unordered_map<unsigned int, unsigned int> component;
    component.reserve(nodes.size());
    for (node n : nodes)
      component.emplace(n.id, NO_COMPONENT);
    numberComponents(*graph, *result, [&component](node n) -> unsigned int& {
      return component.find(n.id)->second;
    });
  }
  return true;
}

} // namespace ymr
