// DoubleProperty: the framework's real-valued node and edge property.
#ifndef YELMORA_DOUBLEPROPERTY_H
#define YELMORA_DOUBLEPROPERTY_H

#include <yelmora/NumericProperty.h>
#include <yelmora/PropertyTypes.h>
#include <yelmora/minmaxproperty.h>

#include <string>

namespace ymr {

class Graph;

/// One real value per node and per edge of `graph`; both defaults start at 0.
///
/// `graph` is not owned and may be null (a property that takes its graph from
/// a first assignment). The property may be destroyed after any of the graphs
/// it cached extremes for.
///
/// Extremes (getNodeMin/getNodeMax/getEdgeMin/getEdgeMax, also reached as the
/// NumericProperty double forms) are cached per graph and kept true by every
/// setter. A successful raw byte read, which bypasses the setters, drops the
/// cached extremes of its kind.
class DoubleProperty : public MinMaxProperty<DoubleType, DoubleType, NumericProperty> {
  using Base = MinMaxProperty<DoubleType, DoubleType, NumericProperty>;

public:
  explicit DoubleProperty(Graph* graph, const std::string& name = "");
  ~DoubleProperty() override;

  DoubleProperty& operator=(DoubleProperty& prop) {
    Base::operator=(prop);
    return *this;
  }
  using Base::operator=;

  PropertyInterface* clonePrototype(Graph* graph, const std::string& name) const override;
  std::string getTypename() const override;

  bool readNodeDefaultValue(std::istream& iss) override;
  bool readNodeValue(std::istream& iss, node n) override;
  bool readEdgeDefaultValue(std::istream& iss) override;
  bool readEdgeValue(std::istream& iss, edge e) override;

  double getNodeDoubleValue(node n) const override { return getNodeValue(n); }
  double getEdgeDoubleValue(edge e) const override { return getEdgeValue(e); }
  double getNodeDoubleDefaultValue() const override { return getNodeDefaultValue(); }
  double getEdgeDoubleDefaultValue() const override { return getEdgeDefaultValue(); }
  double getNodeDoubleMin(Graph* sg = nullptr) override { return getNodeMin(sg); }
  double getNodeDoubleMax(Graph* sg = nullptr) override { return getNodeMax(sg); }
  double getEdgeDoubleMin(Graph* sg = nullptr) override { return getEdgeMin(sg); }
  double getEdgeDoubleMax(Graph* sg = nullptr) override { return getEdgeMax(sg); }

  // The common case, nobody listening and no extreme cached, is a bare store:
  // nothing in the store can add a listener or an entry. Otherwise the cached
  // extremes are updated between the two notifications, so that a listener
  // computing extremes in either one caches a true pair.
  void setNodeValue(node n, const double& v) override {
    if (!hasListeners() && minMaxNode.empty())
      nodeProperties.set(n.id, v);
    else
      setNodeValueSlowly(n, v);
  }
  void setEdgeValue(edge e, const double& v) override {
    if (!hasListeners() && minMaxEdge.empty())
      edgeProperties.set(e.id, v);
    else
      setEdgeValueSlowly(e, v);
  }
  void setAllNodeValue(const double& v) override;
  void setAllEdgeValue(const double& v) override;

private:
  void setNodeValueSlowly(node n, const double& v);
  void setEdgeValueSlowly(edge e, const double& v);
};

} // namespace ymr

#endif // YELMORA_DOUBLEPROPERTY_H
