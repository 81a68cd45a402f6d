// AbstractProperty: the typed node/edge value store behind the framework's
// concrete properties.
#ifndef YELMORA_ABSTRACTPROPERTY_H
#define YELMORA_ABSTRACTPROPERTY_H

#include <yelmora/DataSet.h>
#include <yelmora/Iterator.h>
#include <yelmora/MutableContainer.h>
#include <yelmora/PropertyInterface.h>

#include <iosfwd>
#include <string>

namespace ymr {

class Graph;

/// One value per node and one per edge of a graph, with a default for each
/// kind. `Tnode` and `Tedge` are value type descriptors (RealType, the text and
/// byte conversions); `Tprop` is the property interface to implement.
///
/// Invariants: nodeDefaultValue equals the default of nodeProperties (and the
/// same for edges); an element holds a non-default value exactly when its
/// container stores one that differs from that default.
///
/// Compound operations (erase, copy, assignment, the text and DataMem forms,
/// compare, counts with a graph) go through the virtual getters and setters,
/// so that a derived class that overrides them sees every change. Only the
/// raw byte reads write the containers directly, without notification.
///
/// Cost: getNodeValue is a container lookup; setNodeValue a container store
/// plus two inline listener tests; enumeration is lazy and allocates only its
/// iterator chain; the count without a graph is O(1).
///
/// Nothing checks that an element belongs to the graph: any id below the
/// invalid one may hold a value.
template <class Tnode, class Tedge, class Tprop>
class AbstractProperty : public Tprop {
public:
  using NodeValue = typename Tnode::RealType;
  using EdgeValue = typename Tedge::RealType;

  /// Calculators accepted by setMetaValueCalculator. Both operations default
  /// to doing nothing, so a calculator may handle one kind only.
  class MetaValueCalculator : public PropertyInterface::MetaValueCalculator {
  public:
    virtual void computeNodeMetaValue(AbstractProperty* prop, node n, Graph* sg, Graph* mg);
    virtual void computeEdgeMetaValue(AbstractProperty* prop, edge e, Iterator<edge>* itE,
                                      Graph* mg);
  };

  ~AbstractProperty() override = default;

  void erase(node n) override;
  void erase(edge e) override;
  bool copy(node destination, node source, PropertyInterface* property,
            bool ifNotDefault = false) override;
  bool copy(edge destination, edge source, PropertyInterface* property,
            bool ifNotDefault = false) override;
  void copy(PropertyInterface* property) override;

  std::string getNodeStringValue(node n) const override;
  std::string getEdgeStringValue(edge e) const override;
  bool setNodeStringValue(node inN, const std::string& inV) override;
  bool setEdgeStringValue(edge inE, const std::string& inV) override;
  std::string getNodeDefaultStringValue() const override;
  std::string getEdgeDefaultStringValue() const override;
  bool setAllNodeStringValue(const std::string& inV) override;
  bool setAllEdgeStringValue(const std::string& inV) override;

  DataMem* getNodeDefaultDataMemValue() const override;
  DataMem* getEdgeDefaultDataMemValue() const override;
  void setAllNodeDataMemValue(const DataMem* v) override;
  void setAllEdgeDataMemValue(const DataMem* v) override;
  DataMem* getNodeDataMemValue(node n) const override;
  DataMem* getEdgeDataMemValue(edge e) const override;
  DataMem* getNonDefaultDataMemValue(node n) const override;
  DataMem* getNonDefaultDataMemValue(edge e) const override;
  void setNodeDataMemValue(node n, const DataMem* v) override;
  void setEdgeDataMemValue(edge e, const DataMem* v) override;

  /// Which elements are listed, by the property's name and `g`:
  /// unnamed: those of `g`, or of the property's own graph when `g` is null;
  /// named: all stored ones when `g` is null or the own graph, else those of `g`.
  Iterator<node>* getNonDefaultValuatedNodes(const Graph* g = nullptr) const override;
  unsigned int numberOfNonDefaultValuatedNodes(const Graph* g = nullptr) const override;
  Iterator<edge>* getNonDefaultValuatedEdges(const Graph* g = nullptr) const override;
  unsigned int numberOfNonDefaultValuatedEdges(const Graph* g = nullptr) const override;

  unsigned int nodeValueSize() const override;
  void writeNodeDefaultValue(std::ostream& oss) const override;
  void writeNodeValue(std::ostream& oss, node n) const override;
  /// On success every node is at the new default (stored values are dropped).
  bool readNodeDefaultValue(std::istream& iss) override;
  bool readNodeValue(std::istream& iss, node n) override;
  unsigned int edgeValueSize() const override;
  void writeEdgeDefaultValue(std::ostream& oss) const override;
  void writeEdgeValue(std::ostream& oss, edge e) const override;
  bool readEdgeDefaultValue(std::istream& iss) override;
  bool readEdgeValue(std::istream& iss, edge e) override;

  void computeMetaValue(node n, Graph* sg, Graph* mg) override;
  void computeMetaValue(edge e, Iterator<edge>* itE, Graph* mg) override;
  /// Accepts null or an AbstractProperty::MetaValueCalculator; anything else
  /// writes a warning line and aborts the process.
  void setMetaValueCalculator(PropertyInterface::MetaValueCalculator* mvCalc) override;

  int compare(node n1, node n2) const override;
  int compare(edge e1, edge e2) const override;

  virtual NodeValue getNodeDefaultValue() const;
  virtual EdgeValue getEdgeDefaultValue() const;
  virtual NodeValue getNodeValue(node n) const;
  virtual EdgeValue getEdgeValue(edge e) const;
  /// Stores `v` for `n` between a before and an after notification, both sent
  /// even when the value does not change.
  virtual void setNodeValue(node n, const NodeValue& v);
  virtual void setEdgeValue(edge e, const EdgeValue& v);
  /// `v` becomes the default and the value of every node (every stored value
  /// is dropped), between the two all-node notifications.
  virtual void setAllNodeValue(const NodeValue& v);
  virtual void setAllEdgeValue(const EdgeValue& v);
  /// Same graph (or `prop` without a graph): defaults and every non-default
  /// value of `prop`. Different graphs: the value of every element of this
  /// graph that `prop`'s graph holds; defaults and other elements untouched.
  /// A property without a graph first takes `prop`'s. Self-assignment does
  /// nothing. clone_handler(prop) runs last.
  virtual AbstractProperty& operator=(AbstractProperty& prop);
  /// Hook for derived classes, called at the end of a (non-self) assignment.
  virtual void clone_handler(AbstractProperty& prop);

protected:
  AbstractProperty(Graph* graph, const std::string& name);

  MutableContainer<NodeValue> nodeProperties;
  MutableContainer<EdgeValue> edgeProperties;
  NodeValue nodeDefaultValue;
  EdgeValue edgeDefaultValue;
};

} // namespace ymr

#include <yelmora/cxx/AbstractProperty.cxx>

#endif // YELMORA_ABSTRACTPROPERTY_H
