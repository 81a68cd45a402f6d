// IncidenceStore: the nodes, edges and incidence blocks of one graph, without
// the hierarchy or events. As a user of Graph you do not deal with it directly.
#ifndef YELMORA_DETAIL_INCIDENCESTORE_H
#define YELMORA_DETAIL_INCIDENCESTORE_H

#include <yelmora/GraphElements.h>
#include <yelmora/Iterator.h>
#include <yelmora/detail/HugePages.h>
#include <yelmora/detail/IdTable.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ymr {
namespace detail {

/// A set of edge ids, one bit each, or with `words` null every id below
/// `span`: the form in which a view (IncidenceView) tells a store's walks
/// which of its edges count. `count` is the number of ids in the set.
struct EdgeBits {
  const std::uint64_t* words = nullptr;
  std::size_t span = 0;
  unsigned int count = 0;

  bool holds(edge e) const {
    return e.id < span && (words == nullptr || (words[e.id / 64] >> (e.id % 64) & 1) != 0);
  }
};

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
/// Memory, with dense tables: 20 bytes per node and 32 per edge (28 while
/// the edge list is a count, see listsEdgesById(); 16 while the edge records
/// are implicit too, see recordsEdgesById()).
///
/// The records and blocks are published read-only (the block API below), so
/// that a view of the store (IncidenceView) and the component numbering
/// (ComponentNumbering) walk them in place.
///
/// Not copyable: a copy is made explicitly, with copyFrom().
class IncidenceStore {
public:
  /// The ends of every edge of the hierarchy, indexed by edge id.
  using EndsTable = std::vector<std::pair<node, node>>;

  /// One entry of a node's incidence block: the edge and its other end (the
  /// node itself for a loop). The arena keeps the two parts in two parallel
  /// arrays, so that a walk over the neighbours reads the other ends alone
  /// and an edge id only where the edge is asked for.
  struct Incidence {
    edge e;
    node other;
  };
  /// One per node: its position in nodes() (before the gaps close) and its
  /// block of incident edges in the arena (a loop sits there twice, once per
  /// end), `size` entries from `offset` on, with room for `capacity`.
  struct NodeSlot {
    unsigned int pos;
    unsigned int offset;
    unsigned int size;
    unsigned int capacity;
  };
  /// One per edge: its position in edges() and in the blocks of its source
  /// and target, so that removal is a swap with the block's last.
  struct EdgeSlot {
    unsigned int pos;
    unsigned int srcPos;
    unsigned int tgtPos;
  };
  /// The `pos` of a dense record whose element is absent.
  static constexpr unsigned int ABSENT = IdTable<NodeSlot>::ABSENT;
  /// The filter of a walk over every entry of a block (see walkEntries()).
  struct EveryEdge {
    bool holds(node, const edge&) const { return true; }
    void prefetch(node) const {}
  };

  /// An empty store reading edge ends from `ends`, which must outlive it.
  explicit IncidenceStore(const EndsTable& ends) : ends(&ends) {}
  IncidenceStore(const IncidenceStore&) = delete;
  IncidenceStore& operator=(const IncidenceStore&) = delete;

  bool containsNode(node n) const { return nodeSlots.find(n.id) != nullptr; }
  bool containsEdge(edge e) const {
    return edgeRecordsById ? e.id < numberOfEdges() : edgeSlots.find(e.id) != nullptr;
  }
  unsigned int numberOfNodes() const {
    return static_cast<unsigned int>(nodeList.size() - nodeGaps);
  }
  unsigned int numberOfEdges() const {
    return static_cast<unsigned int>(edgesById ? edgesByIdCount : edgeList.size() - edgeGaps);
  }
  /// Edge ends at `n`: a loop counts twice; 0 for an absent node.
  unsigned int degreeOf(node n) const {
    const NodeSlot* slot = nodeSlots.find(n.id);
    return slot == nullptr ? 0 : slot->size;
  }
  /// The nodes (edges) in the order described above; valid until the next change.
  const std::vector<node>& nodes() const {
    if (nodeGaps != 0)
      closeNodeGaps();
    return nodeList;
  }
  const std::vector<edge>& edges() const {
    spellOutEdges();
    if (edgeGaps != 0)
      closeEdgeGaps();
    return edgeList;
  }
  /// Whether the edge list is held as a count alone: while every edge
  /// joined in ascending id order from 0 and none left (a root built by
  /// bulk additions), it is the ids below the count, written out only when
  /// asked for or when that no longer holds.
  bool listsEdgesById() const { return edgesById; }
  /// Whether the edge records are implicit: under the same condition as a
  /// list held as a count (which may have been written out since), an edge
  /// is present when its id is below the count, and only loops keep a
  /// record (which of their two entries a walk passes over). The positions
  /// of the others in their ends' blocks are found by one pass over the
  /// blocks when first needed: before an edge leaves or is reversed, or one
  /// joins out of order. A graph that is built and then only read (a root
  /// read from a file) so never holds 12 bytes per edge for removals that
  /// do not come.
  bool recordsEdgesById() const { return edgeRecordsById; }
  /// Entries held in the arena (a loop has two), and its length including
  /// holes.
  std::size_t incidenceEntries() const { return adjacencyEntries; }
  std::size_t arenaSize() const { return adjacency.size(); }
  /// Changes whenever a block may have moved, grown or shrunk (an edge
  /// joined or left, the arena was squeezed, the content was replaced), so
  /// that a view can tell whether the block places it noted still hold.
  std::uint64_t blockVersion() const { return version; }

  /// Calls f(other, e) for every edge e incident to `n`, loops once, without
  /// allocating; nothing for an absent node. `f` must not change the store.
  template <typename F>
  void forEachIncidence(node n, F&& f) const {
    walkBlock(n, RecordsAhead{nodeSlots.denseRecords()}, f);
  }
  /// New iterators, owned by the caller, over the other ends (the edges) of
  /// the forEachIncidence() walk; empty for an absent node. They must not be
  /// used after the store changes.
  Iterator<node>* newNeighbourIterator(node n) const;
  Iterator<edge>* newIncidentEdgeIterator(node n) const;
  /// The last entry of `n`'s block and its index there; false when `n` is
  /// absent or has no incident edge. Removing edges from the last one down
  /// moves no entry.
  bool lastIncidence(node n, Incidence& entry, unsigned int& index) const;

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
  /// With `only`, `source` stands for a view of it that holds the edges in
  /// `only` (and every node this store holds). Returns the edge list. Both
  /// stores must read the same ends table.
  const std::vector<edge>& joinInducedEdges(const IncidenceStore& source, const EdgeBits* only,
                                            std::size_t idSpan);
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
  /// false would; O(degree).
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
  /// Exchanges the whole content with `other`, ends table included.
  void swap(IncidenceStore& other) noexcept;

  // The read-only block API. Records and entries stay where they are until
  // the store changes.

  /// The ends table the store reads, and the ends of `e` in it.
  const EndsTable& endsTable() const { return *ends; }
  const std::pair<node, node>& endsOf(edge e) const { return (*ends)[e.id]; }
  /// The record of `n`; null when `n` is absent.
  const NodeSlot* nodeSlot(node n) const { return nodeSlots.find(n.id); }
  /// With dense node (edge) records, the records indexed by id below
  /// denseNodeSpan() (denseEdgeSpan()), `pos` ABSENT for an absent element;
  /// otherwise null and 0.
  const NodeSlot* denseNodeSlots() const { return nodeSlots.denseRecords(); }
  std::size_t denseNodeSpan() const { return nodeSlots.denseSize(); }
  const EdgeSlot* denseEdgeSlots() const { return edgeSlots.denseRecords(); }
  std::size_t denseEdgeSpan() const { return edgeSlots.denseSize(); }
  /// The arena, as two parallel arrays (the other ends; the edges): a
  /// node's block is `size` entries from its record's `offset` in both.
  const node* arenaOthers() const { return adjacency.others.data(); }
  const edge* arenaEdges() const { return adjacency.edges.data(); }
  /// Whether the entry at `index` of its block is the second entry of the
  /// loop `e` (the one at its target position), which walks pass over.
  bool isSecondLoopEntry(edge e, unsigned int index) const {
    return edgeSlots.find(e.id)->tgtPos == index;
  }
  /// Calls f(other, e) for each entry of n's block but a loop's second, and
  /// only for the entries with filter.holds(other, e); nothing for an absent
  /// node. A filter that does not look at `e` spares the walk its read.
  template <typename Filter, typename F>
  void walkBlock(node n, const Filter& filter, F& f) const {
    const NodeSlot* slot = nodeSlots.find(n.id);
    if (slot == nullptr)
      return;
    walkEntries(n, adjacency.others.data() + slot->offset, adjacency.edges.data() + slot->offset,
                slot->size, filter, f);
  }
  /// The walk of walkBlock() over `size` entries from `others` and `edges`,
  /// the block of `n` in this store. filter.prefetch(other) is asked for
  /// every entry first, for what the caller reads about the neighbours next.
  template <typename Filter, typename F>
  void walkEntries(node n, const node* others, const edge* edges, unsigned int size,
                   const Filter& filter, F& f) const {
    // A walk goes on to the neighbours next, and each one's record is most
    // likely a cache miss: asked for together, they arrive together.
    for (unsigned int i = 0; i < size; ++i)
      filter.prefetch(others[i]);
    for (unsigned int i = 0; i < size; ++i) {
      const node other = others[i];
      if (!filter.holds(other, edges[i]) || (other == n && isSecondLoopEntry(edges[i], i)))
        continue;
      f(other, edges[i]);
    }
  }
  /// The part of n's block (n present) inside an induced part: passes over
  /// the entries whose other end fails isMember(other) and, with `only`, the
  /// edges not in it; calls take(e, other) for each edge n is the source of
  /// (a loop once, other being n) and returns the entries kept (a loop's
  /// two), n's degree in that part.
  template <typename Member, typename Take>
  unsigned int walkInducedBlock(node n, const EdgeBits* only, const Member& isMember,
                                Take&& take) const {
    const NodeSlot* slot = nodeSlots.find(n.id);
    const node* others = adjacency.others.data() + slot->offset;
    const edge* edges = adjacency.edges.data() + slot->offset;
    unsigned int kept = 0;
    for (unsigned int i = 0; i < slot->size; ++i) {
      const node other = others[i];
      if (!isMember(other) || (only != nullptr && !only->holds(edges[i])))
        continue;
      ++kept;
      if (other == n ? !isSecondLoopEntry(edges[i], i) : endsOf(edges[i]).first == n)
        take(edges[i], other);
    }
    return kept;
  }

private:
  // The filter of this store's own walks: every entry, with the record of
  // each neighbour asked for ahead (dense records only).
  struct RecordsAhead {
    const NodeSlot* records;
    bool holds(node, const edge&) const { return true; }
    void prefetch(node other) const {
      if (records != nullptr)
        __builtin_prefetch(records + other.id);
    }
  };

  // Writes the edge list out while it is held as a count (see
  // listsEdgesById()), in parts over the bulk threads.
  void spellOutEdges() const {
    if (edgesById)
      writeEdgeList();
  }
  void writeEdgeList() const;
  // Whether `fresh` continues the ids of an edge list that holds the ids
  // below its length in order (as a count or written out).
  bool continuesById(const std::vector<edge>& fresh) const;
  // Writes the record of every edge while they are implicit (see
  // recordsEdgesById()), from the blocks as they are, over the bulk threads
  // with dense tables.
  void writeEdgeRecords();

  // Squeeze the gaps that leaving elements left in the lists, updating the
  // positions of the elements that move.
  void closeNodeGaps() const;
  void closeEdgeGaps() const;
  void reserveIncidences(NodeSlot& slot, unsigned int extra, bool exact);
  // joinEdges() once every touched block has room, `extra[id]` new entries
  // for node id: the records and entries of `fresh` written straight into
  // the dense tables, spread over the bulk threads. False, with nothing
  // done, when a table is sparse.
  bool fillDense(const std::vector<edge>& fresh, const unsigned int* extra, std::size_t idSpan);
  // counts[id] += the ends of `fresh` at node id, in parts over the bulk
  // threads.
  static void countEnds(const std::vector<edge>& fresh, const EndsTable& table,
                        unsigned int* counts);
  // joinEdges() into an empty arena with dense node records: every block
  // with `extra[id]` new entries sized exactly, end to end in id order, in
  // parts. False, with nothing done, when the arena holds entries or a
  // touched block is not empty.
  bool layBlocksEndToEnd(const unsigned int* extra, std::size_t idSpan);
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
  // While true, edgeList is empty and stands for the ids 0 to
  // edgesByIdCount - 1, each record's `pos` its id.
  mutable bool edgesById = true;
  mutable std::size_t edgesByIdCount = 0;
  mutable std::size_t nodeGaps = 0;
  mutable std::size_t edgeGaps = 0;
  mutable std::size_t firstNodeGap = 0;
  mutable std::size_t firstEdgeGap = 0;
  mutable IdTable<NodeSlot> nodeSlots;
  // While edgeRecordsById, the records of the loops alone.
  mutable IdTable<EdgeSlot> edgeSlots;
  bool edgeRecordsById = true;
  // The incidence blocks of all nodes, end to end, as two parallel arrays
  // of the same length; a block that outgrows its capacity moves to the
  // end, and the holes left behind are squeezed out once they outweigh the
  // live entries.
  struct Arena {
    std::vector<node, UntouchedAllocator<node>> others;
    std::vector<edge, UntouchedAllocator<edge>> edges;

    std::size_t size() const { return others.size(); }
    void resize(std::size_t n) {
      others.resize(n);
      edges.resize(n);
    }
    void reserveHuge(std::size_t n) {
      reserveWithHugePages(others, n);
      reserveWithHugePages(edges, n);
    }
    void clear() {
      others.clear();
      edges.clear();
    }
    void set(std::size_t i, edge e, node other) {
      edges[i] = e;
      others[i] = other;
    }
    Incidence get(std::size_t i) const { return Incidence{edges[i], others[i]}; }
    // Copies `count` entries of `from`, from `first` on, to `to` here.
    void copy(const Arena& from, std::size_t first, std::size_t count, std::size_t to) {
      std::copy_n(from.others.begin() + first, count, others.begin() + to);
      std::copy_n(from.edges.begin() + first, count, edges.begin() + to);
    }
    void append(const Arena& from, std::size_t first, std::size_t count) {
      others.insert(others.end(), from.others.begin() + first, from.others.begin() + first + count);
      edges.insert(edges.end(), from.edges.begin() + first, from.edges.begin() + first + count);
    }
    void swap(Arena& other) noexcept {
      others.swap(other.others);
      edges.swap(other.edges);
    }
  };
  Arena adjacency;
  std::size_t adjacencyEntries = 0;
  std::uint64_t version = 0; // see blockVersion()
};

} // namespace detail
} // namespace ymr

#endif // YELMORA_DETAIL_INCIDENCESTORE_H
