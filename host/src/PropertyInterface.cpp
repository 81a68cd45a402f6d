// PropertyInterface: the type-erased property's name and graph, and sending
// its events to the listeners.
#include <yelmora/PropertyInterface.h>

namespace ymr {

PropertyEvent::PropertyEvent(const PropertyInterface& prop, PropertyEventType type, node n, edge e)
    : Event(prop, YMR_MODIFICATION), evtType(type), evtNode(n), evtEdge(e) {}

PropertyEvent::~PropertyEvent() = default;

PropertyInterface* PropertyEvent::getProperty() const {
  return static_cast<PropertyInterface*>(sender());
}

PropertyInterface::MetaValueCalculator::~MetaValueCalculator() = default;

PropertyInterface::PropertyInterface(Graph* graph, const std::string& name)
    : name(name), graph(graph) {}

PropertyInterface::~PropertyInterface() = default;

void PropertyInterface::sendPropertyEvent(PropertyEventType type, node n, edge e) {
  sendEvent(PropertyEvent(*this, type, n, e));
}

} // namespace ymr
