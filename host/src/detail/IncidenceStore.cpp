// IncidenceStore: one graph's records, incidence arena and element lists,
// the joins and leaves that keep them consistent, copies and compaction.
#include <yelmora/detail/IncidenceStore.h>

#include <yelmora/BulkThreads.h>
#include <yelmora/detail/HugePages.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace ymr {
namespace detail {

namespace {

constexpr std::size_t ARENA_LIMIT = std::numeric_limits<unsigned int>::max();

/// A node's component number or position not given yet. Real ones stay below
/// the node count, itself below 2^32 - 1, so it also starts a running minimum.
constexpr unsigned int UNSET = 4294967295u;

[[noreturn]] void arenaFull() {
  throw std::length_error("Graph: incidence storage exceeds 2^32 entries");
}

} // namespace

/// Walks one node's incidence block in place; T is node (the other ends) or
/// edge (the edges). The second entry of a loop is skipped.
template <typename T>
class IncidenceStore::BlockIterator : public Iterator<T> {
public:
  // A view's iterator walks its source's block and passes over the edges
  // the view lacks. The iterator always rests on an entry to yield (or the
  // end), so that next() without hasNext() yields the right one too.
  BlockIterator(const IncidenceStore& of, node n)
      : store(of.base != nullptr ? *of.base : of), view(of.base != nullptr ? &of : nullptr),
        center(n) {
    if (view != nullptr && !view->containsNode(n))
      return;
    if (const NodeSlot* slot = store.nodeSlots.find(n.id)) {
      begin = store.adjacency.data() + slot->offset;
      cur = begin;
      end = begin + slot->size;
      skip();
    }
  }
  T next() override {
    const Incidence& entry = *cur++;
    skip();
    if constexpr (std::is_same<T, node>::value)
      return entry.other;
    else
      return entry.e;
  }
  bool hasNext() override { return cur != end; }

private:
  void skip() {
    while (cur != end &&
           ((view != nullptr && !view->containsEdge(cur->e)) ||
            (cur->other == center &&
             store.isSecondLoopEntry(cur->e, static_cast<unsigned int>(cur - begin)))))
      ++cur;
  }

  const IncidenceStore& store; // the blocks' owner
  const IncidenceStore* view;  // the view filtering them, if any
  node center;
  const Incidence* begin = nullptr;
  const Incidence* cur = nullptr;
  const Incidence* end = nullptr;
};

Iterator<node>* IncidenceStore::newNeighbourIterator(node n) const {
  return new BlockIterator<node>(*this, n);
}

Iterator<edge>* IncidenceStore::newIncidentEdgeIterator(node n) const {
  return new BlockIterator<edge>(*this, n);
}

bool IncidenceStore::lastIncidence(node n, Incidence& entry, unsigned int& index) const {
  if (base != nullptr) {
    // The last entry of the source's block that the view holds, with its
    // index there; a loop is found at its first entry, as in the walks.
    if (!containsNode(n))
      return false;
    const NodeSlot* slot = base->nodeSlots.find(n.id);
    const Incidence* block = base->adjacency.data() + slot->offset;
    for (unsigned int i = slot->size; i-- > 0;)
      if (containsEdge(block[i].e)) {
        entry = block[i];
        index = i;
        return true;
      }
    return false;
  }
  const NodeSlot* slot = nodeSlots.find(n.id);
  if (slot == nullptr || slot->size == 0)
    return false;
  index = slot->size - 1;
  entry = adjacency[slot->offset + index];
  return true;
}

unsigned int IncidenceStore::numberComponents(std::vector<unsigned int>& component,
                                              std::vector<unsigned int>& frontier) const {
  if (base != nullptr)
    return numberViewComponents(component, frontier);
  const std::vector<node>& list = nodes();
  const NodeSlot* slots = nodeSlots.denseRecords();
  const Incidence* arena = adjacency.data();
  frontier.resize(list.size());
  unsigned int components = 0;
  if (slots == nullptr) {
    // Sparse records: numbers by position, a neighbour's record giving its
    // position. Each node enters the frontier once, so one array of the
    // node count serves every component in turn; loops need no test, their
    // other end is numbered already.
    component.assign(list.size(), UNSET);
    for (std::size_t start = 0; start < list.size(); ++start) {
      if (component[start] != UNSET)
        continue;
      component[start] = components;
      frontier[0] = static_cast<unsigned int>(start);
      std::size_t tail = 1;
      for (std::size_t head = 0; head < tail; ++head) {
        const NodeSlot* slot = nodeSlots.find(list[frontier[head]].id);
        const Incidence* block = arena + slot->offset;
        for (unsigned int i = 0; i < slot->size; ++i) {
          const unsigned int pos = nodeSlots.find(block[i].other.id)->pos;
          if (component[pos] == UNSET) {
            component[pos] = components;
            frontier[tail++] = pos;
          }
        }
      }
      ++components;
    }
    return components;
  }
  const unsigned int parts = bulkParts(list.size() + adjacencyEntries);
  if (parts > 1)
    return numberComponentsInParts(component, frontier, parts);
  return numberByBreadth(component, frontier, nodeSlots.denseSize(), *this,
                         [](edge) { return true; });
}

template <typename Keep>
unsigned int IncidenceStore::numberByBreadth(std::vector<unsigned int>& component,
                                             std::vector<unsigned int>& frontier, std::size_t span,
                                             const IncidenceStore& blocks, const Keep& keep) const {
  // The numbers go by id first, in an array of the id span, so that a
  // neighbour costs one random read (its number) rather than two (its record
  // for the position, then the number); the frontier holds ids. The records
  // and blocks of the nodes a little ahead in the frontier are fetched early,
  // since every one of them is a likely cache miss. `blocks` holds the
  // incidences (this store, or a view's source), `keep` tells the edges that
  // count.
  const std::vector<node>& list = nodes();
  frontier.resize(list.size());
  std::vector<unsigned int>& byId = component;
  byId.assign(span, UNSET);
  const NodeSlot* slots = blocks.nodeSlots.denseRecords();
  const Incidence* arena = blocks.adjacency.data();
  constexpr std::size_t AHEAD = 8;
  unsigned int components = 0;
  for (std::size_t start = 0; start < list.size(); ++start) {
    const unsigned int first = list[start].id;
    if (byId[first] != UNSET)
      continue;
    byId[first] = components;
    frontier[0] = first;
    std::size_t tail = 1;
    for (std::size_t head = 0; head < tail; ++head) {
      if (slots != nullptr && head + 2 * AHEAD < tail)
        __builtin_prefetch(slots + frontier[head + 2 * AHEAD]);
      if (slots != nullptr && head + AHEAD < tail)
        __builtin_prefetch(arena + slots[frontier[head + AHEAD]].offset);
      const unsigned int id = frontier[head];
      const NodeSlot* slot = slots != nullptr ? slots + id : blocks.nodeSlots.find(id);
      const Incidence* block = arena + slot->offset;
      for (unsigned int i = 0; i < slot->size; ++i) {
        const unsigned int other = block[i].other.id;
        // A view's edge bits are far fewer bytes than the numbers: asked first.
        if (keep(block[i].e) && byId[other] == UNSET) {
          byId[other] = components;
          frontier[tail++] = other;
        }
      }
    }
    ++components;
  }
  for (std::size_t i = 0; i < list.size(); ++i)
    frontier[i] = byId[list[i].id];
  component.swap(frontier);
  frontier.resize(component.size());
  return components;
}

namespace {

// Lock-free union-find over a parent array shared by threads: every root
// is the smallest id of its tree, since a root is only ever hooked under a
// smaller one. The relaxed path halving may lose a race, which costs a
// later step, never a wrong root.
unsigned int findRoot(unsigned int* parent, unsigned int x) {
  for (;;) {
    unsigned int p = __atomic_load_n(parent + x, __ATOMIC_RELAXED);
    if (p == x)
      return x;
    const unsigned int grand = __atomic_load_n(parent + p, __ATOMIC_RELAXED);
    if (grand != p)
      __atomic_compare_exchange_n(parent + x, &p, grand, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED);
    x = grand;
  }
}

void unite(unsigned int* parent, unsigned int a, unsigned int b) {
  for (;;) {
    a = findRoot(parent, a);
    b = findRoot(parent, b);
    if (a == b)
      return;
    if (a < b)
      std::swap(a, b);
    unsigned int expected = a;
    if (__atomic_compare_exchange_n(parent + a, &expected, b, false, __ATOMIC_RELAXED,
                                    __ATOMIC_RELAXED))
      return;
  }
}

// Appends `fresh` to `list` and calls setRecord(fresh[i], its position in
// `list`) for each, in parts over the bulk threads: the bulk form of joining
// elements one by one into dense records.
template <typename Element, typename SetRecord>
void appendInParts(std::vector<Element>& list, const std::vector<Element>& fresh,
                   const SetRecord& setRecord) {
  const std::size_t firstPos = list.size();
  list.resize(firstPos + fresh.size());
  const unsigned int parts = bulkParts(fresh.size());
  runParts(parts, [&](unsigned int part) {
    const auto [begin, end] = shareOf(part, parts, fresh.size());
    for (std::size_t i = begin; i < end; ++i) {
      setRecord(fresh[i], static_cast<unsigned int>(firstPos + i));
      list[firstPos + i] = fresh[i];
    }
  });
}

} // namespace

unsigned int IncidenceStore::numberComponentsInParts(std::vector<unsigned int>& component,
                                                     std::vector<unsigned int>& frontier,
                                                     unsigned int parts) const {
  const NodeSlot* slots = nodeSlots.denseRecords();
  const Incidence* arena = adjacency.data();
  return numberByUnion(component, frontier, parts, nodeSlots.denseSize(),
                       [slots, arena](unsigned int n, auto&& f) {
                         const NodeSlot& slot = slots[n];
                         const Incidence* block = arena + slot.offset;
                         for (unsigned int k = 0; k < slot.size; ++k)
                           f(block[k].other.id);
                       });
}

unsigned int IncidenceStore::numberViewComponents(std::vector<unsigned int>& component,
                                                  std::vector<unsigned int>& frontier) const {
  const unsigned int parts = bulkParts(viewNodeCount + incidenceEntries());
  if (parts > 1)
    return numberByUnion(component, frontier, parts, viewDegree.size(),
                         [this](unsigned int n, auto&& f) {
                           const NodeSlot* slot = base->nodeSlots.find(n);
                           const Incidence* block = base->adjacency.data() + slot->offset;
                           for (unsigned int k = 0; k < slot->size; ++k)
                             if (containsEdge(block[k].e))
                               f(block[k].other.id);
                         });
  // On one thread, the walk of a store of its own over the source's blocks,
  // passing over the edges the view lacks.
  return numberByBreadth(component, frontier, viewDegree.size(), *base,
                         [this](edge e) { return containsEdge(e); });
}

template <typename Walk>
unsigned int IncidenceStore::numberByUnion(std::vector<unsigned int>& component,
                                           std::vector<unsigned int>& frontier, unsigned int parts,
                                           std::size_t span, const Walk& forEachOther) const {
  // The components as trees over the id span, then their numbers in the
  // order of their first node: the same numbers as the one-thread walk.
  // `frontier` ends up holding each position's root, and the id array its
  // root's first position.
  const std::vector<node>& list = nodes();
  const std::size_t count = list.size();
  frontier.resize(count);
  std::vector<unsigned int> byId(span);
  unsigned int* parent = byId.data();
  component.resize(count);
  std::vector<unsigned int>& rootOf = frontier;
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, span);
    for (std::size_t id = range.first; id < range.second; ++id)
      parent[id] = static_cast<unsigned int>(id);
  });
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, count);
    for (std::size_t i = range.first; i < range.second; ++i) {
      const unsigned int n = list[i].id;
      forEachOther(n, [&](unsigned int other) {
        if (other < n) // each edge once, from its larger end
          unite(parent, n, other);
      });
    }
  });
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, count);
    for (std::size_t i = range.first; i < range.second; ++i)
      rootOf[i] = findRoot(parent, list[i].id);
  });
  unsigned int* first = parent; // the trees are done with
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, span);
    std::fill(first + range.first, first + range.second, UNSET);
  });
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, count);
    for (std::size_t i = range.first; i < range.second; ++i) {
      unsigned int* at = first + rootOf[i];
      unsigned int seen = __atomic_load_n(at, __ATOMIC_RELAXED);
      const unsigned int pos = static_cast<unsigned int>(i);
      while (pos < seen && !__atomic_compare_exchange_n(at, &seen, pos, false, __ATOMIC_RELAXED,
                                                        __ATOMIC_RELAXED)) {
      }
    }
  });
  // Each part numbers the first nodes in its range, starting after those
  // of the parts before it; then every node takes its first node's number.
  std::vector<unsigned int> firsts(parts + 1, 0);
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, count);
    unsigned int found = 0;
    for (std::size_t i = range.first; i < range.second; ++i)
      found += first[rootOf[i]] == i ? 1 : 0;
    firsts[part + 1] = found;
  });
  for (unsigned int part = 0; part < parts; ++part)
    firsts[part + 1] += firsts[part];
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, count);
    unsigned int next = firsts[part];
    for (std::size_t i = range.first; i < range.second; ++i)
      if (first[rootOf[i]] == i)
        component[i] = next++;
  });
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, count);
    for (std::size_t i = range.first; i < range.second; ++i) {
      const unsigned int at = first[rootOf[i]];
      if (at != i)
        component[i] = component[at];
    }
  });
  return firsts[parts];
}

// ---------------------------------------------------------------------------
// Joining

void IncidenceStore::reserveNodes(std::size_t extra, std::size_t idSpan) {
  materialize();
  nodeSlots.reserve(nodeSlots.size() + extra, idSpan);
  reserveWithHugePages(nodeList, nodeList.size() + extra);
}

void IncidenceStore::joinNode(node n) {
  materialize();
  NodeSlot& slot = nodeSlots.insert(n.id);
  slot.pos = static_cast<unsigned int>(nodeList.size());
  // Starting at the end lets the newest node grow its block in place.
  slot.offset = static_cast<unsigned int>(adjacency.size());
  slot.size = 0;
  slot.capacity = 0;
  nodeList.push_back(n);
}

void IncidenceStore::joinNodes(const std::vector<node>& fresh, std::size_t idSpan) {
  reserveNodes(fresh.size(), idSpan);
  NodeSlot* const records = nodeSlots.denseRecords();
  if (records == nullptr || nodeSlots.denseSize() < idSpan) {
    for (node n : fresh)
      joinNode(n);
    return;
  }
  // The records are dense over every id: they are written in place, as
  // joinNode() would write them.
  const auto offset = static_cast<unsigned int>(adjacency.size());
  appendInParts(nodeList, fresh, [&](node n, unsigned int pos) {
    records[n.id] = NodeSlot{pos, offset, 0, 0};
  });
  nodeSlots.countDenseInserts(fresh.size());
}

void IncidenceStore::reserveIncidences(NodeSlot& slot, unsigned int extra, bool exact) {
  std::size_t need = static_cast<std::size_t>(slot.size) + extra;
  if (need <= slot.capacity)
    return;
  std::size_t newCap = exact ? need : std::max<std::size_t>(need, 2 * std::size_t(slot.capacity));
  if (static_cast<std::size_t>(slot.offset) + slot.capacity == adjacency.size()) {
    if (slot.offset + newCap > ARENA_LIMIT)
      arenaFull();
    adjacency.resize(slot.offset + newCap); // the last block grows in place
  } else {
    std::size_t newOffset = adjacency.size();
    if (newOffset + newCap > ARENA_LIMIT)
      arenaFull();
    adjacency.resize(newOffset + newCap);
    std::copy_n(adjacency.begin() + slot.offset, slot.size, adjacency.begin() + newOffset);
    slot.offset = static_cast<unsigned int>(newOffset);
  }
  slot.capacity = static_cast<unsigned int>(newCap);
}

unsigned int IncidenceStore::appendIncidence(node n, edge e, node other) {
  NodeSlot* slot = nodeSlots.find(n.id);
  assert(slot != nullptr && "an edge joins a graph only after its ends");
  reserveIncidences(*slot, 1, false);
  adjacency[slot->offset + slot->size] = Incidence{e, other};
  ++adjacencyEntries;
  return slot->size++;
}

void IncidenceStore::joinEdge(edge e) {
  materialize();
  const std::pair<node, node> p = endsOf(e);
  unsigned int srcPos = appendIncidence(p.first, e, p.second);
  unsigned int tgtPos = appendIncidence(p.second, e, p.first);
  EdgeSlot& slot = edgeSlots.insert(e.id);
  slot.pos = static_cast<unsigned int>(edgeList.size());
  slot.srcPos = srcPos;
  slot.tgtPos = tgtPos;
  edgeList.push_back(e);
}

void IncidenceStore::joinEdges(const std::vector<edge>& fresh, std::size_t idSpan) {
  if (fresh.empty())
    return;
  materialize();
  edgeSlots.reserve(edgeSlots.size() + fresh.size(), ends->size());
  reserveWithHugePages(edgeList, edgeList.size() + fresh.size());
  // Grow each touched block once, to its exact new size, so that a bulk
  // addition lays the blocks out end to end without holes.
  std::size_t appended = 0;
  auto grow = [&](unsigned int nodeId, unsigned int extra) {
    NodeSlot* slot = nodeSlots.find(nodeId);
    if (static_cast<std::size_t>(slot->size) + extra > slot->capacity)
      appended += static_cast<std::size_t>(slot->size) + extra;
  };
  auto apply = [&](unsigned int nodeId, unsigned int extra) {
    reserveIncidences(*nodeSlots.find(nodeId), extra, true);
  };
  if (fresh.size() * 2 * 16 >= idSpan) {
    std::vector<unsigned int> extra(idSpan, 0);
    // Every part counts the ends in one range of node ids, so that no two
    // write the same count.
    const unsigned int parts = bulkParts(2 * fresh.size());
    runParts(parts, [&](unsigned int part) {
      const auto [lowId, highId] = shareOf(part, parts, idSpan);
      const auto low = static_cast<unsigned int>(lowId);
      const auto high = static_cast<unsigned int>(highId);
      for (edge e : fresh) {
        const std::pair<node, node>& p = endsOf(e);
        if (p.first.id - low < high - low)
          ++extra[p.first.id];
        if (p.second.id - low < high - low)
          ++extra[p.second.id];
      }
    });
    for (std::size_t i = 0; i < idSpan; ++i)
      if (extra[i] != 0)
        grow(static_cast<unsigned int>(i), extra[i]);
    reserveWithHugePages(adjacency, adjacency.size() + appended);
    for (std::size_t i = 0; i < idSpan; ++i)
      if (extra[i] != 0)
        apply(static_cast<unsigned int>(i), extra[i]);
    if (fillDense(fresh, extra))
      return;
  } else {
    std::vector<unsigned int> endIds;
    endIds.reserve(fresh.size() * 2);
    for (edge e : fresh) {
      endIds.push_back(endsOf(e).first.id);
      endIds.push_back(endsOf(e).second.id);
    }
    std::sort(endIds.begin(), endIds.end());
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t i = 0; i < endIds.size();) {
        std::size_t j = i;
        while (j < endIds.size() && endIds[j] == endIds[i])
          ++j;
        if (pass == 0)
          grow(endIds[i], static_cast<unsigned int>(j - i));
        else
          apply(endIds[i], static_cast<unsigned int>(j - i));
        i = j;
      }
      if (pass == 0)
        reserveWithHugePages(adjacency, adjacency.size() + appended);
    }
  }
  for (edge e : fresh)
    joinEdge(e);
}

bool IncidenceStore::fillDense(const std::vector<edge>& fresh,
                               const std::vector<unsigned int>& extra) {
  // With the edge records dense over every id of the ends table, the
  // inserts below cannot switch them to the sparse form.
  NodeSlot* nodeRecords = nodeSlots.denseRecords();
  if (nodeRecords == nullptr || edgeSlots.denseRecords() == nullptr ||
      edgeSlots.denseSize() < ends->size())
    return false;
  EdgeSlot* edgeRecords = edgeSlots.denseRecords();
  appendInParts(edgeList, fresh, [&](edge e, unsigned int pos) { edgeRecords[e.id].pos = pos; });
  edgeSlots.countDenseInserts(fresh.size());
  Incidence* arena = adjacency.data();
  const EndsTable& table = *ends;
  // Every part owns the blocks of one range of node ids and walks all the
  // new edges in order, so that each block gets its entries in edge order,
  // a loop's source entry before its target entry, as joinEdge() would put
  // them, whatever the number of parts. The ranges hold about equal shares
  // of the new entries.
  const std::size_t entries = 2 * fresh.size();
  const unsigned int parts = bulkParts(entries);
  std::vector<unsigned int> bounds(parts + 1, static_cast<unsigned int>(extra.size()));
  bounds[0] = 0;
  {
    std::size_t seen = 0;
    unsigned int next = 1;
    for (std::size_t id = 0; id < extra.size() && next < parts; ++id) {
      seen += extra[id];
      while (next < parts && seen * parts >= entries * next)
        bounds[next++] = static_cast<unsigned int>(id + 1);
    }
  }
  runParts(parts, [&](unsigned int part) {
    const unsigned int low = bounds[part];
    const unsigned int high = bounds[part + 1];
    const auto append = [&](unsigned int nodeId, edge e, node other) {
      NodeSlot& slot = nodeRecords[nodeId];
      arena[slot.offset + slot.size] = Incidence{e, other};
      return slot.size++;
    };
    for (edge e : fresh) {
      const std::pair<node, node>& p = table[e.id];
      if (p.first.id >= low && p.first.id < high)
        edgeRecords[e.id].srcPos = append(p.first.id, e, p.second);
      if (p.second.id >= low && p.second.id < high)
        edgeRecords[e.id].tgtPos = append(p.second.id, e, p.first);
    }
  });
  adjacencyEntries += entries;
  return true;
}

template <typename Member, typename Take>
unsigned int IncidenceStore::walkInducedBlock(node n, const IncidenceStore* view,
                                              const Member& isMember, Take&& take) const {
  const NodeSlot* slot = nodeSlots.find(n.id);
  const Incidence* block = adjacency.data() + slot->offset;
  unsigned int kept = 0;
  for (unsigned int i = 0; i < slot->size; ++i) {
    const Incidence& entry = block[i];
    if (!isMember(entry.other) || (view != nullptr && !view->containsEdge(entry.e)))
      continue;
    ++kept;
    if (entry.other == n ? !isSecondLoopEntry(entry.e, i) : endsOf(entry.e).first == n)
      take(entry.e, entry.other);
  }
  return kept;
}

const std::vector<edge>& IncidenceStore::joinInducedEdges(const IncidenceStore& source,
                                                          std::size_t idSpan) {
  assert(numberOfEdges() == 0 && adjacencyEntries == 0 &&
         "induced edges join a store without edges");
  assert(ends == source.ends && "both stores read the same ends table");
  assert(base == nullptr && "induced edges join a store of its own");
  nodes(); // no gaps in the walks below
  edgeList.clear();
  edgeGaps = 0;
  // Every edge of `source` joining two nodes of this store, taken once from
  // its source's block, in node order: the order in which they join. While
  // collecting, each node's `capacity` counts its own entries (a loop has two
  // in its block), so that the blocks can then be laid out end to end at their
  // final size and filled in one pass, as joinEdge would fill them one edge at
  // a time.
  //
  // Membership is asked once per entry; while this store holds a fair share
  // of the ids a bitmap answers it, small enough to stay in cache, rather
  // than the node table.
  std::vector<std::uint64_t> members;
  if (nodeList.size() * 64 >= idSpan) {
    members.assign(idSpan / 64 + 1, 0);
    for (node n : nodeList)
      members[n.id / 64] |= std::uint64_t(1) << (n.id % 64);
  }
  const auto isMember = [&](node m) {
    if (!members.empty())
      return m.id < idSpan && (members[m.id / 64] >> (m.id % 64) & 1) != 0;
    return nodeSlots.find(m.id) != nullptr;
  };
  struct Inner {
    edge e;
    node source;
    node target;
  };
  // With dense records, the nodes are collected in parts, each into its own
  // list; the lists, one after the other, are the one-part list.
  NodeSlot* records = nodeSlots.denseRecords();
  const std::size_t count = nodeList.size();
  const unsigned int parts =
      records == nullptr ? 1 : bulkParts(count + source.incidenceEntries() / 2);
  // A view's blocks are its source's, less the edges it lacks.
  const IncidenceStore& blocks = source.base != nullptr ? *source.base : source;
  const IncidenceStore* view = source.base != nullptr ? &source : nullptr;
  std::vector<std::vector<Inner>> found(parts);
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, count);
    std::vector<Inner>& inner = found[part];
    for (std::size_t k = range.first; k < range.second; ++k) {
      const node n = nodeList[k];
      const unsigned int own = blocks.walkInducedBlock(n, view, isMember, [&](edge e, node other) {
        inner.push_back(Inner{e, n, other});
      });
      (records != nullptr ? records + n.id : nodeSlots.find(n.id))->capacity = own;
    }
  });
  std::size_t total = 0;
  for (node n : nodeList) {
    NodeSlot* slot = nodeSlots.find(n.id);
    slot->offset = static_cast<unsigned int>(total);
    total += slot->capacity;
    if (total > ARENA_LIMIT)
      arenaFull();
  }
  // Every entry is written below (a block's room is its own entry count),
  // so the arena is not filled first.
  adjacency.clear();
  reserveWithHugePages(adjacency, total);
  adjacency.resize(total);
  adjacencyEntries = total;
  std::size_t innerCount = 0;
  for (const std::vector<Inner>& inner : found)
    innerCount += inner.size();
  edgeSlots.reserve(innerCount, ends->size());
  std::vector<edge> joined;
  joined.reserve(innerCount);
  if (parts > 1 && edgeSlots.denseRecords() != nullptr && edgeSlots.denseSize() >= ends->size()) {
    // As in fillDense(): the records first, then every part fills the
    // blocks of one range of node ids, walking all the edges in order.
    for (const std::vector<Inner>& inner : found)
      for (const Inner& entry : inner) {
        edgeSlots.insert(entry.e.id).pos = static_cast<unsigned int>(joined.size());
        joined.push_back(entry.e);
      }
    EdgeSlot* edgeRecords = edgeSlots.denseRecords();
    Incidence* arena = adjacency.data();
    runParts(parts, [&](unsigned int part) {
      const auto range = shareOf(part, parts, idSpan);
      const auto mine = [&](node n) { return n.id >= range.first && n.id < range.second; };
      const auto append = [&](node n, edge e, node other) {
        NodeSlot& slot = records[n.id];
        arena[slot.offset + slot.size] = Incidence{e, other};
        return slot.size++;
      };
      for (const std::vector<Inner>& inner : found)
        for (const Inner& entry : inner) {
          if (mine(entry.source))
            edgeRecords[entry.e.id].srcPos = append(entry.source, entry.e, entry.target);
          if (mine(entry.target))
            edgeRecords[entry.e.id].tgtPos = append(entry.target, entry.e, entry.source);
        }
    });
    edgeList.swap(joined);
    return edgeList;
  }
  for (const std::vector<Inner>& inner : found)
    for (const Inner& entry : inner) {
      NodeSlot* sourceSlot = nodeSlots.find(entry.source.id);
      const unsigned int srcPos = sourceSlot->size++;
      adjacency[sourceSlot->offset + srcPos] = Incidence{entry.e, entry.target};
      NodeSlot* targetSlot = nodeSlots.find(entry.target.id);
      const unsigned int tgtPos = targetSlot->size++;
      adjacency[targetSlot->offset + tgtPos] = Incidence{entry.e, entry.source};
      EdgeSlot& slot = edgeSlots.insert(entry.e.id);
      slot.pos = static_cast<unsigned int>(joined.size());
      slot.srcPos = srcPos;
      slot.tgtPos = tgtPos;
      joined.push_back(entry.e);
    }
  edgeList.swap(joined);
  return edgeList;
}

// ---------------------------------------------------------------------------
// Leaving

void IncidenceStore::removeIncidence(node n, unsigned int index) {
  NodeSlot* slot = nodeSlots.find(n.id);
  Incidence* block = adjacency.data() + slot->offset;
  unsigned int last = --slot->size;
  --adjacencyEntries;
  if (index == last)
    return;
  const Incidence moved = block[last];
  block[index] = moved;
  // Exactly one of the moved edge's two positions is its entry at `last` in
  // this block. If only one position equals `last`, that is the one; a loop
  // has both entries here, at different positions, so it never gets further.
  // Both equal only for an edge that also sits at `last` in its other end's
  // block, and then its ends tell which end is `n`.
  EdgeSlot* movedSlot = edgeSlots.find(moved.e.id);
  if (movedSlot->srcPos == last && (movedSlot->tgtPos != last || endsOf(moved.e).first == n))
    movedSlot->srcPos = index;
  else
    movedSlot->tgtPos = index;
}

std::pair<node, node> IncidenceStore::endsFromEntry(edge e, const EdgeSlot& slot, node end,
                                                    node other, unsigned int index) const {
  // The entry is only a hint: it must still be e's entry at `index` in the
  // block of `end` (a listener of the removal might have changed the graph).
  const NodeSlot* endSlot = end.isValid() ? nodeSlots.find(end.id) : nullptr;
  if (endSlot == nullptr || index >= endSlot->size || adjacency[endSlot->offset + index].e != e)
    return endsOf(e);
  if (other == end)
    return {end, end};
  if (slot.srcPos == index && slot.tgtPos != index)
    return {end, other};
  if (slot.tgtPos == index && slot.srcPos != index)
    return {other, end};
  return endsOf(e);
}

bool IncidenceStore::leaveEdge(edge e, node end, node other, unsigned int index) {
  if (base != nullptr) {
    // The hint is not needed: the ends give the two degrees to lower.
    if (!containsEdge(e))
      return false;
    const std::pair<node, node>& p = endsOf(e);
    viewEdges[e.id / 64] &= ~(std::uint64_t(1) << (e.id % 64));
    --viewDegree[p.first.id];
    --viewDegree[p.second.id];
    --viewEdgeCount;
    viewEdgesStale = true;
    return true;
  }
  EdgeSlot* slot = edgeSlots.find(e.id);
  if (slot == nullptr)
    return false;
  const std::pair<node, node> p = endsFromEntry(e, *slot, end, other, index);
  removeIncidence(p.first, slot->srcPos);
  removeIncidence(p.second, slot->tgtPos); // srcPos removal may have moved it
  dropEdgeRecord(e, *slot);
  return true;
}

void IncidenceStore::dropEdgeRecord(edge e, const EdgeSlot& slot) {
  // The list entry is left as it is: without a record pointing back at its
  // position it is a gap, which spares a removal one write at a random place.
  if (slot.pos + 1 == edgeList.size()) {
    edgeList.pop_back();
  } else if (edgeGaps++ == 0 || slot.pos < firstEdgeGap) {
    firstEdgeGap = slot.pos;
  }
  edgeSlots.erase(e.id);
  // Gaps never outweigh the elements by much, whether edges() is asked or not.
  if (edgeGaps > edgeList.size() / 2 + 4096)
    closeEdgeGaps();
}

bool IncidenceStore::leaveLastEdge(node n, edge& e) {
  if (base != nullptr) {
    Incidence entry;
    unsigned int index = 0;
    if (!lastIncidence(n, entry, index))
      return false;
    e = entry.e;
    return leaveEdge(e);
  }
  NodeSlot* slot = nodeSlots.find(n.id);
  if (slot == nullptr || slot->size == 0)
    return false;
  const unsigned int index = slot->size - 1;
  const Incidence entry = adjacency[slot->offset + index];
  e = entry.e;
  if (entry.other == n) // both entries of a loop are in this block
    return leaveEdge(e, n, n, index);
  // The entry is `n`'s last, so taking it out moves nothing in this block;
  // only the other end's block closes up, as removeIncidence would.
  const EdgeSlot* edgeSlot = edgeSlots.find(e.id);
  const bool nIsSource =
      edgeSlot->srcPos == index && (edgeSlot->tgtPos != index || endsOf(e).first == n);
  --slot->size;
  --adjacencyEntries;
  removeIncidence(entry.other, nIsSource ? edgeSlot->tgtPos : edgeSlot->srcPos);
  dropEdgeRecord(e, *edgeSlot);
  return true;
}

void IncidenceStore::leaveAllEdges(node n) {
  if (base == nullptr) {
    edge e;
    while (leaveLastEdge(n, e)) {
    }
    return;
  }
  if (!containsNode(n))
    return;
  // From the last entry down, as leaveLastEdge() would take them, in one pass.
  // Each entry names both ends of its edge, which spares leaveEdge()'s read
  // of the ends table, a likely cache miss.
  const NodeSlot* slot = base->nodeSlots.find(n.id);
  const Incidence* block = base->adjacency.data() + slot->offset;
  for (unsigned int i = slot->size; i-- > 0 && viewDegree[n.id] != 0;) {
    const edge e = block[i].e;
    if (!containsEdge(e))
      continue;
    viewEdges[e.id / 64] &= ~(std::uint64_t(1) << (e.id % 64));
    --viewDegree[n.id];
    --viewDegree[block[i].other.id];
    --viewEdgeCount;
  }
  viewEdgesStale = true;
}

void IncidenceStore::leaveNode(node n) {
  if (base != nullptr) {
    assert(containsNode(n) && viewDegree[n.id] == 0 && "a node leaves after its edges");
    viewDegree[n.id] = NOT_IN_VIEW;
    --viewNodeCount;
    viewNodesStale = true;
    return;
  }
  NodeSlot* slot = nodeSlots.find(n.id);
  assert(slot != nullptr && slot->size == 0 && "a node leaves after its edges");
  // As for edges, the list entry stays and becomes a gap by losing its record.
  if (slot->pos + 1 == nodeList.size()) {
    nodeList.pop_back();
  } else if (nodeGaps++ == 0 || slot->pos < firstNodeGap) {
    firstNodeGap = slot->pos;
  }
  nodeSlots.erase(n.id);
  if (nodeGaps > nodeList.size() / 2 + 4096)
    closeNodeGaps();
}

namespace {

// Moves the elements of `list` that still hold their place from `first` on
// down over the gaps, keeping their order; returns the new length. An entry
// holds its place while its element's record (`records.find`) names its
// position: a left element has no record, and one that left and joined again
// has the position of its later entry.
template <typename T, typename Records>
std::size_t squeezeGaps(std::vector<T>& list, std::size_t first, Records& records) {
  std::size_t to = first;
  for (std::size_t from = first; from < list.size(); ++from) {
    const T element = list[from];
    auto* record = records.find(element.id);
    if (record == nullptr || record->pos != from)
      continue;
    list[to] = element;
    record->pos = static_cast<unsigned int>(to);
    ++to;
  }
  return to;
}

} // namespace

void IncidenceStore::closeNodeGaps() const {
  nodeList.resize(squeezeGaps(nodeList, firstNodeGap, nodeSlots));
  nodeGaps = 0;
}

void IncidenceStore::closeEdgeGaps() const {
  edgeList.resize(squeezeGaps(edgeList, firstEdgeGap, edgeSlots));
  edgeGaps = 0;
}

// ---------------------------------------------------------------------------
// Layout

void IncidenceStore::compactIfSparse() {
  if (base != nullptr)
    return;
  if (adjacency.size() <= 4 * adjacencyEntries + 4096)
    return;
  Arena packed;
  reserveWithHugePages(packed, adjacencyEntries);
  for (node n : nodes()) {
    NodeSlot* slot = nodeSlots.find(n.id);
    std::size_t offset = packed.size();
    packed.insert(packed.end(), adjacency.begin() + slot->offset,
                  adjacency.begin() + slot->offset + slot->size);
    slot->offset = static_cast<unsigned int>(offset);
    slot->capacity = slot->size;
  }
  adjacency.swap(packed);
}

void IncidenceStore::copyFrom(const IncidenceStore& source) {
  assert(ends == source.ends && "both stores read the same ends table");
  dropView();
  if (source.base != nullptr) {
    // A view's copy is a store of its own, its blocks laid out in edge order.
    IncidenceStore fresh(*ends);
    const std::size_t span = source.viewDegree.size();
    fresh.joinNodes(source.nodes(), span);
    fresh.joinEdges(source.edges(), span);
    swapContent(fresh);
    return;
  }
  source.nodes();
  source.edges();
  nodeGaps = edgeGaps = 0;
  // The copies are laid out for huge pages: a full sub-graph of a large
  // graph is walked at random as much as its source.
  reserveWithHugePages(nodeList, source.nodeList.size());
  nodeList.assign(source.nodeList.begin(), source.nodeList.end());
  reserveWithHugePages(edgeList, source.edgeList.size());
  edgeList.assign(source.edgeList.begin(), source.edgeList.end());
  // Blocks are copied entry for entry, so the edge records, positions in the
  // blocks included, carry over unchanged.
  nodeSlots.assignFrom(source.nodeSlots);
  edgeSlots.assignFrom(source.edgeSlots);
  reserveWithHugePages(adjacency, source.adjacencyEntries);
  adjacency.resize(source.adjacencyEntries);
  adjacencyEntries = source.adjacencyEntries;
  NodeSlot* records = nodeSlots.denseRecords();
  const NodeSlot* from = source.nodeSlots.denseRecords();
  if (records == nullptr || from == nullptr) {
    std::size_t cursor = 0;
    for (node n : nodeList) {
      NodeSlot* slot = nodeSlots.find(n.id);
      std::copy_n(source.adjacency.begin() + slot->offset, slot->size, adjacency.begin() + cursor);
      slot->offset = static_cast<unsigned int>(cursor);
      slot->capacity = slot->size;
      cursor += slot->size;
    }
    return;
  }
  // The blocks packed end to end in node order; when the source's already
  // are, from its start on, the arena is copied whole. Either way the copy
  // is spread over the bulk threads, which also share the first touch of
  // the new pages.
  std::size_t cursor = 0;
  bool packed = true;
  for (node n : nodeList) {
    NodeSlot& slot = records[n.id];
    packed = packed && slot.offset == cursor;
    slot.offset = static_cast<unsigned int>(cursor);
    slot.capacity = slot.size;
    cursor += slot.size;
  }
  if (packed) {
    copyInParts(adjacency.data(), source.adjacency.data(), cursor);
    return;
  }
  const std::size_t count = nodeList.size();
  const unsigned int parts = bulkParts(cursor);
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, count);
    for (std::size_t i = range.first; i < range.second; ++i) {
      const unsigned int id = nodeList[i].id;
      std::copy_n(source.adjacency.data() + from[id].offset, from[id].size,
                  adjacency.data() + records[id].offset);
    }
  });
}

void IncidenceStore::reverseEdge(edge e) {
  if (base != nullptr)
    return; // its source's records follow the reversal
  EdgeSlot* slot = edgeSlots.find(e.id);
  std::swap(slot->srcPos, slot->tgtPos);
}

// ---------------------------------------------------------------------------
// Views

std::size_t IncidenceStore::viewSpan(const IncidenceStore& source) const {
  std::size_t span = source.nodeSlots.denseSize();
  if (source.nodeSlots.denseRecords() == nullptr)
    for (node n : source.nodes())
      span = std::max<std::size_t>(span, std::size_t(n.id) + 1);
  return span;
}

void IncidenceStore::viewOf(const IncidenceStore& source) {
  assert(ends == source.ends && "both stores read the same ends table");
  assert(source.base == nullptr && "a view reads a store of its own");
  assert(numberOfNodes() == 0 && "a view starts from an empty store");
  const std::vector<node>& sourceNodes = source.nodes();
  source.edges();
  const std::size_t span = viewSpan(source);
  const std::size_t edgeSpan = ends->size();
  dropView();
  decltype(viewDegree) degree;
  decltype(viewEdges) edgeBits;
  // Both are read at random by the walks: laid out for huge pages.
  reserveWithHugePages(degree, span);
  degree.resize(span); // left unwritten: every slot is written below
  reserveWithHugePages(edgeBits, edgeSpan / 64 + 1);
  edgeBits.resize(edgeSpan / 64 + 1);
  // With dense records the degrees are read id by id and the edge bits word
  // by word, each part its own range; otherwise along the lists.
  const NodeSlot* nodeRecords = source.nodeSlots.denseRecords();
  const EdgeSlot* edgeRecords = source.edgeSlots.denseRecords();
  const std::size_t edgeRecordCount = source.edgeSlots.denseSize();
  const unsigned int parts = std::max(1u, bulkParts(span + edgeSpan / 8));
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, span);
    if (nodeRecords != nullptr) {
      for (std::size_t id = range.first; id < range.second; ++id)
        degree[id] =
            nodeRecords[id].pos == IdTable<NodeSlot>::ABSENT ? NOT_IN_VIEW : nodeRecords[id].size;
    } else {
      std::fill(degree.begin() + static_cast<std::ptrdiff_t>(range.first),
                degree.begin() + static_cast<std::ptrdiff_t>(range.second), NOT_IN_VIEW);
    }
    const auto words = shareOf(part, parts, edgeBits.size());
    for (std::size_t w = words.first; w < words.second; ++w) {
      std::uint64_t bits = 0;
      if (edgeRecords != nullptr)
        for (std::size_t b = 0; b < 64; ++b) {
          const std::size_t id = w * 64 + b;
          if (id < edgeRecordCount && edgeRecords[id].pos != IdTable<EdgeSlot>::ABSENT)
            bits |= std::uint64_t(1) << b;
        }
      edgeBits[w] = bits;
    }
  });
  if (nodeRecords == nullptr)
    for (node n : sourceNodes)
      degree[n.id] = source.degreeOf(n);
  if (edgeRecords == nullptr)
    for (edge e : source.edgeList)
      edgeBits[e.id / 64] |= std::uint64_t(1) << (e.id % 64);
  viewDegree.swap(degree);
  viewEdges.swap(edgeBits);
  viewEdgeSpan = edgeSpan;
  viewNodeCount = source.numberOfNodes();
  viewEdgeCount = source.numberOfEdges();
  viewNodesStale = viewEdgesStale = true;
  base = &source;
}

void IncidenceStore::viewOfInduced(const IncidenceStore& source, const std::vector<node>& chosen) {
  assert(ends == source.ends && "both stores read the same ends table");
  assert(source.base == nullptr && "a view reads a store of its own");
  assert(numberOfNodes() == 0 && "a view starts from an empty store");
  source.nodes(); // no gaps in the walks below
  const std::size_t span = viewSpan(source);
  const std::size_t edgeSpan = ends->size();
  dropView();
  decltype(viewDegree) degree;
  decltype(viewEdges) edgeBits;
  reserveWithHugePages(degree, span);
  degree.resize(span);
  reserveWithHugePages(edgeBits, edgeSpan / 64 + 1);
  edgeBits.resize(edgeSpan / 64 + 1);
  // Membership is asked once per entry of the chosen nodes' blocks, from a
  // bitmap small enough to stay in cache; the degrees are written meanwhile.
  std::vector<std::uint64_t> members(span / 64 + 1);
  const unsigned int fillParts = std::max(1u, bulkParts(span + edgeSpan / 8));
  runParts(fillParts, [&](unsigned int part) {
    const auto range = shareOf(part, fillParts, span);
    std::fill(degree.begin() + static_cast<std::ptrdiff_t>(range.first),
              degree.begin() + static_cast<std::ptrdiff_t>(range.second), NOT_IN_VIEW);
    const auto words = shareOf(part, fillParts, edgeBits.size());
    std::fill(edgeBits.begin() + static_cast<std::ptrdiff_t>(words.first),
              edgeBits.begin() + static_cast<std::ptrdiff_t>(words.second), 0);
  });
  std::vector<node> list;
  reserveWithHugePages(list, chosen.size());
  for (node n : chosen) {
    assert(source.containsNode(n) && "an induced view holds nodes of its source");
    std::uint64_t& word = members[n.id / 64];
    const std::uint64_t bit = std::uint64_t(1) << (n.id % 64);
    if ((word & bit) == 0) {
      word |= bit;
      list.push_back(n);
    }
  }
  // Each chosen node takes from its block the edges it is the source of (a
  // loop once), so that the parts' lists, one after the other, list the
  // edges grouped by source in node order, as joinInducedEdges() does.
  const unsigned int parts = std::max(1u, bulkParts(list.size() + source.incidenceEntries() / 2));
  std::vector<std::vector<edge>> found(parts);
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, list.size());
    std::vector<edge>& inner = found[part];
    const auto isMember = [&members](node m) {
      return (members[m.id / 64] >> (m.id % 64) & 1) != 0;
    };
    for (std::size_t k = range.first; k < range.second; ++k) {
      const node n = list[k];
      degree[n.id] = source.walkInducedBlock(n, nullptr, isMember, [&](edge e, node) {
        inner.push_back(e);
        __atomic_fetch_or(&edgeBits[e.id / 64], std::uint64_t(1) << (e.id % 64), __ATOMIC_RELAXED);
      });
    }
  });
  std::vector<edge> innerEdges;
  std::size_t innerCount = 0;
  for (const std::vector<edge>& inner : found)
    innerCount += inner.size();
  reserveWithHugePages(innerEdges, innerCount);
  for (std::vector<edge>& inner : found) {
    innerEdges.insert(innerEdges.end(), inner.begin(), inner.end());
    std::vector<edge>().swap(inner);
  }
  viewDegree.swap(degree);
  viewEdges.swap(edgeBits);
  viewEdgeSpan = edgeSpan;
  viewNodeCount = static_cast<unsigned int>(list.size());
  viewEdgeCount = static_cast<unsigned int>(innerEdges.size());
  nodeList.swap(list);
  edgeList.swap(innerEdges);
  viewNodesStale = viewEdgesStale = false;
  viewOwnOrder = true;
  base = &source;
}

void IncidenceStore::materialize() {
  if (base == nullptr)
    return;
  IncidenceStore fresh(*ends);
  const std::size_t span = viewDegree.size();
  fresh.joinNodes(viewNodes(), span);
  fresh.joinEdges(viewEdgeList(), span);
  swapContent(fresh);
}

void IncidenceStore::dropView() {
  if (base == nullptr)
    return;
  base = nullptr;
  decltype(viewDegree)().swap(viewDegree);
  decltype(viewEdges)().swap(viewEdges);
  viewEdgeSpan = 0;
  viewNodeCount = viewEdgeCount = 0;
  viewNodesStale = viewEdgesStale = false;
  viewOwnOrder = false;
  std::vector<node>().swap(nodeList);
  std::vector<edge>().swap(edgeList);
  nodeGaps = edgeGaps = 0;
}

const std::vector<node>& IncidenceStore::viewNodes() const {
  if (!viewNodesStale)
    return nodeList;
  const auto lacks = [this](node n) { return !containsNode(n); };
  if (viewOwnOrder) {
    nodeList.erase(std::remove_if(nodeList.begin(), nodeList.end(), lacks), nodeList.end());
  } else {
    nodeList.clear();
    nodeList.reserve(viewNodeCount);
    const std::vector<node>& from = base->nodes();
    std::remove_copy_if(from.begin(), from.end(), std::back_inserter(nodeList), lacks);
  }
  viewNodesStale = false;
  return nodeList;
}

const std::vector<edge>& IncidenceStore::viewEdgeList() const {
  if (!viewEdgesStale)
    return edgeList;
  const auto lacks = [this](edge e) { return !containsEdge(e); };
  if (viewOwnOrder) {
    edgeList.erase(std::remove_if(edgeList.begin(), edgeList.end(), lacks), edgeList.end());
  } else {
    edgeList.clear();
    edgeList.reserve(viewEdgeCount);
    const std::vector<edge>& from = base->edges();
    std::remove_copy_if(from.begin(), from.end(), std::back_inserter(edgeList), lacks);
  }
  viewEdgesStale = false;
  return edgeList;
}

void IncidenceStore::swapContent(IncidenceStore& other) noexcept {
  std::swap(ends, other.ends);
  nodeList.swap(other.nodeList);
  edgeList.swap(other.edgeList);
  std::swap(nodeGaps, other.nodeGaps);
  std::swap(edgeGaps, other.edgeGaps);
  std::swap(firstNodeGap, other.firstNodeGap);
  std::swap(firstEdgeGap, other.firstEdgeGap);
  nodeSlots.swap(other.nodeSlots);
  edgeSlots.swap(other.edgeSlots);
  adjacency.swap(other.adjacency);
  std::swap(adjacencyEntries, other.adjacencyEntries);
  std::swap(base, other.base);
  viewDegree.swap(other.viewDegree);
  viewEdges.swap(other.viewEdges);
  std::swap(viewEdgeSpan, other.viewEdgeSpan);
  std::swap(viewNodeCount, other.viewNodeCount);
  std::swap(viewEdgeCount, other.viewEdgeCount);
  std::swap(viewNodesStale, other.viewNodesStale);
  std::swap(viewEdgesStale, other.viewEdgesStale);
  std::swap(viewOwnOrder, other.viewOwnOrder);
}

} // namespace detail
} // namespace ymr
