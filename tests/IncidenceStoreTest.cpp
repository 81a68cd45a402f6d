// IncidenceStore: a randomized comparison of several stores sharing one ends
// table against per-node multisets of incidences and plain element lists,
// through joins and leaves one by one and in bulk, hinted and stale-hinted
// leaves, reversals, copies, induced fills and compaction; and the contracts
// it promises at compile time.
#include <yelmora/detail/IncidenceStore.h>

#include <yelmora/Graph.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace ymr;
using ymr::detail::IncidenceStore;

static_assert(!std::is_copy_constructible<IncidenceStore>::value,
              "a store is copied explicitly, with copyFrom()");
static_assert(!std::is_copy_assignable<IncidenceStore>::value,
              "a store is copied explicitly, with copyFrom()");

namespace {

using Entry = std::pair<unsigned int, unsigned int>; // edge, other end

/// The reference for one store: its lists in their documented order, and for
/// every node the multiset of its incidence entries (a loop twice).
struct Reference {
  std::vector<unsigned int> nodes;
  std::vector<unsigned int> edges;
  std::set<unsigned int> edgeSet;
  std::map<unsigned int, std::multiset<Entry>> incidences;

  bool hasNode(unsigned int n) const { return incidences.count(n) != 0; }
  bool hasEdge(unsigned int e) const { return edgeSet.count(e) != 0; }
  static void removeInOrder(std::vector<unsigned int>& list, unsigned int id) {
    list.erase(std::find(list.begin(), list.end(), id));
  }
};

class IncidenceStoreModel : public ::testing::TestWithParam<unsigned int> {
protected:
  struct Slot {
    std::unique_ptr<IncidenceStore> store;
    Reference ref;
  };

  void SetUp() override {
    rng.seed(GetParam());
    for (Slot& s : slots)
      s.store = std::make_unique<IncidenceStore>(ends);
  }

  unsigned int pick(std::size_t n) { return static_cast<unsigned int>(rng() % n); }
  bool chance(unsigned int percent) { return pick(100) < percent; }

  // A node id the store lacks: among the low ids, where the tables stay
  // dense; for the last store also far above, where its tables go sparse.
  unsigned int absentNode(const Slot& s) {
    const Reference& ref = s.ref;
    for (;;) {
      unsigned int id;
      if (&s != &slots[2] || chance(50)) {
        id = pick(96);
      } else {
        if (chance(5))
          span += 20000;
        id = pick(span);
      }
      if (!ref.hasNode(id)) {
        span = std::max<std::size_t>(span, std::size_t(id) + 1);
        return id;
      }
    }
  }
  // A node of the store, drawn mostly from a few hubs so that some blocks
  // grow long, move and leave holes behind.
  unsigned int someNode(const Reference& ref) {
    if (chance(40))
      for (unsigned int hub = 0; hub < 3; ++hub)
        if (ref.hasNode(hub) && chance(60))
          return hub;
    return ref.nodes[pick(ref.nodes.size())];
  }
  // A bound for the store's node ids: the tight one or the global one.
  std::size_t someSpan(const Reference& ref) {
    if (chance(50) || ref.nodes.empty())
      return span;
    return std::size_t(*std::max_element(ref.nodes.begin(), ref.nodes.end())) + 1;
  }
  edge newEdge(const Reference& ref) {
    unsigned int s = someNode(ref);
    unsigned int t = chance(8) ? s : someNode(ref);
    ends.emplace_back(node(s), node(t));
    return edge(static_cast<unsigned int>(ends.size() - 1));
  }
  static void noteJoin(Reference& ref, edge e, const std::pair<node, node>& p) {
    ref.edges.push_back(e.id);
    ref.edgeSet.insert(e.id);
    ref.incidences[p.first.id].insert({e.id, p.second.id});
    ref.incidences[p.second.id].insert({e.id, p.first.id});
  }
  void noteLeave(Reference& ref, edge e) {
    const std::pair<node, node>& p = ends[e.id];
    Reference::removeInOrder(ref.edges, e.id);
    ref.edgeSet.erase(e.id);
    auto& a = ref.incidences[p.first.id];
    a.erase(a.find({e.id, p.second.id}));
    auto& b = ref.incidences[p.second.id];
    b.erase(b.find({e.id, p.first.id}));
  }

  // compactIfSparse(), which squeezes only an arena with many holes.
  void compact(IncidenceStore& store) {
    const std::size_t before = store.arenaSize();
    const std::size_t entries = store.incidenceEntries();
    store.compactIfSparse();
    if (before > 4 * entries + 4096) {
      EXPECT_EQ(store.arenaSize(), entries) << "a squeezed arena is packed";
      ++compactions;
    } else {
      EXPECT_EQ(store.arenaSize(), before) << "an arena without many holes is kept";
    }
  }

  // Sets `changed` to the stores the step may have changed, one bit each.
  void step(unsigned int i);
  // With `everyEdge`, asks about every edge id of the table, else a sample.
  void check(const Slot& s, bool everyEdge, bool lists, const std::string& where);

  std::mt19937 rng;
  IncidenceStore::EndsTable ends;
  // slots[0] is never replaced, so that its arena collects holes; copies and
  // induced fills land in the other two; slots[2] also takes ids far apart.
  Slot slots[3];
  std::size_t span = 96; // every node id used so far is below it
  unsigned int compactions = 0;
  unsigned int staleHints = 0;
  unsigned int changed = 0;
};

void IncidenceStoreModel::step(unsigned int i) {
  const unsigned int k = pick(3);
  changed = 1u << k;
  Slot& s = slots[k];
  IncidenceStore& store = *s.store;
  Reference& ref = s.ref;
  // Alternate growing and shrinking phases, so that the arena fills, empties
  // and gets squeezed.
  const bool growing = (i / 300) % 2 == 0;
  unsigned int op = pick(13);
  if (growing && op >= 5 && op <= 7 && chance(80))
    op = 2 + pick(3);
  // While shrinking, a copy would replace a store full of holes by a packed one.
  if (!growing && (op <= 4 || op == 10 || op == 11) && chance(80))
    op = op <= 1 ? 9 : chance(60) ? 7 : 5 + pick(2);
  if (ref.nodes.empty() && op >= 2)
    op = pick(2);
  switch (op) {
  case 0: { // joinNode
    unsigned int n = absentNode(s);
    store.joinNode(node(n));
    ref.nodes.push_back(n);
    ref.incidences[n];
    break;
  }
  case 1: { // joinNodes, after a reservation for some of them
    std::vector<node> fresh;
    std::set<unsigned int> chosen;
    for (unsigned int k = pick(6); k > 0; --k) {
      unsigned int n = absentNode(s);
      if (chosen.insert(n).second)
        fresh.push_back(node(n));
    }
    if (chance(50))
      store.reserveNodes(fresh.size() / 2, span);
    store.joinNodes(fresh, span);
    for (node n : fresh) {
      ref.nodes.push_back(n.id);
      ref.incidences[n.id];
    }
    break;
  }
  case 2:
  case 3: { // joinEdge of a new edge
    edge e = newEdge(ref);
    store.joinEdge(e);
    noteJoin(ref, e, ends[e.id]);
    break;
  }
  case 4: { // joinEdges: small batches take the sorted path, larger ones the counting one
    std::vector<edge> fresh;
    for (unsigned int count = chance(30) ? 20 + pick(200) : pick(5); count > 0; --count)
      fresh.push_back(newEdge(ref));
    // An edge of another store whose ends this one holds joins too.
    if (!ends.empty()) {
      edge other(pick(ends.size()));
      if (!store.containsEdge(other) && ref.hasNode(ends[other.id].first.id) &&
          ref.hasNode(ends[other.id].second.id) &&
          std::find(fresh.begin(), fresh.end(), other) == fresh.end())
        fresh.push_back(other);
    }
    store.joinEdges(fresh, someSpan(ref));
    for (edge e : fresh)
      noteJoin(ref, e, ends[e.id]);
    break;
  }
  case 5: { // leaveEdge from the table's ends, or of an absent edge
    if (ref.edges.empty()) {
      EXPECT_FALSE(store.leaveEdge(edge(static_cast<unsigned int>(ends.size()))));
      break;
    }
    edge e(ref.edges[pick(ref.edges.size())]);
    ASSERT_TRUE(store.leaveEdge(e));
    noteLeave(ref, e);
    compact(store);
    break;
  }
  case 6: { // leaveEdge hinted by a node's last entry, or with a hint that no longer holds
    unsigned int n = someNode(ref);
    IncidenceStore::Incidence last;
    unsigned int index = 0;
    if (!store.lastIncidence(node(n), last, index)) {
      EXPECT_EQ(store.degreeOf(node(n)), 0u);
      break;
    }
    EXPECT_EQ(index, store.degreeOf(node(n)) - 1);
    EXPECT_EQ(ref.incidences[n].count({last.e.id, last.other.id}), 1u + (last.other.id == n));
    edge e = last.e;
    if (chance(30) && ref.edges.size() > 1) {
      do
        e = edge(ref.edges[pick(ref.edges.size())]);
      while (e == last.e);
      ++staleHints;
    }
    ASSERT_TRUE(store.leaveEdge(e, node(n), last.other, index));
    noteLeave(ref, e);
    break;
  }
  case 7: { // leaveNode, its edges first from its last entry down
    unsigned int n = someNode(ref);
    IncidenceStore::Incidence last;
    unsigned int index = 0;
    while (store.lastIncidence(node(n), last, index)) {
      ASSERT_TRUE(store.leaveEdge(last.e, node(n), last.other, index));
      noteLeave(ref, last.e);
    }
    store.leaveNode(node(n));
    Reference::removeInOrder(ref.nodes, n);
    ref.incidences.erase(n);
    compact(store);
    break;
  }
  case 8: { // reverseEdge, in every store that holds the edge
    if (ref.edges.empty())
      break;
    edge e(ref.edges[pick(ref.edges.size())]);
    std::swap(ends[e.id].first, ends[e.id].second);
    for (unsigned int t = 0; t < 3; ++t)
      if (slots[t].store->containsEdge(e)) {
        slots[t].store->reverseEdge(e);
        changed |= 1u << t;
      }
    break;
  }
  case 9:
    compact(store);
    break;
  case 10: { // copyFrom into another store, empty or not
    const unsigned int t = 1 + pick(2);
    Slot& to = slots[t];
    if (&to == &s)
      break;
    changed |= 1u << t;
    if (chance(50))
      to.store = std::make_unique<IncidenceStore>(ends);
    to.store->copyFrom(store);
    to.ref = ref;
    EXPECT_EQ(to.store->arenaSize(), store.incidenceEntries()) << "a copy is packed";
    break;
  }
  case 11: { // joinInducedEdges: a new store from some of this one's nodes, in any order
    const unsigned int t = 1 + pick(2);
    Slot& to = slots[t];
    if (&to == &s)
      break;
    changed |= 1u << t;
    std::vector<node> chosen;
    for (unsigned int n : ref.nodes)
      if (chance(60))
        chosen.push_back(node(n));
    std::shuffle(chosen.begin(), chosen.end(), rng);
    auto fresh = std::make_unique<IncidenceStore>(ends);
    fresh->joinNodes(chosen, span);
    Reference induced;
    for (node n : chosen) {
      induced.nodes.push_back(n.id);
      induced.incidences[n.id];
    }
    const std::vector<edge>& joined = fresh->joinInducedEdges(store, someSpan(ref));
    std::multiset<unsigned int> expected;
    for (unsigned int e : ref.edges)
      if (induced.hasNode(ends[e].first.id) && induced.hasNode(ends[e].second.id)) {
        expected.insert(e);
        noteJoin(induced, edge(e), ends[e]);
      }
    std::multiset<unsigned int> got;
    for (edge e : joined)
      got.insert(e.id);
    ASSERT_EQ(got, expected);
    // The list order is grouped by source in node order: follow the store's.
    induced.edges.clear();
    for (edge e : joined)
      induced.edges.push_back(e.id);
    auto position = [&](edge e) {
      return std::find(chosen.begin(), chosen.end(), ends[e.id].first) - chosen.begin();
    };
    for (std::size_t k = 1; k < joined.size(); ++k)
      EXPECT_LE(position(joined[k - 1]), position(joined[k])) << "edges grouped by source";
    to.store = std::move(fresh);
    to.ref = std::move(induced);
    break;
  }
  default: { // an absent node's queries
    unsigned int n = absentNode(s);
    EXPECT_FALSE(store.containsNode(node(n)));
    EXPECT_EQ(store.degreeOf(node(n)), 0u);
    IncidenceStore::Incidence last;
    unsigned int index = 0;
    EXPECT_FALSE(store.lastIncidence(node(n), last, index));
    bool called = false;
    store.forEachIncidence(node(n), [&](node, edge) { called = true; });
    EXPECT_FALSE(called);
    std::unique_ptr<Iterator<node>> it(store.newNeighbourIterator(node(n)));
    EXPECT_FALSE(it->hasNext());
    break;
  }
  }
}

void IncidenceStoreModel::check(const Slot& s, bool everyEdge, bool lists,
                                const std::string& where) {
  SCOPED_TRACE(where);
  const IncidenceStore& store = *s.store;
  const Reference& ref = s.ref;
  ASSERT_EQ(store.numberOfNodes(), ref.nodes.size());
  ASSERT_EQ(store.numberOfEdges(), ref.edges.size());
  // Listing closes the gaps that leaving elements left, so the lists are
  // read only now and then: gaps then outlive several steps, and elements
  // leave and join again in between.
  if (lists) {
    std::vector<unsigned int> listed;
    for (node n : store.nodes())
      listed.push_back(n.id);
    ASSERT_EQ(listed, ref.nodes) << "join order, kept when a node leaves";
    listed.clear();
    for (edge e : store.edges())
      listed.push_back(e.id);
    ASSERT_EQ(listed, ref.edges) << "join order, kept when an edge leaves";
  }
  std::size_t entries = 0;
  for (const auto& incidences : ref.incidences) {
    // Named apart: a lambda may not capture a structured binding in C++17.
    const unsigned int n = incidences.first;
    const std::multiset<Entry>& expected = incidences.second;
    ASSERT_TRUE(store.containsNode(node(n))) << "node " << n;
    ASSERT_EQ(store.degreeOf(node(n)), expected.size()) << "node " << n;
    entries += expected.size();
    // The walk lists a loop once; the reference holds both of its entries.
    std::multiset<Entry> walked, walkedTwice;
    std::vector<unsigned int> walkOthers, walkEdges;
    store.forEachIncidence(node(n), [&](node other, edge e) {
      walked.insert({e.id, other.id});
      walkedTwice.insert({e.id, other.id});
      if (other.id == n)
        walkedTwice.insert({e.id, other.id});
      walkOthers.push_back(other.id);
      walkEdges.push_back(e.id);
      ASSERT_EQ(ends[e.id].first.id == n ? ends[e.id].second.id : ends[e.id].first.id, other.id)
          << "the entry's other end is the edge's";
    });
    ASSERT_EQ(walkedTwice, expected) << "node " << n;
    ASSERT_EQ(walked.size(), walkEdges.size());
    // The iterators walk the same entries in the same order.
    std::vector<unsigned int> viaOthers, viaEdges;
    std::unique_ptr<Iterator<node>> itN(store.newNeighbourIterator(node(n)));
    while (itN->hasNext())
      viaOthers.push_back(itN->next().id);
    std::unique_ptr<Iterator<edge>> itE(store.newIncidentEdgeIterator(node(n)));
    while (itE->hasNext())
      viaEdges.push_back(itE->next().id);
    ASSERT_EQ(viaOthers, walkOthers) << "node " << n;
    ASSERT_EQ(viaEdges, walkEdges) << "node " << n;
  }
  ASSERT_EQ(store.incidenceEntries(), entries);
  ASSERT_GE(store.arenaSize(), entries);
  for (unsigned int e : ref.edges)
    ASSERT_TRUE(store.containsEdge(edge(e))) << "edge " << e;
  for (unsigned int k = 0; k < (everyEdge ? ends.size() : 32); ++k) {
    const unsigned int e = everyEdge ? k : pick(ends.size() + 1);
    ASSERT_EQ(store.containsEdge(edge(e)), ref.hasEdge(e)) << "edge " << e;
  }
  for (unsigned int n = 0; n < 96; ++n)
    ASSERT_EQ(store.containsNode(node(n)), ref.hasNode(n)) << "node " << n;
}

TEST_P(IncidenceStoreModel, RandomChangesMatchPerNodeMultisets) {
  for (unsigned int i = 0; i < 3000; ++i) {
    step(i);
    if (HasFatalFailure() || HasFailure())
      return;
    // A store the step left alone is checked now and then all the same.
    for (unsigned int k = 0; k < 3; ++k) {
      if ((changed >> k & 1) == 0 && i % 16 != 0)
        continue;
      const Slot& s = slots[k];
      check(s, i % 64 == 0, i % 8 == 0, "after step " + std::to_string(i));
      if (HasFatalFailure() || HasFailure())
        return;
    }
  }
  // The run must have reached the paths it is meant to cover.
  EXPECT_GT(staleHints, 0u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, IncidenceStoreModel, ::testing::Values(1u, 7u, 99u, 2024u));

// What a store holds, as far as order goes: every node's walk, and the
// component numbers.
struct Layout {
  std::vector<std::vector<Entry>> walks;
  std::vector<unsigned int> components;
  bool operator==(const Layout& other) const {
    return walks == other.walks && components == other.components;
  }
};

Layout layoutOf(const IncidenceStore& store, unsigned int nodeCount) {
  Layout layout;
  layout.walks.resize(nodeCount);
  for (unsigned int n = 0; n < nodeCount; ++n)
    store.forEachIncidence(
        node(n), [&](node other, edge e) { layout.walks[n].emplace_back(e.id, other.id); });
  std::vector<unsigned int> frontier;
  store.numberComponents(layout.components, frontier);
  return layout;
}

// Bulk joins, induced fills and copies large enough to be cut into parts, with
// hubs, loops and parallel edges, then leaves that rely on every edge's recorded positions:
// at any thread count the store must end up exactly as joining the edges
// one by one leaves it, and its components must get the numbers of the
// one-thread walk (first one large component, then the many small ones the
// leaves make).
TEST(IncidenceStoreThreads, BulkJoinsAreTheSameForEveryThreadCount) {
  constexpr unsigned int NODES = 60000;
  constexpr unsigned int BATCH = 150000;
  std::mt19937 rng(5);
  IncidenceStore::EndsTable ends;
  const auto someNode = [&rng]() {
    const unsigned int n = static_cast<unsigned int>(rng() % NODES);
    return rng() % 8 == 0 ? n % 16 : n; // a few hubs
  };
  for (unsigned int i = 0; i < 2 * BATCH; ++i) {
    const node a(someNode());
    ends.emplace_back(a, rng() % 50 == 0 ? a : node(someNode()));
    if (rng() % 40 == 0 && i + 1 < 2 * BATCH) {
      ends.push_back(ends.back());
      ++i;
    }
  }
  std::vector<edge> leaving;
  for (unsigned int e = 0; e < ends.size(); ++e)
    if (e % 8 != 0)
      leaving.emplace_back(e);
  std::shuffle(leaving.begin(), leaving.end(), rng);
  std::vector<node> nodes;
  for (unsigned int n = 0; n < NODES; ++n)
    nodes.emplace_back(n);

  setBulkThreads(1); // the reference: every step on this thread
  IncidenceStore single(ends);
  single.joinNodes(nodes, NODES);
  for (unsigned int e = 0; e < ends.size(); ++e)
    single.joinEdge(edge(e));
  const Layout joined = layoutOf(single, NODES);
  std::vector<node> chosen;
  for (unsigned int n = 0; n < NODES; ++n)
    if (n % 3 != 0)
      chosen.emplace_back(n);
  const auto inducedLayout = [&](const IncidenceStore& from) {
    IncidenceStore induced(ends);
    induced.joinNodes(chosen, NODES);
    induced.joinInducedEdges(from, NODES);
    return layoutOf(induced, NODES);
  };
  const Layout inducedJoined = inducedLayout(single);
  // A copy of a copy reads a packed arena, which is copied whole.
  const auto copyLayout = [&](const IncidenceStore& from) {
    IncidenceStore copy(ends);
    copy.copyFrom(from);
    IncidenceStore second(ends);
    second.copyFrom(copy);
    const Layout layout = layoutOf(copy, NODES);
    return layoutOf(second, NODES) == layout ? layout : Layout();
  };
  for (edge e : leaving)
    single.leaveEdge(e);
  const Layout left = layoutOf(single, NODES);

  for (unsigned int threads : {1u, 2u, 7u}) {
    setBulkThreads(threads);
    IncidenceStore bulk(ends);
    bulk.joinNodes(nodes, NODES);
    for (unsigned int b = 0; b < 2; ++b) {
      std::vector<edge> fresh;
      for (unsigned int e = b * BATCH; e < (b + 1) * BATCH; ++e)
        fresh.emplace_back(e);
      bulk.joinEdges(fresh, NODES);
    }
    EXPECT_TRUE(layoutOf(bulk, NODES) == joined) << threads << " threads, after the joins";
    EXPECT_TRUE(inducedLayout(bulk) == inducedJoined) << threads << " threads, induced";
    EXPECT_TRUE(copyLayout(bulk) == joined) << threads << " threads, copied";
    for (edge e : leaving)
      ASSERT_TRUE(bulk.leaveEdge(e));
    EXPECT_TRUE(layoutOf(bulk, NODES) == left) << threads << " threads, after the leaves";
    EXPECT_TRUE(copyLayout(bulk) == left) << threads << " threads, copied after the leaves";
    // A view of the store numbers its components as the store does, and
    // its induced fill and copy lay out as those of the store they show.
    IncidenceStore view(ends);
    view.viewOf(bulk);
    EXPECT_TRUE(layoutOf(view, NODES) == left) << threads << " threads, a view";
    EXPECT_TRUE(inducedLayout(view) == inducedLayout(bulk)) << threads << " threads, view induced";
    // An induced view lists what the induced fill holds, in the same order.
    IncidenceStore inducedView(ends);
    inducedView.viewOfInduced(bulk, chosen);
    IncidenceStore inducedCopy(ends);
    inducedCopy.copyFrom(inducedView);
    EXPECT_TRUE(layoutOf(inducedCopy, NODES) == inducedLayout(bulk))
        << threads << " threads, an induced view";
  }
  setBulkThreads(0);
}

// A bulk node join writes its records in parts: after some nodes joined one
// by one, the rest in a shuffled order, the list, the blocks of later edges
// and the list after removals (which read each node's recorded position) are
// what joining every node singly gives.
TEST(IncidenceStoreThreads, BulkNodeJoinsAreTheSameForEveryThreadCount) {
  constexpr unsigned int NODES = 400000;
  constexpr unsigned int EARLY = 1000;
  std::mt19937 rng(11);
  std::vector<node> order;
  for (unsigned int n = 0; n < NODES; ++n)
    order.emplace_back(n);
  std::shuffle(order.begin(), order.end(), rng);
  IncidenceStore::EndsTable ends;
  for (unsigned int i = 0; i < 5000; ++i)
    ends.emplace_back(node(rng() % NODES), node(rng() % NODES));
  std::vector<edge> fresh;
  for (unsigned int e = 0; e < ends.size(); ++e)
    fresh.emplace_back(e);

  setBulkThreads(1);
  IncidenceStore single(ends);
  for (node n : order)
    single.joinNode(n);
  single.joinEdges(fresh, NODES);
  const std::vector<node> list = single.nodes();
  const Layout layout = layoutOf(single, NODES);
  const std::vector<node> leaving = {order[5], order[EARLY + 7], order[NODES / 2], order.back()};
  const auto leave = [&leaving](IncidenceStore& store) {
    for (node n : leaving) {
      store.leaveAllEdges(n);
      store.leaveNode(n);
    }
    return store.nodes();
  };
  const std::vector<node> left = leave(single);
  const std::vector<node> rest(order.begin() + EARLY, order.end());
  for (unsigned int threads : {1u, 2u, 7u}) {
    setBulkThreads(threads);
    IncidenceStore bulk(ends);
    for (unsigned int i = 0; i < EARLY; ++i)
      bulk.joinNode(order[i]);
    bulk.joinNodes(rest, NODES);
    EXPECT_EQ(bulk.numberOfNodes(), NODES) << threads << " threads";
    bulk.joinEdges(fresh, NODES);
    EXPECT_TRUE(bulk.nodes() == list) << threads << " threads, the node list";
    EXPECT_TRUE(layoutOf(bulk, NODES) == layout) << threads << " threads, the blocks";
    EXPECT_TRUE(leave(bulk) == left) << threads << " threads, after removals";
  }
  setBulkThreads(0);
}

// The component numbers of a reference: by first node in list order.
std::vector<unsigned int> referenceComponents(const Reference& ref) {
  std::map<unsigned int, unsigned int> number;
  unsigned int next = 0;
  for (unsigned int start : ref.nodes) {
    if (number.count(start) != 0)
      continue;
    std::vector<unsigned int> frontier{start};
    number[start] = next;
    while (!frontier.empty()) {
      const unsigned int n = frontier.back();
      frontier.pop_back();
      for (const Entry& entry : ref.incidences.at(n))
        if (number.emplace(entry.second, next).second)
          frontier.push_back(entry.second);
    }
    ++next;
  }
  std::vector<unsigned int> components;
  for (unsigned int n : ref.nodes)
    components.push_back(number[n]);
  return components;
}

// A view (slots[1]) of a store of its own (slots[0]), changed as a graph and
// its full sub-graph are: elements leave the view alone, or the store after
// the view; the store gains elements the view does not see; the view gains
// elements, and so becomes a store of its own, now and then. Through all of
// it the view must hold exactly its reference, with its lists in order.
TEST_P(IncidenceStoreModel, AViewFollowsItsSourceAndItsOwnRemovals) {
  Slot& source = slots[0];
  Slot& view = slots[1];
  for (unsigned int i = 0; i < 40; ++i) {
    const unsigned int n = absentNode(source);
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
    view.store = std::make_unique<IncidenceStore>(ends);
    ++views;
    if (chance(60) || source.ref.nodes.empty()) {
      view.store->viewOf(*source.store);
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
    view.store->viewOfInduced(*source.store, chosen);
    IncidenceStore filled(ends);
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
    IncidenceStore& v = *view.store;
    // A node leaves the view, its edges first.
    const auto leaveView = [&](unsigned int n) {
      v.leaveAllEdges(node(n));
      while (!view.ref.incidences[n].empty())
        noteLeave(view.ref, edge(view.ref.incidences[n].begin()->first));
      v.leaveNode(node(n));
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
      edge e;
      while (source.store->leaveLastEdge(node(n), e))
        noteLeave(source.ref, e);
      source.store->leaveNode(node(n));
      Reference::removeInOrder(source.ref.nodes, n);
      source.ref.incidences.erase(n);
      compact(*source.store);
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
      ASSERT_TRUE(source.store->leaveEdge(e));
      noteLeave(source.ref, e);
      break;
    }
    case 6:
    case 7: { // the source alone gains a node or an edge
      if (chance(30) || source.ref.nodes.empty()) {
        const unsigned int n = absentNode(source);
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
      IncidenceStore copy(ends);
      copy.copyFrom(v);
      IncidenceStore induced(ends);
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
    check(view, i % 64 == 0, i % 3 == 0, "view after step " + std::to_string(i));
    if (HasFatalFailure() || HasFailure())
      return;
    if (i % 16 == 0) {
      std::vector<unsigned int> component, frontier;
      view.store->numberComponents(component, frontier);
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

} // namespace
