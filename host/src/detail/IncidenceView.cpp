// IncidenceView: the view's records, lists and counts, made from its source
// store in parts over the bulk threads, its walks over the source's blocks
// and its leaves.
#include <yelmora/detail/IncidenceView.h>

#include "BlockIterator.h"

#include <yelmora/BulkThreads.h>
#include <yelmora/detail/HugePages.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>

namespace ymr {
namespace detail {

namespace {

template <typename T, typename Filter>
Iterator<T>* newViewIterator(const IncidenceView& view, node n, const Filter& filter) {
  if (!view.containsNode(n)) // the block of no node: an empty iterator
    return new BlockIterator<T, Filter>(*view.source(), n, nullptr, nullptr, 0, filter);
  const IncidenceView::Block block = view.blockOf(n);
  return new BlockIterator<T, Filter>(*view.source(), n, block.others, block.edges, block.size,
                                      filter);
}

} // namespace

Iterator<node>* IncidenceView::newNeighbourIterator(node n) const {
  return newViewIterator<node>(*this, n, filter());
}

Iterator<edge>* IncidenceView::newIncidentEdgeIterator(node n) const {
  return newViewIterator<edge>(*this, n, filter());
}

bool IncidenceView::containsEdge(edge e) const {
  if (e.id >= viewEdgeSpan)
    return false;
  if (edgeBitsOn)
    return (viewEdges[e.id / 64] >> (e.id % 64) & 1) != 0;
  // Held while both ends are; the ends of an edge the source lost (after the
  // view lost one of its ends) may no longer be in the table.
  const std::pair<node, node>& p = base->endsOf(e);
  return containsNode(p.first) && containsNode(p.second) && base->containsEdge(e);
}

bool IncidenceView::lastIncidence(node n, IncidenceStore::Incidence& entry,
                                  unsigned int& index) const {
  if (!containsNode(n))
    return false;
  const Block block = blockOf(n);
  for (unsigned int i = block.size; i-- > 0;)
    if (holds(block.others[i], block.edges[i])) {
      entry = IncidenceStore::Incidence{block.edges[i], block.others[i]};
      index = i;
      return true;
    }
  return false;
}

void IncidenceView::keepEdgeBits() {
  if (edgeBitsOn)
    return;
  // The edges held now: those of the source's list, made before the view,
  // with both ends in the view.
  decltype(viewEdges) bits;
  reserveWithHugePages(bits, viewEdgeSpan / 64 + 1);
  bits.resize(viewEdgeSpan / 64 + 1);
  fillInParts(bits.data(), bits.size(), std::uint64_t(0));
  const auto keep = [&](edge e) {
    if (e.id < viewEdgeSpan) {
      const std::pair<node, node>& p = base->endsOf(e);
      if (containsNode(p.first) && containsNode(p.second))
        bits[e.id / 64] |= std::uint64_t(1) << (e.id % 64);
    }
  };
  // A source whose edge list is a count is asked for no list.
  if (base->listsEdgesById())
    for (unsigned int id = 0; id < base->numberOfEdges(); ++id)
      keep(edge(id));
  else
    for (edge e : base->edges())
      keep(e);
  viewEdges.swap(bits);
  edgeBitsOn = true;
}

bool IncidenceView::leaveEdge(edge e) {
  if (!containsEdge(e))
    return false;
  makeRecords();
  keepEdgeBits();
  const std::pair<node, node>& p = base->endsOf(e);
  dropEdge(e);
  --records[p.first.id].degree;
  --records[p.second.id].degree;
  --viewEdgeCount;
  viewEdgesStale = true;
  return true;
}

bool IncidenceView::leaveLastEdge(node n, edge& e) {
  IncidenceStore::Incidence entry;
  unsigned int index = 0;
  if (!lastIncidence(n, entry, index))
    return false;
  e = entry.e;
  return leaveEdge(e);
}

void IncidenceView::leaveAllEdges(node n) {
  if (!containsNode(n))
    return;
  makeRecords();
  // The node stays for now, so its edges need bits of their own to leave.
  keepEdgeBits();
  // From the last entry down, as leaveLastEdge() would take them, in one pass.
  // Each entry names both ends of its edge, which spares leaveEdge()'s read
  // of the ends table, a likely cache miss.
  const Block block = blockOf(n);
  for (unsigned int i = block.size; i-- > 0 && records[n.id].degree != 0;) {
    const edge e = block.edges[i];
    if (!holds(block.others[i], e))
      continue;
    dropEdge(e);
    --records[n.id].degree;
    --records[block.others[i].id].degree;
    --viewEdgeCount;
  }
  viewEdgesStale = true;
}

void IncidenceView::leaveNode(node n) {
  makeRecords();
  assert(containsNode(n) && records[n.id].degree == 0 && "a node leaves after its edges");
  records[n.id].degree = NOT_IN_VIEW;
  --viewNodeCount;
  viewNodesStale = true;
}

void IncidenceView::leaveNodeAndEdges(node n) {
  assert(containsNode(n) && "a node leaves only while present");
  makeRecords();
  if (edgeBitsOn) {
    leaveAllEdges(n);
    leaveNode(n);
    return;
  }
  // The edges leave with the node: each neighbour's degree drops by one per
  // edge (a loop's two entries are both here and count for the node alone).
  if (records[n.id].degree != 0) {
    const Block block = blockOf(n);
    unsigned int left = 0;
    unsigned int loopEntries = 0;
    const bool noted = readsNotedBlocks();
    for (unsigned int i = 0; i < block.size; ++i) {
      const node other = block.others[i];
      if (!holds(other, block.edges[i], noted))
        continue;
      if (other == n) {
        ++loopEntries;
      } else {
        --records[other.id].degree;
        ++left;
      }
    }
    viewEdgeCount -= left + loopEntries / 2;
    viewEdgesStale = true;
  }
  records[n.id].degree = NOT_IN_VIEW;
  --viewNodeCount;
  viewNodesStale = true;
}

std::size_t IncidenceView::viewSpan(const IncidenceStore& source) {
  std::size_t span = source.denseNodeSpan();
  if (source.denseNodeSlots() == nullptr)
    for (node n : source.nodes())
      span = std::max<std::size_t>(span, std::size_t(n.id) + 1);
  return span;
}

bool IncidenceView::noteBlocks(const IncidenceStore& source, Records& into, std::size_t span) {
  reserveWithHugePages(into, span + 1);
  into.resize(span + 1); // left unwritten: every record is written below
  const IncidenceStore::NodeSlot* nodeRecords = source.denseNodeSlots();
  const unsigned int parts = std::max(1u, bulkParts(span));
  if (nodeRecords == nullptr) {
    fillInParts(into.data(), into.size(), NodeRecord{0, NOT_IN_VIEW});
    return false;
  }
  // Each block should start where the one of the id before it ends: the
  // parts sum their entries first, and then check and note their blocks
  // from where the parts before them end.
  const auto sizeOf = [nodeRecords](std::size_t id) {
    return nodeRecords[id].pos == IncidenceStore::ABSENT ? 0u : nodeRecords[id].size;
  };
  std::vector<std::size_t> starts(parts + 1, 0);
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, span);
    std::size_t entries = 0;
    for (std::size_t id = range.first; id < range.second; ++id)
      entries += sizeOf(id);
    starts[part + 1] = entries;
  });
  for (unsigned int part = 0; part < parts; ++part)
    starts[part + 1] += starts[part];
  if (starts[parts] > std::numeric_limits<unsigned int>::max()) {
    fillInParts(into.data(), into.size(), NodeRecord{0, NOT_IN_VIEW});
    return false;
  }
  std::vector<char> packed(parts, 1);
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, span);
    auto at = static_cast<unsigned int>(starts[part]);
    bool inOrder = true;
    for (std::size_t id = range.first; id < range.second; ++id) {
      const unsigned int size = sizeOf(id);
      inOrder = inOrder && (size == 0 || nodeRecords[id].offset == at);
      into[id] = NodeRecord{at, NOT_IN_VIEW};
      at += size;
    }
    packed[part] = inOrder ? 1 : 0;
  });
  into[span] = NodeRecord{static_cast<unsigned int>(starts[parts]), NOT_IN_VIEW};
  return std::all_of(packed.begin(), packed.end(), [](char p) { return p != 0; });
}

void IncidenceView::install(const IncidenceStore& source, Records& filled, bool noted, bool fresh) {
  records.swap(filled);
  nodeSpanCount = records.size() - 1;
  blocksNoted = noted;
  notedVersion = source.blockVersion();
  viewEdgeSpan = source.endsTable().size();
  base = &source;
  edgeBitsOn = false;
  if (!fresh)
    keepEdgeBits();
}

void IncidenceView::viewOf(const IncidenceStore& source, bool fresh) {
  assert(base == nullptr && "a view starts inactive");
  const std::vector<node>& sourceNodes = source.nodes();
  if (!source.listsEdgesById())
    source.edges(); // closes its gaps
  const std::size_t span = viewSpan(source);
  dropView();
  Records filled;
  const bool noted = noteBlocks(source, filled, span);
  // The records are read at random by the walks: noteBlocks() laid them out
  // for huge pages. With dense source records the degrees are read id by
  // id, each part its own range; otherwise along the list.
  const IncidenceStore::NodeSlot* nodeRecords = source.denseNodeSlots();
  if (nodeRecords != nullptr) {
    const unsigned int parts = std::max(1u, bulkParts(span));
    runParts(parts, [&](unsigned int part) {
      const auto range = shareOf(part, parts, span);
      for (std::size_t id = range.first; id < range.second; ++id)
        if (nodeRecords[id].pos != IncidenceStore::ABSENT)
          filled[id].degree = nodeRecords[id].size;
    });
  } else {
    for (node n : sourceNodes)
      filled[n.id].degree = source.degreeOf(n);
  }
  viewNodeCount = source.numberOfNodes();
  viewEdgeCount = source.numberOfEdges();
  viewNodesStale = viewEdgesStale = true;
  install(source, filled, noted, fresh);
}

namespace {

// The distinct nodes of `chosen` in their order, into `list`, each marked in
// `members`, a bit per node id; `spare` as for viewOfInduced().
void takeChosen([[maybe_unused]] const IncidenceStore& source, const std::vector<node>& chosen,
                std::vector<node>* spare, std::vector<std::uint64_t>& members,
                std::vector<node>& list) {
  // Nodes in ascending id order (as a sorted set gives them) have no
  // repeat: they are taken as they are, and marked in parts.
  const unsigned int markParts = std::max(1u, bulkParts(chosen.size()));
  std::vector<char> ascending(markParts, 1);
  if (markParts > 1)
    runParts(markParts, [&](unsigned int part) {
      const auto range = shareOf(part, markParts, chosen.size());
      for (std::size_t i = std::max<std::size_t>(range.first, 1); i < range.second; ++i)
        if (!(chosen[i - 1] < chosen[i])) {
          ascending[part] = 0;
          return;
        }
    });
  if (markParts > 1 && std::all_of(ascending.begin(), ascending.end(), [](char a) { return a; })) {
    // Each part gathers the bits of one word at a time; only the words at
    // the ends of its range may be shared with another part.
    runParts(markParts, [&](unsigned int part) {
      const auto range = shareOf(part, markParts, chosen.size());
      std::size_t word = 0;
      std::uint64_t bits = 0;
      for (std::size_t i = range.first; i < range.second; ++i) {
        const std::size_t at = chosen[i].id / 64;
        if (at != word && bits != 0) {
          __atomic_fetch_or(&members[word], bits, __ATOMIC_RELAXED);
          bits = 0;
        }
        word = at;
        bits |= std::uint64_t(1) << (chosen[i].id % 64);
      }
      if (bits != 0)
        __atomic_fetch_or(&members[word], bits, __ATOMIC_RELAXED);
    });
    if (spare != nullptr) {
      list.swap(*spare);
    } else {
      reserveWithHugePages(list, chosen.size());
      list.assign(chosen.begin(), chosen.end());
    }
    return;
  }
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
}

} // namespace

void IncidenceView::viewOfInduced(const IncidenceStore& source, const std::vector<node>& chosen,
                                  std::vector<node>* spare, bool fresh) {
  assert((spare == nullptr || spare == &chosen) && "a spare vector is the chosen one");
  assert(base == nullptr && "a view starts inactive");
  source.nodes(); // no gaps in the walks below
  const std::size_t span = viewSpan(source);
  dropView();
  // Membership is asked once per entry of the chosen nodes' blocks, from a
  // bitmap small enough to stay in cache. The records and the edge list
  // wait until they are asked for (see the class): a sub-graph numbered and
  // read, and then dropped, never needs them.
  std::vector<std::uint64_t> bits(span / 64 + 1);
  std::vector<node> list;
  takeChosen(source, chosen, spare, bits, list);
  base = &source;
  nodeSpanCount = span;
  viewEdgeSpan = source.endsTable().size();
  members.swap(bits);
  recordsPending = true;
  madeAtVersion = source.blockVersion();
  viewNodeCount = static_cast<unsigned int>(list.size());
  nodeList.swap(list);
  viewOwnOrder = true;
  viewNodesStale = viewEdgesStale = false;
  edgesPending = true;
  if (!fresh) {
    // The source may gain edges between two chosen nodes later: the bits of
    // exactly the inner edges, from the list made now.
    const std::vector<edge>& inner = edges();
    decltype(viewEdges) edgeBits;
    reserveWithHugePages(edgeBits, viewEdgeSpan / 64 + 1);
    edgeBits.resize(viewEdgeSpan / 64 + 1);
    fillInParts(edgeBits.data(), edgeBits.size(), std::uint64_t(0));
    for (edge e : inner)
      edgeBits[e.id / 64] |= std::uint64_t(1) << (e.id % 64);
    viewEdges.swap(edgeBits);
    edgeBitsOn = true;
    viewEdgeCount = static_cast<unsigned int>(inner.size());
    return;
  }
  // The edges, from the degrees: each edge has two entries among the
  // chosen nodes' blocks, a loop both in its node's. Every edge of the
  // source is one the view covers, so the other ends alone tell.
  const unsigned int parts =
      std::max(1u, bulkParts(nodeList.size() + source.incidenceEntries() / 2));
  std::vector<std::size_t> entries(parts, 0);
  const std::uint64_t* words = members.data();
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, nodeList.size());
    std::size_t sum = 0;
    for (std::size_t k = range.first; k < range.second; ++k) {
      const Block block = blockOf(nodeList[k]);
      for (unsigned int i = 0; i < block.size; ++i)
        sum += words[block.others[i].id / 64] >> (block.others[i].id % 64) & 1;
    }
    entries[part] = sum;
  });
  std::size_t total = 0;
  for (std::size_t sum : entries)
    total += sum;
  viewEdgeCount = static_cast<unsigned int>(total / 2);
}

unsigned int IncidenceView::countedDegree(node n) const {
  const Block block = blockOf(n);
  unsigned int kept = 0;
  for (unsigned int i = 0; i < block.size; ++i)
    kept += holds(block.others[i], block.edges[i], false) ? 1 : 0;
  return kept;
}

template <typename Take>
unsigned int IncidenceView::walkOwnEdges(node n, Take&& take) const {
  const Block block = blockOf(n);
  unsigned int kept = 0;
  for (unsigned int i = 0; i < block.size; ++i) {
    const node other = block.others[i];
    const edge e = block.edges[i];
    if (!holds(other, e, false))
      continue;
    ++kept;
    if (other == n ? !base->isSecondLoopEntry(e, i) : base->endsOf(e).first == n)
      take(e);
  }
  return kept;
}

void IncidenceView::makeRecords() {
  if (!recordsPending)
    return;
  // The blocks are noted only while the source is as it was when the view
  // was made: a noted block holds no edge the view does not cover.
  Records filled;
  bool noted = false;
  if (base->blockVersion() == madeAtVersion) {
    noted = noteBlocks(*base, filled, nodeSpanCount);
  } else {
    reserveWithHugePages(filled, nodeSpanCount + 1);
    filled.resize(nodeSpanCount + 1);
    fillInParts(filled.data(), filled.size(), NodeRecord{0, NOT_IN_VIEW});
  }
  // No element has left yet, so the list is the view's nodes.
  const std::vector<node>& list = nodeList;
  const unsigned int parts = std::max(1u, bulkParts(list.size() + base->incidenceEntries() / 2));
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, list.size());
    for (std::size_t k = range.first; k < range.second; ++k)
      filled[list[k].id].degree = countedDegree(list[k]);
  });
  records.swap(filled);
  blocksNoted = noted;
  notedVersion = base->blockVersion();
  recordsPending = false;
  std::vector<std::uint64_t>().swap(members);
}

void IncidenceView::materialize(IncidenceStore& into) const {
  assert(base != nullptr && &into.endsTable() == &base->endsTable() && into.numberOfNodes() == 0 &&
         "an active view fills an empty store reading the same ends table");
  const std::size_t span = nodeSpanCount;
  into.joinNodes(nodes(), span);
  into.joinEdges(edges(), span);
}

void IncidenceView::dropView() {
  if (base == nullptr)
    return;
  base = nullptr;
  Records().swap(records);
  nodeSpanCount = 0;
  blocksNoted = false;
  edgeBitsOn = false;
  recordsPending = false;
  std::vector<std::uint64_t>().swap(members);
  decltype(viewEdges)().swap(viewEdges);
  viewEdgeSpan = 0;
  viewNodeCount = viewEdgeCount = 0;
  viewNodesStale = viewEdgesStale = false;
  edgesPending = false;
  viewOwnOrder = false;
  std::vector<node>().swap(nodeList);
  std::vector<edge>().swap(edgeList);
}

const std::vector<node>& IncidenceView::nodes() const {
  if (!viewNodesStale)
    return nodeList;
  const auto lacks = [this](node n) { return !containsNode(n); };
  if (viewOwnOrder) {
    nodeList.erase(std::remove_if(nodeList.begin(), nodeList.end(), lacks), nodeList.end());
    viewNodesStale = false;
    return nodeList;
  }
  // The source's list filtered in parts over the bulk threads: each part
  // counts the nodes of its share that the view holds, then writes them
  // where the parts before it end, which is the one-part order.
  const std::vector<node>& from = base->nodes();
  const unsigned int parts = std::max(1u, bulkParts(from.size()));
  std::vector<std::size_t> starts(parts + 1, 0);
  if (parts > 1)
    runParts(parts, [&](unsigned int part) {
      const auto range = shareOf(part, parts, from.size());
      starts[part + 1] = static_cast<std::size_t>(
          std::count_if(from.begin() + static_cast<std::ptrdiff_t>(range.first),
                        from.begin() + static_cast<std::ptrdiff_t>(range.second),
                        [this](node n) { return containsNode(n); }));
    });
  else
    starts[1] = viewNodeCount;
  for (unsigned int part = 0; part < parts; ++part)
    starts[part + 1] += starts[part];
  nodeList.clear();
  nodeList.resize(starts[parts]);
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, from.size());
    std::remove_copy_if(from.begin() + static_cast<std::ptrdiff_t>(range.first),
                        from.begin() + static_cast<std::ptrdiff_t>(range.second),
                        nodeList.begin() + static_cast<std::ptrdiff_t>(starts[part]), lacks);
  });
  viewNodesStale = false;
  return nodeList;
}

const std::vector<edge>& IncidenceView::edges() const {
  if (edgesPending) {
    // Each node takes from its block the edges it is the source of (a loop
    // once), so that the parts' lists, one after the other, list the edges
    // grouped by source in node order, as joinInducedEdges() does; what has
    // left the view meanwhile is passed over.
    const std::vector<node>& list = nodes();
    const unsigned int parts = std::max(1u, bulkParts(list.size() + base->incidenceEntries() / 2));
    std::vector<std::vector<edge>> found(parts);
    runParts(parts, [&](unsigned int part) {
      const auto range = shareOf(part, parts, list.size());
      std::vector<edge>& inner = found[part];
      for (std::size_t k = range.first; k < range.second; ++k)
        walkOwnEdges(list[k], [&inner](edge e) { inner.push_back(e); });
    });
    std::size_t count = 0;
    for (const std::vector<edge>& inner : found)
      count += inner.size();
    std::vector<edge> all;
    reserveWithHugePages(all, count);
    for (std::vector<edge>& inner : found) {
      all.insert(all.end(), inner.begin(), inner.end());
      std::vector<edge>().swap(inner);
    }
    edgeList.swap(all);
    edgesPending = viewEdgesStale = false;
    return edgeList;
  }
  if (!viewEdgesStale)
    return edgeList;
  // Every edge listed is one of the source's: held while both ends are (or
  // its bit is set), which spares containsEdge()'s look-up in the source.
  const auto lacks = [this](edge e) {
    if (e.id >= viewEdgeSpan)
      return true;
    if (edgeBitsOn)
      return (viewEdges[e.id / 64] >> (e.id % 64) & 1) == 0;
    const std::pair<node, node>& p = base->endsOf(e);
    return !containsNode(p.first) || !containsNode(p.second);
  };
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

} // namespace detail
} // namespace ymr
