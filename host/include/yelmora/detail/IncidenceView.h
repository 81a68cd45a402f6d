// IncidenceView: a graph's elements as a subset of another graph's store,
// read in place. As a user of Graph you do not deal with it directly.
#ifndef YELMORA_DETAIL_INCIDENCEVIEW_H
#define YELMORA_DETAIL_INCIDENCEVIEW_H

#include <yelmora/GraphElements.h>
#include <yelmora/Iterator.h>
#include <yelmora/detail/HugePages.h>
#include <yelmora/detail/IncidenceStore.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ymr {
namespace detail {

/// The elements of a graph that holds a part of its parent's store: it reads
/// the source store's blocks instead of copying them, and keeps of its own
/// only which nodes and edges it still holds and their degrees (4 bytes per
/// node id and one bit per edge id). viewOf() shows every element of the
/// source, viewOfInduced() an induced part of it, whose lists then keep the
/// order of IncidenceStore::joinInducedEdges().
///
/// A view answers every query of a store and loses elements in O(1) per
/// edge; it never gains any: materialize() makes a store of its own with the
/// same content, its blocks laid out in edge order. Its source must be a
/// store that outlives it and that loses an element only after the view
/// lost it (a graph's sub-graphs lose elements before the graph does). In a
/// view the incidences follow the source's blocks, so removals elsewhere in
/// the source may reorder them; nodes() and edges() keep the source's order
/// (an induced view's own), less the elements that left.
///
/// An inactive view (source() null) holds nothing.
class IncidenceView {
public:
  IncidenceView() = default;
  IncidenceView(const IncidenceView&) = delete;
  IncidenceView& operator=(const IncidenceView&) = delete;

  /// The store the view reads; null while inactive.
  const IncidenceStore* source() const { return base; }

  bool containsNode(node n) const {
    return n.id < viewDegree.size() && viewDegree[n.id] != NOT_IN_VIEW;
  }
  bool containsEdge(edge e) const {
    return e.id < viewEdgeSpan && (viewEdges[e.id / 64] >> (e.id % 64) & 1) != 0;
  }
  unsigned int numberOfNodes() const { return viewNodeCount; }
  unsigned int numberOfEdges() const { return viewEdgeCount; }
  /// Edge ends at `n`: a loop counts twice; 0 for an absent node.
  unsigned int degreeOf(node n) const { return containsNode(n) ? viewDegree[n.id] : 0; }
  /// The nodes (edges) in the order described above; valid until the next
  /// change. Filtered from the source's lists (or their own) when stale, so
  /// that these two accessors, although const, may write.
  const std::vector<node>& nodes() const;
  const std::vector<edge>& edges() const;
  /// Twice the edges: the entries a store with this content would hold.
  std::size_t incidenceEntries() const { return 2 * std::size_t(viewEdgeCount); }
  /// The node ids the view covers: every node it holds is below it.
  std::size_t nodeSpan() const { return viewDegree.size(); }
  /// The edges the view holds, for the source's walks.
  EdgeBits edgeBits() const { return EdgeBits{viewEdges.data(), viewEdgeSpan, viewEdgeCount}; }

  /// Calls f(other, e) for every edge e incident to `n` that the view holds,
  /// loops once, without allocating; nothing for an absent node.
  template <typename F>
  void forEachIncidence(node n, F&& f) const {
    if (containsNode(n))
      base->walkBlock(n, Filter{this}, f);
  }
  /// As IncidenceStore's, over the forEachIncidence() walk.
  Iterator<node>* newNeighbourIterator(node n) const;
  Iterator<edge>* newIncidentEdgeIterator(node n) const;
  /// The last entry of the source's block of `n` that the view holds and its
  /// index there (a loop is found at its first entry, as in the walks);
  /// false when `n` is absent or has no incident edge in the view.
  bool lastIncidence(node n, IncidenceStore::Incidence& entry, unsigned int& index) const;

  /// Makes this view, which must be inactive, show every element of
  /// `source`: O(node id span + edge id span / 64), spread over the bulk
  /// threads.
  void viewOf(const IncidenceStore& source);
  /// Makes this view, which must be inactive, show the part of `source`
  /// induced by `chosen`, nodes of `source`: those nodes in that order (a
  /// repeat counts once) and every edge of `source` between two of them,
  /// listed as IncidenceStore::joinInducedEdges() lists them. O(node id span
  /// + the chosen nodes' degrees in `source`), spread over the bulk threads.
  void viewOfInduced(const IncidenceStore& source, const std::vector<node>& chosen);
  /// Fills `into`, an empty store reading the source's ends table, with the
  /// view's content, its blocks laid out in edge order; the view stays as it
  /// is.
  void materialize(IncidenceStore& into) const;
  /// Forgets the source and every element: the view becomes inactive.
  void dropView();

  /// Removes `e`; false (and nothing changes) when the view lacks it. Its
  /// ends come from the ends table, which gives the two degrees to lower.
  bool leaveEdge(edge e);
  /// Removes the edge of `n`'s last incidence in the view and names it in
  /// `e`; false when there is none.
  bool leaveLastEdge(node n, edge& e);
  /// Removes every edge incident to `n`, as calling leaveLastEdge() until
  /// false would; O(degree in the source).
  void leaveAllEdges(node n);
  /// Removes `n`, which must be present without incident edges.
  void leaveNode(node n);

private:
  // The filter of the source's walks: the edges the view holds; the view's
  // degree of each neighbour is asked for with the neighbour's record.
  struct Filter {
    const IncidenceView* view;
    bool holds(edge e) const { return view->containsEdge(e); }
    void prefetch(node other) const { __builtin_prefetch(view->viewDegree.data() + other.id); }
  };

  /// The degree of a node the view lacks.
  static constexpr unsigned int NOT_IN_VIEW = 4294967295u;

  // The id spans of `source`'s nodes and of the ends table, which a view of
  // it covers.
  static std::size_t viewSpan(const IncidenceStore& source);
  void dropEdge(edge e) { viewEdges[e.id / 64] &= ~(std::uint64_t(1) << (e.id % 64)); }

  // The source (null while inactive), the degree of each node id the view
  // holds (NOT_IN_VIEW otherwise), one bit per edge id it holds, and its
  // counts.
  const IncidenceStore* base = nullptr;
  std::vector<unsigned int, UntouchedAllocator<unsigned int>> viewDegree;
  std::vector<std::uint64_t, UntouchedAllocator<std::uint64_t>> viewEdges;
  std::size_t viewEdgeSpan = 0;
  unsigned int viewNodeCount = 0;
  unsigned int viewEdgeCount = 0;
  // The lists, rebuilt from the source's when marked stale.
  mutable std::vector<node> nodeList;
  mutable std::vector<edge> edgeList;
  mutable bool viewNodesStale = false;
  mutable bool viewEdgesStale = false;
  // Whether the lists keep an order of their own (an induced view's), which
  // stale lists then keep by filtering themselves rather than the source's.
  bool viewOwnOrder = false;
};

} // namespace detail
} // namespace ymr

#endif // YELMORA_DETAIL_INCIDENCEVIEW_H
