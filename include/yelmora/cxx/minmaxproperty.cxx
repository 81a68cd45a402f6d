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

// ---- Graph events -----------------------------------------------------------

template <typename nodeType, typename edgeType, typename propType>
void MinMaxProperty<nodeType, edgeType, propType>::treatEvent(const Event& event) {
  const auto* graphEvent = dynamic_cast<const GraphEvent*>(&event);
  if (graphEvent == nullptr)
    return;
  switch (graphEvent->getType()) {
  case YMR_ADD_NODE:
  case YMR_ADD_NODES:
    removeListenersAndClearNodeMap();
    break;
  case YMR_ADD_EDGE:
  case YMR_ADD_EDGES:
    removeListenersAndClearEdgeMap();
    break;
  case YMR_DEL_NODE:
    nodeDeleted(graphEvent->getGraph(), graphEvent->getNode());
    break;
  case YMR_DEL_EDGE:
    edgeDeleted(graphEvent->getGraph(), graphEvent->getEdge());
    break;
  default:
    break;
  }
}

template <typename nodeType, typename edgeType, typename propType>
void MinMaxProperty<nodeType, edgeType, propType>::nodeDeleted(const Graph* g, node n) {
  const unsigned int sgi = g->getId();
  auto it = minMaxNode.find(sgi);
  if (it == minMaxNode.end())
    return;
  const NodeValue oldV = this->getNodeValue(n);
  if (!(oldV == it->second.first || oldV == it->second.second))
    return;
  minMaxNode.erase(it);
  if (minMaxEdge.count(sgi) == 0 && (!needGraphListener || g != this->graph))
    g->removeListener(this);
}

template <typename nodeType, typename edgeType, typename propType>
void MinMaxProperty<nodeType, edgeType, propType>::edgeDeleted(const Graph* g, edge e) {
  const unsigned int sgi = g->getId();
  auto it = minMaxEdge.find(sgi);
  if (it == minMaxEdge.end())
    return;
  const EdgeValue oldV = this->getEdgeValue(e);
  if (!(oldV == it->second.first || oldV == it->second.second))
    return;
  minMaxEdge.erase(it);
  if (minMaxNode.count(sgi) == 0 && (!needGraphListener || g != this->graph))
    g->removeListener(this);
}

template <typename nodeType, typename edgeType, typename propType>
void MinMaxProperty<nodeType, edgeType, propType>::removeListenersAndClearNodeMap() {
  for (const auto& entry : minMaxNode) {
    const unsigned int gi = entry.first;
    if (minMaxEdge.count(gi) != 0)
      continue;
    if (this->graph == nullptr)
      continue;
    if (gi == this->graph->getId()) {
      if (!needGraphListener)
        this->graph->removeListener(this);
    } else if (Graph* g = this->graph->findDescendantGraph(gi)) {
      g->removeListener(this);
    }
  }
  minMaxNode.clear();
}

template <typename nodeType, typename edgeType, typename propType>
void MinMaxProperty<nodeType, edgeType, propType>::removeListenersAndClearEdgeMap() {
  for (const auto& entry : minMaxEdge) {
    const unsigned int gi = entry.first;
    if (minMaxNode.count(gi) != 0)
      continue;
    if (this->graph == nullptr)
      continue;
    if (gi == this->graph->getId()) {
      if (!needGraphListener)
        this->graph->removeListener(this);
    } else if (Graph* g = this->graph->findDescendantGraph(gi)) {
      g->removeListener(this);
    }
  }
  minMaxEdge.clear();
}

template <typename nodeType, typename edgeType, typename propType>
void MinMaxProperty<nodeType, edgeType, propType>::setNeedGraphListener(bool need) {
  needGraphListener = need;
  if (this->graph == nullptr)
    return;
  if (need)
    this->graph->addListener(this);
  else
    releaseIfUnused(this->graph);
}

template <typename nodeType, typename edgeType, typename propType>
Graph* MinMaxProperty<nodeType, edgeType, propType>::findCachedGraph(unsigned int graphId) const {
  if (this->graph == nullptr)
    return nullptr;
  if (this->graph->getId() == graphId)
    return this->graph;
  return this->graph->findDescendantGraph(graphId);
}

template <typename nodeType, typename edgeType, typename propType>
void MinMaxProperty<nodeType, edgeType, propType>::releaseIfUnused(Graph* g) {
  const unsigned int gi = g->getId();
  if (minMaxNode.count(gi) != 0 || minMaxEdge.count(gi) != 0)
    return;
  if (needGraphListener && g == this->graph)
    return;
  g->removeListener(this);
}

// ---- Filling ----------------------------------------------------------------

template <typename nodeType, typename edgeType, typename propType>
std::pair<typename nodeType::RealType, typename nodeType::RealType>
MinMaxProperty<nodeType, edgeType, propType>::computeMinMaxNode(Graph* g) {
  bool found = false;
  NodeValue minV = this->getNodeDefaultValue();
  NodeValue maxV = minV;
  {
    std::unique_ptr<Iterator<node>> it(g->allNodes());
    while (it->hasNext()) {
      const NodeValue v = this->getNodeValue(it->next());
      if (!detail::takesPartInExtremes(v))
        continue;
      if (!found) {
        minV = maxV = v;
        found = true;
      } else if (v < minV) {
        minV = v;
      } else if (v > maxV) {
        maxV = v;
      }
    }
  }
  // Without a comparable value the answer follows the default, which can
  // change without any event reaching the cache: such a pair is not kept.
  if (found && this->graph != nullptr && (g == this->graph || this->graph->isDescendantGraph(g))) {
    minMaxNode[g->getId()] = std::make_pair(minV, maxV);
    g->addListener(this);
  }
  return std::make_pair(minV, maxV);
}

template <typename nodeType, typename edgeType, typename propType>
std::pair<typename edgeType::RealType, typename edgeType::RealType>
MinMaxProperty<nodeType, edgeType, propType>::computeMinMaxEdge(Graph* g) {
  bool found = false;
  EdgeValue minV = this->getEdgeDefaultValue();
  EdgeValue maxV = minV;
  {
    std::unique_ptr<Iterator<edge>> it(g->allEdges());
    while (it->hasNext()) {
      const EdgeValue v = this->getEdgeValue(it->next());
      if (!detail::takesPartInExtremes(v))
        continue;
      if (!found) {
        minV = maxV = v;
        found = true;
      } else if (v < minV) {
        minV = v;
      } else if (v > maxV) {
        maxV = v;
      }
    }
  }
  if (found && this->graph != nullptr && (g == this->graph || this->graph->isDescendantGraph(g))) {
    minMaxEdge[g->getId()] = std::make_pair(minV, maxV);
    g->addListener(this);
  }
  return std::make_pair(minV, maxV);
}

template <typename nodeType, typename edgeType, typename propType>
std::pair<typename nodeType::RealType, typename nodeType::RealType>
MinMaxProperty<nodeType, edgeType, propType>::nodeExtremes(Graph* g) {
  if (g == nullptr)
    g = this->graph;
  if (g == nullptr)
    return std::make_pair(this->getNodeDefaultValue(), this->getNodeDefaultValue());
  // Ids are looked up only for graphs of this hierarchy, which alone are cached.
  if (g == this->graph || this->graph->isDescendantGraph(g)) {
    auto it = minMaxNode.find(g->getId());
    if (it != minMaxNode.end())
      return it->second;
  }
  return computeMinMaxNode(g);
}

template <typename nodeType, typename edgeType, typename propType>
std::pair<typename edgeType::RealType, typename edgeType::RealType>
MinMaxProperty<nodeType, edgeType, propType>::edgeExtremes(Graph* g) {
  if (g == nullptr)
    g = this->graph;
  if (g == nullptr)
    return std::make_pair(this->getEdgeDefaultValue(), this->getEdgeDefaultValue());
  if (g == this->graph || this->graph->isDescendantGraph(g)) {
    auto it = minMaxEdge.find(g->getId());
    if (it != minMaxEdge.end())
      return it->second;
  }
  return computeMinMaxEdge(g);
}

template <typename nodeType, typename edgeType, typename propType>
typename nodeType::RealType MinMaxProperty<nodeType, edgeType, propType>::getNodeMin(Graph* g) {
  return nodeExtremes(g).first;
}

template <typename nodeType, typename edgeType, typename propType>
typename nodeType::RealType MinMaxProperty<nodeType, edgeType, propType>::getNodeMax(Graph* g) {
  return nodeExtremes(g).second;
}

template <typename nodeType, typename edgeType, typename propType>
typename edgeType::RealType MinMaxProperty<nodeType, edgeType, propType>::getEdgeMin(Graph* g) {
  return edgeExtremes(g).first;
}

template <typename nodeType, typename edgeType, typename propType>
typename edgeType::RealType MinMaxProperty<nodeType, edgeType, propType>::getEdgeMax(Graph* g) {
  return edgeExtremes(g).second;
}

// ---- Value changes ----------------------------------------------------------

template <typename nodeType, typename edgeType, typename propType>
void MinMaxProperty<nodeType, edgeType, propType>::updateNodeValue(node n, NodeValue newValue) {
  if (minMaxNode.empty())
    return;
  const NodeValue oldValue = this->getNodeValue(n);
  for (auto it = minMaxNode.begin(); it != minMaxNode.end();) {
    Graph* g = findCachedGraph(it->first);
    if (g == nullptr) {
      // The graph is gone, and with it the registration.
      it = minMaxNode.erase(it);
      continue;
    }
    if (!g->containsNode(n)) {
      ++it;
      continue;
    }
    NodeValue& minV = it->second.first;
    NodeValue& maxV = it->second.second;
    // An extreme that is overwritten by a value that does not reach past it
    // (NaN included) leaves the true extreme unknown.
    if ((oldValue == minV && !(newValue <= minV)) || (oldValue == maxV && !(newValue >= maxV))) {
      it = minMaxNode.erase(it);
      releaseIfUnused(g);
      continue;
    }
    if (newValue < minV)
      minV = newValue;
    if (newValue > maxV)
      maxV = newValue;
    ++it;
  }
}

template <typename nodeType, typename edgeType, typename propType>
void MinMaxProperty<nodeType, edgeType, propType>::updateEdgeValue(edge e, EdgeValue newValue) {
  if (minMaxEdge.empty())
    return;
  const EdgeValue oldValue = this->getEdgeValue(e);
  for (auto it = minMaxEdge.begin(); it != minMaxEdge.end();) {
    Graph* g = findCachedGraph(it->first);
    if (g == nullptr) {
      it = minMaxEdge.erase(it);
      continue;
    }
    if (!g->containsEdge(e)) {
      ++it;
      continue;
    }
    EdgeValue& minV = it->second.first;
    EdgeValue& maxV = it->second.second;
    if ((oldValue == minV && !(newValue <= minV)) || (oldValue == maxV && !(newValue >= maxV))) {
      it = minMaxEdge.erase(it);
      releaseIfUnused(g);
      continue;
    }
    if (newValue < minV)
      minV = newValue;
    if (newValue > maxV)
      maxV = newValue;
    ++it;
  }
}

template <typename nodeType, typename edgeType, typename propType>
void MinMaxProperty<nodeType, edgeType, propType>::updateAllNodesValues(NodeValue) {
  removeListenersAndClearNodeMap();
}

template <typename nodeType, typename edgeType, typename propType>
void MinMaxProperty<nodeType, edgeType, propType>::updateAllEdgesValues(EdgeValue) {
  removeListenersAndClearEdgeMap();
}

} // namespace ymr
