// The built-in "Connected Component" measure and its registration.
#include <yelmora/ConnectedComponent.h>

#include <yelmora/DoubleProperty.h>
#include <yelmora/FactoryInterface.h>
#include <yelmora/Graph.h>
#include <yelmora/PluginLister.h>

#include <vector>

namespace ymr {

namespace {

// Writes each node's component number, as a double, into the result property. A static factory
// registers itself during static initialization and builds the measure on request. check()
// explains a missing graph or result, and run() does the numbering and the writing.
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
  // Tests the same pointers as check(), so that a run() without it returns false before either is
  // dereferenced.
  if (graph == nullptr || result == nullptr)
    return false;
  std::vector<unsigned int> component;
  const std::vector<node>& nodes = graph->nodes();
  // The numbers are read back by position in `nodes`, not by node id: if `nodes` holds ids 7 and
  // 3, component[0] is node 7's.
  graph->numberComponents(component);
  // One setter call per node, the property's own, overridden or not.
  for (std::size_t i = 0; i < nodes.size(); ++i)
    result->setNodeValue(nodes[i], static_cast<double>(component[i]));
  return true;
}

} // namespace ymr
