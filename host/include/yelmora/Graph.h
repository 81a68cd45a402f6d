// Graph: the framework's graph with its hierarchy of sub-graphs, and the
// events a graph sends.
#ifndef YELMORA_GRAPH_H
#define YELMORA_GRAPH_H

#include <yelmora/GraphElements.h>
#include <yelmora/Iterator.h>
#include <yelmora/Observable.h>
#include <yelmora/detail/GraphStorage.h>

#include <cstddef>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ymr {

class Graph;
class DataSet;
class PluginProgress;
class PropertyInterface;

/// What happened to a graph. Values 0 to 4, 7 and 8 are part of the framework's
/// contract with its properties and are never renumbered.
enum GraphEventType {
  YMR_ADD_NODE = 0,
  YMR_DEL_NODE = 1,
  YMR_ADD_EDGE = 2,
  YMR_DEL_EDGE = 3,
  YMR_REVERSE_EDGE = 4,
  YMR_ADD_SUBGRAPH = 5,
  YMR_DEL_SUBGRAPH = 6,
  YMR_ADD_NODES = 7,
  YMR_ADD_EDGES = 8,
};

/// An event sent by a graph to its own listeners. Additions are sent after the
/// element joined the graph, removals before it leaves (so that a listener can
/// still read it), bulk additions as one event that lists the new elements.
class GraphEvent : public Event {
public:
  GraphEvent(const Graph& graph, GraphEventType type, node n);
  GraphEvent(const Graph& graph, GraphEventType type, edge e);
  GraphEvent(const Graph& graph, GraphEventType type, const std::vector<node>* nodes);
  GraphEvent(const Graph& graph, GraphEventType type, const std::vector<edge>* edges);
  GraphEvent(const Graph& graph, GraphEventType type, const Graph* subGraph);
  ~GraphEvent() override;

  /// The graph that sent the event (its sender()).
  Graph* getGraph() const;
  GraphEventType getType() const { return evtType; }
  /// The node of YMR_ADD_NODE and YMR_DEL_NODE; invalid otherwise.
  node getNode() const { return evtNode; }
  /// The edge of YMR_ADD_EDGE, YMR_DEL_EDGE and YMR_REVERSE_EDGE; invalid otherwise.
  edge getEdge() const { return evtEdge; }
  /// The new nodes of YMR_ADD_NODES (null otherwise); valid during delivery only.
  const std::vector<node>* getNodes() const { return evtNodes; }
  /// The new edges of YMR_ADD_EDGES (null otherwise); valid during delivery only.
  const std::vector<edge>* getEdges() const { return evtEdges; }
  /// The sub-graph of YMR_ADD_SUBGRAPH and YMR_DEL_SUBGRAPH; null otherwise.
  const Graph* getSubGraph() const { return evtSubGraph; }

private:
  GraphEventType evtType;
  node evtNode;
  edge evtEdge;
  const std::vector<node>* evtNodes = nullptr;
  const std::vector<edge>* evtEdges = nullptr;
  const Graph* evtSubGraph = nullptr;
};

/// A directed multigraph (loops and parallel edges allowed) with a hierarchy
/// of sub-graphs.
///
/// Invariants: a sub-graph's nodes and edges are a subset of its super-graph's;
/// an edge belongs to a graph only together with both its ends. Elements are
/// created by the root only; a sub-graph holds existing elements of the root.
/// Ids are dense from 0 in the order of creation and never reused, so a value
/// stored for a removed element never shows up for a new one.
///
/// Orders: allNodes()/nodes() and allEdges()/edges() yield the elements of
/// this graph in the order they joined it; removing an element keeps the
/// others' relative order. neighbourNodes(), incidentEdges() and
/// forEachIncidentEdge() yield one entry per incident edge in this graph
/// (a loop once, although degreeOf() counts it twice), in the order those
/// edges joined the node, except that removing an incident edge moves the
/// node's last one into its place. A full sub-graph starts with the orders of
/// its source; an induced sub-graph takes its nodes in the order given and its
/// edges grouped by source in that order. A full or induced sub-graph made as
/// a direct sub-graph of a graph with tables of its own reads that graph's
/// incidences (see Cost) until it gains an element: meanwhile its incidences
/// are in its super-graph's order, less the edges it lacks, so its own
/// removals keep the others' order, and removals from the super-graph may
/// reorder them as they reorder the super-graph's.
///
/// Iterators returned by pointer are new and owned by the caller; they must not
/// be used after the graph changes (take a StableIterator snapshot to change the
/// graph while walking). getSubGraphs() is the exception: it walks a copy.
///
/// Cost: containsNode, containsEdge, degreeOf, source, target, ends, opposite
/// are O(1) (a few array reads). A removal leaves a gap in the graph's node
/// or edge list, which the next nodes()/allNodes() (edges()/allEdges())
/// closes in one pass from the first gap; so, after a removal, these must not
/// be called from two threads at once. Every graph keeps its own adjacency, so
/// neighbourNodes() and incidentEdges() cost O(degree in this graph), not in
/// the root, and allocate one small iterator; forEachIncidentEdge() allocates
/// nothing. detachNode costs O(degree) for each graph the node leaves. A
/// full or induced sub-graph made as a direct sub-graph of a graph with
/// tables of its own is not copied: it keeps which nodes and edges it still
/// holds and their degrees, O(node ids + edge ids / 64) to make (an induced
/// one also reads the chosen nodes' incidences once), and walks its
/// super-graph's incidences, passing over the edges it lacks, so its walks
/// and node removals cost O(degree in the super-graph) and an edge removal
/// O(1); its first addition gives it tables of its own, O(nodes + edges). A
/// sibling, or a full sub-graph of such a graph, is built by copying its
/// source's tables, O(nodes + edges); an induced one in one pass over the
/// chosen nodes' incidences in this graph, O(nodes given + their degrees),
/// plus one bit per root id when the chosen nodes are at least a 64th of
/// them.
/// A graph's per-element tables are arrays indexed by id while the graph
/// holds a fair share of the ids below its largest one, and hash tables
/// otherwise, so a small sub-graph of a large root stays small.
/// Large bulk additions, sub-graph copies and induced fills, and the
/// built-in component numbering spread over setBulkThreads() threads inside
/// the call; they leave every order exactly as one thread does, and send
/// their events from the calling thread.
///
/// Memory, with dense tables: each graph 20 bytes per node (list entry and
/// record) and 32 per edge (list entry, record, and one 8-byte incidence
/// entry, edge and other end, at each end), 4 less per edge while its edges
/// joined in id order from 0 and none left (the list is then a count until
/// edges()/allEdges() asks for it); the root 8 more per edge for the ends.
/// A full or induced sub-graph that reads its super-graph's
/// incidences holds 8 bytes per node id (where its block starts, and its
/// degree), one bit per edge id once it has lost an edge alone or when its
/// super-graph is not the root, and 4 bytes per node (per edge) while its
/// node (edge) list is asked for.
///
/// Events: each graph sends its own events to its own listeners,
/// synchronously. Additions are sent once the element joined the graph, from
/// the root down to the graph addressed. Removals are sent while the element is
/// still there: deepest sub-graphs first, and within one graph the
/// YMR_DEL_EDGE of each incident edge of a removed node before its
/// YMR_DEL_NODE. A reversal is applied to every graph first, then announced by
/// each, root first. YMR_ADD_SUBGRAPH comes once the new sub-graph is filled,
/// YMR_DEL_SUBGRAPH before it is destroyed. A graph without listeners builds
/// no event at all. Listeners must not change the graph hierarchy from inside
/// a removal event.
///
/// Misuse (an element the graph or its super-graph lacks, a sub-graph that is
/// not a direct one) is reported as one line on ymr::error() and changes
/// nothing. Queries about an element this graph lacks answer harmlessly
/// (false, 0, the invalid node or edge).
///
/// Destruction: deleting the root destroys every sub-graph, deepest first;
/// each graph sends YMR_DELETE to its listeners while it is still whole.
class Graph : public Observable {
public:
  ~Graph() override;

  // Identity and hierarchy.
  unsigned int getId() const;
  const std::string& getName() const;
  void setName(const std::string& name);
  /// The super-graph; the root answers itself.
  Graph* getSuperGraph() const;
  Graph* getRoot() const;
  /// The direct sub-graphs, in creation order.
  Iterator<Graph*>* getSubGraphs() const;
  unsigned int numberOfSubGraphs() const;
  /// A new, empty direct sub-graph.
  Graph* addSubGraph(const std::string& name = "unnamed");
  /// A new direct sub-graph with every node and edge of this graph; with
  /// `addSibling` it becomes a sub-graph of this graph's super-graph instead
  /// (for the root, of the root itself).
  Graph* createFullSubGraph(const std::string& name = "unnamed", bool addSibling = false);
  /// A new sub-graph of `parentSubGraph` (null: of this graph) with exactly the
  /// given nodes of this graph and every edge of this graph joining two of them.
  Graph* inducedSubGraph(const std::set<node>& nodes, Graph* parentSubGraph = nullptr,
                         const std::string& name = "unnamed");
  /// The same from a vector of distinct nodes, in any order.
  Graph* inducedSubGraph(const std::vector<node>& nodes, Graph* parentSubGraph = nullptr,
                         const std::string& name = "unnamed");
  /// The same from a vector the caller no longer needs: its storage may
  /// become the sub-graph's node list, which spares a copy; it is left
  /// valid but unspecified.
  Graph* inducedSubGraph(std::vector<node>&& nodes, Graph* parentSubGraph = nullptr,
                         const std::string& name = "unnamed");
  /// Destroys the direct sub-graph `sg` with all its descendants; the elements
  /// stay in this graph.
  void destroySubGraph(Graph* sg);
  /// The graph with id `id` at any depth below this graph, or null.
  Graph* findDescendantGraph(unsigned int id) const;
  /// Whether `sg` lies at any depth below this graph.
  bool isDescendantGraph(const Graph* sg) const;

  // Elements.
  /// A new node of the root, added to every graph from the root down to this one.
  node addNode();
  /// `count` new nodes as by addNode(), sent as one YMR_ADD_NODES event per
  /// graph; their ids are appended to `added` when given.
  void addNodes(unsigned int count, std::vector<node>* added = nullptr);
  /// Adds an existing node of the root to this graph and to every ancestor
  /// that lacks it.
  void addNode(node n);
  /// A new edge of the root from `source` to `target`, which this graph must
  /// hold; added to every graph from the root down to this one.
  edge addEdge(node source, node target);
  /// Adds an existing edge of the root, with its ends, to this graph and every
  /// ancestor that lacks them.
  void addEdge(edge e);
  /// New edges as by addEdge(node, node), one YMR_ADD_EDGES event per graph.
  void addEdges(const std::vector<std::pair<node, node>>& ends, std::vector<edge>* added = nullptr);
  /// Removes `n` and its incident edges from this graph and its descendants;
  /// with `deleteInAllGraphs`, from the root and so from every graph.
  void detachNode(node n, bool deleteInAllGraphs = false);
  /// Removes `e` from this graph and its descendants (from every graph with
  /// `deleteInAllGraphs`); its ends stay.
  void detachEdge(edge e, bool deleteInAllGraphs = false);
  /// Swaps the source and target of `e`, in every graph that holds it.
  void reverse(edge e);

  // Queries.
  bool containsNode(node n) const;
  bool containsEdge(edge e) const;
  unsigned int numberOfNodes() const;
  unsigned int numberOfEdges() const;
  /// Edge ends at `n` in this graph: a loop counts twice, each parallel edge once.
  unsigned int degreeOf(node n) const;
  node source(edge e) const;
  node target(edge e) const;
  const std::pair<node, node>& ends(edge e) const;
  /// The end of `e` that is not `n` (`n` itself for a loop).
  node opposite(edge e, node n) const;
  Iterator<node>* allNodes() const;
  Iterator<edge>* allEdges() const;
  /// One entry per incident edge of `n` in this graph, whatever its direction.
  Iterator<node>* neighbourNodes(node n) const;
  Iterator<edge>* incidentEdges(node n) const;
  /// The nodes of this graph in allNodes() order; valid until the graph changes.
  const std::vector<node>& nodes() const;
  /// The edges of this graph in allEdges() order; valid until the graph changes.
  const std::vector<edge>& edges() const;
  /// Numbers the connected components of this graph, edge directions
  /// ignored: afterwards `component[i]` is the number of the component of
  /// nodes()[i], components numbered 0, 1, ... by their first node in nodes()
  /// order. Returns the number of components. O(nodes + edges), spread over
  /// the bulk threads for large graphs (the same numbers for any count).
  unsigned int numberComponents(std::vector<unsigned int>& component) const;

  /// Calls f(e) for every edge e incident to `n` in this graph, in
  /// incidentEdges() order, without allocating; nothing when `n` is not in
  /// this graph. `f` must not change the graph.
  template <typename F>
  void forEachIncidentEdge(node n, F f) const;
  /// Calls f(m, e) for every edge e incident to `n` in this graph, with m its
  /// other end (`n` for a loop), in neighbourNodes() order, without allocating.
  template <typename F>
  void forEachNeighbour(node n, F f) const;

  /// Runs the property algorithm `algorithm` of the plug-in registry on this
  /// graph into `result`. False with a message in `errorMessage` when the name
  /// is unknown, `result` does not fit the algorithm's category, or the
  /// algorithm's check or run fails. `result` is neither reset nor written here.
  bool applyPropertyAlgorithm(const std::string& algorithm, PropertyInterface* result,
                              std::string& errorMessage, PluginProgress* progress = nullptr,
                              DataSet* parameters = nullptr);

private:
  friend Graph* newGraph();

  Graph(Graph* superGraph, const std::string& name);

  bool isRoot() const { return superGraph == this; }
  const std::pair<node, node>& endsOf(edge e) const { return root->edgeEnds[e.id]; }
  std::vector<Graph*> pathFromRoot();
  // inducedSubGraph(), which may take the storage of `spare`, null or
  // `nodes` itself.
  Graph* induce(const std::vector<node>& nodes, std::vector<node>* spare, Graph* parentSubGraph,
                const std::string& sgName);
  void sendGraphEvent(GraphEventType type, node n);
  void sendGraphEvent(GraphEventType type, edge e);

  void removeNodeDeep(node n);
  // With e's entry at `index` in the block of its end `end`, whose other end
  // is `other`, when known: with the edge's positions, that gives its ends
  // without a read of the root's table.
  void removeEdgeDeep(edge e, node end = node(), node other = node(), unsigned int index = 0);
  // Add existing elements of the root that this graph lacks, and announce them.
  void joinExistingNodes(const std::vector<node>& ns);
  void joinExistingEdges(const std::vector<edge>& es);
  void collectHolders(edge e, std::vector<Graph*>& holders);
  Graph* attachSubGraph(Graph* sg);

  unsigned int id;
  std::string name;
  Graph* superGraph;
  Graph* root;
  std::vector<Graph*> subGraphs;

  // Root only: the ends of every edge ever created (invalid once removed from
  // the root) and the next node id.
  std::vector<std::pair<node, node>> edgeEnds;
  unsigned int nextNodeId = 0;

  // This graph's elements and incidences, in a store of its own or as a view
  // of its parent's, reading the root's edgeEnds.
  detail::GraphStorage store;
};

/// A new root graph; the caller owns it and deleting it destroys the whole
/// hierarchy.
Graph* newGraph();

/// The number of threads that the library's bulk work may use: building the
/// incidences of added edges and numbering connected components. Events,
/// listeners and everything a plug-in runs stay on the calling thread; the
/// results are the same for every count. 0 (the default) means the
/// machine's cores, 1 keeps all work on the calling thread. Takes effect
/// from the next bulk operation on.
void setBulkThreads(unsigned int count);
/// The thread count in effect (0 resolved to the machine's cores).
unsigned int bulkThreads();

} // namespace ymr

#include <yelmora/cxx/Graph.cxx>

#endif // YELMORA_GRAPH_H
