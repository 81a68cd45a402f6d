// Member bodies of MinMaxProperty. Included by minmaxproperty.h only.

#include <yelmora/Graph.h>

#include <memory>

namespace ymr {

namespace detail {
// NaN compares unequal to itself and takes no part in extremes.
template <typename T>
bool takesPartInExtremes(const T& v) {
  return v == v;
}
} // namespace detail

// The four bounds are only stored here. No graph gets a listener at construction; that waits for
// the first cached result or for setNeedGraphListener(true).
template <typename nodeType, typename edgeType, typename propType>
MinMaxProperty<nodeType, edgeType, propType>::MinMaxProperty(Graph* graph, const std::string& name,
                                                             NodeValue nodeMin, NodeValue nodeMax,
                                                             EdgeValue edgeMin, EdgeValue edgeMax)
    : Base(graph, name), _nodeMin(nodeMin), _nodeMax(nodeMax), _edgeMin(edgeMin),
      _edgeMax(edgeMax) {}

template <typename nodeType, typename edgeType, typename propType>
MinMaxProperty<nodeType, edgeType, propType>::~MinMaxProperty() {
  // No removeListener here: a cached sub-graph may be gone already, and the
  // Observable base ends every registration that is left.
  minMaxEdge.clear();
  minMaxNode.clear();
}

// ---- The two halves ---------------------------------------------------------

template <typename nodeType, typename edgeType, typename propType>
Iterator<node>* MinMaxProperty<nodeType, edgeType, propType>::elementsOf(Graph* g, node) {
  // The unnamed node argument is a tag that picks this overload, so computeExtremes can ask for
  // either kind of element with Elt(). The iterator returned is owned by the caller, which wraps
  // it in a unique_ptr.
  return g->allNodes();
}

template <typename nodeType, typename edgeType, typename propType>
Iterator<edge>* MinMaxProperty<nodeType, edgeType, propType>::elementsOf(Graph* g, edge) {
  return g->allEdges();
}

// Lets updateValue pass over cached graphs that lack the element: its value has no bearing on
// their extremes.
template <typename nodeType, typename edgeType, typename propType>
bool MinMaxProperty<nodeType, edgeType, propType>::holds(const Graph* g, node n) {
  return g->containsNode(n);
}

template <typename nodeType, typename edgeType, typename propType>
bool MinMaxProperty<nodeType, edgeType, propType>::holds(const Graph* g, edge e) {
  return g->containsEdge(e);
}

// ---- Registrations ----------------------------------------------------------

template <typename nodeType, typename edgeType, typename propType>
Graph* MinMaxProperty<nodeType, edgeType, propType>::findCachedGraph(unsigned int graphId) const {
  if (this->graph == nullptr)
    return nullptr;
  // The own graph is matched by id first, so the descendant search runs just for other ids. A null
  // result tells the callers that there is no registration left to end.
  if (this->graph->getId() == graphId)
    return this->graph;
  return this->graph->findDescendantGraph(graphId);
}

// Call this after erasing the entry, since an entry still in either map keeps the registration.
// For example, if graph 3 has a node and an edge entry, dropping the node entry leaves the
// listener in place, and dropping the edge entry later removes it.
template <typename nodeType, typename edgeType, typename propType>
void MinMaxProperty<nodeType, edgeType, propType>::releaseIfUnused(const Graph* g) {
  const unsigned int gi = g->getId();
  if (minMaxNode.count(gi) != 0 || minMaxEdge.count(gi) != 0)
    return;
  if (needGraphListener && g == this->graph)
    return;
  g->removeListener(this);
}

template <typename nodeType, typename edgeType, typename propType>
void MinMaxProperty<nodeType, edgeType, propType>::setNeedGraphListener(bool need) {
  // The flag is stored before the branch because releaseIfUnused reads it: with the old value
  // still true, the own graph would stay registered. Turning the need off keeps the registration
  // as long as a cached entry for the own graph depends on it.
  needGraphListener = need;
  if (this->graph == nullptr)
    return;
  if (need)
    this->graph->addListener(this);
  else
    releaseIfUnused(this->graph);
}

template <typename nodeType, typename edgeType, typename propType>
template <typename Elt>
void MinMaxProperty<nodeType, edgeType, propType>::clearEntries() {
  // Emptied first, so that each graph is released once the other half does
  // not need it either. A graph that is gone took its registration along.
  MapOf<Elt> dropped;
  dropped.swap(entries(Elt()));
  // With graphs 1 and 4 in the node map and graph 4 in the edge map, clearing the nodes releases
  // graph 1, unless it is the own graph and still needed, while graph 4 stays registered for its
  // edge entry.
  for (const auto& entry : dropped)
    if (Graph* g = findCachedGraph(entry.first))
      releaseIfUnused(g);
}

template <typename nodeType, typename edgeType, typename propType>
void MinMaxProperty<nodeType, edgeType, propType>::removeListenersAndClearNodeMap() {
  clearEntries<node>();
}

template <typename nodeType, typename edgeType, typename propType>
void MinMaxProperty<nodeType, edgeType, propType>::removeListenersAndClearEdgeMap() {
  clearEntries<edge>();
}

// ---- Graph events -----------------------------------------------------------

template <typename nodeType, typename edgeType, typename propType>
void MinMaxProperty<nodeType, edgeType, propType>::treatEvent(const Event& event) {
  // Events of other kinds are ignored. Handling a graph event can end the registration on the very
  // graph that sent it, because dropping the last entry releases that graph.
  const auto* graphEvent = dynamic_cast<const GraphEvent*>(&event);
  if (graphEvent == nullptr)
    return;
  switch (graphEvent->getType()) {
  case YMR_ADD_NODE:
  case YMR_ADD_NODES:
    clearEntries<node>();
    break;
  case YMR_ADD_EDGE:
  case YMR_ADD_EDGES:
    clearEntries<edge>();
    break;
  case YMR_DEL_NODE:
    elementDeleted(graphEvent->getGraph(), graphEvent->getNode());
    break;
  case YMR_DEL_EDGE:
    elementDeleted(graphEvent->getGraph(), graphEvent->getEdge());
    break;
  default:
    break;
  }
}

// Handles one graph's entry, so other graphs' entries wait for their own events. It reads the
// value of the departing element, which must therefore still be readable when the event arrives.
template <typename nodeType, typename edgeType, typename propType>
template <typename Elt>
void MinMaxProperty<nodeType, edgeType, propType>::elementDeleted(const Graph* g, Elt x) {
  auto& map = entries(Elt());
  auto it = map.find(g->getId());
  if (it == map.end())
    return;
  const ValueOf<Elt> oldV = valueOf(x);
  // For an entry (2, 9), losing a 5 changes nothing, while losing a 9 drops the entry even if
  // another element also holds 9, as duplicates are not counted. A departing NaN equals neither
  // extreme and keeps the entry.
  if (!(oldV == it->second.first || oldV == it->second.second))
    return;
  map.erase(it);
  releaseIfUnused(g);
}

// ---- Filling ----------------------------------------------------------------

template <typename nodeType, typename edgeType, typename propType>
template <typename Elt>
std::pair<typename MinMaxProperty<nodeType, edgeType, propType>::template ValueOf<Elt>,
          typename MinMaxProperty<nodeType, edgeType, propType>::template ValueOf<Elt>>
MinMaxProperty<nodeType, edgeType, propType>::computeExtremes(Graph* g) {
  bool found = false;
  // The default is a fallback answer and does not compete with the values: the first comparable
  // value replaces both extremes.
  ValueOf<Elt> minV = defaultOf(Elt());
  ValueOf<Elt> maxV = minV;
  {
    std::unique_ptr<Iterator<Elt>> it(elementsOf(g, Elt()));
    while (it->hasNext()) {
      const ValueOf<Elt> v = valueOf(it->next());
      if (!detail::takesPartInExtremes(v))
        continue;
      if (!found) {
        minV = maxV = v;
        found = true;
      } else if (v < minV) {
        // The else-if chain is enough because minV never exceeds maxV, so one value cannot extend
        // both ends. Values 5, 2, 9 give (5, 5), then (2, 5), then (2, 9).
        minV = v;
      } else if (v > maxV) {
        maxV = v;
      }
    }
  }
  // Without a comparable value the answer follows the default, which can
  // change without any event reaching the cache: such a pair is not kept.
  if (found && this->graph != nullptr && (g == this->graph || this->graph->isDescendantGraph(g))) {
    entries(Elt())[g->getId()] = std::make_pair(minV, maxV);
    g->addListener(this);
  }
  return std::make_pair(minV, maxV);
}

// Rescans the graph without looking for a cached pair and overwrites any entry there; getNodeMin
// and getNodeMax go through the lookup in extremes instead.
template <typename nodeType, typename edgeType, typename propType>
std::pair<typename nodeType::RealType, typename nodeType::RealType>
MinMaxProperty<nodeType, edgeType, propType>::computeMinMaxNode(Graph* g) {
  return computeExtremes<node>(g);
}

template <typename nodeType, typename edgeType, typename propType>
std::pair<typename edgeType::RealType, typename edgeType::RealType>
MinMaxProperty<nodeType, edgeType, propType>::computeMinMaxEdge(Graph* g) {
  return computeExtremes<edge>(g);
}

template <typename nodeType, typename edgeType, typename propType>
template <typename Elt>
std::pair<typename MinMaxProperty<nodeType, edgeType, propType>::template ValueOf<Elt>,
          typename MinMaxProperty<nodeType, edgeType, propType>::template ValueOf<Elt>>
MinMaxProperty<nodeType, edgeType, propType>::extremes(Graph* g) {
  if (g == nullptr)
    g = this->graph;
  if (g == nullptr)
    return std::make_pair(defaultOf(Elt()), defaultOf(Elt()));
  // Ids are looked up only for graphs of this hierarchy, which alone are cached.
  if (g == this->graph || this->graph->isDescendantGraph(g)) {
    auto& map = entries(Elt());
    auto it = map.find(g->getId());
    if (it != map.end())
      return it->second;
  }
  return computeExtremes<Elt>(g);
}

// The minimum and maximum share one entry, so asking for both scans a cacheable graph once. A
// graph whose pair is not kept is scanned again on each call.
template <typename nodeType, typename edgeType, typename propType>
typename nodeType::RealType MinMaxProperty<nodeType, edgeType, propType>::getNodeMin(Graph* g) {
  return extremes<node>(g).first;
}

template <typename nodeType, typename edgeType, typename propType>
typename nodeType::RealType MinMaxProperty<nodeType, edgeType, propType>::getNodeMax(Graph* g) {
  return extremes<node>(g).second;
}

template <typename nodeType, typename edgeType, typename propType>
typename edgeType::RealType MinMaxProperty<nodeType, edgeType, propType>::getEdgeMin(Graph* g) {
  return extremes<edge>(g).first;
}

template <typename nodeType, typename edgeType, typename propType>
typename edgeType::RealType MinMaxProperty<nodeType, edgeType, propType>::getEdgeMax(Graph* g) {
  return extremes<edge>(g).second;
}

// ---- Value changes ----------------------------------------------------------

template <typename nodeType, typename edgeType, typename propType>
template <typename Elt>
void MinMaxProperty<nodeType, edgeType, propType>::updateValue(Elt x, ValueOf<Elt> newValue) {
  auto& map = entries(Elt());
  if (map.empty())
    return;
  // Read from the property itself, so the new value must not have been stored yet; otherwise an
  // overwritten extreme would go unnoticed.
  const ValueOf<Elt> oldValue = valueOf(x);
  for (auto it = map.begin(); it != map.end();) {
    Graph* g = findCachedGraph(it->first);
    if (g == nullptr) {
      // The graph is gone, and with it the registration.
      it = map.erase(it);
      continue;
    }
    if (!holds(g, x)) {
      ++it;
      continue;
    }
    ValueOf<Elt>& minV = it->second.first;
    ValueOf<Elt>& maxV = it->second.second;
    // An extreme that is overwritten by a value that does not reach past it
    // (NaN included) leaves the true extreme unknown.
    if ((oldValue == minV && !(newValue <= minV)) || (oldValue == maxV && !(newValue >= maxV))) {
      it = map.erase(it);
      releaseIfUnused(g);
      continue;
    }
    // A NaN replacing an inner value fails both comparisons and leaves the pair as it is.
    if (newValue < minV)
      minV = newValue;
    if (newValue > maxV)
      maxV = newValue;
    ++it;
  }
}

template <typename nodeType, typename edgeType, typename propType>
void MinMaxProperty<nodeType, edgeType, propType>::updateNodeValue(node n, NodeValue newValue) {
  updateValue(n, newValue);
}

template <typename nodeType, typename edgeType, typename propType>
void MinMaxProperty<nodeType, edgeType, propType>::updateEdgeValue(edge e, EdgeValue newValue) {
  updateValue(e, newValue);
}

// The new value is not used: the entries are dropped and the next request scans the values then
// stored.
template <typename nodeType, typename edgeType, typename propType>
void MinMaxProperty<nodeType, edgeType, propType>::updateAllNodesValues(NodeValue) {
  clearEntries<node>();
}

template <typename nodeType, typename edgeType, typename propType>
void MinMaxProperty<nodeType, edgeType, propType>::updateAllEdgesValues(EdgeValue) {
  clearEntries<edge>();
}

} // namespace ymr
