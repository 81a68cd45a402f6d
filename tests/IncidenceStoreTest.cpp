// IncidenceStore: a randomized comparison of several stores sharing one ends
// table against per-node multisets of incidences and plain element lists,
// through joins and leaves one by one and in bulk, hinted and stale-hinted
// leaves, reversals, copies, induced fills and compaction; bulk work at
// several thread counts; and the contracts it promises at compile time.
#include <yelmora/detail/IncidenceStore.h>

#include <yelmora/Graph.h>

#include "detail/ComponentNumbering.h"
#include "support/IncidenceModel.h"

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

using namespace incidence_model;

class IncidenceStoreModel : public ModelTest {
protected:
  struct Slot {
    std::unique_ptr<IncidenceStore> store;
    Reference ref;
  };

  void SetUp() override {
    ModelTest::SetUp();
    for (Slot& s : slots)
      s.store = std::make_unique<IncidenceStore>(ends);
  }
  // A node id the store lacks; the last store also takes ids far apart.
  unsigned int absentNode(const Slot& s) { return ModelTest::absentNode(s.ref, &s == &slots[2]); }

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
  void check(const Slot& s, bool everyEdge, bool lists, const std::string& where) {
    ModelTest::check(*s.store, s.ref, everyEdge, lists, where);
    ASSERT_GE(s.store->arenaSize(), s.store->incidenceEntries()) << where;
  }

  // slots[0] is never replaced, so that its arena collects holes; copies and
  // induced fills land in the other two; slots[2] also takes ids far apart.
  Slot slots[3];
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
    const std::vector<edge>& joined = fresh->joinInducedEdges(store, nullptr, someSpan(ref));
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
  detail::numberComponents(store, layout.components, frontier);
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
    induced.joinInducedEdges(from, nullptr, NODES);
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
  }
  setBulkThreads(0);
}

// A bulk join into an empty arena large enough for ten parts and several
// chunks of edges at 15 threads (the ends of each chunk are sorted to the
// part that owns their node): blocks in edge order, loops and parallel
// edges included, and positions that leaves can rely on, as joining one by
// one leaves them, also where nodes without edges sit between the blocks.
TEST(IncidenceStoreThreads, ABulkJoinInManyPartsIsTheSameAsSingleJoins) {
  constexpr unsigned int NODES = 300000;
  constexpr unsigned int EDGES = 700000;
  std::mt19937 rng(17);
  IncidenceStore::EndsTable ends;
  for (unsigned int i = 0; i < EDGES; ++i) {
    // Every third node has no edge; node 1 is a hub.
    const auto someNode = [&rng] {
      return rng() % 20 == 0 ? 1u : static_cast<unsigned int>(rng() % (NODES / 3)) * 3 + 1;
    };
    const node a(someNode());
    ends.emplace_back(a, rng() % 30 == 0 ? a : node(someNode()));
  }
  std::vector<node> nodes;
  for (unsigned int n = 0; n < NODES; ++n)
    nodes.emplace_back(n);
  std::vector<edge> fresh;
  for (unsigned int e = 0; e < EDGES; ++e)
    fresh.emplace_back(e);
  std::vector<edge> leaving;
  for (unsigned int e = 0; e < EDGES; e += 5)
    leaving.emplace_back(e);
  std::shuffle(leaving.begin(), leaving.end(), rng);

  setBulkThreads(1);
  IncidenceStore single(ends);
  single.joinNodes(nodes, NODES);
  for (edge e : fresh)
    single.joinEdge(e);
  const Layout joined = layoutOf(single, NODES);
  for (edge e : leaving)
    single.leaveEdge(e);
  const Layout left = layoutOf(single, NODES);
  for (unsigned int threads : {3u, 15u}) {
    setBulkThreads(threads);
    IncidenceStore bulk(ends);
    bulk.joinNodes(nodes, NODES);
    bulk.joinEdges(fresh, NODES);
    EXPECT_TRUE(layoutOf(bulk, NODES) == joined) << threads << " threads, after the join";
    for (edge e : leaving)
      ASSERT_TRUE(bulk.leaveEdge(e));
    EXPECT_TRUE(layoutOf(bulk, NODES) == left) << threads << " threads, after the leaves";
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

// The edge list held as a count while edges join in ascending id order
// from 0 and none leaves: joins one by one and in bulk (in parts at 7
// threads) keep it a count; a join out of order, a leave or a look at the
// list writes it out, after which it is the list a store that always
// wrote it holds; a copy keeps the count.
TEST(IncidenceStoreThreads, AnEdgeListInIdOrderIsACountUntilItIsNot) {
  constexpr unsigned int NODES = 1000;
  constexpr unsigned int BULK = 300000;
  IncidenceStore::EndsTable ends;
  for (unsigned int i = 0; i < BULK + 20; ++i)
    ends.emplace_back(node(i % NODES), node((i * 7 + 3) % NODES));
  std::vector<node> nodes;
  for (unsigned int n = 0; n < NODES; ++n)
    nodes.emplace_back(n);
  std::vector<edge> bulk;
  for (unsigned int e = 10; e < 10 + BULK; ++e)
    bulk.emplace_back(e);
  struct Case {
    const char* name;
    unsigned int threads;
    unsigned int leave; // an edge that leaves at the end, or none (0)
    bool outOfOrder;    // the last join skips an id
  };
  const Case cases[] = {
      {"in order, one thread", 1, 0, false},
      {"in order, in parts", 7, 0, false},
      {"an edge leaves", 7, 12345, false},
      {"a join out of order", 7, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setBulkThreads(c.threads);
    IncidenceStore store(ends);
    store.joinNodes(nodes, NODES);
    std::vector<edge> expected;
    for (unsigned int e = 0; e < 10; ++e) {
      store.joinEdge(edge(e));
      expected.emplace_back(e);
    }
    store.joinEdges(bulk, NODES);
    expected.insert(expected.end(), bulk.begin(), bulk.end());
    EXPECT_TRUE(store.listsEdgesById());
    const edge last(c.outOfOrder ? BULK + 15 : BULK + 10);
    store.joinEdge(last);
    expected.push_back(last);
    EXPECT_EQ(store.listsEdgesById(), !c.outOfOrder);
    if (c.leave != 0) {
      ASSERT_TRUE(store.leaveEdge(edge(c.leave)));
      expected.erase(std::find(expected.begin(), expected.end(), edge(c.leave)));
      EXPECT_FALSE(store.listsEdgesById());
    }
    IncidenceStore copy(ends);
    copy.copyFrom(store);
    EXPECT_EQ(copy.listsEdgesById(), store.listsEdgesById());
    EXPECT_EQ(store.numberOfEdges(), expected.size());
    EXPECT_TRUE(store.edges() == expected);
    EXPECT_FALSE(store.listsEdgesById()) << "asked for, the list is written out";
    EXPECT_TRUE(copy.edges() == expected);
    for (edge e : expected)
      ASSERT_TRUE(store.containsEdge(e)) << e.id;
    // Leaving after the list is written out keeps the order.
    store.leaveEdge(edge(3));
    expected.erase(std::find(expected.begin(), expected.end(), edge(3)));
    EXPECT_TRUE(store.edges() == expected);
  }
  setBulkThreads(0);
}

// Edge records left implicit while edges join in id order: a store that
// joined its edges so, in bulk (in parts at 7 threads) and one by one, with
// hubs, loops and parallel edges, walks as a store that wrote every record
// from its first edge on; whatever first needs the records (a leave, a
// reversal, a join out of order), both then stay alike through the same
// random leaves, hinted or not, whose places in the blocks come from the
// records. A loop's reversal needs no other record. With few of the
// table's edges, or node ids far apart, the records are written in one pass
// on the calling thread.
TEST(IncidenceStoreThreads, ImplicitEdgeRecordsMatchRecordsWrittenOnEveryJoin) {
  constexpr unsigned int NODES = 20000;
  constexpr unsigned int EDGES = 80000;
  std::mt19937 rng(17);
  IncidenceStore::EndsTable ends;
  const auto someNode = [&rng](unsigned int spread) {
    const unsigned int n = static_cast<unsigned int>(rng() % NODES);
    return node((rng() % 6 == 0 ? n % 8 : n) * spread); // a few hubs
  };
  enum Trigger { LEAVE, LEAVE_LAST, REVERSE, JOIN_OUT_OF_ORDER, COPY_THEN_LEAVE };
  struct Case {
    const char* name;
    unsigned int threads;
    unsigned int held;   // the store holds edges 0 to held - 1 of the table
    unsigned int spread; // node ids are multiples of it
    Trigger trigger;
  };
  const Case cases[] = {
      {"a leave, in parts", 7, EDGES, 1, LEAVE},
      {"a leave, one thread", 1, EDGES, 1, LEAVE},
      {"the last edge of a hub leaves", 7, EDGES, 1, LEAVE_LAST},
      {"a reversal", 7, EDGES, 1, REVERSE},
      {"a join out of order", 7, EDGES - 10, 1, JOIN_OUT_OF_ORDER},
      {"a copy, then a leave", 7, EDGES, 1, COPY_THEN_LEAVE},
      {"few of the table's edges", 7, EDGES / 10, 1, LEAVE},
      {"node ids far apart", 7, EDGES, 40, LEAVE_LAST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ends.clear();
    for (unsigned int i = 0; i < EDGES; ++i) {
      const node a = someNode(c.spread);
      ends.emplace_back(a, rng() % 40 == 0 ? a : someNode(c.spread));
      if (rng() % 30 == 0 && i + 1 < EDGES) {
        ends.push_back(ends.back());
        ++i;
      }
    }
    const unsigned int span = NODES * c.spread;
    std::vector<node> nodes;
    for (unsigned int n = 0; n < NODES; ++n)
      nodes.emplace_back(n * c.spread);
    setBulkThreads(c.threads);
    // The reference writes every record from its first edge on: reversing
    // its first edge (not a loop) and back asks for them.
    IncidenceStore eager(ends);
    eager.joinNodes(nodes, span);
    ends[0] = {nodes[1], nodes[2]};
    eager.joinEdge(edge(0));
    for (int twice = 0; twice < 2; ++twice) {
      std::swap(ends[0].first, ends[0].second);
      eager.reverseEdge(edge(0));
    }
    ASSERT_FALSE(eager.recordsEdgesById());
    for (unsigned int e = 1; e < c.held; ++e)
      eager.joinEdge(edge(e));
    IncidenceStore lazy(ends);
    lazy.joinNodes(nodes, span);
    std::vector<edge> batch;
    for (unsigned int e = 0; e < c.held / 2; ++e)
      batch.emplace_back(e);
    lazy.joinEdges(batch, span);
    for (unsigned int e = c.held / 2; e < c.held / 2 + 100; ++e)
      lazy.joinEdge(edge(e));
    batch.clear();
    for (unsigned int e = c.held / 2 + 100; e < c.held; ++e)
      batch.emplace_back(e);
    lazy.joinEdges(batch, span);
    ASSERT_TRUE(lazy.recordsEdgesById());
    EXPECT_TRUE(lazy.containsEdge(edge(c.held - 1)));
    EXPECT_FALSE(lazy.containsEdge(edge(c.held)));
    EXPECT_FALSE(lazy.containsEdge(edge(INVALID_ID)));
    EXPECT_FALSE(lazy.leaveEdge(edge(c.held))) << "an absent edge leaves nothing";
    ASSERT_TRUE(lazy.recordsEdgesById());
    const auto layouts = [&](const IncidenceStore& a, const IncidenceStore& b) {
      return layoutOf(a, span) == layoutOf(b, span) && a.edges() == b.edges();
    };
    // Reversing a loop swaps its two entries in the walks, records implicit.
    unsigned int loop = 1;
    while (ends[loop].first != ends[loop].second)
      ++loop;
    for (IncidenceStore* store : {&eager, &lazy})
      store->reverseEdge(edge(loop));
    EXPECT_TRUE(lazy.recordsEdgesById());
    ASSERT_TRUE(layouts(eager, lazy)) << "before the records are asked for";

    IncidenceStore copy(ends);
    IncidenceStore* target = &lazy;
    switch (c.trigger) {
    case LEAVE:
      for (IncidenceStore* store : {&eager, &lazy})
        ASSERT_TRUE(store->leaveEdge(edge(c.held / 3)));
      break;
    case LEAVE_LAST:
      for (IncidenceStore* store : {&eager, &lazy}) {
        edge e;
        ASSERT_TRUE(store->leaveLastEdge(nodes[3], e));
      }
      break;
    case REVERSE: {
      // Late enough that its two entries sit at different places.
      unsigned int e = c.held * 2 / 3;
      while (ends[e].first == ends[e].second)
        ++e;
      std::swap(ends[e].first, ends[e].second);
      for (IncidenceStore* store : {&eager, &lazy})
        store->reverseEdge(edge(e));
      // Its entries are found through its record.
      for (IncidenceStore* store : {&eager, &lazy})
        ASSERT_TRUE(store->leaveEdge(edge(e)));
      break;
    }
    case JOIN_OUT_OF_ORDER:
      for (IncidenceStore* store : {&eager, &lazy})
        store->joinEdge(edge(EDGES - 3));
      break;
    case COPY_THEN_LEAVE:
      copy.copyFrom(lazy);
      EXPECT_TRUE(copy.recordsEdgesById());
      target = &copy;
      for (IncidenceStore* store : {&eager, target})
        ASSERT_TRUE(store->leaveEdge(edge(7)));
      break;
    }
    EXPECT_FALSE(target->recordsEdgesById());
    ASSERT_TRUE(layouts(eager, *target)) << "once the records are written";
    // The same random leaves in both, some hinted by a node's last entry.
    std::mt19937 pick(c.threads + c.held);
    for (unsigned int round = 0; round < 4; ++round) {
      for (unsigned int k = 0; k < 2000; ++k) {
        const node n = nodes[pick() % 16 == 0 ? pick() % 8 : pick() % NODES];
        IncidenceStore::Incidence last;
        unsigned int index = 0;
        if (pick() % 2 == 0 && eager.lastIncidence(n, last, index)) {
          for (IncidenceStore* store : {&eager, target})
            ASSERT_TRUE(store->leaveEdge(last.e, n, last.other, index));
        } else {
          const edge e(static_cast<unsigned int>(pick() % c.held));
          const bool held = eager.containsEdge(e);
          ASSERT_EQ(target->containsEdge(e), held) << e.id;
          for (IncidenceStore* store : {&eager, target})
            ASSERT_EQ(store->leaveEdge(e), held);
        }
      }
      ASSERT_TRUE(layouts(eager, *target)) << "after round " << round << " of leaves";
    }
  }
  setBulkThreads(0);
}

} // namespace
