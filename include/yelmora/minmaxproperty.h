// MinMaxProperty: the per-graph cache of the minimum and maximum node and edge
// values of a property, kept true by listening to the graphs it covers.
#ifndef YELMORA_MINMAXPROPERTY_H
#define YELMORA_MINMAXPROPERTY_H

#include <yelmora/AbstractProperty.h>

#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace ymr {

class Event;

/// Caches (minimum, maximum) of the node values and of the edge values over
/// the elements of a graph, one entry per graph id, computed on first request.
///
/// Cached graphs: the property's own graph and the graphs below it. Asking
/// about any other graph computes the answer without caching it.
///
/// Invariant: the property listens to every graph that has an entry in either
/// map, and also to its own graph while needGraphListener is true. A graph's
/// registration ends when its last entry goes.
///
/// What keeps and what drops an entry:
/// - a node (edge) joining a listened graph, singly or in bulk, drops every
///   node (edge) entry: the new element's value may lie outside any of them;
/// - a node (edge) leaving a graph drops that graph's entry only when its value
///   is one of the entry's extremes;
/// - a value change through updateNodeValue() / updateEdgeValue() widens an
///   entry whose graph holds the element, or drops it when an extreme is
///   overwritten by a value inside the range;
/// - updateAllNodesValues() / updateAllEdgesValues() drop every entry of the
///   kind; edge reversal keeps everything.
/// NaN values take no part in extremes; a graph without any other value
/// answers the current default for both extremes and is not cached.
///
/// Destruction frees the maps without calling removeListener on any graph:
/// the graphs may already be gone, and the Observable base ends whatever
/// registrations remain.
template <typename nodeType, typename edgeType, typename propType>
class MinMaxProperty : public AbstractProperty<nodeType, edgeType, propType> {
  using Base = AbstractProperty<nodeType, edgeType, propType>;

public:
  using NodeValue = typename nodeType::RealType;
  using EdgeValue = typename edgeType::RealType;
  using MinMaxMap = std::unordered_map<unsigned int, std::pair<NodeValue, NodeValue>>;
  using EdgeMinMaxMap = std::unordered_map<unsigned int, std::pair<EdgeValue, EdgeValue>>;

  /// `nodeMin`..`edgeMax` are the value type's range, kept for derived
  /// classes; the cache itself starts every computation from actual values.
  MinMaxProperty(Graph* graph, const std::string& name, NodeValue nodeMin, NodeValue nodeMax,
                 EdgeValue edgeMin, EdgeValue edgeMax);
  ~MinMaxProperty() override;

  /// Assignment as in the value store; the caches are not copied (the value
  /// changes keep this property's own entries true).
  MinMaxProperty& operator=(MinMaxProperty& prop) {
    Base::operator=(prop);
    return *this;
  }
  using Base::operator=;

  void treatEvent(const Event& event) override;

  /// Extremes of the node values over `graph` (null: the property's graph).
  NodeValue getNodeMin(Graph* graph = nullptr);
  NodeValue getNodeMax(Graph* graph = nullptr);
  EdgeValue getEdgeMin(Graph* graph = nullptr);
  EdgeValue getEdgeMax(Graph* graph = nullptr);

  /// Keeps the node entries true for `n` going from its current value to
  /// `newValue`; to be called before the value is stored.
  void updateNodeValue(node n, NodeValue newValue);
  void updateEdgeValue(edge e, EdgeValue newValue);
  /// Drops every node (edge) entry, for a change of all values at once.
  void updateAllNodesValues(NodeValue newValue);
  void updateAllEdgesValues(EdgeValue newValue);

  /// Whether the cache holds an entry for the graph with id `graphId`.
  bool hasNodeMinMax(unsigned int graphId) const { return minMaxNode.count(graphId) != 0; }
  bool hasEdgeMinMax(unsigned int graphId) const { return minMaxEdge.count(graphId) != 0; }

protected:
  /// Computes the extremes over `graph`'s nodes (edges), caching them under its
  /// id and listening to it when it is the own graph or one below it.
  std::pair<NodeValue, NodeValue> computeMinMaxNode(Graph* graph);
  std::pair<EdgeValue, EdgeValue> computeMinMaxEdge(Graph* graph);

  /// Ends the registrations that only the node (edge) map needed, then empties
  /// that map.
  void removeListenersAndClearNodeMap();
  void removeListenersAndClearEdgeMap();

  /// Makes the property stay (or stop being) a listener of its own graph
  /// whatever the cache holds.
  void setNeedGraphListener(bool need);

  MinMaxMap minMaxNode;
  EdgeMinMaxMap minMaxEdge;
  NodeValue _nodeMin;
  NodeValue _nodeMax;
  EdgeValue _edgeMin;
  EdgeValue _edgeMax;
  bool needGraphListener = false;

private:
  // The node and the edge half of the cache are written once, as templates
  // over the element type; these pick the half's map, values and elements.
  template <typename Elt>
  using ValueOf =
      typename std::conditional<std::is_same<Elt, node>::value, NodeValue, EdgeValue>::type;
  template <typename Elt>
  using MapOf =
      typename std::conditional<std::is_same<Elt, node>::value, MinMaxMap, EdgeMinMaxMap>::type;
  MinMaxMap& entries(node) { return minMaxNode; }
  EdgeMinMaxMap& entries(edge) { return minMaxEdge; }
  NodeValue valueOf(node n) const { return this->getNodeValue(n); }
  EdgeValue valueOf(edge e) const { return this->getEdgeValue(e); }
  NodeValue defaultOf(node) const { return this->getNodeDefaultValue(); }
  EdgeValue defaultOf(edge) const { return this->getEdgeDefaultValue(); }
  static Iterator<node>* elementsOf(Graph* g, node);
  static Iterator<edge>* elementsOf(Graph* g, edge);
  static bool holds(const Graph* g, node n);
  static bool holds(const Graph* g, edge e);

  template <typename Elt>
  std::pair<ValueOf<Elt>, ValueOf<Elt>> computeExtremes(Graph* graph);
  /// The cached pair of `graph` (null: the own graph), computed on a miss;
  /// the defaults when there is no graph at all.
  template <typename Elt>
  std::pair<ValueOf<Elt>, ValueOf<Elt>> extremes(Graph* graph);
  template <typename Elt>
  void updateValue(Elt x, ValueOf<Elt> newValue);
  template <typename Elt>
  void clearEntries();
  template <typename Elt>
  void elementDeleted(const Graph* g, Elt x);
  /// The graph with id `graphId` among the own graph and its descendants.
  Graph* findCachedGraph(unsigned int graphId) const;
  /// Ends the registration on `g` once it backs no entry, unless it is the own
  /// graph and needGraphListener holds it. The one place that decides it.
  void releaseIfUnused(const Graph* g);
};

} // namespace ymr

#include <yelmora/cxx/minmaxproperty.cxx>

#endif // YELMORA_MINMAXPROPERTY_H
