// Member bodies of AbstractProperty, and the graph-membership filter
// GraphEltIterator that its enumerations hand out. Included by
// AbstractProperty.h only.

#include <yelmora/Graph.h>
#include <yelmora/Streams.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <typeinfo>

/// Passes on, in order, the elements of `itN` that `g` holds (all of them when
/// `g` is null). One element of look-ahead: the first passing element is
/// sought in the constructor, and an element is tested when it becomes the
/// look-ahead, one step before the consumer receives it. Owns `itN`; `g` stays
/// the caller's. Allocates nothing per element; one membership test per
/// element of `itN`, none when `g` is null.
template <typename ELT_TYPE>
class GraphEltIterator : public ymr::Iterator<ELT_TYPE> {
public:
  GraphEltIterator(const ymr::Graph* g, ymr::Iterator<ELT_TYPE>* itN)
      : it(itN), graph(g), curElt(ELT_TYPE()), _hasnext(false) {
    // The call is made only to load the first look-ahead; the placeholder `ELT_TYPE()` it returns
    // is dropped. It has to come after the member initialisers, because next() reads `it` and
    // `graph`.
    next();
  }
  ~GraphEltIterator() override { delete it; }
  // A copy would hold the same `it` and delete it a second time, so copying is ruled out.
  GraphEltIterator(const GraphEltIterator&) = delete;
  GraphEltIterator& operator=(const GraphEltIterator&) = delete;

  // Hands out the stored look-ahead and searches for its successor. With source elements 4, 7, 9
  // and a graph that holds 4 and 9, the constructor loads 4; the first call returns 4, rejects 7
  // and loads 9; the second returns 9 and leaves `_hasnext` false. Callers test hasNext() first,
  // since a call past the end still returns whatever `curElt` last held.
  ELT_TYPE next() override {
    // Saved before the search, which overwrites `curElt` even with elements that fail the test.
    ELT_TYPE result = curElt;
    _hasnext = it->hasNext();
    while (_hasnext) {
      curElt = it->next();
      if (graph == nullptr || contains(curElt))
        return result;
      _hasnext = it->hasNext();
    }
    return result;
  }
  bool hasNext() override { return _hasnext; }

private:
  // The overload pair lets one next() body serve nodes and edges. Both are reached only when
  // `graph` is not null.
  bool contains(ymr::node n) const { return graph->containsNode(n); }
  bool contains(ymr::edge e) const { return graph->containsEdge(e); }

  ymr::Iterator<ELT_TYPE>* it;
  const ymr::Graph* graph;
  // Meaningful only while `_hasnext` is true: when the source runs out, it may be left holding a
  // rejected element.
  ELT_TYPE curElt;
  bool _hasnext;
};

namespace ymr {

namespace detail {
/// The enumeration's answer when the container cannot produce one (it then
/// reported the internal fault itself): an iterator without elements.
template <typename T>
struct EmptyIterator : public Iterator<T> {
  T next() override { return T(); }
  bool hasNext() override { return false; }
};
} // namespace detail

// Empty on purpose of the type: with a plain MetaValueCalculator installed, computeMetaValue
// leaves the node's value unchanged.
template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::MetaValueCalculator::computeNodeMetaValue(
    AbstractProperty*, node, Graph*, Graph*) {}

// Empty like the node form; the edge iterator passed in is neither advanced nor deleted here.
template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::MetaValueCalculator::computeEdgeMetaValue(
    AbstractProperty*, edge, Iterator<edge>*, Graph*) {}

// Passes graph and name to the Tprop base, then brings each default field and its container to the
// same value. This agreement must hold from here on: erase() and the enumerations hand the field
// to the container and count on it being the container's own default.
template <class Tnode, class Tedge, class Tprop>
AbstractProperty<Tnode, Tedge, Tprop>::AbstractProperty(Graph* graph, const std::string& name)
    : Tprop(graph, name), nodeDefaultValue(Tnode::defaultValue()),
      edgeDefaultValue(Tedge::defaultValue()) {
  // Needed even on an empty container, which starts from the default of StoredType and not from
  // the one Tnode declares.
  nodeProperties.setAll(nodeDefaultValue);
  edgeProperties.setAll(edgeDefaultValue);
}

// ---- Typed values -----------------------------------------------------------

template <class Tnode, class Tedge, class Tprop>
typename Tnode::RealType AbstractProperty<Tnode, Tedge, Tprop>::getNodeDefaultValue() const {
  return nodeDefaultValue;
}

template <class Tnode, class Tedge, class Tprop>
typename Tedge::RealType AbstractProperty<Tnode, Tedge, Tprop>::getEdgeDefaultValue() const {
  return edgeDefaultValue;
}

// A node without a value of its own gets the container's default. Graph membership is not tested,
// so a node outside the graph is answered in the same way.
template <class Tnode, class Tedge, class Tprop>
typename Tnode::RealType AbstractProperty<Tnode, Tedge, Tprop>::getNodeValue(node n) const {
  return nodeProperties.get(n.id);
}

template <class Tnode, class Tedge, class Tprop>
typename Tedge::RealType AbstractProperty<Tnode, Tedge, Tprop>::getEdgeValue(edge e) const {
  return edgeProperties.get(e.id);
}

// The first notification runs while the old value can still be read, the second once the new one
// is in place. A value that equals the default is not stored: the container takes it as a reset of
// that node.
template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setNodeValue(node n, const NodeValue& v) {
  this->notifyBeforeSetNodeValue(n);
  nodeProperties.set(n.id, v);
  this->notifyAfterSetNodeValue(n);
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setEdgeValue(edge e, const EdgeValue& v) {
  this->notifyBeforeSetEdgeValue(e);
  edgeProperties.set(e.id, v);
  this->notifyAfterSetEdgeValue(e);
}

// Replaces the default and drops the individually set node values. The field and the container
// change together between the two notifications, so they agree whenever one of these is sent.
template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setAllNodeValue(const NodeValue& v) {
  this->notifyBeforeSetAllNodeValue();
  nodeDefaultValue = v;
  nodeProperties.setAll(v);
  this->notifyAfterSetAllNodeValue();
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setAllEdgeValue(const EdgeValue& v) {
  this->notifyBeforeSetAllEdgeValue();
  edgeDefaultValue = v;
  edgeProperties.setAll(v);
  this->notifyAfterSetAllEdgeValue();
}

// Goes through setNodeValue, so the notifications are sent as for an ordinary write. Since the
// field equals the container's default, the node loses its own value and no longer appears among
// the non-default ones.
template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::erase(node n) {
  setNodeValue(n, nodeDefaultValue);
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::erase(edge e) {
  setEdgeValue(e, edgeDefaultValue);
}

// ---- Copy and assignment ----------------------------------------------------

template <class Tnode, class Tedge, class Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::copy(node destination, node source,
                                                 PropertyInterface* property, bool ifNotDefault) {
  // Only a property of this same instantiation passes the cast. Null or another type gives false
  // before anything is written.
  auto* tp = dynamic_cast<AbstractProperty*>(property);
  if (tp == nullptr)
    return false;
  bool notDefault = false;
  // One lookup yields both the value and whether it is the source's own. The value is held in a
  // local, so the write is unaffected if `property` is this object and its storage changes.
  NodeValue value = tp->nodeProperties.get(source.id, notDefault);
  // The test concerns the source's default, not this property's. Without `ifNotDefault` a source
  // default is written like any value: a default of 1.0 copied into a property whose default is
  // 0.0 becomes a stored 1.0.
  if (ifNotDefault && !notDefault)
    return false;
  setNodeValue(destination, value);
  return true;
}

// Follows the same steps as the node form, on the edge containers: false means that the type did
// not fit or a default was skipped, and the destination edge is then untouched.
template <class Tnode, class Tedge, class Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::copy(edge destination, edge source,
                                                 PropertyInterface* property, bool ifNotDefault) {
  auto* tp = dynamic_cast<AbstractProperty*>(property);
  if (tp == nullptr)
    return false;
  bool notDefault = false;
  EdgeValue value = tp->edgeProperties.get(source.id, notDefault);
  if (ifNotDefault && !notDefault)
    return false;
  setEdgeValue(destination, value);
  return true;
}

// Hands the work to operator=. A null pointer or a property of another type leaves this one as it
// is.
template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::copy(PropertyInterface* property) {
  auto* tp = dynamic_cast<AbstractProperty*>(property);
  if (tp != nullptr)
    *this = *tp;
}

template <class Tnode, class Tedge, class Tprop>
AbstractProperty<Tnode, Tedge, Tprop>&
AbstractProperty<Tnode, Tedge, Tprop>::operator=(AbstractProperty& prop) {
  // Without this exit, the setAll calls below would wipe the values before they could be read
  // back.
  if (this == &prop)
    return *this;
  // Taking over the source's graph makes the next test true, so a property that had no graph
  // receives the full copy, defaults included.
  if (this->graph == nullptr)
    this->graph = prop.graph;
  // A source without a graph has no elements to test membership against; its
  // values are taken as they are, like those of a property of this graph.
  if (this->graph == prop.graph || prop.graph == nullptr) {
    // The defaults go first because setting them discards individual values; done after the loops,
    // it would undo them.
    setAllNodeValue(prop.getNodeDefaultValue());
    setAllEdgeValue(prop.getEdgeDefaultValue());
    {
      // An unnamed source filters by its own graph even for a null argument, so values it keeps
      // for nodes outside that graph are not copied. A named source lists what its container
      // holds.
      std::unique_ptr<Iterator<node>> it(prop.getNonDefaultValuatedNodes(nullptr));
      while (it->hasNext()) {
        node n = it->next();
        setNodeValue(n, prop.getNodeValue(n));
      }
    }
    std::unique_ptr<Iterator<edge>> it(prop.getNonDefaultValuatedEdges(nullptr));
    while (it->hasNext()) {
      edge e = it->next();
      setEdgeValue(e, prop.getEdgeValue(e));
    }
  } else {
    {
      // Between two different graphs only the shared elements are written, and this property keeps
      // its own defaults. With nodes 1, 2, 3 here and 2, 3, 4 in the source graph, nodes 2 and 3
      // take the source's values and node 1 keeps its own. A shared node that has the source's
      // default gets it as an individual value if it differs from the default here.
      std::unique_ptr<Iterator<node>> it(this->graph->allNodes());
      while (it->hasNext()) {
        node n = it->next();
        if (prop.graph->containsNode(n))
          setNodeValue(n, prop.getNodeValue(n));
      }
    }
    std::unique_ptr<Iterator<edge>> it(this->graph->allEdges());
    while (it->hasNext()) {
      edge e = it->next();
      if (prop.graph->containsEdge(e))
        setEdgeValue(e, prop.getEdgeValue(e));
    }
  }
  // Runs on both paths once the values are in place, and is skipped for self-assignment.
  clone_handler(prop);
  return *this;
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::clone_handler(AbstractProperty&) {}

// ---- Text forms -------------------------------------------------------------

template <class Tnode, class Tedge, class Tprop>
std::string AbstractProperty<Tnode, Tedge, Tprop>::getNodeStringValue(node n) const {
  return Tnode::toString(getNodeValue(n));
}

template <class Tnode, class Tedge, class Tprop>
std::string AbstractProperty<Tnode, Tedge, Tprop>::getEdgeStringValue(edge e) const {
  return Tedge::toString(getEdgeValue(e));
}

// The text is parsed into a local, so a text that Tnode rejects returns false with the property
// unchanged and no notification sent.
template <class Tnode, class Tedge, class Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::setNodeStringValue(node inN, const std::string& inV) {
  NodeValue v;
  if (!Tnode::fromString(v, inV))
    return false;
  setNodeValue(inN, v);
  return true;
}

// Parses before writing, as for nodes; only a successful parse reaches setEdgeValue and its
// notifications.
template <class Tnode, class Tedge, class Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::setEdgeStringValue(edge inE, const std::string& inV) {
  EdgeValue v;
  if (!Tedge::fromString(v, inV))
    return false;
  setEdgeValue(inE, v);
  return true;
}

template <class Tnode, class Tedge, class Tprop>
std::string AbstractProperty<Tnode, Tedge, Tprop>::getNodeDefaultStringValue() const {
  return Tnode::toString(getNodeDefaultValue());
}

template <class Tnode, class Tedge, class Tprop>
std::string AbstractProperty<Tnode, Tedge, Tprop>::getEdgeDefaultStringValue() const {
  return Tedge::toString(getEdgeDefaultValue());
}

// A successful parse has the full effect of setAllNodeValue, the loss of individually set values
// included; a failed one changes nothing.
template <class Tnode, class Tedge, class Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::setAllNodeStringValue(const std::string& inV) {
  NodeValue v;
  if (!Tnode::fromString(v, inV))
    return false;
  setAllNodeValue(v);
  return true;
}

template <class Tnode, class Tedge, class Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::setAllEdgeStringValue(const std::string& inV) {
  EdgeValue v;
  if (!Tedge::fromString(v, inV))
    return false;
  setAllEdgeValue(v);
  return true;
}

// ---- Type-erased holders ----------------------------------------------------

template <class Tnode, class Tedge, class Tprop>
DataMem* AbstractProperty<Tnode, Tedge, Tprop>::getNodeDefaultDataMemValue() const {
  // Each call allocates a new holder with a copy of the value. Nothing here keeps the pointer, so
  // deleting it falls to the caller.
  return new TypedValueContainer<NodeValue>(getNodeDefaultValue());
}

template <class Tnode, class Tedge, class Tprop>
DataMem* AbstractProperty<Tnode, Tedge, Tprop>::getEdgeDefaultDataMemValue() const {
  return new TypedValueContainer<EdgeValue>(getEdgeDefaultValue());
}

// The holder must carry exactly NodeValue. For null or a holder of another type the cast gives
// null, and the call ends without a change or a notification.
template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setAllNodeDataMemValue(const DataMem* v) {
  if (auto* tv = dynamic_cast<const TypedValueContainer<NodeValue>*>(v))
    setAllNodeValue(tv->value);
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setAllEdgeDataMemValue(const DataMem* v) {
  if (auto* tv = dynamic_cast<const TypedValueContainer<EdgeValue>*>(v))
    setAllEdgeValue(tv->value);
}

template <class Tnode, class Tedge, class Tprop>
DataMem* AbstractProperty<Tnode, Tedge, Tprop>::getNodeDataMemValue(node n) const {
  return new TypedValueContainer<NodeValue>(getNodeValue(n));
}

template <class Tnode, class Tedge, class Tprop>
DataMem* AbstractProperty<Tnode, Tedge, Tprop>::getEdgeDataMemValue(edge e) const {
  return new TypedValueContainer<EdgeValue>(getEdgeValue(e));
}

// Uses the same lookup for the value and the flag, and allocates only for a node with a value of
// its own. Null therefore means "has the default", and the caller must test for it.
template <class Tnode, class Tedge, class Tprop>
DataMem* AbstractProperty<Tnode, Tedge, Tprop>::getNonDefaultDataMemValue(node n) const {
  bool notDefault = false;
  NodeValue value = nodeProperties.get(n.id, notDefault);
  return notDefault ? new TypedValueContainer<NodeValue>(value) : nullptr;
}

template <class Tnode, class Tedge, class Tprop>
DataMem* AbstractProperty<Tnode, Tedge, Tprop>::getNonDefaultDataMemValue(edge e) const {
  bool notDefault = false;
  EdgeValue value = edgeProperties.get(e.id, notDefault);
  return notDefault ? new TypedValueContainer<EdgeValue>(value) : nullptr;
}

// Reads `v` without taking it over; the value is copied out through setNodeValue, and the holder
// stays with the caller.
template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setNodeDataMemValue(node n, const DataMem* v) {
  if (auto* tv = dynamic_cast<const TypedValueContainer<NodeValue>*>(v))
    setNodeValue(n, tv->value);
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setEdgeDataMemValue(edge e, const DataMem* v) {
  if (auto* tv = dynamic_cast<const TypedValueContainer<EdgeValue>*>(v))
    setEdgeValue(e, tv->value);
}

// ---- Enumeration and counting -----------------------------------------------

template <class Tnode, class Tedge, class Tprop>
Iterator<node>*
AbstractProperty<Tnode, Tedge, Tprop>::getNonDefaultValuatedNodes(const Graph* g) const {
  // Asking for the ids that differ from the default gives those with a value of their own. This
  // works only because the field mirrors the container's default.
  Iterator<unsigned int>* ids = nodeProperties.findAll(nodeDefaultValue, false);
  if (ids == nullptr)
    return new detail::EmptyIterator<node>();
  Iterator<node>* it = new UINTIterator<node>(ids);
  // An unnamed working property is often filled over several graphs of a
  // hierarchy, so it always filters; a named one lists its own values as is.
  if (this->name.empty())
    return new GraphEltIterator<node>(g != nullptr ? g : this->graph, it);
  // The property's own graph is treated like a null `g` here, which saves a membership test per
  // node.
  if (g == nullptr || g == this->graph)
    return it;
  return new GraphEltIterator<node>(g, it);
}

template <class Tnode, class Tedge, class Tprop>
Iterator<edge>*
AbstractProperty<Tnode, Tedge, Tprop>::getNonDefaultValuatedEdges(const Graph* g) const {
  // Edges follow the node enumeration step by step, including the rule that an unnamed property
  // filters and a named one does so only for a graph other than its own.
  Iterator<unsigned int>* ids = edgeProperties.findAll(edgeDefaultValue, false);
  if (ids == nullptr)
    return new detail::EmptyIterator<edge>();
  Iterator<edge>* it = new UINTIterator<edge>(ids);
  if (this->name.empty())
    return new GraphEltIterator<edge>(g != nullptr ? g : this->graph, it);
  if (g == nullptr || g == this->graph)
    return it;
  return new GraphEltIterator<edge>(g, it);
}

// A null `g` takes the container's count directly, with no enumeration and no membership test. Any
// other `g`, the property's own graph included, walks the enumeration, so the cost grows with the
// number of non-default values.
template <class Tnode, class Tedge, class Tprop>
unsigned int
AbstractProperty<Tnode, Tedge, Tprop>::numberOfNonDefaultValuatedNodes(const Graph* g) const {
  if (g == nullptr)
    return nodeProperties.numberOfNonDefaultValues();
  std::unique_ptr<Iterator<node>> it(getNonDefaultValuatedNodes(g));
  unsigned int count = 0;
  while (it->hasNext()) {
    it->next();
    ++count;
  }
  return count;
}

template <class Tnode, class Tedge, class Tprop>
unsigned int
AbstractProperty<Tnode, Tedge, Tprop>::numberOfNonDefaultValuatedEdges(const Graph* g) const {
  if (g == nullptr)
    return edgeProperties.numberOfNonDefaultValues();
  std::unique_ptr<Iterator<edge>> it(getNonDefaultValuatedEdges(g));
  unsigned int count = 0;
  while (it->hasNext()) {
    it->next();
    ++count;
  }
  return count;
}

// ---- Raw byte forms ---------------------------------------------------------

template <class Tnode, class Tedge, class Tprop>
unsigned int AbstractProperty<Tnode, Tedge, Tprop>::nodeValueSize() const {
  return Tnode::valueSize();
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::writeNodeDefaultValue(std::ostream& oss) const {
  Tnode::writeb(oss, nodeDefaultValue);
}

// Writes the value the node currently has, its own or the default. No id goes with the bytes, so
// the reading side must visit the nodes in the order in which they were written.
template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::writeNodeValue(std::ostream& oss, node n) const {
  Tnode::writeb(oss, nodeProperties.get(n.id));
}

template <class Tnode, class Tedge, class Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::readNodeDefaultValue(std::istream& iss) {
  // Read into a local first: a failed read must leave the default field and
  // the container's default in agreement.
  NodeValue value = nodeDefaultValue;
  if (!Tnode::readb(iss, value))
    return false;
  // Sets the field and the container directly, without the notifications of setAllNodeValue. As
  // setAll also drops individual values, the default has to be read before the nodes' own values.
  nodeDefaultValue = value;
  nodeProperties.setAll(nodeDefaultValue);
  return true;
}

// Stores directly in the container, so no notification is sent. Bytes that decode to the default
// reset the node; a short read returns false and leaves its value alone.
template <class Tnode, class Tedge, class Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::readNodeValue(std::istream& iss, node n) {
  NodeValue value = nodeDefaultValue;
  if (!Tnode::readb(iss, value))
    return false;
  nodeProperties.set(n.id, value);
  return true;
}

template <class Tnode, class Tedge, class Tprop>
unsigned int AbstractProperty<Tnode, Tedge, Tprop>::edgeValueSize() const {
  return Tedge::valueSize();
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::writeEdgeDefaultValue(std::ostream& oss) const {
  Tedge::writeb(oss, edgeDefaultValue);
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::writeEdgeValue(std::ostream& oss, edge e) const {
  Tedge::writeb(oss, edgeProperties.get(e.id));
}

// As for nodes, the field and the container move together and only after a complete read. Edge
// values read earlier are lost, so this call comes before readEdgeValue.
template <class Tnode, class Tedge, class Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::readEdgeDefaultValue(std::istream& iss) {
  EdgeValue value = edgeDefaultValue;
  if (!Tedge::readb(iss, value))
    return false;
  edgeDefaultValue = value;
  edgeProperties.setAll(edgeDefaultValue);
  return true;
}

template <class Tnode, class Tedge, class Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::readEdgeValue(std::istream& iss, edge e) {
  EdgeValue value = edgeDefaultValue;
  if (!Tedge::readb(iss, value))
    return false;
  edgeProperties.set(e.id, value);
  return true;
}

// ---- Meta values and comparison ---------------------------------------------

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::computeMetaValue(node n, Graph* sg, Graph* mg) {
  // setMetaValueCalculator admits no other class, so the downcast is exact.
  if (this->metaValueCalculator != nullptr)
    static_cast<MetaValueCalculator*>(this->metaValueCalculator)
        ->computeNodeMetaValue(this, n, sg, mg);
}

// Passes `itE` on without advancing or deleting it; with no calculator set, the iterator comes
// back to the caller unused.
template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::computeMetaValue(edge e, Iterator<edge>* itE,
                                                             Graph* mg) {
  if (this->metaValueCalculator != nullptr)
    static_cast<MetaValueCalculator*>(this->metaValueCalculator)
        ->computeEdgeMetaValue(this, e, itE, mg);
}

// Null is accepted and removes the calculator. Any other argument must be of this class's own
// MetaValueCalculator type, because computeMetaValue downcasts with static_cast, which checks
// nothing at run time. A mismatch therefore stops the program here, where the wrong object is
// handed in.
template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setMetaValueCalculator(
    PropertyInterface::MetaValueCalculator* mvCalc) {
  if (mvCalc != nullptr && dynamic_cast<MetaValueCalculator*>(mvCalc) == nullptr) {
    // The signature is spelled out rather than taken from the compiler, whose
    // pretty-printed form differs between compilers; the framework has a
    // single instantiation of this template.
    warning() << "Warning : "
              << "void ymr::AbstractProperty<Tnode, Tedge, Tprop>::setMetaValueCalculator("
                 "ymr::PropertyInterface::MetaValueCalculator*) [with Tnode = ymr::DoubleType; "
                 "Tedge = ymr::DoubleType; Tprop = ymr::NumericProperty]"
              << " ... invalid conversion of " << typeid(mvCalc).name() << "into "
              << typeid(MetaValueCalculator*).name() << std::endl;
    // The message was ended with std::endl, which flushes; abort() itself need not flush open
    // streams.
    std::abort();
  }
  this->metaValueCalculator = mvCalc;
}

// Three-way order of the two values: -1, 0 or 1. The 1 is the remaining case, not a tested
// "greater", so a pair that is neither less nor equal ends there too. It uses the type's plain ==,
// so -0.0 and 0.0 compare as 0 although the container keeps them apart.
template <class Tnode, class Tedge, class Tprop>
int AbstractProperty<Tnode, Tedge, Tprop>::compare(node n1, node n2) const {
  const NodeValue n1Value = getNodeValue(n1);
  const NodeValue n2Value = getNodeValue(n2);
  if (n1Value < n2Value)
    return -1;
  if (n1Value == n2Value)
    return 0;
  return 1;
}

// Same order as for nodes, taken on edge values; an edge without its own value takes part with the
// default.
template <class Tnode, class Tedge, class Tprop>
int AbstractProperty<Tnode, Tedge, Tprop>::compare(edge e1, edge e2) const {
  const EdgeValue e1Value = getEdgeValue(e1);
  const EdgeValue e2Value = getEdgeValue(e2);
  if (e1Value < e2Value)
    return -1;
  if (e1Value == e2Value)
    return 0;
  return 1;
}

} // namespace ymr
