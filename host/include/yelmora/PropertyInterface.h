// PropertyInterface: the type-erased face of a graph property (one value per
// node and per edge), and the events a property sends when values change.
#ifndef YELMORA_PROPERTYINTERFACE_H
#define YELMORA_PROPERTYINTERFACE_H

#include <yelmora/GraphElements.h>
#include <yelmora/Iterator.h>
#include <yelmora/Observable.h>

#include <iosfwd>
#include <string>

namespace ymr {

class Graph;
struct DataMem;
class PropertyInterface;

/// What a property tells its listeners about a value change. The "before"
/// events come while the old value is still readable, the "after" events once
/// the new one is in place.
enum PropertyEventType {
  YMR_BEFORE_SET_NODE_VALUE = 0,
  YMR_AFTER_SET_NODE_VALUE,
  YMR_BEFORE_SET_ALL_NODE_VALUE,
  YMR_AFTER_SET_ALL_NODE_VALUE,
  YMR_BEFORE_SET_EDGE_VALUE,
  YMR_AFTER_SET_EDGE_VALUE,
  YMR_BEFORE_SET_ALL_EDGE_VALUE,
  YMR_AFTER_SET_ALL_EDGE_VALUE,
};

/// A value change of one element, or of all elements of one kind, of a
/// property. getNode() / getEdge() hold the element of the single-element
/// events and the invalid element otherwise.
class PropertyEvent : public Event {
public:
  PropertyEvent(const PropertyInterface& prop, PropertyEventType type, node n = node(),
                edge e = edge());
  ~PropertyEvent() override;

  PropertyInterface* getProperty() const;
  PropertyEventType getType() const { return evtType; }
  node getNode() const { return evtNode; }
  edge getEdge() const { return evtEdge; }

private:
  PropertyEventType evtType;
  node evtNode;
  edge evtEdge;
};

/// A graph property seen without its value type: values as text, as raw bytes
/// and as type-erased holders, enumeration of elements with non-default
/// values, copying, comparison and meta-value computation.
///
/// State: a name (may be empty: an unnamed working property), the graph the
/// property belongs to (not owned, may be null until a first assignment), and
/// the current meta-value calculator (not owned, null when none).
///
/// Notifications: every value change made through the typed setters is framed
/// by a "before" and an "after" PropertyEvent, delivered synchronously to the
/// listeners before the setter returns. Without listeners a notification is
/// one inline test. The raw byte reads change values without notifying.
///
/// Ownership: iterators and DataMem holders returned by pointer are new and
/// belong to the caller. Destroying a property ends all its listener
/// registrations (Observable), so it may outlive the graphs it listened to.
class PropertyInterface : public Observable {
public:
  /// Computes the value of an element from the elements it stands for (a
  /// meta-node's sub-graph, ...). Typed properties take calculators of their
  /// own nested class only; the calculator is owned by whoever installs it.
  class MetaValueCalculator {
  public:
    virtual ~MetaValueCalculator();
  };

  PropertyInterface(Graph* graph, const std::string& name);
  ~PropertyInterface() override;

  const std::string& getName() const { return name; }
  Graph* getGraph() const { return graph; }
  MetaValueCalculator* getMetaValueCalculator() const { return metaValueCalculator; }

  // The declaration order below is the slot order that typed properties rely on.

  /// Gives the element its default value again, notifying as a setter does.
  virtual void erase(node n) = 0;
  virtual void erase(edge e) = 0;

  /// Copies the value of `source` in `property` to `destination` here. False,
  /// with nothing changed, when `property` is null or of another value type,
  /// or when `ifNotDefault` is set and `source` holds its default there.
  virtual bool copy(node destination, node source, PropertyInterface* property,
                    bool ifNotDefault = false) = 0;
  virtual bool copy(edge destination, edge source, PropertyInterface* property,
                    bool ifNotDefault = false) = 0;
  /// Whole-property assignment from `property`; no effect when it is null or
  /// of another value type.
  virtual void copy(PropertyInterface* property) = 0;

  /// A new property of the same concrete type on `graph`, named `name`, with
  /// this property's two defaults and no other value. Owned by the caller.
  virtual PropertyInterface* clonePrototype(Graph* graph, const std::string& name) const = 0;
  /// The name of the value type ("double", ...).
  virtual std::string getTypename() const = 0;

  /// Text forms. The setters return false and change nothing (no
  /// notification) when the text is not a value of the property's type.
  virtual std::string getNodeStringValue(node n) const = 0;
  virtual std::string getEdgeStringValue(edge e) const = 0;
  virtual bool setNodeStringValue(node inN, const std::string& inV) = 0;
  virtual bool setEdgeStringValue(edge inE, const std::string& inV) = 0;
  virtual std::string getNodeDefaultStringValue() const = 0;
  virtual std::string getEdgeDefaultStringValue() const = 0;
  virtual bool setAllNodeStringValue(const std::string& inV) = 0;
  virtual bool setAllEdgeStringValue(const std::string& inV) = 0;

  /// Type-erased holders. Getters return a new holder owned by the caller;
  /// getNonDefaultDataMemValue returns null for an element at its default.
  /// Setters ignore a null holder and a holder of another value type.
  virtual DataMem* getNodeDefaultDataMemValue() const = 0;
  virtual DataMem* getEdgeDefaultDataMemValue() const = 0;
  virtual void setAllNodeDataMemValue(const DataMem* v) = 0;
  virtual void setAllEdgeDataMemValue(const DataMem* v) = 0;
  virtual DataMem* getNodeDataMemValue(node n) const = 0;
  virtual DataMem* getEdgeDataMemValue(edge e) const = 0;
  virtual DataMem* getNonDefaultDataMemValue(node n) const = 0;
  virtual DataMem* getNonDefaultDataMemValue(edge e) const = 0;
  virtual void setNodeDataMemValue(node n, const DataMem* v) = 0;
  virtual void setEdgeDataMemValue(edge e, const DataMem* v) = 0;

  /// The elements holding a value other than the default, filtered by graph
  /// membership; a new lazy iterator owned by the caller. It must not be used
  /// after the property's values change.
  virtual Iterator<node>* getNonDefaultValuatedNodes(const Graph* g = nullptr) const = 0;
  /// With a null `g`, the count of stored non-default values in constant time,
  /// without any graph filter; otherwise the length of the enumeration.
  virtual unsigned int numberOfNonDefaultValuatedNodes(const Graph* g = nullptr) const = 0;
  virtual Iterator<edge>* getNonDefaultValuatedEdges(const Graph* g = nullptr) const = 0;
  virtual unsigned int numberOfNonDefaultValuatedEdges(const Graph* g = nullptr) const = 0;

  /// Raw byte forms: the value's bytes without framing. The reads return false
  /// on a short or already failed stream and then change nothing; they send no
  /// notification.
  virtual unsigned int nodeValueSize() const = 0;
  virtual void writeNodeDefaultValue(std::ostream& oss) const = 0;
  virtual void writeNodeValue(std::ostream& oss, node n) const = 0;
  virtual bool readNodeDefaultValue(std::istream& iss) = 0;
  virtual bool readNodeValue(std::istream& iss, node n) = 0;
  virtual unsigned int edgeValueSize() const = 0;
  virtual void writeEdgeDefaultValue(std::ostream& oss) const = 0;
  virtual void writeEdgeValue(std::ostream& oss, edge e) const = 0;
  virtual bool readEdgeDefaultValue(std::istream& iss) = 0;
  virtual bool readEdgeValue(std::istream& iss, edge e) = 0;

  /// Forwards to the installed calculator, if any.
  virtual void computeMetaValue(node n, Graph* sg, Graph* mg) = 0;
  virtual void computeMetaValue(edge e, Iterator<edge>* itE, Graph* mg) = 0;
  /// Installs `mvCalc` (null removes the calculator). A calculator of the
  /// wrong class is a programming error: a warning, then the process stops.
  virtual void setMetaValueCalculator(MetaValueCalculator* mvCalc) = 0;

  /// -1, 0 or 1 as the first value is less than, equal to or otherwise
  /// compared with the second (an unordered pair answers 1).
  virtual int compare(node n1, node n2) const = 0;
  virtual int compare(edge e1, edge e2) const = 0;

protected:
  // Each test is inline so that a property nobody listens to pays one branch.
  void notifyBeforeSetNodeValue(node n) {
    if (hasListeners())
      sendPropertyEvent(YMR_BEFORE_SET_NODE_VALUE, n, edge());
  }
  void notifyAfterSetNodeValue(node n) {
    if (hasListeners())
      sendPropertyEvent(YMR_AFTER_SET_NODE_VALUE, n, edge());
  }
  void notifyBeforeSetEdgeValue(edge e) {
    if (hasListeners())
      sendPropertyEvent(YMR_BEFORE_SET_EDGE_VALUE, node(), e);
  }
  void notifyAfterSetEdgeValue(edge e) {
    if (hasListeners())
      sendPropertyEvent(YMR_AFTER_SET_EDGE_VALUE, node(), e);
  }
  void notifyBeforeSetAllNodeValue() {
    if (hasListeners())
      sendPropertyEvent(YMR_BEFORE_SET_ALL_NODE_VALUE, node(), edge());
  }
  void notifyAfterSetAllNodeValue() {
    if (hasListeners())
      sendPropertyEvent(YMR_AFTER_SET_ALL_NODE_VALUE, node(), edge());
  }
  void notifyBeforeSetAllEdgeValue() {
    if (hasListeners())
      sendPropertyEvent(YMR_BEFORE_SET_ALL_EDGE_VALUE, node(), edge());
  }
  void notifyAfterSetAllEdgeValue() {
    if (hasListeners())
      sendPropertyEvent(YMR_AFTER_SET_ALL_EDGE_VALUE, node(), edge());
  }

  std::string name;
  Graph* graph;
  MetaValueCalculator* metaValueCalculator = nullptr;

private:
  // Out of line: building and delivering the event is the rare, slow path.
  void sendPropertyEvent(PropertyEventType type, node n, edge e);
};

} // namespace ymr

#endif // YELMORA_PROPERTYINTERFACE_H
