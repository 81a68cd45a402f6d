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
/// one 8-byte record per node id, {where the node's block starts, its degree
/// in the view or the mark of a node it lacks}. viewOf() shows every element
/// of the source, viewOfInduced() an induced part of it, whose lists then
/// keep the order of IncidenceStore::joinInducedEdges().
///
/// Which edges it holds: made with `fresh` (its source never gains an edge
/// it held before the view was made, as a root never does, since edge ids
/// are not reused), a view holds an edge of its source made before it while
/// it holds both ends, so that it needs nothing per edge as long as it loses
/// only nodes with their edges (leaveNodeAndEdges()). Its first loss of an
/// edge alone, or a view made without `fresh`, keeps one bit per edge id
/// instead.
///
/// Where the blocks are: while the source's blocks lie end to end in id
/// order (as a bulk addition lays them out) and the source has not changed
/// since (IncidenceStore::blockVersion()), a node's record gives its block,
/// which ends where the next id's starts: a walk reads one record and the
/// block. Otherwise it reads the source's node record as well.
///
/// A view answers every query of a store and loses elements in O(1) per
/// edge (a node with its edges in O(degree in the source)); it never gains
/// any: materialize() makes a store of its own with the same content, its
/// blocks laid out in edge order. Its source must be a store that outlives
/// it and that loses an element only after the view lost it (a graph's
/// sub-graphs lose elements before the graph does). In a view the
/// incidences follow the source's blocks, so removals elsewhere in the
/// source may reorder them; nodes() and edges() keep the source's order (an
/// induced view's own), less the elements that left.
///
/// An induced view of a `fresh` source starts lighter: one bit per node id
/// tells membership, and the records and the edge list are made only when
/// asked for (the records by its first loss of an element, the list by
/// edges()); until then degreeOf() counts the node's block in the source.
/// The list keeps the order the source's blocks had when the view was
/// made, so settleEdgeList() must be called before the source loses an
/// edge or an edge of the view is reversed.
///
/// An inactive view (source() null) holds nothing.
class IncidenceView {
public:
  IncidenceView() = default;
  IncidenceView(const IncidenceView&) = delete;
  IncidenceView& operator=(const IncidenceView&) = delete;

  /// A node's entries in the source's arena, walked in place: `size` other
  /// ends from `others` and as many edges from `edges`.
  struct Block {
    const node* others;
    const edge* edges;
    unsigned int size;
  };

  /// The store the view reads; null while inactive.
  const IncidenceStore* source() const { return base; }

  bool containsNode(node n) const {
    if (n.id >= nodeSpanCount)
      return false;
    if (__builtin_expect(recordsPending, 0))
      return (members[n.id / 64] >> (n.id % 64) & 1) != 0;
    return records[n.id].degree != NOT_IN_VIEW;
  }
  bool containsEdge(edge e) const;
  unsigned int numberOfNodes() const { return viewNodeCount; }
  unsigned int numberOfEdges() const { return viewEdgeCount; }
  /// Edge ends at `n`: a loop counts twice; 0 for an absent node.
  unsigned int degreeOf(node n) const {
    if (!containsNode(n))
      return 0;
    return __builtin_expect(recordsPending, 0) ? countedDegree(n) : records[n.id].degree;
  }
  /// The nodes (edges) in the order described above; valid until the next
  /// change. Filtered from the source's lists (or their own) when stale, so
  /// that these two accessors, although const, may write.
  const std::vector<node>& nodes() const;
  const std::vector<edge>& edges() const;
  /// Twice the edges: the entries a store with this content would hold.
  std::size_t incidenceEntries() const { return 2 * std::size_t(viewEdgeCount); }
  /// The node ids the view covers: every node it holds is below it.
  std::size_t nodeSpan() const { return nodeSpanCount; }
  /// The edges the view holds among those of the source's blocks, for the
  /// source's walks (null words: every edge between two of its nodes).
  EdgeBits edgeBits() const {
    return EdgeBits{edgeBitsOn ? viewEdges.data() : nullptr, viewEdgeSpan, viewEdgeCount};
  }

  /// Whether walks read the block places noted in the records (see the
  /// class), and whether the view keeps a bit per edge id.
  bool readsNotedBlocks() const { return blocksNoted && base->blockVersion() == notedVersion; }
  bool keepsEdgeBits() const { return edgeBitsOn; }
  /// Whether every edge in the source's blocks is one the view covers (its
  /// blocks are noted, or it has no records yet and the source has not
  /// changed since it was made), so that holds() may be told `noted`.
  bool coversWholeBlocks() const {
    return readsNotedBlocks() || (recordsPending && base->blockVersion() == madeAtVersion);
  }
  /// Whether the view has its records yet, and its edge list (see the
  /// class).
  bool hasRecords() const { return base != nullptr && !recordsPending; }
  bool hasEdgeList() const { return base != nullptr && !edgesPending; }

  /// The source's block of `n`, present in the view; its entries count
  /// where holds() answers true.
  Block blockOf(node n) const {
    if (readsNotedBlocks()) {
      const unsigned int offset = records[n.id].offset;
      return Block{base->arenaOthers() + offset, base->arenaEdges() + offset,
                   records[n.id + 1].offset - offset};
    }
    const IncidenceStore::NodeSlot* slot = base->nodeSlot(n);
    return Block{base->arenaOthers() + slot->offset, base->arenaEdges() + slot->offset, slot->size};
  }
  /// Whether the view holds the edge `e` with the other end `other`, an
  /// entry of the block of a node it holds.
  bool holds(node other, const edge& e) const { return holds(other, e, false); }
  /// As above; `noted` tells that the entry is in a block the view covers
  /// whole (coversWholeBlocks()), so that without a bit per edge the edge id
  /// need not be read.
  bool holds(node other, const edge& e, bool noted) const {
    if (edgeBitsOn)
      return e.id < viewEdgeSpan && (viewEdges[e.id / 64] >> (e.id % 64) & 1) != 0;
    return (noted || e.id < viewEdgeSpan) && containsNode(other);
  }
  /// Asks for the record of `n`, which a walk reads next (the source's while
  /// the view has none).
  void prefetchRecord(node n) const {
    if (!recordsPending)
      __builtin_prefetch(records.data() + n.id);
    else if (const IncidenceStore::NodeSlot* slots = base->denseNodeSlots(); slots != nullptr)
      __builtin_prefetch(slots + n.id);
  }

  /// Calls f(other, e) for every edge e incident to `n` that the view holds,
  /// loops once, without allocating; nothing for an absent node.
  template <typename F>
  void forEachIncidence(node n, F&& f) const {
    if (!containsNode(n))
      return;
    const Block block = blockOf(n);
    if (!readsNotedBlocks() || edgeBitsOn) {
      base->walkEntries(n, block.others, block.edges, block.size, filter(), f);
      return;
    }
    // The neighbours' records tell whether each edge is held (every edge of
    // a noted block is one the view covers), and where each neighbour's
    // block starts: a walk enters one of them next, so its block is asked
    // for as soon as its record is in.
    const node* others = base->arenaOthers();
    for (unsigned int i = 0; i < block.size; ++i)
      prefetchRecord(block.others[i]);
    for (unsigned int i = 0; i < block.size; ++i) {
      const node other = block.others[i];
      const NodeRecord& record = records[other.id];
      if (record.degree == NOT_IN_VIEW)
        continue;
      __builtin_prefetch(others + record.offset);
      if (other == n && base->isSecondLoopEntry(block.edges[i], i))
        continue;
      f(other, block.edges[i]);
    }
  }
  /// As IncidenceStore's, over the forEachIncidence() walk.
  Iterator<node>* newNeighbourIterator(node n) const;
  Iterator<edge>* newIncidentEdgeIterator(node n) const;
  /// The last entry of the source's block of `n` that the view holds and its
  /// index there (a loop is found at its first entry, as in the walks);
  /// false when `n` is absent or has no incident edge in the view.
  bool lastIncidence(node n, IncidenceStore::Incidence& entry, unsigned int& index) const;

  /// Makes this view, which must be inactive, show every element of
  /// `source`: O(node id span, + edge id span / 64 without `fresh`), spread
  /// over the bulk threads. See the class for `fresh`.
  void viewOf(const IncidenceStore& source, bool fresh);
  /// Makes this view, which must be inactive, show the part of `source`
  /// induced by `chosen`, nodes of `source`: those nodes in that order (a
  /// repeat counts once) and every edge of `source` between two of them,
  /// listed as IncidenceStore::joinInducedEdges() lists them. O(node id span
  /// + the chosen nodes' degrees in `source`), spread over the bulk threads.
  /// `spare`, null or `chosen` itself, is a vector the caller gives up: when
  /// its nodes are in ascending id order its storage becomes the node list,
  /// and it is left valid but unspecified.
  void viewOfInduced(const IncidenceStore& source, const std::vector<node>& chosen,
                     std::vector<node>* spare, bool fresh);
  void viewOfInduced(const IncidenceStore& source, const std::vector<node>& chosen, bool fresh) {
    viewOfInduced(source, chosen, nullptr, fresh);
  }
  /// Fills `into`, an empty store reading the source's ends table, with the
  /// view's content, its blocks laid out in edge order; the view stays as it
  /// is.
  void materialize(IncidenceStore& into) const;
  /// Forgets the source and every element: the view becomes inactive.
  void dropView();
  /// Makes the edge list now if it is still to be made (see the class), so
  /// that later changes of the source's blocks leave its order as it is.
  void settleEdgeList() const {
    if (edgesPending)
      edges();
  }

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
  /// Removes `n`, present, and its edges, as leaveAllEdges() and then
  /// leaveNode() would, without a bit per edge where the view has none.
  void leaveNodeAndEdges(node n);

private:
  // The filter of the walks: the edges the view holds; the record of each
  // neighbour, which the caller reads next, is asked for ahead. `noted` as
  // for holds(), fixed when the walk starts.
  struct Filter {
    const IncidenceView* view;
    bool noted;
    bool holds(node other, const edge& e) const { return view->holds(other, e, noted); }
    void prefetch(node other) const { view->prefetchRecord(other); }
  };
  Filter filter() const { return Filter{this, coversWholeBlocks()}; }
  // One per node id, and one more whose `offset` ends the last block.
  struct NodeRecord {
    unsigned int offset; // where the block starts, while the blocks are noted
    unsigned int degree; // NOT_IN_VIEW for a node the view lacks
  };
  using Records = std::vector<NodeRecord, UntouchedAllocator<NodeRecord>>;

  /// The degree of a node the view lacks.
  static constexpr unsigned int NOT_IN_VIEW = 4294967295u;

  // The id spans of `source`'s nodes and of the ends table, which a view of
  // it covers.
  static std::size_t viewSpan(const IncidenceStore& source);
  // Fills the records of every id below `span` with their block starts,
  // when the source's blocks lie end to end in id order, and the degree
  // NOT_IN_VIEW, in parts over the bulk threads; true when they do.
  static bool noteBlocks(const IncidenceStore& source, Records& records, std::size_t span);
  // Takes over `records` and the rest of a new view's state.
  void install(const IncidenceStore& source, Records& records, bool noted, bool fresh);
  // Gives the view its bit per edge id, from what it holds now.
  void keepEdgeBits();
  // Makes the records of a view that has only its bits per node (see the
  // class), before its first loss of an element.
  void makeRecords();
  // The degree of `n`, present, counted in the source's block.
  unsigned int countedDegree(node n) const;
  // Calls take(e) for the view's edges that `n`, present, is the source of
  // (a loop once), in the order of its block; returns its degree.
  template <typename Take>
  unsigned int walkOwnEdges(node n, Take&& take) const;
  void dropEdge(edge e) { viewEdges[e.id / 64] &= ~(std::uint64_t(1) << (e.id % 64)); }

  // The source (null while inactive), the records, one bit per edge id it
  // holds once it keeps them (edgeBitsOn), and its counts.
  const IncidenceStore* base = nullptr;
  Records records;
  std::size_t nodeSpanCount = 0;
  bool blocksNoted = false;
  std::uint64_t notedVersion = 0;
  bool edgeBitsOn = false;
  // While the records are still to be made: one bit per node id it holds,
  // and the source's version when the view was made.
  bool recordsPending = false;
  std::vector<std::uint64_t> members;
  std::uint64_t madeAtVersion = 0;
  std::vector<std::uint64_t, UntouchedAllocator<std::uint64_t>> viewEdges;
  std::size_t viewEdgeSpan = 0;
  unsigned int viewNodeCount = 0;
  unsigned int viewEdgeCount = 0;
  // The lists, rebuilt from the source's when marked stale.
  mutable std::vector<node> nodeList;
  mutable std::vector<edge> edgeList;
  mutable bool viewNodesStale = false;
  mutable bool viewEdgesStale = false;
  // Whether the edge list is still to be made, from the chosen nodes' blocks.
  mutable bool edgesPending = false;
  // Whether the lists keep an order of their own (an induced view's), which
  // stale lists then keep by filtering themselves rather than the source's.
  bool viewOwnOrder = false;
};

} // namespace detail
} // namespace ymr

#endif // YELMORA_DETAIL_INCIDENCEVIEW_H
