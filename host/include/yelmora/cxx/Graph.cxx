// Allocation-free incidence walks and the per-step queries of Graph;
// included by Graph.h only.
namespace ymr {

// The queries a walk asks once per step, inline so that they cost the table
// look-up alone.
inline bool Graph::containsNode(node n) const {
  return store.containsNode(n);
}
inline unsigned int Graph::degreeOf(node n) const {
  return store.degreeOf(n);
}

template <typename F>
void Graph::forEachIncidentEdge(node n, F f) const {
  store.forEachIncidence(n, [&f](node, edge e) { f(e); });
}

template <typename F>
void Graph::forEachNeighbour(node n, F f) const {
  store.forEachIncidence(n, [&f](node other, edge e) { f(other, e); });
}

} // namespace ymr
