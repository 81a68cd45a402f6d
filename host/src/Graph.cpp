// Graph: element storage, sub-graph hierarchy and event sending.
#include <yelmora/Graph.h>

#include <yelmora/Streams.h>
#include <yelmora/detail/HugePages.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <limits>
#include <ostream>
#include <stdexcept>

namespace ymr {

namespace {

std::atomic<unsigned int> nextGraphId{0};

const std::pair<node, node> NO_ENDS{node(), node()};

/// Walks a vector of the graph by index, so that a misuse after a change
/// reads a wrong element at worst, never freed memory.
template <typename T>
class VectorIterator : public Iterator<T> {
public:
  explicit VectorIterator(const std::vector<T>& items) : items(items) {}
  T next() override { return items[index++]; }
  bool hasNext() override { return index < items.size(); }

private:
  const std::vector<T>& items;
  std::size_t index = 0;
};

/// Walks a copy of the sub-graph list, which stays valid whatever happens to
/// the hierarchy meanwhile.
class GraphListIterator : public Iterator<Graph*> {
public:
  explicit GraphListIterator(std::vector<Graph*> graphs) : graphs(std::move(graphs)) {}
  Graph* next() override { return graphs[index++]; }
  bool hasNext() override { return index < graphs.size(); }

private:
  std::vector<Graph*> graphs;
  std::size_t index = 0;
};

} // namespace

namespace detail {

/// Walks one node's incidence block in place; T is node (the other ends) or
/// edge (the edges). The second entry of a loop is skipped.
template <typename T>
class IncidenceIterator : public Iterator<T> {
public:
  IncidenceIterator(const Graph& graph, node n) : graph(graph), center(n) {
    if (const Graph::NodeSlot* slot = graph.nodeSlots.find(n.id)) {
      begin = graph.adjacency.data() + slot->offset;
      cur = begin;
      end = begin + slot->size;
    }
  }
  T next() override {
    const Graph::Incidence& entry = *cur++;
    if constexpr (std::is_same<T, node>::value)
      return entry.other;
    else
      return entry.e;
  }
  bool hasNext() override {
    while (cur != end) {
      if (cur->other != center ||
          !graph.isSecondLoopEntry(cur->e, static_cast<unsigned int>(cur - begin)))
        return true;
      ++cur;
    }
    return false;
  }

private:
  const Graph& graph;
  node center;
  const Graph::Incidence* begin = nullptr;
  const Graph::Incidence* cur = nullptr;
  const Graph::Incidence* end = nullptr;
};

} // namespace detail

Graph* newGraph() {
  return new Graph(nullptr, "unnamed");
}

Graph::Graph(Graph* super, const std::string& name)
    : id(nextGraphId++), name(name), superGraph(super == nullptr ? this : super),
      root(super == nullptr ? this : super->root) {}

Graph::~Graph() {
  // Each sub-graph unlinks itself from subGraphs in its destructor.
  while (!subGraphs.empty())
    delete subGraphs.back();
  releaseRegistrations();
  if (!isRoot()) {
    std::vector<Graph*>& siblings = superGraph->subGraphs;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it != siblings.end())
      siblings.erase(it);
  }
}

// ---------------------------------------------------------------------------
// Identity and hierarchy

unsigned int Graph::getId() const {
  return id;
}
const std::string& Graph::getName() const {
  return name;
}
void Graph::setName(const std::string& newName) {
  name = newName;
}
Graph* Graph::getSuperGraph() const {
  return superGraph;
}
Graph* Graph::getRoot() const {
  return root;
}
Iterator<Graph*>* Graph::getSubGraphs() const {
  return new GraphListIterator(subGraphs);
}
unsigned int Graph::numberOfSubGraphs() const {
  return static_cast<unsigned int>(subGraphs.size());
}

std::vector<Graph*> Graph::pathFromRoot() {
  std::vector<Graph*> path;
  for (Graph* g = this;; g = g->superGraph) {
    path.push_back(g);
    if (g->isRoot())
      break;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

Graph* Graph::attachSubGraph(Graph* sg) {
  subGraphs.push_back(sg);
  if (hasListeners())
    sendEvent(GraphEvent(*this, YMR_ADD_SUBGRAPH, sg));
  return sg;
}

Graph* Graph::addSubGraph(const std::string& sgName) {
  return attachSubGraph(new Graph(this, sgName));
}

Graph* Graph::createFullSubGraph(const std::string& sgName, bool addSibling) {
  Graph* parent = addSibling ? superGraph : this;
  Graph* sg = new Graph(parent, sgName);
  sg->copyContentOf(*this);
  return parent->attachSubGraph(sg);
}

Graph* Graph::inducedSubGraph(const std::set<node>& nodes, Graph* parentSubGraph,
                              const std::string& sgName) {
  return inducedSubGraph(std::vector<node>(nodes.begin(), nodes.end()), parentSubGraph, sgName);
}

Graph* Graph::inducedSubGraph(const std::vector<node>& nodes, Graph* parentSubGraph,
                              const std::string& sgName) {
  Graph* parent = parentSubGraph == nullptr ? this : parentSubGraph;
  if (parent->root != root) {
    error() << "Graph::inducedSubGraph: parent graph " << parent->id
            << " is not in the hierarchy of graph " << id << std::endl;
    return nullptr;
  }
  for (node n : nodes) {
    if (!containsNode(n)) {
      error() << "Graph::inducedSubGraph: node " << n.id << " is not an element of graph " << id
              << std::endl;
      return nullptr;
    }
  }
  Graph* sg = new Graph(parent, sgName);
  parent->subGraphs.push_back(sg);
  // This graph and its ancestors hold every chosen node and every edge between
  // them already; only an ancestor of `parent` off that line (when `parent`
  // lies beside this graph) may lack some.
  std::vector<Graph*> lacking;
  for (Graph* g : parent->pathFromRoot())
    if (g != this && !g->isDescendantGraph(this))
      lacking.push_back(g);
  for (Graph* g : lacking)
    g->joinExistingNodes(nodes);
  sg->joinExistingNodes(nodes);
  const std::vector<edge>& inner = sg->joinInducedEdges(*this);
  for (Graph* g : lacking)
    g->joinExistingEdges(inner);
  if (sg->hasListeners())
    sg->sendEvent(GraphEvent(*sg, YMR_ADD_EDGES, &inner));
  if (parent->hasListeners())
    parent->sendEvent(GraphEvent(*parent, YMR_ADD_SUBGRAPH, sg));
  return sg;
}

void Graph::destroySubGraph(Graph* sg) {
  if (sg == nullptr || std::find(subGraphs.begin(), subGraphs.end(), sg) == subGraphs.end()) {
    error() << "Graph::destroySubGraph: graph " << (sg == nullptr ? 0u : sg->id)
            << (sg == nullptr ? " (null)" : "") << " is not a direct sub-graph of graph " << id
            << std::endl;
    return;
  }
  if (hasListeners())
    sendEvent(GraphEvent(*this, YMR_DEL_SUBGRAPH, sg));
  delete sg;
}

Graph* Graph::findDescendantGraph(unsigned int graphId) const {
  for (Graph* sg : subGraphs) {
    if (sg->id == graphId)
      return sg;
    if (Graph* found = sg->findDescendantGraph(graphId))
      return found;
  }
  return nullptr;
}

bool Graph::isDescendantGraph(const Graph* sg) const {
  if (sg == nullptr || sg == this)
    return false;
  for (const Graph* g = sg; !g->isRoot();) {
    g = g->superGraph;
    if (g == this)
      return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Storage primitives of one graph. They keep this graph's tables consistent
// and send nothing; the callers order them across the hierarchy.

void Graph::sendGraphEvent(GraphEventType type, node n) {
  if (hasListeners())
    sendEvent(GraphEvent(*this, type, n));
}

void Graph::sendGraphEvent(GraphEventType type, edge e) {
  if (hasListeners())
    sendEvent(GraphEvent(*this, type, e));
}

void Graph::joinNode(node n) {
  NodeSlot& slot = nodeSlots.insert(n.id);
  slot.pos = static_cast<unsigned int>(nodeList.size());
  // Starting at the end lets the newest node grow its block in place.
  slot.offset = static_cast<unsigned int>(adjacency.size());
  slot.size = 0;
  slot.capacity = 0;
  nodeList.push_back(n);
}

void Graph::joinNodes(const std::vector<node>& fresh) {
  nodeSlots.reserve(nodeSlots.size() + fresh.size(), root->nextNodeId);
  detail::reserveWithHugePages(nodeList, nodeList.size() + fresh.size());
  for (node n : fresh)
    joinNode(n);
}

void Graph::reserveIncidences(NodeSlot& slot, unsigned int extra, bool exact) {
  std::size_t need = static_cast<std::size_t>(slot.size) + extra;
  if (need <= slot.capacity)
    return;
  std::size_t newCap = exact ? need : std::max<std::size_t>(need, 2 * std::size_t(slot.capacity));
  constexpr std::size_t LIMIT = std::numeric_limits<unsigned int>::max();
  if (static_cast<std::size_t>(slot.offset) + slot.capacity == adjacency.size()) {
    if (slot.offset + newCap > LIMIT)
      throw std::length_error("Graph: incidence storage exceeds 2^32 entries");
    adjacency.resize(slot.offset + newCap); // the last block grows in place
  } else {
    std::size_t newOffset = adjacency.size();
    if (newOffset + newCap > LIMIT)
      throw std::length_error("Graph: incidence storage exceeds 2^32 entries");
    adjacency.resize(newOffset + newCap);
    std::copy_n(adjacency.begin() + slot.offset, slot.size, adjacency.begin() + newOffset);
    slot.offset = static_cast<unsigned int>(newOffset);
  }
  slot.capacity = static_cast<unsigned int>(newCap);
}

unsigned int Graph::appendIncidence(node n, edge e, node other) {
  NodeSlot* slot = nodeSlots.find(n.id);
  assert(slot != nullptr && "an edge joins a graph only after its ends");
  reserveIncidences(*slot, 1, false);
  adjacency[slot->offset + slot->size] = Incidence{e, other};
  ++adjacencyEntries;
  return slot->size++;
}

void Graph::joinEdge(edge e) {
  const std::pair<node, node> p = endsOf(e);
  unsigned int srcPos = appendIncidence(p.first, e, p.second);
  unsigned int tgtPos = appendIncidence(p.second, e, p.first);
  EdgeSlot& slot = edgeSlots.insert(e.id);
  slot.pos = static_cast<unsigned int>(edgeList.size());
  slot.srcPos = srcPos;
  slot.tgtPos = tgtPos;
  edgeList.push_back(e);
}

void Graph::joinEdges(const std::vector<edge>& fresh) {
  if (fresh.empty())
    return;
  edgeSlots.reserve(edgeSlots.size() + fresh.size(), root->edgeEnds.size());
  detail::reserveWithHugePages(edgeList, edgeList.size() + fresh.size());
  // Grow each touched block once, to its exact new size, so that a bulk
  // addition lays the blocks out end to end without holes.
  std::size_t span = root->nextNodeId;
  std::size_t appended = 0;
  auto grow = [&](unsigned int nodeId, unsigned int extra) {
    NodeSlot* slot = nodeSlots.find(nodeId);
    if (static_cast<std::size_t>(slot->size) + extra > slot->capacity)
      appended += static_cast<std::size_t>(slot->size) + extra;
  };
  auto apply = [&](unsigned int nodeId, unsigned int extra) {
    reserveIncidences(*nodeSlots.find(nodeId), extra, true);
  };
  if (fresh.size() * 2 * 16 >= span) {
    std::vector<unsigned int> extra(span, 0);
    for (edge e : fresh) {
      ++extra[endsOf(e).first.id];
      ++extra[endsOf(e).second.id];
    }
    for (std::size_t i = 0; i < span; ++i)
      if (extra[i] != 0)
        grow(static_cast<unsigned int>(i), extra[i]);
    detail::reserveWithHugePages(adjacency, adjacency.size() + appended);
    for (std::size_t i = 0; i < span; ++i)
      if (extra[i] != 0)
        apply(static_cast<unsigned int>(i), extra[i]);
  } else {
    std::vector<unsigned int> ends;
    ends.reserve(fresh.size() * 2);
    for (edge e : fresh) {
      ends.push_back(endsOf(e).first.id);
      ends.push_back(endsOf(e).second.id);
    }
    std::sort(ends.begin(), ends.end());
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t i = 0; i < ends.size();) {
        std::size_t j = i;
        while (j < ends.size() && ends[j] == ends[i])
          ++j;
        if (pass == 0)
          grow(ends[i], static_cast<unsigned int>(j - i));
        else
          apply(ends[i], static_cast<unsigned int>(j - i));
        i = j;
      }
      if (pass == 0)
        detail::reserveWithHugePages(adjacency, adjacency.size() + appended);
    }
  }
  for (edge e : fresh)
    joinEdge(e);
}

void Graph::removeIncidence(node n, unsigned int index) {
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

void Graph::leaveEdge(edge e, EdgeSlot* slot, const std::pair<node, node>& p) {
  removeIncidence(p.first, slot->srcPos);
  removeIncidence(p.second, slot->tgtPos); // srcPos removal may have moved it
  edge last = edgeList.back();
  edgeList[slot->pos] = last;
  edgeSlots.find(last.id)->pos = slot->pos;
  edgeList.pop_back();
  edgeSlots.erase(e.id);
}

void Graph::leaveNode(node n) {
  NodeSlot* slot = nodeSlots.find(n.id);
  assert(slot->size == 0 && "a node leaves after its edges");
  node last = nodeList.back();
  nodeList[slot->pos] = last;
  nodeSlots.find(last.id)->pos = slot->pos;
  nodeList.pop_back();
  nodeSlots.erase(n.id);
}

void Graph::compactAdjacencyIfSparse() {
  if (adjacency.size() <= 4 * adjacencyEntries + 4096)
    return;
  std::vector<Incidence> packed;
  detail::reserveWithHugePages(packed, adjacencyEntries);
  for (node n : nodeList) {
    NodeSlot* slot = nodeSlots.find(n.id);
    std::size_t offset = packed.size();
    packed.insert(packed.end(), adjacency.begin() + slot->offset,
                  adjacency.begin() + slot->offset + slot->size);
    slot->offset = static_cast<unsigned int>(offset);
    slot->capacity = slot->size;
  }
  adjacency.swap(packed);
}

void Graph::copyContentOf(const Graph& source) {
  // The copies are laid out for huge pages: a full sub-graph of a large
  // graph is walked at random as much as its source.
  detail::reserveWithHugePages(nodeList, source.nodeList.size());
  nodeList.assign(source.nodeList.begin(), source.nodeList.end());
  detail::reserveWithHugePages(edgeList, source.edgeList.size());
  edgeList.assign(source.edgeList.begin(), source.edgeList.end());
  // Blocks are copied entry for entry, so the edge records, positions in the
  // blocks included, carry over unchanged.
  nodeSlots.assignFrom(source.nodeSlots);
  edgeSlots.assignFrom(source.edgeSlots);
  detail::reserveWithHugePages(adjacency, source.adjacencyEntries);
  adjacency.resize(source.adjacencyEntries);
  adjacencyEntries = source.adjacencyEntries;
  std::size_t cursor = 0;
  for (node n : nodeList) {
    NodeSlot* slot = nodeSlots.find(n.id);
    std::copy_n(source.adjacency.begin() + slot->offset, slot->size, adjacency.begin() + cursor);
    slot->offset = static_cast<unsigned int>(cursor);
    slot->capacity = slot->size;
    cursor += slot->size;
  }
}

// ---------------------------------------------------------------------------
// Operations across the hierarchy

void Graph::removeNodeDeep(node n) {
  for (std::size_t i = 0; i < subGraphs.size(); ++i)
    if (subGraphs[i]->containsNode(n))
      subGraphs[i]->removeNodeDeep(n);
  for (;;) {
    const NodeSlot* slot = nodeSlots.find(n.id);
    if (slot == nullptr || slot->size == 0)
      break;
    const unsigned int index = slot->size - 1;
    const Incidence last = adjacency[slot->offset + index];
    removeEdgeDeep(last.e, n, last.other, index);
  }
  sendGraphEvent(YMR_DEL_NODE, n);
  if (containsNode(n)) {
    leaveNode(n);
    compactAdjacencyIfSparse();
  }
}

void Graph::removeEdgeDeep(edge e) {
  removeEdgeDeep(e, node(), node(), 0);
}

void Graph::removeEdgeDeep(edge e, node end, node other, unsigned int index) {
  for (std::size_t i = 0; i < subGraphs.size(); ++i)
    if (subGraphs[i]->containsEdge(e))
      subGraphs[i]->removeEdgeDeep(e);
  sendGraphEvent(YMR_DEL_EDGE, e);
  EdgeSlot* slot = edgeSlots.find(e.id);
  if (slot == nullptr)
    return;
  leaveEdge(e, slot, endsFromEntry(e, *slot, end, other, index));
  if (isRoot())
    edgeEnds[e.id] = NO_ENDS;
}

std::pair<node, node> Graph::endsFromEntry(edge e, const EdgeSlot& slot, node end, node other,
                                           unsigned int index) const {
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

void Graph::joinExistingNodes(const std::vector<node>& ns) {
  nodeSlots.reserve(nodeSlots.size() + ns.size(), root->nextNodeId);
  detail::reserveWithHugePages(nodeList, nodeList.size() + ns.size());
  const bool announce = hasListeners();
  std::vector<node> missing;
  for (node n : ns) {
    if (!containsNode(n)) {
      joinNode(n); // at once, so that a repeated node joins only once
      if (announce)
        missing.push_back(n);
    }
  }
  if (!missing.empty())
    sendEvent(GraphEvent(*this, YMR_ADD_NODES, &missing));
}

void Graph::joinExistingEdges(const std::vector<edge>& es) {
  std::vector<edge> missing;
  for (edge e : es)
    if (!containsEdge(e))
      missing.push_back(e);
  if (missing.empty())
    return;
  joinEdges(missing);
  if (hasListeners())
    sendEvent(GraphEvent(*this, YMR_ADD_EDGES, &missing));
}

const std::vector<edge>& Graph::joinInducedEdges(const Graph& source) {
  assert(edgeList.empty() && adjacencyEntries == 0 && "induced edges join a graph without edges");
  // Every edge of `source` joining two nodes of this graph, taken once from
  // its source's block, in node order: the order in which they join. While
  // collecting, each node's `capacity` counts its own entries (a loop has two
  // in its block), so that the blocks can then be laid out end to end at their
  // final size and filled in one pass, as joinEdge would fill them one edge at
  // a time.
  //
  // Membership is asked once per entry; while this graph holds a fair share
  // of the root's ids a bitmap answers it, small enough to stay in cache,
  // rather than the node table.
  const std::size_t span = root->nextNodeId;
  std::vector<std::uint64_t> members;
  if (nodeList.size() * 64 >= span) {
    members.assign(span / 64 + 1, 0);
    for (node n : nodeList)
      members[n.id / 64] |= std::uint64_t(1) << (n.id % 64);
  }
  const auto isMember = [&](node m) {
    if (!members.empty())
      return m.id < span && (members[m.id / 64] >> (m.id % 64) & 1) != 0;
    return nodeSlots.find(m.id) != nullptr;
  };
  struct Inner {
    edge e;
    node source;
    node target;
  };
  std::vector<Inner> inner;
  for (node n : nodeList) {
    const NodeSlot* from = source.nodeSlots.find(n.id);
    const Incidence* block = source.adjacency.data() + from->offset;
    unsigned int own = 0;
    for (unsigned int i = 0; i < from->size; ++i) {
      const Incidence& entry = block[i];
      if (!isMember(entry.other))
        continue;
      ++own;
      if (entry.other == n) {
        if (!source.isSecondLoopEntry(entry.e, i))
          inner.push_back(Inner{entry.e, n, n});
      } else if (endsOf(entry.e).first == n) {
        inner.push_back(Inner{entry.e, n, entry.other});
      }
    }
    nodeSlots.find(n.id)->capacity = own;
  }
  std::size_t total = 0;
  for (node n : nodeList) {
    NodeSlot* slot = nodeSlots.find(n.id);
    slot->offset = static_cast<unsigned int>(total);
    total += slot->capacity;
    if (total > std::numeric_limits<unsigned int>::max())
      throw std::length_error("Graph: incidence storage exceeds 2^32 entries");
  }
  adjacency.assign(total, Incidence{edge(), node()});
  adjacencyEntries = total;
  edgeSlots.reserve(inner.size(), root->edgeEnds.size());
  std::vector<edge> joined;
  joined.reserve(inner.size());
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

void Graph::collectHolders(edge e, std::vector<Graph*>& holders) {
  holders.push_back(this);
  for (Graph* sg : subGraphs)
    if (sg->containsEdge(e))
      sg->collectHolders(e, holders);
}

// ---------------------------------------------------------------------------
// Elements

node Graph::addNode() {
  if (root->nextNodeId == INVALID_ID)
    throw std::length_error("Graph::addNode: node ids exhausted");
  node n(root->nextNodeId++);
  for (Graph* g : pathFromRoot()) {
    g->joinNode(n);
    g->sendGraphEvent(YMR_ADD_NODE, n);
  }
  return n;
}

void Graph::addNodes(unsigned int count, std::vector<node>* added) {
  if (count == 0)
    return;
  if (count >= INVALID_ID - root->nextNodeId)
    throw std::length_error("Graph::addNodes: node ids exhausted");
  std::vector<node> fresh;
  fresh.reserve(count);
  for (unsigned int i = 0; i < count; ++i)
    fresh.emplace_back(root->nextNodeId + i);
  root->nextNodeId += count;
  for (Graph* g : pathFromRoot()) {
    g->joinNodes(fresh);
    if (g->hasListeners())
      g->sendEvent(GraphEvent(*g, YMR_ADD_NODES, &fresh));
  }
  if (added != nullptr)
    added->insert(added->end(), fresh.begin(), fresh.end());
}

void Graph::addNode(node n) {
  if (!root->containsNode(n)) {
    error() << "Graph::addNode: node " << n.id << " is not an element of the root graph "
            << root->id << std::endl;
    return;
  }
  if (containsNode(n))
    return;
  for (Graph* g : pathFromRoot()) {
    if (!g->containsNode(n)) {
      g->joinNode(n);
      g->sendGraphEvent(YMR_ADD_NODE, n);
    }
  }
}

edge Graph::addEdge(node src, node tgt) {
  if (!containsNode(src) || !containsNode(tgt)) {
    error() << "Graph::addEdge: node " << (containsNode(src) ? tgt.id : src.id)
            << " is not an element of graph " << id << std::endl;
    return edge();
  }
  if (root->edgeEnds.size() >= INVALID_ID)
    throw std::length_error("Graph::addEdge: edge ids exhausted");
  edge e(static_cast<unsigned int>(root->edgeEnds.size()));
  root->edgeEnds.emplace_back(src, tgt);
  for (Graph* g : pathFromRoot()) {
    g->joinEdge(e);
    g->sendGraphEvent(YMR_ADD_EDGE, e);
  }
  return e;
}

void Graph::addEdge(edge e) {
  if (!root->containsEdge(e)) {
    error() << "Graph::addEdge: edge " << e.id << " is not an element of the root graph "
            << root->id << std::endl;
    return;
  }
  if (containsEdge(e))
    return;
  const std::pair<node, node> p = endsOf(e);
  for (Graph* g : pathFromRoot()) {
    if (g->containsEdge(e))
      continue;
    for (node end : {p.first, p.second}) {
      if (!g->containsNode(end)) {
        g->joinNode(end);
        g->sendGraphEvent(YMR_ADD_NODE, end);
      }
    }
    g->joinEdge(e);
    g->sendGraphEvent(YMR_ADD_EDGE, e);
  }
}

void Graph::addEdges(const std::vector<std::pair<node, node>>& newEnds, std::vector<edge>* added) {
  for (const std::pair<node, node>& p : newEnds) {
    if (!containsNode(p.first) || !containsNode(p.second)) {
      error() << "Graph::addEdges: node " << (containsNode(p.first) ? p.second.id : p.first.id)
              << " is not an element of graph " << id << "; no edge added" << std::endl;
      return;
    }
  }
  if (newEnds.empty())
    return;
  if (newEnds.size() >= INVALID_ID - root->edgeEnds.size())
    throw std::length_error("Graph::addEdges: edge ids exhausted");
  std::vector<edge> fresh;
  fresh.reserve(newEnds.size());
  detail::reserveWithHugePages(root->edgeEnds, root->edgeEnds.size() + newEnds.size());
  for (const std::pair<node, node>& p : newEnds) {
    fresh.emplace_back(static_cast<unsigned int>(root->edgeEnds.size()));
    root->edgeEnds.push_back(p);
  }
  for (Graph* g : pathFromRoot()) {
    g->joinEdges(fresh);
    if (g->hasListeners())
      g->sendEvent(GraphEvent(*g, YMR_ADD_EDGES, &fresh));
  }
  if (added != nullptr)
    added->insert(added->end(), fresh.begin(), fresh.end());
}

void Graph::detachNode(node n, bool deleteInAllGraphs) {
  Graph* from = deleteInAllGraphs ? root : this;
  if (!from->containsNode(n)) {
    error() << "Graph::detachNode: node " << n.id << " is not an element of graph " << from->id
            << std::endl;
    return;
  }
  from->removeNodeDeep(n);
}

void Graph::detachEdge(edge e, bool deleteInAllGraphs) {
  Graph* from = deleteInAllGraphs ? root : this;
  if (!from->containsEdge(e)) {
    error() << "Graph::detachEdge: edge " << e.id << " is not an element of graph " << from->id
            << std::endl;
    return;
  }
  from->removeEdgeDeep(e);
  from->compactAdjacencyIfSparse();
}

void Graph::reverse(edge e) {
  if (!containsEdge(e)) {
    error() << "Graph::reverse: edge " << e.id << " is not an element of graph " << id << std::endl;
    return;
  }
  std::pair<node, node>& p = root->edgeEnds[e.id];
  std::swap(p.first, p.second);
  std::vector<Graph*> holders;
  root->collectHolders(e, holders);
  for (Graph* g : holders) {
    EdgeSlot* slot = g->edgeSlots.find(e.id);
    std::swap(slot->srcPos, slot->tgtPos);
  }
  for (Graph* g : holders)
    g->sendGraphEvent(YMR_REVERSE_EDGE, e);
}

// ---------------------------------------------------------------------------
// Queries

bool Graph::containsNode(node n) const {
  return nodeSlots.find(n.id) != nullptr;
}
bool Graph::containsEdge(edge e) const {
  return edgeSlots.find(e.id) != nullptr;
}
unsigned int Graph::numberOfNodes() const {
  return static_cast<unsigned int>(nodeList.size());
}
unsigned int Graph::numberOfEdges() const {
  return static_cast<unsigned int>(edgeList.size());
}

unsigned int Graph::degreeOf(node n) const {
  const NodeSlot* slot = nodeSlots.find(n.id);
  return slot == nullptr ? 0 : slot->size;
}

const std::pair<node, node>& Graph::ends(edge e) const {
  return e.id < root->edgeEnds.size() ? root->edgeEnds[e.id] : NO_ENDS;
}
node Graph::source(edge e) const {
  return ends(e).first;
}
node Graph::target(edge e) const {
  return ends(e).second;
}

node Graph::opposite(edge e, node n) const {
  const std::pair<node, node>& p = ends(e);
  if (p.first == n)
    return p.second;
  if (p.second == n)
    return p.first;
  return node();
}

Iterator<node>* Graph::allNodes() const {
  return new VectorIterator<node>(nodeList);
}
Iterator<edge>* Graph::allEdges() const {
  return new VectorIterator<edge>(edgeList);
}
Iterator<node>* Graph::neighbourNodes(node n) const {
  return new detail::IncidenceIterator<node>(*this, n);
}
Iterator<edge>* Graph::incidentEdges(node n) const {
  return new detail::IncidenceIterator<edge>(*this, n);
}
const std::vector<node>& Graph::nodes() const {
  return nodeList;
}
const std::vector<edge>& Graph::edges() const {
  return edgeList;
}

} // namespace ymr
