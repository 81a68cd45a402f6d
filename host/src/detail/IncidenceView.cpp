// IncidenceView: the view's lists and counts, made from its source store in
// parts over the bulk threads, its walks over the source's blocks and its
// leaves.
#include <yelmora/detail/IncidenceView.h>

#include "BlockIterator.h"

#include <yelmora/BulkThreads.h>
#include <yelmora/detail/HugePages.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <iterator>
#include <utility>

namespace ymr {
namespace detail {

Iterator<node>* IncidenceView::newNeighbourIterator(node n) const {
  // An absent node gets the block of no node: an empty iterator.
  return new BlockIterator<node, Filter>(*base, containsNode(n) ? n : node(), Filter{this});
}

Iterator<edge>* IncidenceView::newIncidentEdgeIterator(node n) const {
  return new BlockIterator<edge, Filter>(*base, containsNode(n) ? n : node(), Filter{this});
}

bool IncidenceView::lastIncidence(node n, IncidenceStore::Incidence& entry,
                                  unsigned int& index) const {
  if (!containsNode(n))
    return false;
  const IncidenceStore::NodeSlot* slot = base->nodeSlot(n);
  const IncidenceStore::Incidence* block = base->arena() + slot->offset;
  for (unsigned int i = slot->size; i-- > 0;)
    if (containsEdge(block[i].e)) {
      entry = block[i];
      index = i;
      return true;
    }
  return false;
}

bool IncidenceView::leaveEdge(edge e) {
  if (!containsEdge(e))
    return false;
  const std::pair<node, node>& p = base->endsOf(e);
  dropEdge(e);
  --viewDegree[p.first.id];
  --viewDegree[p.second.id];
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
  // From the last entry down, as leaveLastEdge() would take them, in one pass.
  // Each entry names both ends of its edge, which spares leaveEdge()'s read
  // of the ends table, a likely cache miss.
  const IncidenceStore::NodeSlot* slot = base->nodeSlot(n);
  const IncidenceStore::Incidence* block = base->arena() + slot->offset;
  for (unsigned int i = slot->size; i-- > 0 && viewDegree[n.id] != 0;) {
    const edge e = block[i].e;
    if (!containsEdge(e))
      continue;
    dropEdge(e);
    --viewDegree[n.id];
    --viewDegree[block[i].other.id];
    --viewEdgeCount;
  }
  viewEdgesStale = true;
}

void IncidenceView::leaveNode(node n) {
  assert(containsNode(n) && viewDegree[n.id] == 0 && "a node leaves after its edges");
  viewDegree[n.id] = NOT_IN_VIEW;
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

void IncidenceView::viewOf(const IncidenceStore& source) {
  assert(base == nullptr && "a view starts inactive");
  const std::vector<node>& sourceNodes = source.nodes();
  source.edges();
  const std::size_t span = viewSpan(source);
  const std::size_t edgeSpan = source.endsTable().size();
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
  const IncidenceStore::NodeSlot* nodeRecords = source.denseNodeSlots();
  const IncidenceStore::EdgeSlot* edgeRecords = source.denseEdgeSlots();
  const std::size_t edgeRecordCount = source.denseEdgeSpan();
  const unsigned int parts = std::max(1u, bulkParts(span + edgeSpan / 8));
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, span);
    if (nodeRecords != nullptr) {
      for (std::size_t id = range.first; id < range.second; ++id)
        degree[id] =
            nodeRecords[id].pos == IncidenceStore::ABSENT ? NOT_IN_VIEW : nodeRecords[id].size;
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
          if (id < edgeRecordCount && edgeRecords[id].pos != IncidenceStore::ABSENT)
            bits |= std::uint64_t(1) << b;
        }
      edgeBits[w] = bits;
    }
  });
  if (nodeRecords == nullptr)
    for (node n : sourceNodes)
      degree[n.id] = source.degreeOf(n);
  if (edgeRecords == nullptr)
    for (edge e : source.edges())
      edgeBits[e.id / 64] |= std::uint64_t(1) << (e.id % 64);
  viewDegree.swap(degree);
  viewEdges.swap(edgeBits);
  viewEdgeSpan = edgeSpan;
  viewNodeCount = source.numberOfNodes();
  viewEdgeCount = source.numberOfEdges();
  viewNodesStale = viewEdgesStale = true;
  base = &source;
}

void IncidenceView::viewOfInduced(const IncidenceStore& source, const std::vector<node>& chosen) {
  assert(base == nullptr && "a view starts inactive");
  source.nodes(); // no gaps in the walks below
  const std::size_t span = viewSpan(source);
  const std::size_t edgeSpan = source.endsTable().size();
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

void IncidenceView::materialize(IncidenceStore& into) const {
  assert(base != nullptr && &into.endsTable() == &base->endsTable() && into.numberOfNodes() == 0 &&
         "an active view fills an empty store reading the same ends table");
  const std::size_t span = viewDegree.size();
  into.joinNodes(nodes(), span);
  into.joinEdges(edges(), span);
}

void IncidenceView::dropView() {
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
}

const std::vector<node>& IncidenceView::nodes() const {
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

const std::vector<edge>& IncidenceView::edges() const {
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

} // namespace detail
} // namespace ymr
