// IncidenceView, through the GraphStorage that holds it: a randomized
// comparison of a view against per-node multisets of incidences and plain
// element lists while it and its source lose elements, the source gains some
// and the view gains some (and so becomes a store of its own); views,
// induced views, their copies, induced fills and component numbers at
// several thread counts; and the contracts it promises at compile time.
#include <yelmora/detail/IncidenceView.h>

#include <yelmora/Graph.h>
#include <yelmora/detail/GraphStorage.h>
#include <yelmora/detail/IncidenceStore.h>

#include "detail/ComponentNumbering.h"
#include "support/IncidenceModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace ymr;
using ymr::detail::GraphStorage;
using ymr::detail::IncidenceStore;
using ymr::detail::IncidenceView;

static_assert(!std::is_copy_constructible<IncidenceView>::value &&
                  !std::is_copy_constructible<GraphStorage>::value,
              "a view is made from its source, a storage copied with copyFrom()");

namespace {

using namespace incidence_model;

class IncidenceViewModel : public ModelTest {
protected:
  struct Slot {
    std::unique_ptr<GraphStorage> store;
    Reference ref;
  };

  void SetUp() override {
    ModelTest::SetUp();
    source.store = std::make_unique<GraphStorage>(ends);
    view.store = std::make_unique<GraphStorage>(ends);
  }

  Slot source;
  Slot view;
};

// A view of a store of its own, changed as a graph and its full sub-graph
// are: elements leave the view alone, or the store after
// the view; the store gains elements the view does not see; the view gains
// elements, and so becomes a store of its own, now and then. Through all of
// it the view must hold exactly its reference, with its lists in order.
TEST_P(IncidenceViewModel, AViewFollowsItsSourceAndItsOwnRemovals) {
  for (unsigned int i = 0; i < 40; ++i) {
    const unsigned int n = absentNode(source.ref);
    source.store->joinNode(node(n));
    source.ref.nodes.push_back(n);
    source.ref.incidences[n];
  }
  for (unsigned int i = 0; i < 120; ++i) {
    edge e = newEdge(source.ref);
    source.store->joinEdge(e);
    noteJoin(source.ref, e, ends[e.id]);
  }
  unsigned int views = 0;
  unsigned int inducedViews = 0;
  const auto makeView = [&] {
    view.store = std::make_unique<GraphStorage>(ends);
    ++views;
    if (chance(60) || source.ref.nodes.empty()) {
      view.store->viewOf(*source.store, chance(70));
      view.ref = source.ref;
      return;
    }
    // An induced view, against an induced fill of the same nodes: its lists
    // must come in the same order.
    std::vector<node> chosen;
    for (unsigned int n : source.ref.nodes)
      if (chance(70))
        chosen.emplace_back(n);
    std::shuffle(chosen.begin(), chosen.end(), rng);
    if (!chosen.empty() && chance(50))
      chosen.push_back(chosen.front()); // a repeat counts once
    view.store->viewOfInduced(*source.store, chosen, chance(70));
    GraphStorage filled(ends);
    std::vector<node> distinct;
    std::set<unsigned int> in;
    for (node n : chosen)
      if (in.insert(n.id).second)
        distinct.push_back(n);
    filled.joinNodes(distinct, span);
    filled.joinInducedEdges(*source.store, span);
    view.ref = Reference();
    for (node n : filled.nodes()) {
      view.ref.nodes.push_back(n.id);
      view.ref.incidences[n.id];
    }
    for (edge e : filled.edges())
      noteJoin(view.ref, e, ends[e.id]);
    ++inducedViews;
  };
  makeView();
  for (unsigned int i = 0; i < 3000; ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    GraphStorage& v = *view.store;
    // A node leaves the view, its edges first.
    const auto leaveView = [&](unsigned int n) {
      if (chance(50)) {
        v.leaveNodeAndEdges(node(n));
      } else {
        v.leaveAllEdges(node(n));
        v.leaveNode(node(n));
      }
      while (!view.ref.incidences[n].empty())
        noteLeave(view.ref, edge(view.ref.incidences[n].begin()->first));
      Reference::removeInOrder(view.ref.nodes, n);
      view.ref.incidences.erase(n);
    };
    switch (pick(12)) {
    case 0:
    case 1: { // a node leaves the view, its edges first
      if (view.ref.nodes.empty())
        break;
      leaveView(someNode(view.ref));
      break;
    }
    case 2:
    case 3: { // an edge leaves the view, by its last entry at a node or by itself
      if (view.ref.edges.empty())
        break;
      edge e(view.ref.edges[pick(view.ref.edges.size())]);
      if (chance(50)) {
        ASSERT_TRUE(v.leaveEdge(e));
      } else {
        const unsigned int n = ends[e.id].first.id;
        ASSERT_TRUE(v.leaveLastEdge(node(n), e));
      }
      noteLeave(view.ref, e);
      break;
    }
    case 4: { // a node leaves the source, and the view before it
      if (source.ref.nodes.empty())
        break;
      const unsigned int n = someNode(source.ref);
      if (view.ref.hasNode(n))
        leaveView(n);
      v.settleLists();
      edge e;
      while (source.store->leaveLastEdge(node(n), e))
        noteLeave(source.ref, e);
      source.store->leaveNode(node(n));
      Reference::removeInOrder(source.ref.nodes, n);
      source.ref.incidences.erase(n);
      source.store->compactIfSparse();
      break;
    }
    case 5: { // an edge leaves the source, and the view before it
      if (source.ref.edges.empty())
        break;
      edge e(source.ref.edges[pick(source.ref.edges.size())]);
      if (view.ref.hasEdge(e.id)) {
        ASSERT_TRUE(v.leaveEdge(e));
        noteLeave(view.ref, e);
      }
      v.settleLists();
      ASSERT_TRUE(source.store->leaveEdge(e));
      noteLeave(source.ref, e);
      break;
    }
    case 6:
    case 7: { // the source alone gains a node or an edge
      if (chance(30) || source.ref.nodes.empty()) {
        const unsigned int n = absentNode(source.ref);
        source.store->joinNode(node(n));
        source.ref.nodes.push_back(n);
        source.ref.incidences[n];
      } else {
        edge e = newEdge(source.ref);
        source.store->joinEdge(e);
        noteJoin(source.ref, e, ends[e.id]);
      }
      break;
    }
    case 8: { // an edge reverses in both
      if (source.ref.edges.empty())
        break;
      edge e(source.ref.edges[pick(source.ref.edges.size())]);
      v.settleLists();
      std::swap(ends[e.id].first, ends[e.id].second);
      source.store->reverseEdge(e);
      if (v.containsEdge(e))
        v.reverseEdge(e);
      break;
    }
    case 9: { // the view gains an element of the source, and becomes a store of its own
      if (!chance(10))
        break;
      std::vector<unsigned int> missing;
      for (unsigned int n : source.ref.nodes)
        if (!view.ref.hasNode(n))
          missing.push_back(n);
      if (!missing.empty()) {
        const unsigned int n = missing[pick(missing.size())];
        v.joinNode(node(n));
        view.ref.nodes.push_back(n);
        view.ref.incidences[n];
        EXPECT_FALSE(v.isView());
      }
      // And an edge of the source between two of its nodes, if there is one.
      for (unsigned int e : source.ref.edges)
        if (!view.ref.hasEdge(e) && view.ref.hasNode(ends[e].first.id) &&
            view.ref.hasNode(ends[e].second.id)) {
          v.joinEdge(edge(e));
          noteJoin(view.ref, edge(e), ends[e]);
          EXPECT_FALSE(v.isView());
          break;
        }
      break;
    }
    case 10: { // a copy and an induced fill of the view
      GraphStorage copy(ends);
      copy.copyFrom(v);
      GraphStorage induced(ends);
      std::vector<node> chosen;
      for (unsigned int n : view.ref.nodes)
        if (chance(60))
          chosen.emplace_back(n);
      induced.joinNodes(chosen, span);
      induced.joinInducedEdges(v, span);
      std::size_t inner = 0;
      std::set<unsigned int> in;
      for (node n : chosen)
        in.insert(n.id);
      for (unsigned int e : view.ref.edges)
        inner += in.count(ends[e].first.id) != 0 && in.count(ends[e].second.id) != 0 ? 1 : 0;
      EXPECT_EQ(induced.numberOfEdges(), inner);
      std::vector<unsigned int> copied;
      for (node n : copy.nodes())
        copied.push_back(n.id);
      EXPECT_EQ(copied, view.ref.nodes);
      EXPECT_EQ(copy.numberOfEdges(), view.ref.edges.size());
      for (unsigned int n : view.ref.nodes)
        EXPECT_EQ(copy.degreeOf(node(n)), v.degreeOf(node(n)));
      break;
    }
    case 11: { // a fresh view, now and then
      if (chance(5))
        makeView();
      break;
    }
    }
    if (HasFatalFailure() || HasFailure())
      return;
    check(*view.store, view.ref, i % 64 == 0, i % 3 == 0, "view after step " + std::to_string(i));
    if (HasFatalFailure() || HasFailure())
      return;
    if (i % 16 == 0) {
      std::vector<unsigned int> component, frontier;
      detail::numberComponents(*view.store, component, frontier);
      EXPECT_EQ(component, referenceComponents(view.ref));
      // An iterator read without hasNext() first yields the walk's first entry.
      for (unsigned int n : view.ref.nodes) {
        std::vector<unsigned int> walk;
        view.store->forEachIncidence(node(n), [&](node other, edge) { walk.push_back(other.id); });
        if (walk.empty())
          continue;
        std::unique_ptr<Iterator<node>> it(view.store->newNeighbourIterator(node(n)));
        EXPECT_EQ(it->next().id, walk.front()) << "node " << n;
      }
    }
  }
  EXPECT_GT(views, 1u);
  EXPECT_GT(inducedViews, 0u);
}

// A view of a store built in bulk, whose blocks lie end to end in id order,
// as a graph's full sub-graph and the sub-graph induced by some of its nodes
// are: it walks the blocks its records note and holds an edge while it
// holds both ends, until the source changes (then it reads the source's
// records) or it loses an edge alone (then it keeps a bit per edge). An
// induced view has no records until its first loss, and makes its edge
// list when first asked, here now and then only after several changes, in
// the order a twin that made it at once has. The source may gain an edge
// between two of its nodes at once, which it must not show. Nodes leave with their edges,
// now and then an edge alone, and the source gains fresh nodes and edges
// the view must not show; through all of it the view holds exactly its
// reference.
TEST_P(IncidenceViewModel, AViewOfABulkStoreLosingNodesMatchesItsReference) {
  for (unsigned int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ends.clear();
    source.store = std::make_unique<GraphStorage>(ends);
    source.ref = Reference();
    const unsigned int nodeCount = 20 + pick(60);
    std::vector<node> fresh;
    for (unsigned int n = 0; n < nodeCount; ++n)
      if (!chance(10)) { // a few ids stay out of the store
        fresh.emplace_back(n);
        source.ref.nodes.push_back(n);
        source.ref.incidences[n];
      }
    span = nodeCount;
    source.store->joinNodes(fresh, span);
    std::vector<edge> added;
    for (unsigned int i = 0, count = pick(std::size_t(4) * nodeCount); i < count; ++i) {
      added.push_back(newEdge(source.ref));
      noteJoin(source.ref, added.back(), ends[added.back().id]);
      if (chance(5)) { // a parallel edge
        ends.push_back(ends.back());
        added.emplace_back(static_cast<unsigned int>(ends.size() - 1));
        noteJoin(source.ref, added.back(), ends.back());
      }
    }
    source.store->joinEdges(added, span);
    const bool induced = chance(40);
    const bool listLater = induced && chance(50);
    view.store = std::make_unique<GraphStorage>(ends);
    if (induced) {
      std::vector<node> chosen;
      for (unsigned int n : source.ref.nodes)
        if (chance(60))
          chosen.emplace_back(n);
      view.store->viewOfInduced(*source.store, chosen, true);
      view.ref = Reference();
      for (node n : chosen) {
        view.ref.nodes.push_back(n.id);
        view.ref.incidences[n.id];
      }
      for (node n : chosen) // grouped by source, in node order
        for (unsigned int e : source.ref.edges)
          if (ends[e].first == n && view.ref.hasNode(ends[e].second.id))
            noteJoin(view.ref, edge(e), ends[e]);
      ASSERT_FALSE(view.store->viewed().hasRecords());
      ASSERT_FALSE(view.store->viewed().hasEdgeList());
      GraphStorage twin(ends);
      twin.viewOfInduced(*source.store, chosen, true);
      std::vector<unsigned int> listed;
      for (edge e : twin.edges())
        listed.push_back(e.id);
      std::sort(listed.begin(), listed.end());
      std::vector<unsigned int> expected = view.ref.edges;
      std::sort(expected.begin(), expected.end());
      ASSERT_EQ(listed, expected) << "an induced view's edges";
      view.ref.edges.clear();
      for (edge e : twin.edges())
        view.ref.edges.push_back(e.id);
    } else {
      view.store->viewOf(*source.store, true);
      view.ref = source.ref;
      ASSERT_TRUE(view.store->viewed().readsNotedBlocks())
          << "a bulk store's blocks are in id order";
    }
    ASSERT_FALSE(view.store->viewed().keepsEdgeBits());
    check(*view.store, view.ref, true, !listLater, "a new view");
    bool sourceChanged = false;
    if (induced && chance(50)) {
      // The source gains an edge between two of the view's nodes before the
      // view lost anything: the view must not show it.
      const unsigned int a = someNode(view.ref);
      const unsigned int b = someNode(view.ref);
      ends.emplace_back(node(a), node(b));
      const edge e(static_cast<unsigned int>(ends.size() - 1));
      source.store->joinEdge(e);
      noteJoin(source.ref, e, ends[e.id]);
      sourceChanged = true;
      check(*view.store, view.ref, true, !listLater, "the source gained an inner edge");
    }
    for (unsigned int step = 0; step < 60 && !view.ref.nodes.empty(); ++step) {
      GraphStorage& v = *view.store;
      const unsigned int what = pick(10);
      if (what < 7) { // a node leaves the view with its edges
        const unsigned int n = someNode(view.ref);
        v.leaveNodeAndEdges(node(n));
        while (!view.ref.incidences[n].empty())
          noteLeave(view.ref, edge(view.ref.incidences[n].begin()->first));
        Reference::removeInOrder(view.ref.nodes, n);
        view.ref.incidences.erase(n);
        EXPECT_TRUE(v.viewed().hasRecords());
        if (!sourceChanged) {
          EXPECT_TRUE(v.viewed().readsNotedBlocks()) << "the blocks, noted at the first loss";
        }
      } else if (what == 7 && chance(30) && !view.ref.edges.empty()) { // an edge alone
        const edge e(view.ref.edges[pick(view.ref.edges.size())]);
        ASSERT_TRUE(v.leaveEdge(e));
        noteLeave(view.ref, e);
        EXPECT_TRUE(v.viewed().keepsEdgeBits());
      } else if (what == 8 && chance(30)) { // the source gains what the view must not show
        const unsigned int n = absentNode(source.ref, true);
        source.store->joinNode(node(n));
        source.ref.nodes.push_back(n);
        source.ref.incidences[n];
        const edge e = newEdge(source.ref);
        source.store->joinEdge(e);
        noteJoin(source.ref, e, ends[e.id]);
        EXPECT_FALSE(v.viewed().readsNotedBlocks());
        sourceChanged = true;
      }
      const bool lists = (step + (listLater ? 1 : 0)) % 4 == 0;
      check(v, view.ref, step % 8 == 0, lists, "step " + std::to_string(step));
      if (HasFatalFailure() || HasFailure())
        return;
      std::vector<unsigned int> component, frontier;
      detail::numberComponents(v, component, frontier);
      ASSERT_EQ(component, referenceComponents(view.ref));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, IncidenceViewModel, ::testing::Values(1u, 7u, 99u, 2024u));

// What a storage holds, as far as order goes: every node's walk, and the
// component numbers.
struct Layout {
  std::vector<std::vector<Entry>> walks;
  std::vector<unsigned int> components;
  bool operator==(const Layout& other) const {
    return walks == other.walks && components == other.components;
  }
};

Layout layoutOf(const GraphStorage& store, unsigned int nodeCount) {
  Layout layout;
  layout.walks.resize(nodeCount);
  for (unsigned int n = 0; n < nodeCount; ++n)
    store.forEachIncidence(
        node(n), [&](node other, edge e) { layout.walks[n].emplace_back(e.id, other.id); });
  std::vector<unsigned int> frontier;
  detail::numberComponents(store, layout.components, frontier);
  return layout;
}

// A view, an induced view and what is made from them, of a store large enough
// for its views to be made, filled from and numbered in parts, with hubs,
// loops, parallel edges and the gaps of many removals: at any thread count
// a view walks and numbers as its source does, an induced view copies to
// what the induced fill of the source holds, and an induced fill from a view
// is the one from its source.
TEST(IncidenceViewThreads, ViewsAreTheSameForEveryThreadCount) {
  constexpr unsigned int NODES = 60000;
  std::mt19937 rng(5);
  IncidenceStore::EndsTable ends;
  const auto someNode = [&rng]() {
    const unsigned int n = static_cast<unsigned int>(rng() % NODES);
    return rng() % 8 == 0 ? n % 16 : n; // a few hubs
  };
  for (unsigned int i = 0; i < 300000; ++i) {
    const node a(someNode());
    ends.emplace_back(a, rng() % 50 == 0 ? a : node(someNode()));
    if (rng() % 40 == 0)
      ends.push_back(ends.back());
  }
  std::vector<node> nodes;
  for (unsigned int n = 0; n < NODES; ++n)
    nodes.emplace_back(n);
  std::vector<node> chosen;
  for (unsigned int n = 0; n < NODES; ++n)
    if (n % 3 != 0)
      chosen.emplace_back(n);

  setBulkThreads(1); // the references: every step on this thread
  GraphStorage source(ends);
  source.joinNodes(nodes, NODES);
  for (unsigned int e = 0; e < ends.size(); ++e)
    source.joinEdge(edge(e));
  for (unsigned int e = 0; e < ends.size(); ++e)
    if (e % 8 != 0)
      source.leaveEdge(edge(e));
  const Layout whole = layoutOf(source, NODES);
  const auto inducedFrom = [&](const GraphStorage& from) {
    GraphStorage induced(ends);
    induced.joinNodes(chosen, NODES);
    induced.joinInducedEdges(from, NODES);
    return layoutOf(induced, NODES);
  };
  const Layout induced = inducedFrom(source);

  for (unsigned int threads : {1u, 2u, 7u}) {
    setBulkThreads(threads);
    GraphStorage view(ends);
    view.viewOf(source, true);
    EXPECT_TRUE(layoutOf(view, NODES) == whole) << threads << " threads, a view";
    EXPECT_TRUE(inducedFrom(view) == induced) << threads << " threads, induced from a view";
    GraphStorage inducedView(ends);
    inducedView.viewOfInduced(source, chosen, true);
    EXPECT_TRUE(layoutOf(inducedView, NODES).components == induced.components)
        << threads << " threads, an induced view's numbers";
    GraphStorage inducedCopy(ends);
    inducedCopy.copyFrom(inducedView);
    EXPECT_TRUE(layoutOf(inducedCopy, NODES) == induced) << threads << " threads, an induced view";
  }
  setBulkThreads(0);
}

// The node lists of a view and an induced view of a store too large for
// one part, filtered or marked in parts: the same lists, in their order,
// and the same induced part, at any thread count.
TEST(IncidenceViewThreads, TheNodeListIsTheSameForEveryThreadCount) {
  constexpr unsigned int NODES = 400000;
  IncidenceStore::EndsTable ends;
  std::vector<node> nodes;
  for (unsigned int n = 0; n < NODES; ++n)
    nodes.emplace_back((n * 7919u) % NODES); // out of id order
  std::vector<edge> edges;
  for (unsigned int n = 1; n < NODES; ++n) {
    ends.emplace_back(node(n), node((n * 7919u + 13) % NODES));
    edges.emplace_back(n - 1);
  }
  GraphStorage source(ends);
  source.joinNodes(nodes, NODES);
  source.joinEdges(edges, NODES);
  std::vector<node> ascending; // as a sorted set gives them
  for (unsigned int n = 0; n < NODES; ++n)
    if (n % 5 != 0)
      ascending.emplace_back(n);
  setBulkThreads(1);
  GraphStorage filled(ends);
  filled.joinNodes(ascending, NODES);
  filled.joinInducedEdges(source, NODES);
  std::vector<node> expected;
  for (node n : nodes)
    if (n.id % 3 != 0 && n.id % 1000 != 1)
      expected.push_back(n);
  for (unsigned int threads : {1u, 2u, 7u}) {
    setBulkThreads(threads);
    GraphStorage view(ends);
    view.viewOf(source, true);
    for (node n : nodes)
      if (n.id % 3 == 0)
        view.leaveNodeAndEdges(n);
    EXPECT_EQ(view.nodes().size(), NODES - (NODES + 2) / 3) << threads << " threads";
    for (node n : nodes)
      if (n.id % 1000 == 1 && n.id % 3 != 0)
        view.leaveNodeAndEdges(n);
    EXPECT_TRUE(view.nodes() == expected) << threads << " threads";
    GraphStorage induced(ends);
    induced.viewOfInduced(source, ascending, true);
    EXPECT_TRUE(induced.nodes() == ascending) << threads << " threads";
    EXPECT_TRUE(induced.edges() == filled.edges()) << threads << " threads";
    for (node n : ascending)
      ASSERT_EQ(induced.degreeOf(n), filled.degreeOf(n)) << threads << " threads, node " << n.id;
  }
  setBulkThreads(0);
}

} // namespace
