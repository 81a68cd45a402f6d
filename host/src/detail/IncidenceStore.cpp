// IncidenceStore: one graph's records, incidence arena and element lists,
// the joins and leaves that keep them consistent, copies and compaction.
#include <yelmora/detail/IncidenceStore.h>

#include "BlockIterator.h"

#include <yelmora/BulkThreads.h>
#include <yelmora/detail/HugePages.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace ymr {
namespace detail {

namespace {

constexpr std::size_t ARENA_LIMIT = std::numeric_limits<unsigned int>::max();

[[noreturn]] void arenaFull() {
  throw std::length_error("Graph: incidence storage exceeds 2^32 entries");
}

} // namespace

namespace {

// A BlockIterator over the block of `n` in `store`, empty for an absent node.
template <typename T>
Iterator<T>* newBlockIterator(const IncidenceStore& store, node n) {
  const IncidenceStore::NodeSlot* slot = store.nodeSlot(n);
  const unsigned int offset = slot == nullptr ? 0 : slot->offset;
  return new BlockIterator<T, IncidenceStore::EveryEdge>(
      store, n, store.arenaOthers() + offset, store.arenaEdges() + offset,
      slot == nullptr ? 0 : slot->size, IncidenceStore::EveryEdge());
}

} // namespace

Iterator<node>* IncidenceStore::newNeighbourIterator(node n) const {
  return newBlockIterator<node>(*this, n);
}

Iterator<edge>* IncidenceStore::newIncidentEdgeIterator(node n) const {
  return newBlockIterator<edge>(*this, n);
}

bool IncidenceStore::lastIncidence(node n, Incidence& entry, unsigned int& index) const {
  const NodeSlot* slot = nodeSlots.find(n.id);
  if (slot == nullptr || slot->size == 0)
    return false;
  index = slot->size - 1;
  entry = adjacency.get(slot->offset + index);
  return true;
}

namespace {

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

// ---------------------------------------------------------------------------
// Joining

void IncidenceStore::reserveNodes(std::size_t extra, std::size_t idSpan) {
  nodeSlots.reserve(nodeSlots.size() + extra, idSpan);
  reserveWithHugePages(nodeList, nodeList.size() + extra);
}

void IncidenceStore::joinNode(node n) {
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
    adjacency.copy(adjacency, slot.offset, slot.size, newOffset);
    slot.offset = static_cast<unsigned int>(newOffset);
  }
  slot.capacity = static_cast<unsigned int>(newCap);
}

unsigned int IncidenceStore::appendIncidence(node n, edge e, node other) {
  NodeSlot* slot = nodeSlots.find(n.id);
  assert(slot != nullptr && "an edge joins a graph only after its ends");
  reserveIncidences(*slot, 1, false);
  adjacency.set(slot->offset + slot->size, e, other);
  ++adjacencyEntries;
  return slot->size++;
}

void IncidenceStore::joinEdge(edge e) {
  if (edgeRecordsById && e.id != numberOfEdges())
    writeEdgeRecords();
  ++version;
  const std::pair<node, node> p = endsOf(e);
  unsigned int srcPos = appendIncidence(p.first, e, p.second);
  unsigned int tgtPos = appendIncidence(p.second, e, p.first);
  unsigned int pos = e.id;
  if (edgesById && e.id == edgesByIdCount) {
    ++edgesByIdCount;
  } else {
    spellOutEdges();
    pos = static_cast<unsigned int>(edgeList.size());
    edgeList.push_back(e);
  }
  if (!edgeRecordsById || p.first == p.second) {
    EdgeSlot& slot = edgeSlots.insert(e.id);
    slot.pos = pos;
    slot.srcPos = srcPos;
    slot.tgtPos = tgtPos;
  }
}

bool IncidenceStore::continuesById(const std::vector<edge>& fresh) const {
  if (!edgesById && !edgeRecordsById)
    return false;
  const std::size_t first = numberOfEdges();
  const unsigned int parts = bulkParts(fresh.size());
  std::vector<char> inOrder(parts, 1);
  runParts(parts, [&](unsigned int part) {
    const auto [begin, end] = shareOf(part, parts, fresh.size());
    for (std::size_t i = begin; i < end; ++i)
      if (fresh[i].id != first + i) {
        inOrder[part] = 0;
        return;
      }
  });
  return std::all_of(inOrder.begin(), inOrder.end(), [](char c) { return c != 0; });
}

void IncidenceStore::writeEdgeList() const {
  edgeList.clear();
  reserveWithHugePages(edgeList, edgesByIdCount);
  edgeList.resize(edgesByIdCount);
  edge* list = edgeList.data();
  const unsigned int parts = bulkParts(edgesByIdCount);
  runParts(parts, [&](unsigned int part) {
    const auto [begin, end] = shareOf(part, parts, edgesByIdCount);
    for (std::size_t i = begin; i < end; ++i)
      list[i] = edge(static_cast<unsigned int>(i));
  });
  edgesById = false;
  edgesByIdCount = 0;
}

void IncidenceStore::writeEdgeRecords() {
  const std::size_t count = numberOfEdges();
  const std::size_t loops = edgeSlots.size();
  edgeSlots.reserve(count, ends->size());
  // The entry of an edge other than a loop is its source entry when the
  // node is the edge's first end; the loops have their records.
  const auto noteBlock = [this](node n, const NodeSlot& slot, auto&& note) {
    const node* others = adjacency.others.data() + slot.offset;
    const edge* edges = adjacency.edges.data() + slot.offset;
    for (unsigned int i = 0; i < slot.size; ++i)
      if (others[i] != n)
        note(edges[i], endsOf(edges[i]).first == n, i);
  };
  EdgeSlot* records = edgeSlots.denseRecords();
  const NodeSlot* nodeRecords = nodeSlots.denseRecords();
  if (records != nullptr && nodeRecords != nullptr && edgeSlots.denseSize() >= count) {
    // Every part owns the blocks of one range of node ids; an edge's two
    // entries may be in two parts, which write two different fields.
    const std::size_t span = nodeSlots.denseSize();
    const unsigned int parts = bulkParts(adjacencyEntries + span);
    runParts(parts, [&](unsigned int part) {
      const auto range = shareOf(part, parts, span);
      for (std::size_t id = range.first; id < range.second; ++id)
        if (nodeRecords[id].pos != ABSENT)
          noteBlock(node(static_cast<unsigned int>(id)), nodeRecords[id],
                    [records](edge e, bool source, unsigned int i) {
                      if (source) {
                        records[e.id].pos = e.id;
                        records[e.id].srcPos = i;
                      } else {
                        records[e.id].tgtPos = i;
                      }
                    });
    });
    edgeSlots.countDenseInserts(count - loops);
  } else {
    for (node n : nodes())
      noteBlock(n, *nodeSlots.find(n.id), [this](edge e, bool source, unsigned int i) {
        EdgeSlot* slot = edgeSlots.find(e.id);
        if (slot == nullptr) {
          slot = &edgeSlots.insert(e.id);
          slot->pos = e.id;
        }
        (source ? slot->srcPos : slot->tgtPos) = i;
      });
  }
  edgeRecordsById = false;
}

void IncidenceStore::joinEdges(const std::vector<edge>& fresh, std::size_t idSpan) {
  if (fresh.empty())
    return;
  const bool byId = continuesById(fresh);
  if (edgeRecordsById && !byId)
    writeEdgeRecords();
  ++version;
  if (!edgeRecordsById)
    edgeSlots.reserve(edgeSlots.size() + fresh.size(), ends->size());
  if (!edgesById || !byId) {
    spellOutEdges();
    reserveWithHugePages(edgeList, edgeList.size() + fresh.size());
  }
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
    // Zeroed in parts, on huge pages: one thread's faults on fresh 4 KiB
    // pages cost as much as the counting.
    std::vector<unsigned int, UntouchedAllocator<unsigned int>> extra;
    reserveWithHugePages(extra, idSpan);
    extra.resize(idSpan);
    fillInParts(extra.data(), idSpan, 0u);
    countEnds(fresh, *ends, extra.data());
    if (!layBlocksEndToEnd(extra.data(), idSpan)) {
      for (std::size_t i = 0; i < idSpan; ++i)
        if (extra[i] != 0)
          grow(static_cast<unsigned int>(i), extra[i]);
      adjacency.reserveHuge(adjacency.size() + appended);
      for (std::size_t i = 0; i < idSpan; ++i)
        if (extra[i] != 0)
          apply(static_cast<unsigned int>(i), extra[i]);
    }
    if (fillDense(fresh, extra.data(), idSpan))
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
        adjacency.reserveHuge(adjacency.size() + appended);
    }
  }
  for (edge e : fresh)
    joinEdge(e);
}

bool IncidenceStore::fillDense(const std::vector<edge>& fresh, const unsigned int* extra,
                               std::size_t idSpan) {
  // With the edge records dense over every id of the ends table, the
  // inserts below cannot switch them to the sparse form.
  // With implicit records (which only continue in id order), only the
  // loops get one, after the blocks are filled.
  NodeSlot* nodeRecords = nodeSlots.denseRecords();
  if (nodeRecords == nullptr || (!edgeRecordsById && (edgeSlots.denseRecords() == nullptr ||
                                                      edgeSlots.denseSize() < ends->size())))
    return false;
  EdgeSlot* edgeRecords = edgeRecordsById ? nullptr : edgeSlots.denseRecords();
  if (edgesById) {
    // The list stays a count: each record's position is its id.
    const unsigned int listParts = bulkParts(fresh.size());
    if (edgeRecords != nullptr)
      runParts(listParts, [&](unsigned int part) {
        const auto [begin, end] = shareOf(part, listParts, fresh.size());
        for (std::size_t i = begin; i < end; ++i)
          edgeRecords[fresh[i].id].pos = fresh[i].id;
      });
    edgesByIdCount += fresh.size();
  } else {
    appendInParts(edgeList, fresh, [&](edge e, unsigned int pos) {
      if (edgeRecords != nullptr)
        edgeRecords[e.id].pos = pos;
    });
  }
  if (edgeRecords != nullptr)
    edgeSlots.countDenseInserts(fresh.size());
  Arena& arena = adjacency;
  const EndsTable& table = *ends;
  const std::size_t entries = 2 * fresh.size();
  const unsigned int parts = bulkParts(entries);
  const auto append = [&](unsigned int nodeId, edge e, node other) {
    NodeSlot& slot = nodeRecords[nodeId];
    arena.set(slot.offset + slot.size, e, other);
    return slot.size++;
  };
  // With implicit records, each part notes the source entries of the loops
  // it fills; the target entry is the next one.
  std::vector<std::vector<std::pair<edge, unsigned int>>> loops(parts);
  const auto noteLoops = [&] {
    for (const auto& found : loops)
      for (const auto& [e, at] : found) {
        EdgeSlot& slot = edgeSlots.insert(e.id);
        slot.pos = e.id;
        slot.srcPos = at;
        slot.tgtPos = at + 1;
      }
  };
  if (parts == 1) {
    for (edge e : fresh) {
      const std::pair<node, node>& p = table[e.id];
      const unsigned int source = append(p.first.id, e, p.second);
      const unsigned int target = append(p.second.id, e, p.first);
      if (edgeRecords != nullptr) {
        edgeRecords[e.id].srcPos = source;
        edgeRecords[e.id].tgtPos = target;
      } else if (p.first == p.second) {
        loops[0].emplace_back(e, source);
      }
    }
    adjacencyEntries += entries;
    noteLoops();
    return true;
  }
  // Every part owns the blocks of one range of node ids, holding about an
  // equal share of the new entries. The edges go in chunks, in order: each
  // part sorts the ends of its share of a chunk by the part that owns their
  // node (a counting sort, so the ends keep edge order), then each part
  // appends the ends it owns from every share in share order. So each block
  // gets its entries in edge order, a loop's source entry before its target
  // entry, as joinEdge() would put them, whatever the number of parts, and
  // every edge is read once per chunk instead of once per part.
  std::vector<unsigned int> bounds(parts + 1, static_cast<unsigned int>(idSpan));
  bounds[0] = 0;
  {
    std::size_t seen = 0;
    unsigned int next = 1;
    for (std::size_t id = 0; id < idSpan && next < parts; ++id) {
      seen += extra[id];
      while (next < parts && seen * parts >= entries * next)
        bounds[next++] = static_cast<unsigned int>(id + 1);
    }
  }
  // The owner of a node: looked up by its block of 4096 ids, then past the
  // bounds inside that block, where a binary search for every end took
  // most of the sorting in mispredicted branches.
  constexpr unsigned int BLOCK_BITS = 12;
  std::vector<unsigned int> blockOwner((idSpan >> BLOCK_BITS) + 1);
  for (std::size_t block = 0; block < blockOwner.size(); ++block)
    blockOwner[block] = static_cast<unsigned int>(
        std::upper_bound(bounds.begin() + 1, bounds.begin() + parts, block << BLOCK_BITS) -
        bounds.begin() - 1);
  const auto ownerOf = [&bounds, &blockOwner](unsigned int nodeId) {
    unsigned int owner = blockOwner[nodeId >> BLOCK_BITS];
    while (nodeId >= bounds[owner + 1])
      ++owner;
    return owner;
  };
  // An end sorted to its owner: `place` is the edge's place in its chunk,
  // doubled, plus 1 for the target end.
  struct SortedEnd {
    unsigned int nodeId;
    unsigned int place;
    node other;
  };
  // Small enough to stay in the caches, large enough that a part's share
  // outweighs handing it out.
  const std::size_t chunk = std::size_t{parts} << 15;
  std::vector<SortedEnd, UntouchedAllocator<SortedEnd>> sorted;
  reserveWithHugePages(sorted, 2 * std::min(chunk, fresh.size()));
  sorted.resize(2 * std::min(chunk, fresh.size()));
  // starts[share * (parts + 1) + owner]: where the share's ends for `owner`
  // begin in `sorted`; the next owner's start ends them.
  std::vector<std::size_t> starts(std::size_t{parts} * (parts + 1));
  for (std::size_t first = 0; first < fresh.size(); first += chunk) {
    const std::size_t count = std::min(chunk, fresh.size() - first);
    const edge* const edges = fresh.data() + first;
    runParts(parts, [&](unsigned int share) {
      const auto [begin, end] = shareOf(share, parts, count);
      std::size_t* const start = starts.data() + std::size_t{share} * (parts + 1);
      std::fill(start, start + parts + 1, 0);
      for (std::size_t i = begin; i < end; ++i) {
        const std::pair<node, node>& p = table[edges[i].id];
        ++start[ownerOf(p.first.id) + 1];
        ++start[ownerOf(p.second.id) + 1];
      }
      start[0] = 2 * begin;
      for (unsigned int owner = 0; owner < parts; ++owner)
        start[owner + 1] += start[owner];
      std::vector<std::size_t> cursor(start, start + parts);
      for (std::size_t i = begin; i < end; ++i) {
        const std::pair<node, node>& p = table[edges[i].id];
        const auto place = static_cast<unsigned int>(2 * i);
        sorted[cursor[ownerOf(p.first.id)]++] = SortedEnd{p.first.id, place, p.second};
        sorted[cursor[ownerOf(p.second.id)]++] = SortedEnd{p.second.id, place + 1, p.first};
      }
    });
    runParts(parts, [&](unsigned int owner) {
      for (unsigned int share = 0; share < parts; ++share) {
        const std::size_t* const start = starts.data() + std::size_t{share} * (parts + 1);
        for (std::size_t k = start[owner]; k < start[owner + 1]; ++k) {
          const SortedEnd& end = sorted[k];
          const edge e = edges[end.place / 2];
          const unsigned int pos = append(end.nodeId, e, end.other);
          if (edgeRecords == nullptr) {
            if (end.place % 2 == 0 && end.other.id == end.nodeId)
              loops[owner].emplace_back(e, pos);
          } else if (end.place % 2 == 0) {
            edgeRecords[e.id].srcPos = pos;
          } else {
            edgeRecords[e.id].tgtPos = pos;
          }
        }
      }
    });
  }
  adjacencyEntries += entries;
  noteLoops();
  return true;
}

void IncidenceStore::countEnds(const std::vector<edge>& fresh, const EndsTable& table,
                               unsigned int* counts) {
  const unsigned int parts = bulkParts(2 * fresh.size());
  if (parts == 1) {
    for (edge e : fresh) {
      ++counts[table[e.id].first.id];
      ++counts[table[e.id].second.id];
    }
    return;
  }
  // Sums do not depend on the order of the additions: each part counts its
  // share of the edges, adding atomically.
  runParts(parts, [&](unsigned int part) {
    const auto [begin, end] = shareOf(part, parts, fresh.size());
    for (std::size_t i = begin; i < end; ++i) {
      const std::pair<node, node>& p = table[fresh[i].id];
      __atomic_fetch_add(&counts[p.first.id], 1u, __ATOMIC_RELAXED);
      __atomic_fetch_add(&counts[p.second.id], 1u, __ATOMIC_RELAXED);
    }
  });
}

bool IncidenceStore::layBlocksEndToEnd(const unsigned int* extra, std::size_t idSpan) {
  NodeSlot* const records = nodeSlots.denseRecords();
  if (adjacency.size() != 0 || records == nullptr || nodeSlots.denseSize() < idSpan)
    return false;
  // With nothing in the arena, growing each touched block to its exact size
  // in id order (what joinEdges() does one block at a time) puts the blocks
  // end to end in id order: each offset is the sum of the sizes before it.
  // The sums are taken in parts over id ranges, then written in parts.
  const std::size_t ids = idSpan;
  const unsigned int parts = bulkParts(ids);
  std::vector<std::size_t> sums(parts + 1, 0);
  std::vector<char> fresh(parts, 1);
  runParts(parts, [&](unsigned int part) {
    const auto [begin, end] = shareOf(part, parts, ids);
    std::size_t sum = 0;
    for (std::size_t id = begin; id < end; ++id) {
      if (extra[id] == 0)
        continue;
      sum += extra[id];
      if (records[id].size != 0 || records[id].capacity != 0)
        fresh[part] = 0;
    }
    sums[part + 1] = sum;
  });
  if (std::find(fresh.begin(), fresh.end(), 0) != fresh.end())
    return false;
  for (unsigned int part = 0; part < parts; ++part)
    sums[part + 1] += sums[part];
  if (sums[parts] > ARENA_LIMIT)
    arenaFull();
  runParts(parts, [&](unsigned int part) {
    const auto [begin, end] = shareOf(part, parts, ids);
    std::size_t offset = sums[part];
    for (std::size_t id = begin; id < end; ++id) {
      if (extra[id] == 0)
        continue;
      records[id].offset = static_cast<unsigned int>(offset);
      records[id].capacity = extra[id];
      offset += extra[id];
    }
  });
  adjacency.reserveHuge(sums[parts]);
  adjacency.resize(sums[parts]);
  return true;
}

const std::vector<edge>& IncidenceStore::joinInducedEdges(const IncidenceStore& source,
                                                          const EdgeBits* only,
                                                          std::size_t idSpan) {
  assert(numberOfEdges() == 0 && adjacencyEntries == 0 &&
         "induced edges join a store without edges");
  assert(ends == source.ends && "both stores read the same ends table");
  ++version;
  nodes(); // no gaps in the walks below
  edgeList.clear();
  edgeGaps = 0;
  edgesById = false;
  edgesByIdCount = 0;
  edgeRecordsById = false;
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
  const std::size_t sourceEntries =
      only != nullptr ? 2 * std::size_t(only->count) : source.incidenceEntries();
  const unsigned int parts = records == nullptr ? 1 : bulkParts(count + sourceEntries / 2);
  std::vector<std::vector<Inner>> found(parts);
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, count);
    std::vector<Inner>& inner = found[part];
    for (std::size_t k = range.first; k < range.second; ++k) {
      const node n = nodeList[k];
      const unsigned int own = source.walkInducedBlock(n, only, isMember, [&](edge e, node other) {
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
  adjacency.reserveHuge(total);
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
    Arena& arena = adjacency;
    runParts(parts, [&](unsigned int part) {
      const auto range = shareOf(part, parts, idSpan);
      const auto mine = [&](node n) { return n.id >= range.first && n.id < range.second; };
      const auto append = [&](node n, edge e, node other) {
        NodeSlot& slot = records[n.id];
        arena.set(slot.offset + slot.size, e, other);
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
      adjacency.set(sourceSlot->offset + srcPos, entry.e, entry.target);
      NodeSlot* targetSlot = nodeSlots.find(entry.target.id);
      const unsigned int tgtPos = targetSlot->size++;
      adjacency.set(targetSlot->offset + tgtPos, entry.e, entry.source);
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
  ++version;
  NodeSlot* slot = nodeSlots.find(n.id);
  unsigned int last = --slot->size;
  --adjacencyEntries;
  if (index == last)
    return;
  const Incidence moved = adjacency.get(slot->offset + last);
  adjacency.set(slot->offset + index, moved.e, moved.other);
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
  if (endSlot == nullptr || index >= endSlot->size || adjacency.edges[endSlot->offset + index] != e)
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
  if (edgeRecordsById) {
    if (e.id >= numberOfEdges())
      return false;
    writeEdgeRecords();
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
  spellOutEdges();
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
  NodeSlot* slot = nodeSlots.find(n.id);
  if (slot == nullptr || slot->size == 0)
    return false;
  if (edgeRecordsById)
    writeEdgeRecords(); // moves no record of a node
  const unsigned int index = slot->size - 1;
  const Incidence entry = adjacency.get(slot->offset + index);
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
  ++version;
  removeIncidence(entry.other, nIsSource ? edgeSlot->tgtPos : edgeSlot->srcPos);
  dropEdgeRecord(e, *edgeSlot);
  return true;
}

void IncidenceStore::leaveAllEdges(node n) {
  edge e;
  while (leaveLastEdge(n, e)) {
  }
}

void IncidenceStore::leaveNode(node n) {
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
  if (adjacency.size() <= 4 * adjacencyEntries + 4096)
    return;
  ++version;
  Arena packed;
  packed.reserveHuge(adjacencyEntries);
  for (node n : nodes()) {
    NodeSlot* slot = nodeSlots.find(n.id);
    std::size_t offset = packed.size();
    packed.append(adjacency, slot->offset, slot->size);
    slot->offset = static_cast<unsigned int>(offset);
    slot->capacity = slot->size;
  }
  adjacency.swap(packed);
}

void IncidenceStore::copyFrom(const IncidenceStore& source) {
  assert(ends == source.ends && "both stores read the same ends table");
  ++version;
  source.nodes();
  if (!source.listsEdgesById())
    source.edges(); // closes its gaps
  nodeGaps = edgeGaps = 0;
  // The copies are laid out for huge pages: a full sub-graph of a large
  // graph is walked at random as much as its source.
  reserveWithHugePages(nodeList, source.nodeList.size());
  nodeList.assign(source.nodeList.begin(), source.nodeList.end());
  edgesById = source.edgesById;
  edgesByIdCount = source.edgesByIdCount;
  edgeRecordsById = source.edgeRecordsById;
  std::vector<edge>().swap(edgeList);
  reserveWithHugePages(edgeList, source.edgeList.size());
  edgeList.assign(source.edgeList.begin(), source.edgeList.end());
  // Blocks are copied entry for entry, so the edge records, positions in the
  // blocks included, carry over unchanged.
  nodeSlots.assignFrom(source.nodeSlots);
  edgeSlots.assignFrom(source.edgeSlots);
  adjacency.reserveHuge(source.adjacencyEntries);
  adjacency.resize(source.adjacencyEntries);
  adjacencyEntries = source.adjacencyEntries;
  NodeSlot* records = nodeSlots.denseRecords();
  const NodeSlot* from = source.nodeSlots.denseRecords();
  if (records == nullptr || from == nullptr) {
    std::size_t cursor = 0;
    for (node n : nodeList) {
      NodeSlot* slot = nodeSlots.find(n.id);
      adjacency.copy(source.adjacency, slot->offset, slot->size, cursor);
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
    copyInParts(adjacency.others.data(), source.adjacency.others.data(), cursor);
    copyInParts(adjacency.edges.data(), source.adjacency.edges.data(), cursor);
    return;
  }
  const std::size_t count = nodeList.size();
  const unsigned int parts = bulkParts(cursor);
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, count);
    for (std::size_t i = range.first; i < range.second; ++i) {
      const unsigned int id = nodeList[i].id;
      adjacency.copy(source.adjacency, from[id].offset, from[id].size, records[id].offset);
    }
  });
}

void IncidenceStore::reverseEdge(edge e) {
  // The ends in the table are already swapped: implicit records written
  // now read them as they are. A loop's record swaps its entries either way.
  if (edgeRecordsById && endsOf(e).first != endsOf(e).second) {
    writeEdgeRecords();
    return;
  }
  EdgeSlot* slot = edgeSlots.find(e.id);
  std::swap(slot->srcPos, slot->tgtPos);
}

void IncidenceStore::swap(IncidenceStore& other) noexcept {
  std::swap(ends, other.ends);
  nodeList.swap(other.nodeList);
  edgeList.swap(other.edgeList);
  std::swap(edgesById, other.edgesById);
  std::swap(edgesByIdCount, other.edgesByIdCount);
  std::swap(edgeRecordsById, other.edgeRecordsById);
  std::swap(nodeGaps, other.nodeGaps);
  std::swap(edgeGaps, other.edgeGaps);
  std::swap(firstNodeGap, other.firstNodeGap);
  std::swap(firstEdgeGap, other.firstEdgeGap);
  nodeSlots.swap(other.nodeSlots);
  edgeSlots.swap(other.edgeSlots);
  adjacency.swap(other.adjacency);
  std::swap(adjacencyEntries, other.adjacencyEntries);
  // Both contents changed for whoever noted a block place in either.
  version = other.version = std::max(version, other.version) + 1;
}

} // namespace detail
} // namespace ymr
