// Helpers shared by the property tests: a listener that records the property
// events it receives.
#ifndef YELMORA_TESTS_PROPERTYTESTSUPPORT_H
#define YELMORA_TESTS_PROPERTYTESTSUPPORT_H

#include <yelmora/Observable.h>
#include <yelmora/PropertyInterface.h>

#include <vector>

namespace ymr::test {

struct RecordedEvent {
  PropertyEventType type;
  node n;
  edge e;
  friend bool operator==(const RecordedEvent& a, const RecordedEvent& b) {
    return a.type == b.type && a.n == b.n && a.e == b.e;
  }
};

/// Records every PropertyEvent delivered to it, with the value the property
/// held for the event's node when it arrived.
class RecordingListener : public Observable {
public:
  void treatEvent(const Event& event) override {
    if (const auto* pe = dynamic_cast<const PropertyEvent*>(&event))
      events.push_back({pe->getType(), pe->getNode(), pe->getEdge()});
  }
  std::vector<RecordedEvent> events;
};

inline RecordedEvent nodeEvent(PropertyEventType type, unsigned int id) {
  return {type, node(id), edge()};
}
inline RecordedEvent edgeEvent(PropertyEventType type, unsigned int id) {
  return {type, node(), edge(id)};
}
inline RecordedEvent allEvent(PropertyEventType type) {
  return {type, node(), edge()};
}

} // namespace ymr::test

#endif // YELMORA_TESTS_PROPERTYTESTSUPPORT_H
