// NumericProperty: the orderings of nodes and edges by their values (and by
// their ends' values), NaN sorted last.
#include <yelmora/NumericProperty.h>

#include <yelmora/Graph.h>
#include <yelmora/detail/VectorIterator.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace ymr {

namespace {

// A strict weak order on reals with every NaN after every number, so that a
// NaN value cannot break the sort.
bool lessWithNaNLast(double a, double b) {
  // `a` is tested first so that two NaNs compare as equivalent: (NaN, 1) and (NaN, NaN) give
  // false, (1, NaN) gives true.
  if (std::isnan(a))
    return false;
  if (std::isnan(b))
    return true;
  return a < b;
}

template <typename T, typename KeyLess>
Iterator<T>* sortedBy(std::vector<T> elements, KeyLess keyLess) {
  // The vector is this function's own, so sorting it leaves the graph's order alone; stability
  // keeps elements with equal keys in the order they came in.
  std::stable_sort(elements.begin(), elements.end(), keyLess);
  return detail::VectorIterator<T>::keeping(std::move(elements));
}

} // namespace

NumericProperty::~NumericProperty() = default;

Iterator<node>* NumericProperty::getSortedNodes(const Graph* sg) {
  if (sg == nullptr)
    sg = graph;
  // With neither an argument nor a graph of its own, the property yields an empty iterator, not a
  // null one.
  if (sg == nullptr)
    return detail::VectorIterator<node>::keeping({});
  // Each node's value is read once here, before sorting, whereas the edge orderings below read
  // values again at every comparison.
  std::vector<std::pair<double, node>> keyed;
  keyed.reserve(sg->numberOfNodes());
  for (node n : sg->nodes())
    keyed.emplace_back(getNodeDoubleValue(n), n);
  // Only the value is compared, so ties keep the graph's order: values 3, NaN, 1, 3 for nodes a,
  // b, c, d give c, a, d, b.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return lessWithNaNLast(a.first, b.first); });
  std::vector<node> nodes;
  nodes.reserve(keyed.size());
  for (const auto& entry : keyed)
    nodes.push_back(entry.second);
  return detail::VectorIterator<node>::keeping(std::move(nodes));
}

Iterator<edge>* NumericProperty::getSortedEdges(const Graph* sg) {
  if (sg == nullptr)
    sg = graph;
  if (sg == nullptr)
    return detail::VectorIterator<edge>::keeping({});
  // The comparator calls the getter during the sort, so the values must not change until it ends.
  return sortedBy(sg->edges(), [this](edge a, edge b) {
    return lessWithNaNLast(getEdgeDoubleValue(a), getEdgeDoubleValue(b));
  });
}

Iterator<edge>* NumericProperty::getSortedEdgesBySourceValue(const Graph* sg) {
  if (sg == nullptr)
    sg = graph;
  if (sg == nullptr)
    return detail::VectorIterator<edge>::keeping({});
  return sortedBy(sg->edges(), [this, sg](edge a, edge b) {
    // The keys are the values of the source nodes; the edges' own values play no part.
    return lessWithNaNLast(getNodeDoubleValue(sg->source(a)), getNodeDoubleValue(sg->source(b)));
  });
}

Iterator<edge>* NumericProperty::getSortedEdgesByTargetValue(const Graph* sg) {
  if (sg == nullptr)
    sg = graph;
  if (sg == nullptr)
    return detail::VectorIterator<edge>::keeping({});
  return sortedBy(sg->edges(), [this, sg](edge a, edge b) {
    return lessWithNaNLast(getNodeDoubleValue(sg->target(a)), getNodeDoubleValue(sg->target(b)));
  });
}

// Orders by source value, then by target value: the pairs (2, 5), (1, 9), (2, NaN), (2, 3) come
// out as (1, 9), (2, 3), (2, 5), (2, NaN).
Iterator<edge>* NumericProperty::getSortedEdgesByExtremitiesValues(const Graph* sg) {
  if (sg == nullptr)
    sg = graph;
  if (sg == nullptr)
    return detail::VectorIterator<edge>::keeping({});
  return sortedBy(sg->edges(), [this, sg](edge a, edge b) {
    const double sa = getNodeDoubleValue(sg->source(a));
    const double sb = getNodeDoubleValue(sg->source(b));
    if (lessWithNaNLast(sa, sb))
      return true;
    // Asking both ways round finds a tie even when both sources are NaN, which `sa == sb` would
    // miss; only a tie reaches the targets.
    if (lessWithNaNLast(sb, sa))
      return false;
    return lessWithNaNLast(getNodeDoubleValue(sg->target(a)), getNodeDoubleValue(sg->target(b)));
  });
}

} // namespace ymr
