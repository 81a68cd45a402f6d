// NumericProperty: a property whose values can be read as real numbers, and
// the orderings of elements by those numbers.
#ifndef YELMORA_NUMERICPROPERTY_H
#define YELMORA_NUMERICPROPERTY_H

#include <yelmora/PropertyInterface.h>

namespace ymr {

/// A property with real-valued node and edge values.
///
/// The sorts return a new iterator (owned by the caller) over a snapshot of
/// the elements of `sg` (null: the property's graph), in ascending order of
/// value; equal values keep the graph's element order, and NaN values come
/// last. Cost: O(k log k) for k elements, one allocation for the snapshot.
class NumericProperty : public PropertyInterface {
public:
  NumericProperty(Graph* graph, const std::string& name) : PropertyInterface(graph, name) {}
  ~NumericProperty() override;

  virtual double getNodeDoubleValue(node n) const = 0;
  virtual double getEdgeDoubleValue(edge e) const = 0;
  virtual double getNodeDoubleDefaultValue() const = 0;
  virtual double getEdgeDoubleDefaultValue() const = 0;
  /// Extremes over the elements of `sg` (null: the property's graph); NaN
  /// values take no part, and a graph without any other answers the default.
  virtual double getNodeDoubleMin(Graph* sg = nullptr) = 0;
  virtual double getNodeDoubleMax(Graph* sg = nullptr) = 0;
  virtual double getEdgeDoubleMin(Graph* sg = nullptr) = 0;
  virtual double getEdgeDoubleMax(Graph* sg = nullptr) = 0;

  virtual Iterator<node>* getSortedNodes(const Graph* sg = nullptr);
  virtual Iterator<edge>* getSortedEdges(const Graph* sg = nullptr);
  /// Edges ordered by the value of their source node.
  virtual Iterator<edge>* getSortedEdgesBySourceValue(const Graph* sg = nullptr);
  /// Edges ordered by the value of their target node.
  virtual Iterator<edge>* getSortedEdgesByTargetValue(const Graph* sg = nullptr);
  /// Edges ordered by source value, then by target value.
  virtual Iterator<edge>* getSortedEdgesByExtremitiesValues(const Graph* sg = nullptr);
};

} // namespace ymr

#endif // YELMORA_NUMERICPROPERTY_H
