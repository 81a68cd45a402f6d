// IncidenceStore: the nodes, edges and incidence blocks of one graph, without
// the hierarchy or events. As a user of Graph you do not deal with it directly.
#ifndef YELMORA_DETAIL_INCIDENCESTORE_H
#define YELMORA_DETAIL_INCIDENCESTORE_H

#include <yelmora/GraphElements.h>
#include <yelmora/Iterator.h>
#include <yelmora/detail/HugePages.h>
#include <yelmora/detail/IdTable.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ymr {
namespace detail {

/// The element storage of one graph: the list of its nodes and of its edges,
/// one record per node and per edge in IdTables, and the incidence blocks of
/// all nodes end to end in one arena. It sends nothing and knows no other
/// graph; Graph orders its operations across the hierarchy.
///
/// The ends of an edge come from `ends`, the hierarchy's table indexed by edge
/// id, which the store reads and never changes or owns. The callers keep the
/// rules (checked by assertions only): a node joins only while absent; an edge
/// joins only while absent, with both its ends present and its ends in the
/// table; a node leaves only once it has no incident edge left.
///
/// Orders: nodes() and edges() list the elements in the order they joined;
/// a leaving element leaves the others' order as it was. A node's
/// incidences (the walks and iterators) follow the order in which its edges
/// joined, with the same replacement by the block's last; a loop is listed
/// once although degreeOf() counts it twice. copyFrom() keeps every order of
/// its source; joinInducedEdges() lists the edges grouped by source, in node
/// order.
///
/// Cost: containsNode, containsEdge and degreeOf are one table lookup;
/// joining or leaving a node or an edge is O(1) amortised. A leaving element
/// leaves a gap in its list, which the next nodes() (edges()) closes in one
/// pass over the list from the first gap; so these two accessors, although
/// const, may write, and a store must not be read from two threads at once
/// after a removal. Joining or leaving an edge also keeps its incidences
/// O(1) amortised (a block that outgrows its
/// room moves to the end of the arena, which is squeezed by compactIfSparse()
/// once holes outweigh entries); a walk is O(degree) and allocates nothing.
/// Memory, with dense tables: 20 bytes per node and 32 per edge.
///
/// Views: viewOf() makes a store that reads its source's blocks instead of
/// copying them, and keeps of its own only which nodes and edges it still
/// holds and their degrees (4 bytes per node id and one bit per edge id);
/// viewOfInduced() the same for an induced part of its source, whose lists
/// then keep the order of joinInducedEdges().
/// A view answers every query and loses elements in O(1) per edge; the first
/// join (or reservation) turns it into a store of its own with the same
/// content, its blocks laid out in edge order. Its source must be a store of
/// its own that outlives it and that loses an element only after the view
/// lost it (a graph's sub-graphs lose elements before the graph does). In a
/// view the incidences follow the source's blocks, so removals elsewhere in
/// the source may reorder them; orders of nodes and edges are as above.
///
/// Not copyable: a copy is made explicitly, with copyFrom().
class IncidenceStore {
public:
  /// The ends of every edge of the hierarchy, indexed by edge id.
  using EndsTable = std::vector<std::pair<node, node>>;

  /// One entry of a node's incidence block: the edge and its other end (the
  /// node itself for a loop). Keeping the other end here spares a walk over
  /// the neighbours a read of the ends table per step.
  struct Incidence {
    edge e;
    node other;
  };

  /// An empty store reading edge ends from `ends`, which must outlive it.
  explicit IncidenceStore(const EndsTable& ends) : ends(&ends) {}
  IncidenceStore(const IncidenceStore&) = delete;
  IncidenceStore& operator=(const IncidenceStore&) = delete;

  bool containsNode(node n) const {
    if (base != nullptr)
      return n.id < viewDegree.size() && viewDegree[n.id] != NOT_IN_VIEW;
    return nodeSlots.find(n.id) != nullptr;
  }
  bool containsEdge(edge e) const {
    if (base != nullptr)
      return e.id < viewEdgeSpan && (viewEdges[e.id / 64] >> (e.id % 64) & 1) != 0;
    return edgeSlots.find(e.id) != nullptr;
  }
  unsigned int numberOfNodes() const {
    if (base != nullptr)
      return viewNodeCount;
    return static_cast<unsigned int>(nodeList.size() - nodeGaps);
  }
  unsigned int numberOfEdges() const {
    if (base != nullptr)
      return viewEdgeCount;
    return static_cast<unsigned int>(edgeList.size() - edgeGaps);
  }
  /// Edge ends at `n`: a loop counts twice; 0 for an absent node.
  unsigned int degreeOf(node n) const {
    if (base != nullptr)
      return containsNode(n) ? viewDegree[n.id] : 0;
    const NodeSlot* slot = nodeSlots.find(n.id);
    return slot == nullptr ? 0 : slot->size;
  }
  /// The nodes (edges) in the order described above; valid until the next change.
  const std::vector<node>& nodes() const {
    if (base != nullptr)
      return viewNodes();
    if (nodeGaps != 0)
      closeNodeGaps();
    return nodeList;
  }
  const std::vector<edge>& edges() const {
    if (base != nullptr)
      return viewEdgeList();
    if (edgeGaps != 0)
      closeEdgeGaps();
    return edgeList;
  }
  /// Entries held in the arena (a loop has two), and its length including
  /// holes; a view has no arena and answers its entries for both.
  std::size_t incidenceEntries() const {
    return base != nullptr ? 2 * std::size_t(viewEdgeCount) : adjacencyEntries;
  }
  std::size_t arenaSize() const { return base != nullptr ? incidenceEntries() : adjacency.size(); }
  /// Whether this store is a view (see the class).
  bool isView() const { return base != nullptr; }

  /// Calls f(other, e) for every edge e incident to `n`, loops once, without
  /// allocating; nothing for an absent node. `f` must not change the store.
  template <typename F>
  void forEachIncidence(node n, F&& f) const {
    if (base == nullptr)
      walkBlock(n, nullptr, f);
    else if (containsNode(n))
      base->walkBlock(n, this, f);
  }
  /// Numbers the connected components, edge directions ignored: afterwards
  /// `component[i]` is the number of the component of nodes()[i], components
  /// numbered 0, 1, ... by their first node in node order. `frontier` is
  /// working space; both vectors are resized to numberOfNodes() and keep
  /// their capacity, so that a caller may reuse them. Returns the number of
  /// components. O(nodes + incidences), plus the id span while the node
  /// records are dense. Large dense stores are numbered over the bulk
  /// threads (the same numbers), with one more array of the id span;
  /// otherwise nothing is allocated beyond the two vectors.
  unsigned int numberComponents(std::vector<unsigned int>& component,
                                std::vector<unsigned int>& frontier) const;
  /// New iterators, owned by the caller, over the other ends (the edges) of
  /// the forEachIncidence() walk; empty for an absent node. They must not be
  /// used after the store changes.
  Iterator<node>* newNeighbourIterator(node n) const;
  Iterator<edge>* newIncidentEdgeIterator(node n) const;
  /// The last entry of `n`'s block and its index there; false when `n` is
  /// absent or has no incident edge. Removing edges from the last one down
  /// moves no entry.
  bool lastIncidence(node n, Incidence& entry, unsigned int& index) const;

  /// Makes this store, which must be empty and read the same ends table, a
  /// view of `source`, a store of its own (see the class): O(node id span +
  /// edge id span / 64), spread over the bulk threads.
  void viewOf(const IncidenceStore& source);
  /// Makes this store, which must be empty and read the same ends table, a
  /// view of the part of `source` (a store of its own) induced by `chosen`,
  /// nodes of `source`: those nodes in that order (a repeat counts once) and
  /// every edge of `source` between two of them, listed as
  /// joinInducedEdges() lists them. O(node id span + the chosen nodes'
  /// degrees in `source`), spread over the bulk threads.
  void viewOfInduced(const IncidenceStore& source, const std::vector<node>& chosen);
  /// Turns a view into a store of its own with the same content (nothing
  /// for a store of its own). A failure leaves the view as it was.
  void materialize();

  /// Prepares the node tables for `extra` more nodes with ids below `idSpan`.
  void reserveNodes(std::size_t extra, std::size_t idSpan);
  void joinNode(node n);
  /// Joins every node of `fresh` (distinct, all absent), ids below `idSpan`.
  void joinNodes(const std::vector<node>& fresh, std::size_t idSpan);
  void joinEdge(edge e);
  /// Joins every edge of `fresh` (distinct, all absent), laying the blocks
  /// they touch out end to end at their new size; node ids below `idSpan`.
  /// Throws std::length_error past 2^32 arena entries.
  void joinEdges(const std::vector<edge>& fresh, std::size_t idSpan);
  /// In a store that holds nodes of `source` and no edge, joins every edge of
  /// `source` between two of its nodes, each once; node ids below `idSpan`.
  /// Returns the edge list. Both stores must read the same ends table.
  const std::vector<edge>& joinInducedEdges(const IncidenceStore& source, std::size_t idSpan);
  /// Removes `e` and its two entries; false (and nothing changes) when `e` is
  /// absent. Its ends are read from the table, or, given `end` valid, from the
  /// hint that e's entry at `index` in the block of `end` has the other end
  /// `other` (a hint that no longer holds is ignored). The entry of a node's
  /// last incidence moves into the freed place.
  bool leaveEdge(edge e, node end = node(), node other = node(), unsigned int index = 0);
  /// Removes the edge of `n`'s last incidence, as leaveEdge given that entry
  /// would, and names it in `e`; false (and nothing changes) when `n` is
  /// absent or has no incident edge. Calling it until false and then
  /// leaveNode(n) removes a node and its edges in the order in which
  /// lastIncidence and leaveEdge would, with one look-up of `n` per edge.
  bool leaveLastEdge(node n, edge& e);
  /// Removes every edge incident to `n`, as calling leaveLastEdge() until
  /// false would; O(degree), in a view O(degree in its source).
  void leaveAllEdges(node n);
  /// Removes `n`, which must be present without incident edges.
  void leaveNode(node n);
  /// Squeezes the holes out of the arena once they outweigh the entries
  /// (more than 4 times as long plus 4096); orders stay.
  void compactIfSparse();
  /// Replaces the content with that of `source`, another store reading the
  /// same ends table: orders and positions included, the blocks packed end
  /// to end.
  void copyFrom(const IncidenceStore& source);
  /// Follows a swap of the ends of `e` (present) in the ends table.
  void reverseEdge(edge e);

private:
  template <typename T>
  class BlockIterator;

  // One per node: its position in nodeList and its block of incident edges
  // in `adjacency` (a loop sits there twice, once per end).
  struct NodeSlot {
    unsigned int pos;
    unsigned int offset;
    unsigned int size;
    unsigned int capacity;
  };
  // One per edge: its position in edgeList and in the blocks of its source
  // and target, so that removal is a swap with the block's last.
  struct EdgeSlot {
    unsigned int pos;
    unsigned int srcPos;
    unsigned int tgtPos;
  };

  /// A view's degree of a node it lacks.
  static constexpr unsigned int NOT_IN_VIEW = 4294967295u;

  const std::pair<node, node>& endsOf(edge e) const { return (*ends)[e.id]; }
  // Calls f(other, e) for each entry of n's block but a loop's second, and
  // with `view` only for the edges that view holds; nothing for an absent node.
  template <typename F>
  void walkBlock(node n, const IncidenceStore* view, F& f) const {
    const NodeSlot* slot = nodeSlots.find(n.id);
    if (slot == nullptr)
      return;
    const Incidence* block = adjacency.data() + slot->offset;
    // A walk goes on to the neighbours next, and each one's record (and a
    // view's degree of it) is most likely a cache miss: asked for together,
    // they arrive together.
    const NodeSlot* records = nodeSlots.denseRecords();
    for (unsigned int i = 0; i < slot->size; ++i) {
      if (records != nullptr)
        __builtin_prefetch(records + block[i].other.id);
      if (view != nullptr)
        __builtin_prefetch(view->viewDegree.data() + block[i].other.id);
    }
    for (unsigned int i = 0; i < slot->size; ++i) {
      const Incidence& entry = block[i];
      if ((view != nullptr && !view->containsEdge(entry.e)) ||
          (entry.other == n && isSecondLoopEntry(entry.e, i)))
        continue;
      f(entry.other, entry.e);
    }
  }
  // The part of n's block (this a store of its own) inside an induced part:
  // passes over the entries whose other end fails isMember(other) and, with
  // `view`, the edges the view lacks; calls take(e, other) for each edge n is
  // the source of (a loop once, other being n) and returns the entries kept
  // (a loop's two), n's degree in that part.
  template <typename Member, typename Take>
  unsigned int walkInducedBlock(node n, const IncidenceStore* view, const Member& isMember,
                                Take&& take) const;
  // The id spans of `source`'s nodes and of the ends table, which a view of
  // it covers.
  std::size_t viewSpan(const IncidenceStore& source) const;
  // A view's lists, filtered from its source's (or their own) when stale.
  const std::vector<node>& viewNodes() const;
  const std::vector<edge>& viewEdgeList() const;
  // Forgets the view and its lists; the store is then empty and its own.
  void dropView();
  // Exchanges the whole content with `other` (same ends table).
  void swapContent(IncidenceStore& other) noexcept;
  // A loop's second entry is the one at its target position.
  bool isSecondLoopEntry(edge e, unsigned int index) const {
    return edgeSlots.find(e.id)->tgtPos == index;
  }
  // Squeeze the gaps that leaving elements left in the lists, updating the
  // positions of the elements that move.
  void closeNodeGaps() const;
  void closeEdgeGaps() const;
  void reserveIncidences(NodeSlot& slot, unsigned int extra, bool exact);
  // numberComponents() with dense records, spread over `parts` threads.
  unsigned int numberComponentsInParts(std::vector<unsigned int>& component,
                                       std::vector<unsigned int>& frontier,
                                       unsigned int parts) const;
  // A view's numbering, with the same numbers.
  unsigned int numberViewComponents(std::vector<unsigned int>& component,
                                    std::vector<unsigned int>& frontier) const;
  // The one-thread numbering, a breadth-first walk by id below `span` over
  // the blocks of `blocks`, counting the edges e with keep(e).
  template <typename Keep>
  unsigned int numberByBreadth(std::vector<unsigned int>& component,
                               std::vector<unsigned int>& frontier, std::size_t span,
                               const IncidenceStore& blocks, const Keep& keep) const;
  // The numbering by union over node ids below `span`; forEachOther(id, f)
  // calls f(other id) for each incidence of node `id`.
  template <typename Walk>
  unsigned int numberByUnion(std::vector<unsigned int>& component,
                             std::vector<unsigned int>& frontier, unsigned int parts,
                             std::size_t span, const Walk& forEachOther) const;
  // joinEdges() once every touched block has room, `extra[id]` new entries
  // for node id: the records and entries of `fresh` written straight into
  // the dense tables, spread over the bulk threads. False, with nothing
  // done, when a table is sparse.
  bool fillDense(const std::vector<edge>& fresh, const std::vector<unsigned int>& extra);
  unsigned int appendIncidence(node n, edge e, node other);
  void removeIncidence(node n, unsigned int index);
  void dropEdgeRecord(edge e, const EdgeSlot& slot);
  std::pair<node, node> endsFromEntry(edge e, const EdgeSlot& slot, node end, node other,
                                      unsigned int index) const;

  const EndsTable* ends;
  // The element lists with the gaps of the elements that left since the last
  // nodes() or edges(); a record's `pos` indexes them, gaps included. A gap
  // keeps its old entry: an entry counts only while its element's record
  // names its position. Mutable for the closing of the gaps, see the class.
  mutable std::vector<node> nodeList;
  mutable std::vector<edge> edgeList;
  mutable std::size_t nodeGaps = 0;
  mutable std::size_t edgeGaps = 0;
  mutable std::size_t firstNodeGap = 0;
  mutable std::size_t firstEdgeGap = 0;
  mutable IdTable<NodeSlot> nodeSlots;
  mutable IdTable<EdgeSlot> edgeSlots;
  // The incidence blocks of all nodes, end to end; a block that outgrows its
  // capacity moves to the end, and the holes left behind are squeezed out
  // once they outweigh the live entries.
  using Arena = std::vector<Incidence, UntouchedAllocator<Incidence>>;
  Arena adjacency;
  std::size_t adjacencyEntries = 0;

  // A view's state: its source (null for a store of its own), the degree of
  // each node id it holds (NOT_IN_VIEW otherwise), one bit per edge id it
  // holds, and its counts. A view keeps its lists in nodeList and edgeList,
  // rebuilt from its source's when marked stale.
  const IncidenceStore* base = nullptr;
  std::vector<unsigned int, UntouchedAllocator<unsigned int>> viewDegree;
  std::vector<std::uint64_t, UntouchedAllocator<std::uint64_t>> viewEdges;
  std::size_t viewEdgeSpan = 0;
  unsigned int viewNodeCount = 0;
  unsigned int viewEdgeCount = 0;
  mutable bool viewNodesStale = false;
  mutable bool viewEdgesStale = false;
  // Whether the view's lists keep an order of their own (an induced view's),
  // which stale lists then keep by filtering themselves rather than their
  // source's.
  bool viewOwnOrder = false;
};

} // namespace detail
} // namespace ymr

#endif // YELMORA_DETAIL_INCIDENCESTORE_H
