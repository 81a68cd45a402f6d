// Graph: identity, the sub-graph hierarchy, the order of operations and
// events across it, and the public queries. Each graph's own elements and
// incidences live in its detail::GraphStorage; the operations here decide
// which graphs of the hierarchy a change reaches, in which order, and when
// each graph announces it.
#include <yelmora/Graph.h>

#include "detail/ComponentNumbering.h"

#include <yelmora/BulkThreads.h>
#include <yelmora/Streams.h>
#include <yelmora/detail/HugePages.h>
#include <yelmora/detail/VectorIterator.h>

#include <algorithm>
#include <atomic>
#include <ostream>
#include <stdexcept>

namespace ymr {

namespace {

std::atomic<unsigned int> nextGraphId{0};

const std::pair<node, node> NO_ENDS{node(), node()};

// The index of the first pair with an end that `graph` lacks, or
// newEnds.size(); `bound` is the root's next node id. Reads in parts over the
// bulk threads: membership tests only read.
std::size_t firstForeignEnds(const Graph& graph, unsigned int bound,
                             const std::vector<std::pair<node, node>>& newEnds) {
  const std::size_t count = newEnds.size();
  const unsigned int parts = bulkParts(count);
  std::vector<std::size_t> firstInPart(parts, count);
  // A graph that holds every id below the next one holds exactly those:
  // membership is a bound, checked without looking anything up.
  const bool holdsEveryId = graph.numberOfNodes() == bound;
  runParts(parts, [&](unsigned int part) {
    const auto [begin, end] = shareOf(part, parts, count);
    for (std::size_t i = begin; i < end; ++i) {
      const std::pair<node, node>& p = newEnds[i];
      if (holdsEveryId ? std::max(p.first.id, p.second.id) >= bound
                       : !graph.containsNode(p.first) || !graph.containsNode(p.second)) {
        firstInPart[part] = i;
        return;
      }
    }
  });
  return *std::min_element(firstInPart.begin(), firstInPart.end());
}

// The index of the first of `nodes` that `graph` lacks, or nodes.size(),
// asked in parts over the bulk threads: membership tests only read (the
// caller's node list is not asked for meanwhile).
std::size_t firstForeignNode(const Graph& graph, const std::vector<node>& nodes) {
  const std::size_t count = nodes.size();
  const unsigned int parts = bulkParts(count);
  std::vector<std::size_t> firstInPart(parts, count);
  runParts(parts, [&](unsigned int part) {
    const auto [begin, end] = shareOf(part, parts, count);
    for (std::size_t i = begin; i < end; ++i)
      if (!graph.containsNode(nodes[i])) {
        firstInPart[part] = i;
        return;
      }
  });
  return *std::min_element(firstInPart.begin(), firstInPart.end());
}

} // namespace

Graph* newGraph() {
  return new Graph(nullptr, "unnamed");
}

Graph::Graph(Graph* super, const std::string& name)
    : id(nextGraphId++), name(name), superGraph(super == nullptr ? this : super),
      root(super == nullptr ? this : super->root), store(root->edgeEnds) {}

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
  // A snapshot, which stays valid whatever happens to the hierarchy meanwhile.
  return detail::VectorIterator<Graph*>::keeping(subGraphs);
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
  try {
    // A direct sub-graph loses every element before this graph does, so it
    // can read this graph's blocks instead of copying them (see
    // IncidenceView); a sibling, or a sub-graph of a view, gets a copy.
    // The root never gains an edge it held before, so a view of it holds
    // every edge of its own nodes and needs no bit per edge until it loses
    // one alone.
    if (parent == this && !store.isView())
      sg->store.viewOf(store, isRoot());
    else
      sg->store.copyFrom(store);
    return parent->attachSubGraph(sg);
  } catch (...) {
    delete sg; // unlinks itself from `parent` if it got there
    throw;
  }
}

Graph* Graph::inducedSubGraph(const std::set<node>& nodes, Graph* parentSubGraph,
                              const std::string& sgName) {
  return inducedSubGraph(std::vector<node>(nodes.begin(), nodes.end()), parentSubGraph, sgName);
}

Graph* Graph::inducedSubGraph(const std::vector<node>& nodes, Graph* parentSubGraph,
                              const std::string& sgName) {
  return induce(nodes, nullptr, parentSubGraph, sgName);
}

Graph* Graph::inducedSubGraph(std::vector<node>&& nodes, Graph* parentSubGraph,
                              const std::string& sgName) {
  return induce(nodes, &nodes, parentSubGraph, sgName);
}

Graph* Graph::induce(const std::vector<node>& nodes, std::vector<node>* spare,
                     Graph* parentSubGraph, const std::string& sgName) {
  Graph* parent = parentSubGraph == nullptr ? this : parentSubGraph;
  if (parent->root != root) {
    error() << "Graph::inducedSubGraph: parent graph " << parent->id
            << " is not in the hierarchy of graph " << id << std::endl;
    return nullptr;
  }
  if (const std::size_t foreign = firstForeignNode(*this, nodes); foreign < nodes.size()) {
    error() << "Graph::inducedSubGraph: node " << nodes[foreign].id
            << " is not an element of graph " << id << std::endl;
    return nullptr;
  }
  Graph* sg = new Graph(parent, sgName);
  // Should anything below throw, no half-filled sub-graph stays behind (it
  // unlinks itself); nodes joined to an ancestor beside this graph do.
  struct Unfinished {
    Graph* sg;
    ~Unfinished() { delete sg; }
  } unfinished{sg};
  parent->subGraphs.push_back(sg);
  // This graph and its ancestors hold every chosen node and every edge between
  // them already; only an ancestor of `parent` off that line (when `parent`
  // lies beside this graph) may lack some.
  std::vector<Graph*> lacking;
  for (Graph* g : parent->pathFromRoot())
    if (g != this && !g->isDescendantGraph(this))
      lacking.push_back(g);
  // A direct sub-graph of a graph with tables of its own reads them (see
  // IncidenceView), as a full one does; otherwise it gets tables of its own.
  const std::vector<edge>* innerEdges = nullptr;
  if (parent == this && lacking.empty() && !store.isView()) {
    // The view makes its edge list when asked for: only a listener wants it
    // here.
    sg->store.viewOfInduced(store, nodes, spare, isRoot());
    if (sg->hasListeners())
      innerEdges = &sg->store.edges();
  } else {
    for (Graph* g : lacking)
      g->joinExistingNodes(nodes);
    sg->joinExistingNodes(nodes);
    innerEdges = &sg->store.joinInducedEdges(store, root->nextNodeId);
    for (Graph* g : lacking)
      g->joinExistingEdges(*innerEdges);
  }
  if (innerEdges != nullptr && sg->hasListeners())
    sg->sendEvent(GraphEvent(*sg, YMR_ADD_EDGES, innerEdges));
  if (parent->hasListeners())
    parent->sendEvent(GraphEvent(*parent, YMR_ADD_SUBGRAPH, sg));
  unfinished.sg = nullptr;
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
// Events

void Graph::sendGraphEvent(GraphEventType type, node n) {
  if (hasListeners())
    sendEvent(GraphEvent(*this, type, n));
}

void Graph::sendGraphEvent(GraphEventType type, edge e) {
  if (hasListeners())
    sendEvent(GraphEvent(*this, type, e));
}

// ---------------------------------------------------------------------------
// Operations across the hierarchy

void Graph::removeNodeDeep(node n) {
  for (std::size_t i = 0; i < subGraphs.size(); ++i)
    if (subGraphs[i]->containsNode(n))
      subGraphs[i]->removeNodeDeep(n);
  // The store's blocks change below, and a view's pending edge list keeps
  // their order as it is now.
  for (Graph* sg : subGraphs)
    sg->store.settleLists();
  // No sub-graph holds `n` any more, so none holds one of its edges; with no
  // listener to see the events in between, the store takes the edges and
  // the node in one sweep, in the order of the general path below.
  if (!hasListeners()) {
    if (isRoot()) {
      edge e;
      while (store.leaveLastEdge(n, e))
        edgeEnds[e.id] = NO_ENDS;
      if (store.containsNode(n))
        store.leaveNode(n);
    } else {
      store.leaveNodeAndEdges(n);
    }
    store.compactIfSparse();
    return;
  }
  // Listeners may change the graph between the removals, so the edges are
  // taken one at a time from the last. A view finds its last one by a search
  // through its source's block, so it lists them once, from the last down,
  // and then takes whatever a listener may have added.
  if (store.isView()) {
    std::vector<edge> incident;
    store.forEachIncidence(n, [&incident](node, edge e) { incident.push_back(e); });
    for (std::size_t i = incident.size(); i-- > 0;)
      if (store.containsEdge(incident[i]))
        removeEdgeDeep(incident[i]);
  }
  detail::IncidenceStore::Incidence last;
  unsigned int index = 0;
  while (store.lastIncidence(n, last, index))
    removeEdgeDeep(last.e, n, last.other, index);
  sendGraphEvent(YMR_DEL_NODE, n);
  if (store.containsNode(n)) {
    store.leaveNode(n);
    store.compactIfSparse();
  }
}

void Graph::removeEdgeDeep(edge e, node end, node other, unsigned int index) {
  for (std::size_t i = 0; i < subGraphs.size(); ++i)
    if (subGraphs[i]->containsEdge(e))
      subGraphs[i]->removeEdgeDeep(e);
  for (Graph* sg : subGraphs) // as in removeNodeDeep()
    sg->store.settleLists();
  sendGraphEvent(YMR_DEL_EDGE, e);
  if (!store.leaveEdge(e, end, other, index))
    return;
  if (isRoot())
    edgeEnds[e.id] = NO_ENDS;
}

void Graph::joinExistingNodes(const std::vector<node>& ns) {
  store.reserveNodes(ns.size(), root->nextNodeId);
  const bool announce = hasListeners();
  std::vector<node> missing;
  for (node n : ns) {
    if (!store.containsNode(n)) {
      store.joinNode(n); // at once, so that a repeated node joins only once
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
    if (!store.containsEdge(e))
      missing.push_back(e);
  if (missing.empty())
    return;
  store.joinEdges(missing, root->nextNodeId);
  if (hasListeners())
    sendEvent(GraphEvent(*this, YMR_ADD_EDGES, &missing));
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
    g->store.joinNode(n);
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
    g->store.joinNodes(fresh, root->nextNodeId);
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
    if (!g->store.containsNode(n)) {
      g->store.joinNode(n);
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
    g->store.joinEdge(e);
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
    if (g->store.containsEdge(e))
      continue;
    for (node end : {p.first, p.second}) {
      if (!g->store.containsNode(end)) {
        g->store.joinNode(end);
        g->sendGraphEvent(YMR_ADD_NODE, end);
      }
    }
    g->store.joinEdge(e);
    g->sendGraphEvent(YMR_ADD_EDGE, e);
  }
}

void Graph::addEdges(const std::vector<std::pair<node, node>>& newEnds, std::vector<edge>* added) {
  if (const std::size_t foreign = firstForeignEnds(*this, root->nextNodeId, newEnds);
      foreign < newEnds.size()) {
    const std::pair<node, node>& p = newEnds[foreign];
    error() << "Graph::addEdges: node " << (containsNode(p.first) ? p.second.id : p.first.id)
            << " is not an element of graph " << id << "; no edge added" << std::endl;
    return;
  }
  if (newEnds.empty())
    return;
  if (newEnds.size() >= INVALID_ID - root->edgeEnds.size())
    throw std::length_error("Graph::addEdges: edge ids exhausted");
  const auto firstId = static_cast<unsigned int>(root->edgeEnds.size());
  std::vector<edge> fresh(newEnds.size());
  for (std::size_t i = 0; i < fresh.size(); ++i)
    fresh[i] = edge(firstId + static_cast<unsigned int>(i));
  detail::reserveWithHugePages(root->edgeEnds, root->edgeEnds.size() + newEnds.size());
  root->edgeEnds.insert(root->edgeEnds.end(), newEnds.begin(), newEnds.end());
  for (Graph* g : pathFromRoot()) {
    g->store.joinEdges(fresh, root->nextNodeId);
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
  from->store.compactIfSparse();
}

void Graph::reverse(edge e) {
  if (!containsEdge(e)) {
    error() << "Graph::reverse: edge " << e.id << " is not an element of graph " << id << std::endl;
    return;
  }
  std::vector<Graph*> holders;
  root->collectHolders(e, holders);
  // A view's pending edge list groups the edges by their source as it is
  // before the swap.
  for (Graph* g : holders)
    g->store.settleLists();
  std::pair<node, node>& p = root->edgeEnds[e.id];
  std::swap(p.first, p.second);
  for (Graph* g : holders)
    g->store.reverseEdge(e);
  for (Graph* g : holders)
    g->sendGraphEvent(YMR_REVERSE_EDGE, e);
}

// ---------------------------------------------------------------------------
// Queries

bool Graph::containsEdge(edge e) const {
  return store.containsEdge(e);
}
unsigned int Graph::numberOfNodes() const {
  return store.numberOfNodes();
}
unsigned int Graph::numberOfEdges() const {
  return store.numberOfEdges();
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
  return detail::VectorIterator<node>::reading(store.nodes());
}
Iterator<edge>* Graph::allEdges() const {
  return detail::VectorIterator<edge>::reading(store.edges());
}
Iterator<node>* Graph::neighbourNodes(node n) const {
  return store.newNeighbourIterator(n);
}
Iterator<edge>* Graph::incidentEdges(node n) const {
  return store.newIncidentEdgeIterator(n);
}
const std::vector<node>& Graph::nodes() const {
  return store.nodes();
}
const std::vector<edge>& Graph::edges() const {
  return store.edges();
}

unsigned int Graph::numberComponents(std::vector<unsigned int>& component) const {
  std::vector<unsigned int> frontier;
  return detail::numberComponents(store, component, frontier);
}

} // namespace ymr
