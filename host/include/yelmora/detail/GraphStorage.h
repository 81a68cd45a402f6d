// GraphStorage: a graph's elements, held in a store of its own or as a view
// of its parent's. As a user of Graph you do not deal with it directly.
#ifndef YELMORA_DETAIL_GRAPHSTORAGE_H
#define YELMORA_DETAIL_GRAPHSTORAGE_H

#include <yelmora/GraphElements.h>
#include <yelmora/Iterator.h>
#include <yelmora/detail/IncidenceStore.h>
#include <yelmora/detail/IncidenceView.h>

#include <cstddef>
#include <vector>

namespace ymr {
namespace detail {

/// The one interface through which Graph reaches its elements: while the
/// view is active (viewOf(), viewOfInduced()) every query and leave goes to
/// it, otherwise to the store of its own; the first join (or reservation)
/// turns a view into a store of its own with the same content (see
/// IncidenceView::materialize()). Queries, orders and costs are those of
/// IncidenceStore and IncidenceView; the view's rules about its source hold.
///
/// Not copyable: a copy is made explicitly, with copyFrom().
class GraphStorage {
public:
  /// Empty, reading edge ends from `ends`, which must outlive it.
  explicit GraphStorage(const IncidenceStore::EndsTable& ends) : own(ends) {}
  GraphStorage(const GraphStorage&) = delete;
  GraphStorage& operator=(const GraphStorage&) = delete;

  /// Whether the elements are a view of another storage's store.
  bool isView() const { return view.source() != nullptr; }
  /// The store of its own (empty while a view) and the view (inactive
  /// otherwise), read-only.
  const IncidenceStore& store() const { return own; }
  const IncidenceView& viewed() const { return view; }

  bool containsNode(node n) const { return isView() ? view.containsNode(n) : own.containsNode(n); }
  bool containsEdge(edge e) const { return isView() ? view.containsEdge(e) : own.containsEdge(e); }
  unsigned int numberOfNodes() const {
    return isView() ? view.numberOfNodes() : own.numberOfNodes();
  }
  unsigned int numberOfEdges() const {
    return isView() ? view.numberOfEdges() : own.numberOfEdges();
  }
  unsigned int degreeOf(node n) const { return isView() ? view.degreeOf(n) : own.degreeOf(n); }
  const std::vector<node>& nodes() const { return isView() ? view.nodes() : own.nodes(); }
  const std::vector<edge>& edges() const { return isView() ? view.edges() : own.edges(); }
  std::size_t incidenceEntries() const {
    return isView() ? view.incidenceEntries() : own.incidenceEntries();
  }
  template <typename F>
  void forEachIncidence(node n, F&& f) const {
    if (isView())
      view.forEachIncidence(n, f);
    else
      own.forEachIncidence(n, f);
  }
  Iterator<node>* newNeighbourIterator(node n) const {
    return isView() ? view.newNeighbourIterator(n) : own.newNeighbourIterator(n);
  }
  Iterator<edge>* newIncidentEdgeIterator(node n) const {
    return isView() ? view.newIncidentEdgeIterator(n) : own.newIncidentEdgeIterator(n);
  }
  bool lastIncidence(node n, IncidenceStore::Incidence& entry, unsigned int& index) const {
    return isView() ? view.lastIncidence(n, entry, index) : own.lastIncidence(n, entry, index);
  }

  /// Shows every element of `source`'s store (`source` not a view); this
  /// storage must be empty. `fresh`: the source never gains an edge it held
  /// before (see IncidenceView).
  void viewOf(const GraphStorage& source, bool fresh);
  /// Shows the part of `source`'s store (`source` not a view) induced by
  /// `chosen`; this storage must be empty. `spare`: as for
  /// IncidenceView::viewOfInduced().
  void viewOfInduced(const GraphStorage& source, const std::vector<node>& chosen,
                     std::vector<node>* spare, bool fresh);
  void viewOfInduced(const GraphStorage& source, const std::vector<node>& chosen, bool fresh) {
    viewOfInduced(source, chosen, nullptr, fresh);
  }
  /// Makes an induced view's edge list now, if it is still to be made
  /// (nothing otherwise): to be called for every view of a store before the
  /// store loses an edge, and for a view before an edge of it is reversed
  /// (see IncidenceView::settleEdgeList()).
  void settleLists() const {
    if (isView())
      view.settleEdgeList();
  }
  /// Turns a view into a store of its own with the same content (nothing
  /// for a store of its own). A failure leaves the view as it was.
  void materialize();
  /// Replaces the content with a store of its own holding that of `source`,
  /// another storage reading the same ends table: IncidenceStore::copyFrom()
  /// for a store, a view's content with its blocks laid out in edge order.
  void copyFrom(const GraphStorage& source);

  void reserveNodes(std::size_t extra, std::size_t idSpan) {
    materialize();
    own.reserveNodes(extra, idSpan);
  }
  void joinNode(node n) {
    materialize();
    own.joinNode(n);
  }
  void joinNodes(const std::vector<node>& fresh, std::size_t idSpan) {
    materialize();
    own.joinNodes(fresh, idSpan);
  }
  void joinEdge(edge e) {
    materialize();
    own.joinEdge(e);
  }
  void joinEdges(const std::vector<edge>& fresh, std::size_t idSpan);
  /// IncidenceStore::joinInducedEdges() from `source`, a store or a view.
  const std::vector<edge>& joinInducedEdges(const GraphStorage& source, std::size_t idSpan);

  /// As IncidenceStore's; a view ignores the hint.
  bool leaveEdge(edge e, node end = node(), node other = node(), unsigned int index = 0) {
    return isView() ? view.leaveEdge(e) : own.leaveEdge(e, end, other, index);
  }
  bool leaveLastEdge(node n, edge& e) {
    return isView() ? view.leaveLastEdge(n, e) : own.leaveLastEdge(n, e);
  }
  void leaveAllEdges(node n) {
    if (isView())
      view.leaveAllEdges(n);
    else
      own.leaveAllEdges(n);
  }
  void leaveNode(node n) {
    if (isView())
      view.leaveNode(n);
    else
      own.leaveNode(n);
  }
  /// Removes `n`, present, with its incident edges: leaveAllEdges() and then
  /// leaveNode(), which a view does without touching a bit per edge.
  void leaveNodeAndEdges(node n) {
    if (isView()) {
      view.leaveNodeAndEdges(n);
    } else {
      own.leaveAllEdges(n);
      own.leaveNode(n);
    }
  }
  /// As IncidenceStore's; nothing for a view, which has no arena.
  void compactIfSparse() {
    if (!isView())
      own.compactIfSparse();
  }
  /// As IncidenceStore's; nothing for a view, whose source's records follow
  /// the reversal.
  void reverseEdge(edge e) {
    if (!isView())
      own.reverseEdge(e);
  }

private:
  IncidenceStore own;
  IncidenceView view;
};

} // namespace detail
} // namespace ymr

#endif // YELMORA_DETAIL_GRAPHSTORAGE_H
