// DoubleProperty: the real-valued property, its typed setters that keep the
// min/max cache current, and its text reading; the value store and the cache
// templates are instantiated here for it.
#include <yelmora/DoubleProperty.h>

#include <istream>
#include <limits>

namespace ymr {

// Every member of the value store and the cache is compiled once here, so
// that a fault in any of them shows up in the library build.
template class AbstractProperty<DoubleType, DoubleType, NumericProperty>;
template class MinMaxProperty<DoubleType, DoubleType, NumericProperty>;

DoubleProperty::DoubleProperty(Graph* graph, const std::string& name)
    : Base(graph, name, std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max(),
           std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max()) {}

DoubleProperty::~DoubleProperty() = default;

PropertyInterface* DoubleProperty::clonePrototype(Graph* graph, const std::string& name) const {
  auto* prop = new DoubleProperty(graph, name);
  prop->setAllNodeValue(getNodeDefaultValue());
  prop->setAllEdgeValue(getEdgeDefaultValue());
  return prop;
}

std::string DoubleProperty::getTypename() const {
  return "double";
}

void DoubleProperty::setNodeValueSlowly(node n, const double& v) {
  notifyBeforeSetNodeValue(n);
  updateNodeValue(n, v);
  nodeProperties.set(n.id, v);
  notifyAfterSetNodeValue(n);
}

void DoubleProperty::setEdgeValueSlowly(edge e, const double& v) {
  notifyBeforeSetEdgeValue(e);
  updateEdgeValue(e, v);
  edgeProperties.set(e.id, v);
  notifyAfterSetEdgeValue(e);
}

void DoubleProperty::setAllNodeValue(const double& v) {
  notifyBeforeSetAllNodeValue();
  updateAllNodesValues(v);
  nodeDefaultValue = v;
  nodeProperties.setAll(v);
  notifyAfterSetAllNodeValue();
}

void DoubleProperty::setAllEdgeValue(const double& v) {
  notifyBeforeSetAllEdgeValue();
  updateAllEdgesValues(v);
  edgeDefaultValue = v;
  edgeProperties.setAll(v);
  notifyAfterSetAllEdgeValue();
}

// The raw reads store straight into the containers; dropping the extremes of
// their kind is cheaper than tracking each value, and loads usually run before
// any extreme was asked for.
bool DoubleProperty::readNodeDefaultValue(std::istream& iss) {
  if (!Base::readNodeDefaultValue(iss))
    return false;
  removeListenersAndClearNodeMap();
  return true;
}

bool DoubleProperty::readNodeValue(std::istream& iss, node n) {
  if (!Base::readNodeValue(iss, n))
    return false;
  removeListenersAndClearNodeMap();
  return true;
}

bool DoubleProperty::readEdgeDefaultValue(std::istream& iss) {
  if (!Base::readEdgeDefaultValue(iss))
    return false;
  removeListenersAndClearEdgeMap();
  return true;
}

bool DoubleProperty::readEdgeValue(std::istream& iss, edge e) {
  if (!Base::readEdgeValue(iss, e))
    return false;
  removeListenersAndClearEdgeMap();
  return true;
}

} // namespace ymr
