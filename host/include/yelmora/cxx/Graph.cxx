// Allocation-free incidence walks of Graph; included by Graph.h only.
namespace ymr {

template <typename F>
void Graph::forEachIncidentEdge(node n, F f) const {
  store.forEachIncidence(n, [&f](node, edge e) { f(e); });
}

template <typename F>
void Graph::forEachNeighbour(node n, F f) const {
  store.forEachIncidence(n, [&f](node other, edge e) { f(other, e); });
}

} // namespace ymr
