// Helpers shared by the property tests: a listener that records the property
// events it receives, and the two value stores the behaviour tests run on.
#ifndef YELMORA_TESTS_PROPERTYTESTSUPPORT_H
#define YELMORA_TESTS_PROPERTYTESTSUPPORT_H

#include <yelmora/AbstractProperty.h>
#include <yelmora/DoubleProperty.h>
#include <yelmora/Observable.h>
#include <yelmora/PropertyInterface.h>
#include <yelmora/PropertyTypes.h>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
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

using DoubleStore = AbstractProperty<DoubleType, DoubleType, NumericProperty>;

/// The value store with nothing of its own: it overrides no setter, so every
/// notification, default and store is the template's. DoubleProperty
/// overrides all four typed setters, so tests through it alone never run
/// those of the template.
class BareDoubleStore : public DoubleStore {
public:
  explicit BareDoubleStore(Graph* graph, const std::string& name = "") : DoubleStore(graph, name) {}
  BareDoubleStore& operator=(BareDoubleStore& prop) {
    DoubleStore::operator=(prop);
    return *this;
  }
  using DoubleStore::operator=;

  PropertyInterface* clonePrototype(Graph* graph, const std::string& name) const override {
    auto* prop = new BareDoubleStore(graph, name);
    prop->setAllNodeValue(getNodeDefaultValue());
    prop->setAllEdgeValue(getEdgeDefaultValue());
    return prop;
  }
  std::string getTypename() const override { return "double"; }
  double getNodeDoubleValue(node n) const override { return getNodeValue(n); }
  double getEdgeDoubleValue(edge e) const override { return getEdgeValue(e); }
  double getNodeDoubleDefaultValue() const override { return getNodeDefaultValue(); }
  double getEdgeDoubleDefaultValue() const override { return getEdgeDefaultValue(); }
  // Extremes are the cache's business, tested with DoubleProperty.
  double getNodeDoubleMin(Graph*) override { return 0; }
  double getNodeDoubleMax(Graph*) override { return 0; }
  double getEdgeDoubleMin(Graph*) override { return 0; }
  double getEdgeDoubleMax(Graph*) override { return 0; }
};

/// The stores every behaviour test of the value store runs on.
using PropertyStoreTypes = ::testing::Types<DoubleProperty, BareDoubleStore>;
struct PropertyStoreNames {
  template <typename T>
  static std::string GetName(int) {
    return std::is_same<T, DoubleProperty>::value ? "DoubleProperty" : "BareDoubleStore";
  }
};

} // namespace ymr::test

#endif // YELMORA_TESTS_PROPERTYTESTSUPPORT_H
