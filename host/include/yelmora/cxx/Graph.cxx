// Allocation-free incidence walks of Graph; included by Graph.h only.
namespace ymr {

template <typename F>
void Graph::forEachIncidentEdge(node n, F f) const {
  const NodeSlot* slot = nodeSlots.find(n.id);
  if (slot == nullptr)
    return;
  const Incidence* block = adjacency.data() + slot->offset;
  for (unsigned int i = 0; i < slot->size; ++i) {
    if (block[i].other == n && isSecondLoopEntry(block[i].e, i))
      continue;
    f(block[i].e);
  }
}

template <typename F>
void Graph::forEachNeighbour(node n, F f) const {
  const NodeSlot* slot = nodeSlots.find(n.id);
  if (slot == nullptr)
    return;
  const Incidence* block = adjacency.data() + slot->offset;
  for (unsigned int i = 0; i < slot->size; ++i) {
    if (block[i].other == n && isSecondLoopEntry(block[i].e, i))
      continue;
    f(block[i].other, block[i].e);
  }
}

} // namespace ymr
