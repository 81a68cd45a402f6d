// Allocation-free incidence walks of Graph; included by Graph.h only.
namespace ymr {

template <typename F>
void Graph::forEachIncidentEdge(node n, F f) const {
  const NodeSlot* slot = nodeSlots.find(n.id);
  if (slot == nullptr)
    return;
  const edge* block = adjacency.data() + slot->offset;
  const std::pair<node, node>* allEnds = root->edgeEnds.data();
  for (unsigned int i = 0; i < slot->size; ++i) {
    edge e = block[i];
    if (allEnds[e.id].first == allEnds[e.id].second && isSecondLoopEntry(e, i))
      continue;
    f(e);
  }
}

template <typename F>
void Graph::forEachNeighbour(node n, F f) const {
  const std::pair<node, node>* allEnds = root->edgeEnds.data();
  forEachIncidentEdge(n, [&](edge e) {
    const std::pair<node, node>& p = allEnds[e.id];
    f(p.first == n ? p.second : p.first, e);
  });
}

} // namespace ymr
