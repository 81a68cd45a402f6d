// Graph: a randomized comparison of the whole hierarchy against plain sets,
// events included, and focused cases for orders, destruction and misuse.
#include <yelmora/BulkThreads.h>
#include <yelmora/Graph.h>
#include <yelmora/Streams.h>

#include "support/Drain.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

using namespace ymr;

// Graphs are made by newGraph() and by their super-graphs, never copied or
// moved, and deleted through Observable like every observable.
static_assert(!std::is_copy_constructible<Graph>::value && !std::is_copy_assignable<Graph>::value &&
                  !std::is_move_constructible<Graph>::value,
              "a graph is never copied or moved; createFullSubGraph copies content");
// These traits also turn false for a constructor that exists but is not accessible here, so the
// check covers what callers can do, not whether such constructors are declared.
static_assert(!std::is_default_constructible<Graph>::value &&
                  !std::is_constructible<Graph, Graph*, const std::string&>::value,
              "graphs are created by newGraph() and the sub-graph functions only");
static_assert(std::has_virtual_destructor<Observable>::value && std::is_destructible<Graph>::value,
              "the owner of a root deletes it, through any observable");
static_assert(std::has_virtual_destructor<Event>::value, "events are told apart by their class");

namespace {

/// One received graph event, flattened for comparison.
struct Record {
  int type; // a GraphEventType, or -1 for YMR_DELETE
  // Holds one id for a single-element or sub-graph event, the elements in the order sent for a
  // bulk event, and nothing for YMR_DELETE. The comparison below is by order, so a bulk event with
  // the same ids shuffled counts as different.
  std::vector<unsigned int> ids;
  bool operator==(const Record& o) const { return type == o.type && ids == o.ids; }
};

// Lets googletest print records readably when a comparison of two record lists fails. It is found
// through the namespace of Record, so it has to stay in the same one.
std::ostream& operator<<(std::ostream& out, const Record& r) {
  out << "{" << r.type << ":";
  for (unsigned int i : r.ids)
    out << " " << i;
  return out << "}";
}

/// Records every event of the graphs it listens to, in order, with a global
/// sequence shared by all recorders when one is given.
class Recorder : public Observable {
public:
  explicit Recorder(std::vector<std::pair<unsigned int, Record>>* global = nullptr)
      : global(global) {}
  // Runs inside the graph operation that sends the event, so the containment checks see the graph
  // as it is at that moment. The flattened record is compared only later, once the operation has
  // returned.
  void treatEvent(const Event& event) override {
    Record r;
    // Deletion is sorted out by its event type before the cast, since anything else reaching a
    // recorder is required to be a GraphEvent.
    if (event.type() == Event::YMR_DELETE) {
      r.type = -1;
    } else {
      const auto* ge = dynamic_cast<const GraphEvent*>(&event);
      ASSERT_NE(ge, nullptr);
      r.type = ge->getType();
      switch (ge->getType()) {
      case YMR_ADD_NODE:
      case YMR_DEL_NODE:
        r.ids.push_back(ge->getNode().id);
        // additions are sent once the node is in, removals while it still is
        EXPECT_TRUE(ge->getGraph()->containsNode(ge->getNode()));
        break;
      case YMR_ADD_EDGE:
      case YMR_DEL_EDGE:
      case YMR_REVERSE_EDGE:
        r.ids.push_back(ge->getEdge().id);
        EXPECT_TRUE(ge->getGraph()->containsEdge(ge->getEdge()));
        break;
      case YMR_ADD_NODES:
        for (node n : *ge->getNodes()) {
          r.ids.push_back(n.id);
          EXPECT_TRUE(ge->getGraph()->containsNode(n));
        }
        break;
      case YMR_ADD_EDGES:
        for (edge e : *ge->getEdges()) {
          r.ids.push_back(e.id);
          EXPECT_TRUE(ge->getGraph()->containsEdge(e));
        }
        break;
      // Only the id is kept, as the sub-graph may be gone by the time the records are compared.
      case YMR_ADD_SUBGRAPH:
      case YMR_DEL_SUBGRAPH:
        r.ids.push_back(ge->getSubGraph()->getId());
        break;
      }
    }
    records.push_back(r);
    // The tag names the recorder that received the event, not the graph that sent it, so a test
    // that shares a global log gives its recorders distinct tags first. An event without a sender
    // is logged under 0.
    if (global != nullptr)
      global->emplace_back(event.sender() == nullptr ? 0 : tag, r);
  }
  std::vector<Record> records;
  std::vector<std::pair<unsigned int, Record>>* global;
  unsigned int tag = 0;
};

/// Sorts each run of consecutive YMR_DEL_EDGE records: within one graph the
/// edges of a removed node may come in any order, but all before the node.
std::vector<Record> normalised(std::vector<Record> rs) {
  // For example, the records DEL_EDGE 5, DEL_EDGE 2, DEL_NODE 0 start with i = 0 and j = 2; the
  // first two are sorted to 2, 5 and the node removal keeps its place behind them. A run is not
  // merged with a later one across another event.
  for (std::size_t i = 0; i < rs.size();) {
    std::size_t j = i;
    while (j < rs.size() && rs[j].type == YMR_DEL_EDGE)
      ++j;
    std::sort(rs.begin() + i, rs.begin() + j,
              [](const Record& a, const Record& b) { return a.ids < b.ids; });
    // When no run starts at i, j equals i, and the step of one is what keeps the loop moving.
    i = j == i ? i + 1 : j;
  }
  return rs;
}

// The ids an owned iterator yields, as the model keeps them: order aside.
template <typename T>
std::multiset<unsigned int> drainIdSet(Iterator<T>* it) {
  // A multiset rather than a set, so that an element yielded twice makes the comparison with the
  // model fail instead of vanishing.
  const std::vector<unsigned int> ids = test::drainIds(it);
  return std::multiset<unsigned int>(ids.begin(), ids.end());
}

/// The reference: plain sets per graph, the hierarchy as indices.
struct ModelGraph {
  // Not owned: the root deletes its whole hierarchy. Set to null once the graph is destroyed,
  // while the entry itself stays so that the indices of other entries remain valid.
  Graph* g = nullptr;
  // Index of the super-graph in the model vector, or -1 for the root, where the upward walk in
  // path() ends.
  int parent = -1;
  int depth = 0;
  bool alive = true;
  std::set<unsigned int> nodes, edges;
  // Held by pointer because the graph keeps the recorder's address as a listener, and that address
  // must not change when the model vector grows and moves its entries.
  std::unique_ptr<Recorder> rec;
  // Events the model predicts for this graph since the last check, in order; check() compares them
  // with the recorder's and clears both.
  std::vector<Record> expected;
};

// Drives a real hierarchy and a model of plain sets side by side. step() applies one random
// operation to both and queues the events each graph should send; check() then compares content,
// adjacency and events for every live graph. Entry 0 of the model is the root and the test
// parameter is the seed, so a failing run can be repeated.
class GraphModelTest : public ::testing::TestWithParam<unsigned int> {
protected:
  void SetUp() override {
    rng.seed(GetParam());
    addModelGraph(newGraph(), -1);
  }
  void TearDown() override {
    // Deleting the root has to take the entire hierarchy with it, so each graph still marked alive
    // must have sent YMR_DELETE as its last event and dropped its listener. The recorders live in
    // the model and therefore outlast the graphs here.
    delete model[0].g;
    for (ModelGraph& m : model) {
      if (m.alive) {
        // An assertion rather than an expectation, because back() on an empty vector is undefined.
        ASSERT_FALSE(m.rec->records.empty());
        EXPECT_EQ(m.rec->records.back().type, -1) << "no YMR_DELETE for a destroyed graph";
        EXPECT_EQ(m.rec->countObserved(), 0u);
      }
    }
  }

  // Starts recording for a graph that already exists and returns its index. Events sent before
  // this call, such as those of its own filling, are not recorded and must not be expected.
  int addModelGraph(Graph* g, int parent) {
    ModelGraph m;
    m.g = g;
    m.parent = parent;
    m.depth = parent < 0 ? 0 : model[parent].depth + 1;
    m.rec = std::make_unique<Recorder>();
    g->addListener(m.rec.get());
    // May reallocate the vector, which invalidates references to ModelGraph entries held by the
    // caller; indices stay good.
    model.push_back(std::move(m));
    return static_cast<int>(model.size()) - 1;
  }
  // Indices from the root down to graph i, the order in which an addition travels. With 5 under 2
  // under 0 the loop collects 5, 2, 0 and the reversal gives 0, 2, 5.
  std::vector<int> path(int i) {
    std::vector<int> p;
    for (; i >= 0; i = model[i].parent)
      p.push_back(i);
    std::reverse(p.begin(), p.end());
    return p;
  }
  // Graph i and its live descendants, parents before children. The outer loop goes by index
  // because out grows while it is being walked.
  std::vector<int> subtree(int i) {
    std::vector<int> out{i};
    for (std::size_t k = 0; k < out.size(); ++k)
      for (int j = 0; j < static_cast<int>(model.size()); ++j)
        if (model[j].alive && model[j].parent == out[k])
          out.push_back(j);
    return out;
  }
  // Yields a value from 0 to n - 1. n must not be zero, so callers test for an empty set or list
  // first.
  unsigned int pick(std::size_t n) { return static_cast<unsigned int>(rng() % n); }
  template <typename C>
  unsigned int pickFrom(const C& c) {
    // Walks a sorted set to the chosen position, so equal content and an equal draw give the same
    // element.
    auto it = c.begin();
    std::advance(it, pick(c.size()));
    return *it;
  }
  void expect(int i, int type, std::vector<unsigned int> ids) {
    model[i].expected.push_back({type, std::move(ids)});
  }
  // Removal of node n from graph i's subtree, deepest first: the model needs
  // only the per-graph content of the events.
  void modelRemoveNode(int from, unsigned int n) {
    // Visiting parents first does no harm although the graphs send deepest first, because every
    // graph has its own expected list and only the order within it is compared.
    for (int j : subtree(from)) {
      ModelGraph& m = model[j];
      if (!m.nodes.count(n))
        continue;
      for (auto it = m.edges.begin(); it != m.edges.end();) {
        // The ends come from the model, not from the graph, where the node has already been
        // removed when this runs.
        auto p = ends[*it];
        if (p.first == n || p.second == n) {
          // The id is read before the erase, which invalidates the iterator and returns the next
          // one to go on with.
          expect(j, YMR_DEL_EDGE, {*it});
          it = m.edges.erase(it);
        } else {
          ++it;
        }
      }
      // Queued after the edges, since a graph sends the removal of a node once its edges in that
      // graph are gone.
      expect(j, YMR_DEL_NODE, {n});
      m.nodes.erase(n);
    }
  }

  // Performs one random operation on a random live graph and on the model. A draw that cannot be
  // carried out, such as an edge in a graph without nodes, does nothing.
  void step();
  // Compares each live graph with its model entry; where names the step in failure messages.
  void check(const std::string& where);

  std::mt19937 rng;
  std::vector<ModelGraph> model;
  // Source and target by edge id, shared by the hierarchy because an edge has the same ends in
  // every graph that holds it. An entry may outlast its edge; lookups go through ids still in some
  // edge set, and ids are not given out twice.
  std::map<unsigned int, std::pair<unsigned int, unsigned int>> ends; // root edges
  // The ids the next new node and edge must get. They count over the whole hierarchy, whichever
  // graph the element is added through.
  unsigned int nextNode = 0, nextEdge = 0;
  // Collects what the library reports as errors for the length of a test; check() requires it to
  // stay empty, since step() asks only for valid operations.
  test::ErrorCapture errors;
};

void GraphModelTest::step() {
  std::vector<int> live;
  for (int i = 0; i < static_cast<int>(model.size()); ++i)
    if (model[i].alive)
      live.push_back(i);
  // The root is in the list at all times, as only children are destroyed below, so there is
  // something to pick.
  int gi = live[pick(live.size())];
  // This reference and root point into the model vector and are good only until addModelGraph() is
  // called, so the sub-graph case reads m before that call and uses indices after it.
  ModelGraph& m = model[gi];
  Graph* g = m.g;
  ModelGraph& root = model[0];
  bool big = root.nodes.size() > 40;
  unsigned int op = pick(14);
  // Operations 0 to 5 add elements. Above 40 root nodes they are turned into a node or edge
  // removal, which keeps the graphs small enough for a full check after every step.
  if (big && op <= 5)
    op = 6 + pick(2);
  switch (op) {
  case 0: { // addNode()
    node n = g->addNode();
    // Ids are handed out without gaps, starting at 0, even when nodes have been removed in
    // between.
    ASSERT_EQ(n.id, nextNode++);
    // A node added to a sub-graph must also be in all its ancestors, so each graph on the path
    // gains it and sends its own event.
    for (int j : path(gi)) {
      model[j].nodes.insert(n.id);
      expect(j, YMR_ADD_NODE, {n.id});
    }
    break;
  }
  case 1: { // addNodes
    unsigned int k = pick(4);
    std::vector<node> added;
    g->addNodes(k, &added);
    ASSERT_EQ(added.size(), k);
    std::vector<unsigned int> ids;
    for (node n : added) {
      ASSERT_EQ(n.id, nextNode++);
      ids.push_back(n.id);
    }
    // An empty bulk addition is expected to send no event at all, not one with an empty list.
    if (k != 0)
      for (int j : path(gi)) {
        model[j].nodes.insert(ids.begin(), ids.end());
        expect(j, YMR_ADD_NODES, ids);
      }
    break;
  }
  case 2: { // addNode(existing)
    if (root.nodes.empty())
      break;
    unsigned int n = pickFrom(root.nodes);
    g->addNode(node(n));
    // Graphs that already hold the node stay silent. If the root and the middle graph have it and
    // the addressed one does not, only the last sends an event.
    for (int j : path(gi))
      if (model[j].nodes.insert(n).second)
        expect(j, YMR_ADD_NODE, {n});
    break;
  }
  case 3:
  case 4: { // addEdge(s, t) / addEdges
    if (m.nodes.empty())
      break;
    // A bulk addition takes 0 to 3 edges. Ends are drawn independently from the graph's nodes, so
    // loops and parallel edges turn up as well.
    unsigned int k = op == 3 ? 1 : pick(4);
    std::vector<std::pair<node, node>> list;
    for (unsigned int i = 0; i < k; ++i)
      list.emplace_back(node(pickFrom(m.nodes)), node(pickFrom(m.nodes)));
    std::vector<unsigned int> ids;
    if (op == 3) {
      edge e = g->addEdge(list[0].first, list[0].second);
      ids.push_back(e.id);
    } else {
      std::vector<edge> added;
      g->addEdges(list, &added);
      for (edge e : added)
        ids.push_back(e.id);
    }
    ASSERT_EQ(ids.size(), k);
    for (unsigned int i = 0; i < k; ++i) {
      ASSERT_EQ(ids[i], nextEdge++);
      // The model keeps the ends that were asked for; check() later compares them with what the
      // graph returns.
      ends[ids[i]] = {list[i].first.id, list[i].second.id};
    }
    if (k != 0)
      for (int j : path(gi)) {
        model[j].edges.insert(ids.begin(), ids.end());
        // A bulk call sends the bulk event even when it adds a single edge.
        expect(j, op == 3 ? YMR_ADD_EDGE : YMR_ADD_EDGES, ids);
      }
    break;
  }
  case 5: { // addEdge(existing)
    if (root.edges.empty())
      break;
    unsigned int e = pickFrom(root.edges);
    g->addEdge(edge(e));
    for (int j : path(gi)) {
      ModelGraph& p = model[j];
      // A graph on the path that has the edge also has both its ends, so it gains nothing and
      // sends nothing.
      if (p.edges.count(e))
        continue;
      // Missing ends enter before the edge, source first. For a loop the second insert finds the
      // node present, so only one node event is expected.
      for (unsigned int end : {ends[e].first, ends[e].second})
        if (p.nodes.insert(end).second)
          expect(j, YMR_ADD_NODE, {end});
      p.edges.insert(e);
      expect(j, YMR_ADD_EDGE, {e});
    }
    break;
  }
  case 6: { // detachNode
    if (m.nodes.empty())
      break;
    unsigned int n = pickFrom(m.nodes);
    // One removal in four is from the whole hierarchy. Otherwise the node leaves this graph and
    // its descendants, while the ancestors keep it.
    bool all = pick(4) == 0;
    g->detachNode(node(n), all);
    modelRemoveNode(all ? 0 : gi, n);
    if (all) {
      ASSERT_FALSE(g->getRoot()->containsNode(node(n)));
    }
    break;
  }
  case 7: { // detachEdge
    if (m.edges.empty())
      break;
    unsigned int e = pickFrom(m.edges);
    bool all = pick(4) == 0;
    g->detachEdge(edge(e), all);
    // Removing an edge leaves its end nodes in place, so only the edge sets shrink.
    for (int j : subtree(all ? 0 : gi))
      if (model[j].edges.erase(e))
        expect(j, YMR_DEL_EDGE, {e});
    if (all)
      ends.erase(e);
    break;
  }
  case 8: { // reverse
    if (m.edges.empty())
      break;
    unsigned int e = pickFrom(m.edges);
    g->reverse(edge(e));
    // Swapped once for the hierarchy, although the call went to one sub-graph: every graph holding
    // the edge, ancestors included, sees the new direction and sends an event.
    std::swap(ends[e].first, ends[e].second);
    for (int j : subtree(0))
      if (model[j].edges.count(e))
        expect(j, YMR_REVERSE_EDGE, {e});
    break;
  }
  case 9:
  case 10:
  case 11: { // addSubGraph / createFullSubGraph / inducedSubGraph
    bool sibling = op == 10 && pick(2) == 0;
    // A sibling goes under the parent of the graph it copies. The root has no parent, so a sibling
    // of the root becomes its child.
    int parent = sibling && gi != 0 ? m.parent : gi;
    // Limits the depth to 3 below the root, and comes before any call to the library so that
    // skipping leaves both sides untouched.
    if (model[parent].depth >= 3)
      break;
    Graph* sg = nullptr;
    std::set<unsigned int> ns, es;
    if (op == 9) {
      sg = g->addSubGraph("empty");
    } else if (op == 10) {
      sg = g->createFullSubGraph("full", sibling);
      // Content comes from the graph copied, not from the parent, which may hold more.
      ns = m.nodes;
      es = m.edges;
    } else {
      std::vector<node> chosen;
      for (unsigned int n : m.nodes)
        if (pick(2) == 0)
          chosen.push_back(node(n));
      // Hands the nodes over out of id order; the model's sets do not depend on it.
      std::shuffle(chosen.begin(), chosen.end(), rng);
      for (node n : chosen)
        ns.insert(n.id);
      if (pick(2) == 0) {
        sg = g->inducedSubGraph(chosen);
      } else {
        std::set<node> chosenSet(chosen.begin(), chosen.end());
        sg = g->inducedSubGraph(chosenSet);
      }
      // Candidates are the edges of this graph only. A root edge between two chosen nodes stays
      // out if this graph lacks it.
      for (unsigned int e : m.edges)
        if (ns.count(ends[e].first) && ns.count(ends[e].second))
          es.insert(e);
    }
    ASSERT_NE(sg, nullptr);
    ASSERT_EQ(sg->getSuperGraph(), model[parent].g);
    expect(parent, YMR_ADD_SUBGRAPH, {sg->getId()});
    // The recorder joins after the sub-graph has been filled, so no additions are expected for it,
    // and its sets are filled in directly below.
    int si = addModelGraph(sg, parent);
    model[si].nodes = ns;
    model[si].edges = es;
    break;
  }
  default: { // destroySubGraph
    std::vector<int> children;
    for (int j : live)
      if (model[j].parent == gi)
        children.push_back(j);
    if (children.empty())
      break;
    int c = children[pick(children.size())];
    // The id must be read before the destruction, after which the pointer is dead. Only the direct
    // parent is told of the removal.
    expect(gi, YMR_DEL_SUBGRAPH, {model[c].g->getId()});
    std::vector<int> gone = subtree(c);
    for (int j : gone)
      expect(j, -1, {});
    g->destroySubGraph(model[c].g);
    // Destroyed graphs are compared here because check() skips entries that are not alive. The
    // recorders and expected lists still exist, as the entries are kept.
    for (int j : gone) {
      EXPECT_EQ(normalised(model[j].rec->records), normalised(model[j].expected));
      EXPECT_EQ(model[j].rec->countObserved(), 0u);
      model[j].alive = false;
      model[j].g = nullptr;
    }
    break;
  }
  }
}

void GraphModelTest::check(const std::string& where) {
  SCOPED_TRACE(where);
  for (ModelGraph& m : model) {
    if (!m.alive)
      continue;
    Graph* g = m.g;
    ASSERT_EQ(normalised(m.rec->records), normalised(m.expected));
    // Clearing both lists makes every step stand alone, so a mismatch points to the operation just
    // done.
    m.rec->records.clear();
    m.expected.clear();
    ASSERT_EQ(g->numberOfNodes(), m.nodes.size());
    ASSERT_EQ(g->numberOfEdges(), m.edges.size());
    std::multiset<unsigned int> listed = drainIdSet(g->allNodes());
    ASSERT_EQ(listed, std::multiset<unsigned int>(m.nodes.begin(), m.nodes.end()));
    std::multiset<unsigned int> listedEdges = drainIdSet(g->allEdges());
    ASSERT_EQ(listedEdges, std::multiset<unsigned int>(m.edges.begin(), m.edges.end()));
    // nodes() and allNodes() walk the same sequence
    auto* it = g->allNodes();
    for (node n : g->nodes())
      ASSERT_EQ(it->next(), n);
    ASSERT_FALSE(it->hasNext());
    delete it;
    if (m.parent >= 0) {
      const ModelGraph& p = model[m.parent];
      // A sub-graph's elements must be contained in its parent's. std::includes needs sorted
      // ranges, which the sets provide.
      ASSERT_TRUE(std::includes(p.nodes.begin(), p.nodes.end(), m.nodes.begin(), m.nodes.end()));
      ASSERT_TRUE(std::includes(p.edges.begin(), p.edges.end(), m.edges.begin(), m.edges.end()));
    }
    // Adjacency is rebuilt from the edge set and the ends alone, so it owes nothing to the order
    // or layout the graph uses.
    std::map<unsigned int, std::multiset<unsigned int>> nbrs, incs;
    std::map<unsigned int, unsigned int> degree;
    for (unsigned int e : m.edges) {
      auto p = ends[e];
      ASSERT_TRUE(m.nodes.count(p.first) && m.nodes.count(p.second));
      ASSERT_EQ(g->source(edge(e)).id, p.first);
      ASSERT_EQ(g->target(edge(e)).id, p.second);
      ASSERT_EQ(g->opposite(edge(e), node(p.first)).id, p.second);
      ++degree[p.first];
      ++degree[p.second];
      incs[p.first].insert(e);
      nbrs[p.first].insert(p.second);
      // A loop adds 2 to the degree but is listed once as an incidence and once as a neighbour. An
      // edge from 3 to 3 gives node 3 degree 2 and the single neighbour 3.
      if (p.first != p.second) {
        incs[p.second].insert(e);
        nbrs[p.second].insert(p.first);
      }
    }
    for (unsigned int n : m.nodes) {
      ASSERT_TRUE(g->containsNode(node(n)));
      // Indexing the map yields 0 for a node without edges, which is the degree expected of it.
      ASSERT_EQ(g->degreeOf(node(n)), degree[n]) << "node " << n;
      ASSERT_EQ(drainIdSet(g->neighbourNodes(node(n))), nbrs[n]) << "node " << n;
      ASSERT_EQ(drainIdSet(g->incidentEdges(node(n))), incs[n]) << "node " << n;
      // the allocation-free walks agree with the iterators, entry for entry
      std::vector<unsigned int> viaIt, viaWalk, viaNbrIt, viaNbrWalk;
      Iterator<edge>* ie = g->incidentEdges(node(n));
      while (ie->hasNext())
        viaIt.push_back(ie->next().id);
      delete ie;
      g->forEachIncidentEdge(node(n), [&](edge e) { viaWalk.push_back(e.id); });
      ASSERT_EQ(viaIt, viaWalk);
      Iterator<node>* in = g->neighbourNodes(node(n));
      while (in->hasNext())
        viaNbrIt.push_back(in->next().id);
      delete in;
      g->forEachNeighbour(node(n), [&](node o, edge) { viaNbrWalk.push_back(o.id); });
      ASSERT_EQ(viaNbrIt, viaNbrWalk);
    }
    // Nodes the hierarchy knows but this graph lacks must be denied and have degree 0 rather than
    // their degree in the root.
    for (unsigned int n : model[0].nodes) {
      if (!m.nodes.count(n)) {
        ASSERT_FALSE(g->containsNode(node(n)));
        ASSERT_EQ(g->degreeOf(node(n)), 0u);
      }
    }
    // Covers every edge id ever given out, so removed edges are checked for absence too.
    for (unsigned int e = 0; e < nextEdge; ++e) {
      ASSERT_EQ(g->containsEdge(edge(e)), m.edges.count(e) != 0);
    }
  }
  ASSERT_EQ(errors.str(), "") << "a valid operation reported an error";
}

TEST_P(GraphModelTest, RandomOperationsMatchThePlainModel) {
  for (int i = 0; i < 1500; ++i) {
    step();
    // A fatal assertion in step() returns only from step(), so the loop has to look for it. Failed
    // expectations inside the recorders count here as well.
    if (HasFatalFailure() || HasFailure())
      return;
    check("after step " + std::to_string(i));
    if (HasFatalFailure() || HasFailure())
      return;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GraphModelTest, ::testing::Values(1u, 2u, 3u, 42u, 2024u));

} // namespace

namespace {

// Large enough for every storage switch: tables going sparse as a full
// sub-graph is stripped, incidence blocks being squeezed, blocks moving.
TEST(GraphStorageTest, StrippingALargeFullSubGraphKeepsDegreesExact) {
  std::mt19937 rng(7);
  std::unique_ptr<Graph> root(newGraph());
  const unsigned int N = 6000;
  root->addNodes(N);
  std::vector<std::pair<node, node>> list;
  // Makes 18000 edges; about one target in fifty falls on nodes 0 to 7, which gives these a much
  // higher degree than the rest.
  for (unsigned int i = 0; i < 3 * N; ++i)
    list.emplace_back(node(rng() % N), node(rng() % 50 == 0 ? rng() % 8 : rng() % N));
  root->addEdges(list);
  for (unsigned int i = 0; i < 2000; ++i) // single additions move blocks
    root->addEdge(node(rng() % 8), node(rng() % N));
  Graph* sg = root->createFullSubGraph();
  std::vector<node> order = sg->nodes();
  std::shuffle(order.begin(), order.end(), rng);
  // Expected degrees in the sub-graph. They can be counted from the root's edges because the full
  // sub-graph starts with the same ones; a loop adds 2 to its node.
  std::vector<unsigned int> degree(N, 0);
  for (edge e : root->edges()) {
    ++degree[root->source(e).id];
    ++degree[root->target(e).id];
  }
  std::vector<bool> gone(N, false);
  for (std::size_t k = 0; k < order.size() - 10; ++k) {
    node n = order[k];
    // Has to run before the node is detached, while its edges can still be walked. Parallel edges
    // are visited one by one, each lowering the other end by 1; what a loop does to n itself is
    // overwritten by the zero below.
    sg->forEachNeighbour(n, [&](node m, edge) { --degree[m.id]; });
    degree[n.id] = 0;
    sg->detachNode(n);
    gone[n.id] = true;
    // A scan of all 6000 nodes is costly, so it is done for k = 0, 500 and so on up to 5500, and
    // then for each k from 5961 to 5989, where the sub-graph is nearly empty.
    if (k % 500 == 0 || k > order.size() - 40) {
      for (unsigned int i = 0; i < N; ++i) {
        ASSERT_EQ(sg->containsNode(node(i)), !gone[i]);
        ASSERT_EQ(sg->degreeOf(node(i)), gone[i] ? 0u : degree[i]) << "node " << i;
      }
    }
  }
  EXPECT_EQ(sg->numberOfNodes(), 10u);
  EXPECT_EQ(root->numberOfNodes(), N) << "the root keeps every node";
}

TEST(GraphStorageTest, SmallSubGraphOfLargeRootHoldsItsElements) {
  std::unique_ptr<Graph> root(newGraph());
  root->addNodes(200000);
  std::vector<node> chosen;
  // Ids run down from 199999 to 2098, spread over the root's range and in descending order, so the
  // order check below tells the given order from id order.
  for (unsigned int i = 0; i < 100; ++i)
    chosen.push_back(node(199999 - i * 1999));
  for (unsigned int i = 0; i + 1 < 100; ++i)
    root->addEdge(chosen[i], chosen[i + 1]);
  Graph* sg = root->inducedSubGraph(chosen);
  EXPECT_EQ(sg->numberOfNodes(), 100u);
  EXPECT_EQ(sg->numberOfEdges(), 99u);
  EXPECT_EQ(sg->degreeOf(chosen[50]), 2u);
  EXPECT_EQ(sg->nodes(), chosen) << "an induced sub-graph takes the given order";
  EXPECT_FALSE(sg->containsNode(node(5)));
}

TEST(GraphOrderTest, AllNodesIsInsertionOrderKeptOnRemoval) {
  std::unique_ptr<Graph> g(newGraph());
  g->addNodes(5);         // 0 1 2 3 4
  g->detachNode(node(1)); // the others keep their order: 0 2 3 4
  EXPECT_EQ(g->nodes(), (std::vector<node>{node(0), node(2), node(3), node(4)}));
  node n = g->addNode();
  EXPECT_EQ(n, node(5)) << "ids are never reused";
  // These are edges 0 and 1. After edge 0 is removed the next addition must become edge 2, not
  // fill the gap.
  edge a = g->addEdge(node(0), node(2)), b = g->addEdge(node(0), node(3));
  g->detachEdge(a);
  EXPECT_EQ(g->addEdge(node(2), node(3)), edge(2));
  EXPECT_FALSE(g->containsEdge(a));
  EXPECT_EQ(g->edges(), (std::vector<edge>{b, edge(2)}));
  EXPECT_EQ(g->source(a), node()) << "a removed edge has no ends any more";
}

TEST(GraphOrderTest, InducedSubGraphGroupsEdgesBySourceInTheGivenOrder) {
  std::unique_ptr<Graph> root(newGraph());
  root->addNodes(5);
  const edge e0 = root->addEdge(node(2), node(0));
  const edge e1 = root->addEdge(node(0), node(1));
  const edge e2 = root->addEdge(node(1), node(1));                    // a loop
  root->addEdge(node(3), node(0));                                    // to a node left out
  const edge e4 = root->addEdge(node(0), node(2));                    // parallel to e0, reversed
  const std::vector<node> chosen{node(1), node(0), node(2), node(0)}; // 0 counts once
  // The chosen nodes with the repeat dropped, each at its first position.
  const std::vector<node> held{node(1), node(0), node(2)};
  // A direct sub-graph of the root reads the root's incidences, less the
  // edges it lacks; one of a sub-graph that does so gets tables of its own,
  // its blocks in the order its edges joined it.
  Graph* full = root->createFullSubGraph();
  for (Graph* parent : {root.get(), full}) {
    SCOPED_TRACE(parent == root.get() ? "of the root" : "of a full sub-graph");
    Graph* sg = parent->inducedSubGraph(chosen);
    ASSERT_NE(sg, nullptr);
    EXPECT_EQ(sg->nodes(), held);
    // Node 1's edges as a source, then node 0's in its block order, then 2's.
    EXPECT_EQ(sg->edges(), (std::vector<edge>{e2, e1, e4, e0}));
    auto neighbours = [&](unsigned int n) {
      std::vector<unsigned int> out;
      sg->forEachNeighbour(node(n), [&](node m, edge) { out.push_back(m.id); });
      return out;
    };
    if (parent == root.get()) {
      // From the root, node 1's block holds e1 then e2, giving 0 and 1. Node 0's holds e0, e1, the
      // edge from 3 and e4; with the third skipped the neighbours are 2, 1, 2.
      EXPECT_EQ(neighbours(1), (std::vector<unsigned int>{0, 1}));
      EXPECT_EQ(neighbours(0), (std::vector<unsigned int>{2, 1, 2}));
    } else {
      // Here the edges joined as e2, e1, e4, e0, so node 1 sees 1 through its loop and then 0, and
      // node 0 sees 1, 2, 2.
      EXPECT_EQ(neighbours(1), (std::vector<unsigned int>{1, 0}));
      EXPECT_EQ(neighbours(0), (std::vector<unsigned int>{1, 2, 2}));
    }
    EXPECT_EQ(neighbours(2), (std::vector<unsigned int>{0, 0}));
    // One for e1 and two for the loop e2.
    EXPECT_EQ(sg->degreeOf(node(1)), 3u);
    EXPECT_EQ(sg->degreeOf(node(0)), 3u);
    EXPECT_FALSE(sg->containsNode(node(3)));
    EXPECT_EQ(sg->degreeOf(node(3)), 0u);
    // The blocks and lists stay consistent under removal.
    sg->detachNode(node(0));
    EXPECT_EQ(sg->nodes(), (std::vector<node>{node(1), node(2)}));
    EXPECT_EQ(sg->edges(), (std::vector<edge>{e2}));
    EXPECT_EQ(neighbours(1), (std::vector<unsigned int>{1}));
    EXPECT_EQ(sg->degreeOf(node(2)), 0u);
    // An addition keeps the orders as they are.
    sg->addNode(node(0));
    EXPECT_EQ(sg->nodes(), (std::vector<node>{node(1), node(2), node(0)}));
    // Brings back an edge the root has kept; both its ends are in the sub-graph again, and it goes
    // to the end of the edge list.
    sg->addEdge(e4);
    EXPECT_EQ(sg->edges(), (std::vector<edge>{e2, e4}));
    EXPECT_EQ(neighbours(0), (std::vector<unsigned int>{2}));
  }
  EXPECT_EQ(root->numberOfEdges(), 5u);
}

// An induced sub-graph's edge list keeps the order it had when the
// sub-graph was made, although it may be written out only when first asked
// for: neither a removal in the root that reorders a chosen node's block nor
// a reversal that changes an edge's source reorders it.
TEST(GraphOrderTest, InducedEdgesKeepTheOrderOfWhenTheSubGraphWasMade) {
  // Each change gets the root and the sub-graph. Edge 0 leads to the node left out and edge 2 is
  // e2 below, following the order in which the edges are added.
  const std::vector<std::pair<const char*, std::function<void(Graph&, Graph&)>>> changes = {
      {"a node left out leaves the root", [](Graph& root, Graph&) { root.detachNode(node(3)); }},
      {"an edge to a node left out leaves the root",
       [](Graph& root, Graph&) { root.detachEdge(edge(0)); }},
      {"an inner edge is reversed", [](Graph&, Graph& sg) { sg.reverse(edge(2)); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    std::unique_ptr<Graph> root(newGraph());
    root->addNodes(4);
    root->addEdge(node(0), node(3)); // first in node 0's block, to a node left out
    const edge e1 = root->addEdge(node(2), node(0));
    const edge e2 = root->addEdge(node(0), node(1));
    const edge e3 = root->addEdge(node(1), node(1)); // a loop
    const edge e4 = root->addEdge(node(0), node(2));
    Graph* sg = root->inducedSubGraph(std::vector<node>{node(1), node(0), node(2)});
    ASSERT_NE(sg, nullptr);
    // Asks for the count only. Calling edges() before the change could write the list out early,
    // and the case under test would be missed.
    EXPECT_EQ(sg->numberOfEdges(), 4u);
    change(*root, *sg);
    // Node 1 is the source of e3, node 0 of e2 and e4, node 2 of e1. Grouping after the reversal
    // of e2 would put it under node 1, ahead of e3, and fail here.
    EXPECT_EQ(sg->edges(), (std::vector<edge>{e3, e2, e4, e1}));
    EXPECT_EQ(sg->numberOfEdges(), 4u);
  }
}

// A node vector handed over (as a caller that no longer needs it does)
// induces the same sub-graph as a copy of it: in ascending id order, when its
// storage may become the node list, and shuffled with a repeat, when it may
// not; large enough to be marked in parts.
TEST(GraphOrderTest, AHandedOverNodeVectorInducesWhatACopyDoes) {
  constexpr unsigned int NODES = 400000;
  setBulkThreads(3);
  std::unique_ptr<Graph> root(newGraph());
  root->addNodes(NODES);
  std::vector<std::pair<node, node>> ends;
  std::mt19937 rng(11);
  for (unsigned int i = 0; i < NODES; ++i)
    ends.emplace_back(node(static_cast<unsigned int>(rng() % NODES)),
                      node(static_cast<unsigned int>(rng() % NODES)));
  root->addEdges(ends);
  std::vector<node> ascending;
  for (unsigned int n = 0; n < NODES; ++n)
    if (rng() % 4 != 0)
      ascending.emplace_back(n);
  std::vector<node> shuffled = ascending;
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  // The repeat makes the vector one longer than the node list it should produce.
  shuffled.push_back(shuffled.front());
  for (const std::vector<node>* chosen : {&ascending, &shuffled}) {
    SCOPED_TRACE(chosen == &ascending ? "ascending" : "shuffled");
    Graph* copied = root->inducedSubGraph(*chosen);
    // The list is const and still needed below, so a copy of it is what gets moved from.
    std::vector<node> given = *chosen;
    Graph* handed = root->inducedSubGraph(std::move(given));
    ASSERT_NE(handed, nullptr);
    std::vector<node> distinct; // the first of each repeat, in order
    std::vector<char> seen(NODES, 0);
    for (node n : *chosen)
      if (!seen[n.id]++)
        distinct.push_back(n);
    EXPECT_TRUE(copied->nodes() == distinct);
    EXPECT_TRUE(handed->nodes() == copied->nodes());
    EXPECT_TRUE(handed->edges() == copied->edges());
    EXPECT_EQ(handed->numberOfEdges(), copied->numberOfEdges());
    // Checks every seventh node, including nodes that were not chosen.
    for (unsigned int n = 0; n < NODES; n += 7)
      ASSERT_EQ(handed->degreeOf(node(n)), copied->degreeOf(node(n))) << "node " << n;
    root->destroySubGraph(copied);
    root->destroySubGraph(handed);
  }
  // The thread setting is not tied to the graph, so it is set back for the tests that follow.
  setBulkThreads(0);
}

TEST(GraphOrderTest, NeighboursFollowEdgeOrderAndLoopsCountTwice) {
  std::unique_ptr<Graph> g(newGraph());
  g->addNodes(3);
  g->addEdge(node(0), node(1));
  edge loop = g->addEdge(node(0), node(0));
  g->addEdge(node(2), node(0));
  g->addEdge(node(0), node(1)); // parallel
  // The two edges to node 1 and the one from node 2 count 1 each and the loop counts 2.
  EXPECT_EQ(g->degreeOf(node(0)), 5u);
  std::vector<unsigned int> seen;
  Iterator<node>* it = g->neighbourNodes(node(0));
  while (it->hasNext())
    seen.push_back(it->next().id);
  delete it;
  // The loop appears once among the neighbours, and the parallel edge repeats node 1.
  EXPECT_EQ(seen, (std::vector<unsigned int>{1, 0, 2, 1}));
  EXPECT_EQ(g->opposite(loop, node(0)), node(0));
  g->reverse(edge(2));
  EXPECT_EQ(g->source(edge(2)), node(0));
  EXPECT_EQ(g->degreeOf(node(2)), 1u);
}

TEST(GraphIteratorTest, SubGraphListIsASnapshotAndElementWalksNeverReadFreedMemory) {
  std::unique_ptr<Graph> root(newGraph());
  Graph* a = root->addSubGraph("a");
  Graph* b = root->addSubGraph("b");
  std::unique_ptr<Iterator<Graph*>> subGraphs(root->getSubGraphs());
  ASSERT_TRUE(subGraphs->hasNext());
  EXPECT_EQ(subGraphs->next(), a);
  root->addSubGraph("c");
  EXPECT_EQ(ymr::test::drain(*subGraphs), std::vector<Graph*>{b})
      << "the walk is of the list as it was when asked for";

  // Walking on after a change is a misuse; it may yield a wrong element but
  // must not read the storage the growth released (the sanitizers tell).
  root->addNodes(2);
  root->addEdge(node(0), node(1));
  std::unique_ptr<Iterator<node>> nodes(root->allNodes());
  std::unique_ptr<Iterator<edge>> edges(root->allEdges());
  // Both walks take one step before the growth, so they are under way when the storage changes.
  ASSERT_TRUE(nodes->hasNext() && edges->hasNext());
  nodes->next();
  edges->next();
  root->addNodes(10000);
  for (unsigned int i = 1; i < 10000; ++i)
    root->addEdge(node(i), node(i + 1));
  for (node n : ymr::test::drain(*nodes))
    EXPECT_TRUE(root->containsNode(n));
  for (edge e : ymr::test::drain(*edges))
    EXPECT_TRUE(root->containsEdge(e));
}

TEST(GraphEventOrderTest, DetachNodeRemovesEdgesFirstDeepestGraphFirst) {
  std::unique_ptr<Graph> root(newGraph());
  root->addNodes(3);
  root->addEdge(node(0), node(1));
  root->addEdge(node(2), node(0));
  Graph* a = root->createFullSubGraph("a");
  Graph* b = a->createFullSubGraph("b");
  std::vector<std::pair<unsigned int, Record>> log;
  // Declared after the root and so destroyed before it; by then they must have left the graphs'
  // listener lists, or the root's deletion would reach dead objects.
  Recorder r0(&log), ra(&log), rb(&log);
  r0.tag = 0;
  ra.tag = 1;
  rb.tag = 2;
  root->addListener(&r0);
  a->addListener(&ra);
  b->addListener(&rb);
  root->detachNode(node(0));
  // Edge ids are left out, as the order of a node's edges within one graph is not fixed; only the
  // graph and kind of event are compared.
  std::vector<std::pair<unsigned int, int>> got;
  for (auto& [tag, r] : log)
    got.emplace_back(tag, r.type);
  std::vector<std::pair<unsigned int, int>> want = {
      {2, YMR_DEL_EDGE}, {2, YMR_DEL_EDGE}, {2, YMR_DEL_NODE}, {1, YMR_DEL_EDGE}, {1, YMR_DEL_EDGE},
      {1, YMR_DEL_NODE}, {0, YMR_DEL_EDGE}, {0, YMR_DEL_EDGE}, {0, YMR_DEL_NODE}};
  EXPECT_EQ(got, want);
  // additions: root first, down to the graph addressed
  log.clear();
  b->addNode();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].first, 0u);
  EXPECT_EQ(log[2].first, 2u);
}

TEST(GraphHierarchyTest, InducedSubGraphUnderAnotherParentFillsItsAncestors) {
  std::unique_ptr<Graph> root(newGraph());
  root->addNodes(4);
  root->addEdge(node(0), node(1));
  root->addEdge(node(1), node(2));
  Graph* empty = root->addSubGraph("empty");
  Recorder rec;
  empty->addListener(&rec);
  // The edge from 1 to 2 is left out because 2 is not chosen, so one edge remains. The empty
  // parent has to gain the three nodes and this edge before it can hold the new sub-graph.
  Graph* sg = root->inducedSubGraph(std::set<node>{node(0), node(1), node(3)}, empty, "induced");
  ASSERT_NE(sg, nullptr);
  EXPECT_EQ(sg->getSuperGraph(), empty);
  EXPECT_EQ(sg->getName(), "induced");
  EXPECT_EQ(empty->numberOfNodes(), 3u);
  EXPECT_EQ(empty->numberOfEdges(), 1u);
  EXPECT_EQ(sg->numberOfEdges(), 1u);
  std::vector<int> types;
  for (const Record& r : rec.records)
    types.push_back(r.type);
  EXPECT_EQ(types, (std::vector<int>{YMR_ADD_NODES, YMR_ADD_EDGES, YMR_ADD_SUBGRAPH}));
  EXPECT_EQ(root->findDescendantGraph(sg->getId()), sg);
  EXPECT_EQ(empty->findDescendantGraph(root->getId()), nullptr);
  EXPECT_TRUE(root->isDescendantGraph(sg));
  EXPECT_FALSE(sg->isDescendantGraph(root.get()));
  EXPECT_NE(sg->getId(), empty->getId());
  Graph* sibling = sg->createFullSubGraph("sibling", true);
  EXPECT_EQ(sibling->getSuperGraph(), empty);
  EXPECT_EQ(root->createFullSubGraph("x", true)->getSuperGraph(), root.get());
  // The root is its own super-graph, so a walk upwards must stop there rather than wait for null.
  EXPECT_EQ(root->getSuperGraph(), root.get());
  EXPECT_EQ(sg->getRoot(), root.get());
}

TEST(GraphMisuseTest, ReportsOneLineAndChangesNothing) {
  test::ErrorCapture out;
  std::unique_ptr<Graph> root(newGraph()), other(newGraph());
  root->addNodes(3);
  root->addEdge(node(0), node(1));
  Graph* sg = root->inducedSubGraph(std::set<node>{node(0)});
  Graph* deep = sg->addSubGraph();
  struct Case {
    const char* what;
    std::function<void()> call;
  };
  std::vector<Case> cases = {
      {"edge with an end outside the sub-graph", [&] { sg->addEdge(node(0), node(1)); }},
      {"bulk edges with one bad end",
       [&] {
         // The first pair is valid, so this shows that one bad pair makes the entire call add
         // nothing.
         sg->addEdges({{node(0), node(0)}, {node(0), node(2)}});
       }},
      {"node unknown to the root", [&] { sg->addNode(node(17)); }},
      {"edge unknown to the root", [&] { sg->addEdge(edge(9)); }},
      {"detach a node the graph lacks", [&] { sg->detachNode(node(2)); }},
      {"detach the invalid node", [&] { root->detachNode(node()); }},
      {"detach an edge the graph lacks", [&] { sg->detachEdge(edge(0)); }},
      {"reverse an edge the graph lacks", [&] { sg->reverse(edge(0)); }},
      {"destroy a non-direct sub-graph", [&] { root->destroySubGraph(deep); }},
      {"destroy a graph of another hierarchy", [&] { root->destroySubGraph(other.get()); }},
      {"destroy null", [&] { root->destroySubGraph(nullptr); }},
      {"induce with a node outside", [&] { sg->inducedSubGraph(std::set<node>{node(2)}); }},
      {"induce under another hierarchy",
       [&] { root->inducedSubGraph(std::set<node>{node(0)}, other.get()); }},
  };
  for (const Case& c : cases) {
    // Cleared per case so that the line count below belongs to this call alone.
    out.clear();
    c.call();
    std::string text = out.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.what << ": " << text;
    EXPECT_EQ(root->numberOfNodes(), 3u) << c.what;
    EXPECT_EQ(root->numberOfEdges(), 1u) << c.what;
    EXPECT_EQ(sg->numberOfNodes(), 1u) << c.what;
    EXPECT_EQ(sg->numberOfEdges(), 0u) << c.what;
    EXPECT_EQ(root->numberOfSubGraphs(), 1u) << c.what;
    EXPECT_EQ(sg->numberOfSubGraphs(), 1u) << c.what;
  }
  EXPECT_EQ(root->addEdge(node(0), node(5)), edge());
  // Queries about an element the graph lacks, or an invalid one, answer with zero, false or an
  // invalid element.
  EXPECT_EQ(sg->degreeOf(node(1)), 0u);
  EXPECT_EQ(sg->degreeOf(node()), 0u);
  EXPECT_FALSE(sg->containsNode(node()));
  EXPECT_EQ(sg->source(edge()), node());
  // An absent node still gives an iterator, merely an empty one, and the caller deletes it as
  // usual.
  Iterator<node>* none = sg->neighbourNodes(node(1));
  EXPECT_FALSE(none->hasNext());
  delete none;
}

// Long edge lists are checked in parts over the bulk threads: a bad end far
// into the list, or in more than one part, is still found, and the message
// names the first.
TEST(GraphMisuseTest, LongBulkEdgeListsWithABadEndChangeNothing) {
  constexpr unsigned int NODES = 1000;
  constexpr std::size_t PAIRS = 600000;
  setBulkThreads(4);
  std::unique_ptr<Graph> root(newGraph());
  root->addNodes(NODES);
  std::set<node> half;
  for (unsigned int n = 0; n < NODES; n += 2)
    half.insert(node(n));
  Graph* evens = root->inducedSubGraph(half);
  std::vector<std::pair<node, node>> good;
  // Sources and targets are even for every i, for example 600 and 200 for i = 300, so the list is
  // valid for the root and for the sub-graph of even nodes.
  for (std::size_t i = 0; i < PAIRS; ++i)
    good.emplace_back(node(static_cast<unsigned int>(2 * i % NODES)),
                      node(static_cast<unsigned int>(4 * i % NODES)));
  struct Case {
    const char* what;
    Graph* graph;
    std::vector<std::pair<std::size_t, node>> bad; // (pair index, its new target)
    // Id of the bad node with the lowest pair index, which the message must name even if another
    // part of the list finds its own bad node first.
    unsigned int named;
  };
  const std::vector<Case> cases = {
      {"root, unknown node near the end", root.get(), {{PAIRS - 3, node(NODES + 5)}}, NODES + 5},
      {"root, unknown nodes in two parts",
       root.get(),
       {{PAIRS / 2 + 7, node(NODES)}, {PAIRS - 1, node(NODES + 1)}},
       NODES},
      {"sub-graph, a node it lacks near the end", evens, {{PAIRS - 2, node(7)}}, 7},
      {"sub-graph, the invalid node first",
       evens,
       {{PAIRS / 4, node()}, {PAIRS - 9, node(3)}},
       node().id},
  };
  test::ErrorCapture out;
  for (const Case& c : cases) {
    // A fresh copy each time, so the bad ends of one case do not carry over to the next.
    std::vector<std::pair<node, node>> pairs = good;
    for (const auto& [index, target] : c.bad)
      pairs[index].second = target;
    out.clear();
    c.graph->addEdges(pairs);
    const std::string text = out.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.what << ": " << text;
    EXPECT_NE(text.find("node " + std::to_string(c.named) + " is not"), std::string::npos)
        << c.what << ": " << text;
    // Looking at the root is enough: an edge added to the sub-graph would also be in the root.
    EXPECT_EQ(root->numberOfEdges(), 0u) << c.what;
  }
  out.clear();
  // The unaltered list must go in, which shows that the refusals came from the replaced ends and
  // left the graphs usable.
  evens->addEdges(good);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(evens->numberOfEdges(), PAIRS);
  EXPECT_EQ(root->numberOfEdges(), PAIRS);
  setBulkThreads(0);
}

/// A listener that reads its graph when told of the graph's destruction.
class Inspector : public Observable {
public:
  // The cast relies on this listener being registered with graphs only, and the count on the event
  // being sent while the graph's content still exists.
  void treatEvent(const Event& event) override {
    if (event.type() == Event::YMR_DELETE)
      nodesAtDeletion.push_back(static_cast<Graph*>(event.sender())->numberOfNodes());
  }
  std::vector<unsigned int> nodesAtDeletion;
};

TEST(GraphLifetimeTest, DestructionInEveryOrderLeavesNoRegistration) {
  // graph before listener, deep hierarchy: deepest first, each still whole
  {
    Inspector inspector;
    Graph* root = newGraph();
    root->addNodes(4);
    Graph* a = root->createFullSubGraph();
    Graph* b = a->inducedSubGraph(std::set<node>{node(0), node(1)});
    Graph* c = b->addSubGraph();
    for (Graph* g : {root, a, b, c})
      g->addListener(&inspector);
    EXPECT_EQ(inspector.countObserved(), 4u);
    delete root;
    // The innermost graph is empty, the induced one has 2 nodes, and the full copy and the root
    // have 4 each, so the numbers show both the order and that nothing was emptied beforehand.
    EXPECT_EQ(inspector.nodesAtDeletion, (std::vector<unsigned int>{0, 2, 4, 4}));
    EXPECT_EQ(inspector.countObserved(), 0u);
  }
  // listener before graph
  {
    std::unique_ptr<Graph> root(newGraph());
    auto listener = std::make_unique<Inspector>();
    root->addListener(listener.get());
    listener.reset();
    EXPECT_EQ(root->countListeners(), 0u);
    root->addNode(); // would reach a dead listener otherwise
  }
  // sub-graph destroyed before the object listening to it
  {
    std::unique_ptr<Graph> root(newGraph());
    Graph* sg = root->addSubGraph();
    Inspector listener;
    sg->addListener(&listener);
    root->addListener(&listener);
    root->destroySubGraph(sg);
    // The listener was registered with two graphs; the destroyed one must drop out of its count
    // and leave the root.
    EXPECT_EQ(listener.countObserved(), 1u);
    EXPECT_EQ(root->numberOfSubGraphs(), 0u);
  }
}

} // namespace
