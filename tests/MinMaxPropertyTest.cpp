// The per-graph minimum/maximum cache of DoubleProperty, driven by real graph
// events on a small hierarchy and by the property's own setters.
#include <yelmora/DoubleProperty.h>
#include <yelmora/Graph.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <type_traits>
#include <utility>
#include <vector>

using namespace ymr;

using DoubleCache = MinMaxProperty<DoubleType, DoubleType, NumericProperty>;
static_assert(!std::is_copy_constructible<DoubleCache>::value &&
                  !std::is_copy_assignable<DoubleCache>::value,
              "the cache is never copied; assignment copies values, not entries");
static_assert(std::is_assignable<DoubleCache&, DoubleCache&>::value,
              "the cache is assigned from a non-const cache");
static_assert(std::is_base_of<AbstractProperty<DoubleType, DoubleType, NumericProperty>,
                              DoubleCache>::value &&
                  std::is_base_of<DoubleCache, DoubleProperty>::value,
              "DoubleProperty keeps its extremes through the cache, over the value store");

namespace {

// NaN compares unequal to everything, itself included, so expected NaN answers need std::isnan
// rather than ==.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Opens the cache's protected side to the tests.
class CacheProbe : public DoubleProperty {
public:
  using DoubleProperty::DoubleProperty;
  using DoubleProperty::removeListenersAndClearEdgeMap;
  using DoubleProperty::removeListenersAndClearNodeMap;
  using DoubleProperty::setNeedGraphListener;
  // Counts graphs with a cached node pair, not nodes. One entry holds both the minimum and the
  // maximum of its graph.
  size_t nodeEntries() const { return minMaxNode.size(); }
  size_t edgeEntries() const { return minMaxEdge.size(); }
};

// Brute-force extremes over a graph's elements, NaN skipped, the default when
// nothing is left.
std::pair<double, double> nodeExtremes(const DoubleProperty& prop, const Graph* g) {
  // The default only stands in until the first non-NaN value, which replaces both bounds at once.
  // With default 0 and values 5, 2 the result is {2, 5}; starting from the default instead would
  // give {0, 5}.
  bool found = false;
  double lo = prop.getNodeDefaultValue(), hi = lo;
  for (node n : g->nodes()) {
    const double v = prop.getNodeValue(n);
    if (std::isnan(v))
      continue;
    lo = found ? std::min(lo, v) : v;
    hi = found ? std::max(hi, v) : v;
    found = true;
  }
  return {lo, hi};
}

// Same scan as nodeExtremes, over edge values and the edge default. It reads the property value by
// value and never asks the cache, so it can serve as an independent reference.
std::pair<double, double> edgeExtremes(const DoubleProperty& prop, const Graph* g) {
  bool found = false;
  double lo = prop.getEdgeDefaultValue(), hi = lo;
  for (edge e : g->edges()) {
    const double v = prop.getEdgeValue(e);
    if (std::isnan(v))
      continue;
    lo = found ? std::min(lo, v) : v;
    hi = found ? std::max(hi, v) : v;
    found = true;
  }
  return {lo, hi};
}

// root R: nodes 0..5 valued 5 2 6 1 9 3; edges e_i: i -> i+1 valued 10 20 30 40 50
// A = R induced on 0 1 2 3 (e0 e1 e2):  nodes 1..6, edges 10..30
// B = A induced on 1 2 (e1):            nodes 2..6, edges 20..20
class CacheHierarchy : public ::testing::Test {
public: // the addition cases below reach the hierarchy from plain functions
  // Some tests call this again inside a loop, so it must cope with a fixture that is already
  // filled: the old property goes before the old graph, and the id vectors are emptied so that
  // n[i] and e[i] index the new elements.
  void SetUp() override {
    prop.reset();
    n.clear();
    e.clear();
    root.reset(newGraph());
    const double nodeValues[] = {5, 2, 6, 1, 9, 3};
    for (int i = 0; i < 6; ++i)
      n.push_back(root->addNode());
    for (int i = 0; i < 5; ++i)
      e.push_back(root->addEdge(n[i], n[i + 1]));
    A = root->inducedSubGraph(std::vector<node>{n[0], n[1], n[2], n[3]}, nullptr, "A");
    B = A->inducedSubGraph(std::vector<node>{n[1], n[2]}, nullptr, "B");
    // The property is created after the sub-graphs and filled only through setters. No extreme has
    // been requested yet, so each test starts without entries.
    prop = std::make_unique<CacheProbe>(root.get(), "values");
    for (int i = 0; i < 6; ++i)
      prop->setNodeValue(n[i], nodeValues[i]);
    for (int i = 0; i < 5; ++i)
      prop->setEdgeValue(e[i], 10.0 * (i + 1));
  }
  void TearDown() override {
    // The property goes first, while the graphs it may be registered with still exist. A second
    // call finds both pointers null and does nothing.
    prop.reset();
    root.reset();
  }
  bool listensTo(const Graph* g) const { return g->hasListener(prop.get()); }

  // Owns the whole hierarchy; A and B are plain pointers into it. Being declared before prop, it
  // is also destroyed after it when the members go.
  std::unique_ptr<Graph> root;
  Graph* A = nullptr;
  Graph* B = nullptr;
  std::unique_ptr<CacheProbe> prop;
  std::vector<node> n;
  std::vector<edge> e;
};

TEST_F(CacheHierarchy, ComputesOnFirstRequestAndListensToThatGraph) {
  EXPECT_EQ(prop->nodeEntries(), 0u);
  EXPECT_FALSE(listensTo(B));
  // The first request stores the pair for B alone; node and edge entries are filled independently,
  // so the edge side stays empty until an edge extreme is asked for.
  EXPECT_EQ(prop->getNodeMin(B), 2.0);
  EXPECT_EQ(prop->getNodeMax(B), 6.0);
  EXPECT_TRUE(prop->hasNodeMinMax(B->getId()));
  EXPECT_FALSE(prop->hasEdgeMinMax(B->getId()));
  EXPECT_TRUE(listensTo(B));
  EXPECT_FALSE(listensTo(root.get()));
  EXPECT_EQ(prop->getEdgeMin(), 10.0) << "null: the property's graph";
  EXPECT_EQ(prop->getEdgeMax(root.get()), 50.0);
  EXPECT_TRUE(listensTo(root.get()));
  EXPECT_EQ(prop->getNodeDoubleMin(A), 1.0);
  EXPECT_EQ(prop->getNodeDoubleMax(A), 6.0);
  // Node entries exist for B and A, while the only edge entry is the root's: the calls with and
  // without a graph argument share it.
  EXPECT_EQ(prop->nodeEntries(), 2u);
  EXPECT_EQ(prop->edgeEntries(), 1u);
}

TEST_F(CacheHierarchy, SettersWidenOrDropEntries) {
  ASSERT_EQ(prop->getNodeMin(B), 2.0);
  ASSERT_EQ(prop->getNodeMax(A), 6.0);
  // The old value 2 was B's minimum, but 0.5 lies below it, so the new minimum is known without a
  // scan. A's pair [1, 6] widens to [0.5, 6] in the same way.
  prop->setNodeValue(n[1], 0.5); // B's minimum moves down: kept and widened
  EXPECT_TRUE(prop->hasNodeMinMax(B->getId()));
  EXPECT_EQ(prop->getNodeMin(B), 0.5);
  EXPECT_EQ(prop->getNodeMin(A), 0.5);
  prop->setNodeValue(n[4], 100.0); // not in A or B: their entries stay
  EXPECT_TRUE(prop->hasNodeMinMax(A->getId()));
  EXPECT_EQ(prop->getNodeMax(A), 6.0);
  // Node 2 falls from 6 to 3. The pair alone cannot tell which value comes next, so both entries
  // must go: a scan then finds 3 in B (0.5, 3) and 5 in A (5, 0.5, 3, 1).
  prop->setNodeValue(n[2], 3.0); // the maximum of A and B is overwritten from inside
  EXPECT_FALSE(prop->hasNodeMinMax(B->getId()));
  EXPECT_FALSE(prop->hasNodeMinMax(A->getId()));
  EXPECT_FALSE(listensTo(B)) << "B backs no entry any more";
  EXPECT_EQ(prop->getNodeMax(B), 3.0);
  EXPECT_EQ(prop->getNodeMax(A), 5.0);
  prop->setNodeValue(n[0], NaN); // A's maximum becomes NaN: dropped, recomputed without it
  EXPECT_EQ(prop->getNodeMax(A), 3.0);

  ASSERT_EQ(prop->getEdgeMax(A), 30.0);
  // Setting all values also replaces the default and makes every cached pair of that kind stale,
  // whatever graph it belongs to.
  prop->setAllEdgeValue(7.0);
  EXPECT_EQ(prop->edgeEntries(), 0u);
  EXPECT_EQ(prop->getEdgeMax(A), 7.0);
  prop->setAllNodeValue(1.0);
  EXPECT_EQ(prop->nodeEntries(), 0u);
  EXPECT_EQ(prop->getNodeMin(root.get()), 1.0);
}

TEST_F(CacheHierarchy, EmptyOrAllNaNGraphsAnswerTheDefault) {
  Graph* empty = root->addSubGraph("empty");
  prop->setAllNodeValue(4.0);
  EXPECT_EQ(prop->getNodeMin(empty), 4.0);
  EXPECT_EQ(prop->getNodeMax(empty), 4.0);
  // setAllNodeValue leaves the edge default alone, so an edge request on the empty graph still
  // answers 0.
  EXPECT_EQ(prop->getEdgeMin(empty), 0.0);
  // B consists of exactly nodes 1 and 2, so with both NaN no value is left to compare and the
  // default 4 is the answer.
  prop->setNodeValue(n[1], NaN);
  prop->setNodeValue(n[2], NaN);
  EXPECT_EQ(prop->getNodeMin(B), 4.0);
  EXPECT_EQ(prop->getNodeMax(B), 4.0);
  // Not cached: the default may change and the answer must follow it.
  prop->setAllNodeValue(8.0);
  EXPECT_EQ(prop->getNodeMax(empty), 8.0);
  EXPECT_FALSE(listensTo(empty));
}

TEST_F(CacheHierarchy, GraphsOutsideTheHierarchyAreNotCached) {
  std::unique_ptr<Graph> foreign(newGraph());
  foreign->addNode();
  foreign->addNode();
  // Values are looked up by element id, so the foreign nodes 0 and 1 read 5 and 2 from this
  // property.
  EXPECT_EQ(prop->getNodeMax(foreign.get()), 5.0) << "nodes 0 and 1 by id";
  EXPECT_FALSE(foreign->hasListener(prop.get()));
  // With no entry and no registration, the next request has to scan again, which is why the new
  // value 11 shows at once.
  prop->setNodeValue(n[0], 11.0);
  EXPECT_EQ(prop->getNodeMax(foreign.get()), 11.0);
}

TEST_F(CacheHierarchy, RawReadsDropTheEntriesOfTheirKind) {
  ASSERT_EQ(prop->getNodeMax(A), 6.0);
  ASSERT_EQ(prop->getEdgeMax(A), 30.0);
  // The two values are consumed in order: 50 by the node read, -3 by the default read.
  std::stringstream bytes;
  DoubleType::writeb(bytes, 50.0);
  DoubleType::writeb(bytes, -3.0);
  ASSERT_TRUE(prop->readNodeValue(bytes, n[0]));
  EXPECT_EQ(prop->getNodeMax(A), 50.0);
  // Reading a default replaces every node's value, so the 50 just read into node 0 is gone and the
  // maximum of A drops to -3.
  ASSERT_TRUE(prop->readNodeDefaultValue(bytes));
  EXPECT_EQ(prop->getNodeMax(A), -3.0);
  EXPECT_TRUE(prop->hasEdgeMinMax(A->getId())) << "edges untouched";
  // Four bytes are too few for a double, so the read fails before any edge value or entry is
  // altered.
  std::istringstream shortStream("1234");
  EXPECT_FALSE(prop->readEdgeValue(shortStream, e[0]));
  EXPECT_TRUE(prop->hasEdgeMinMax(A->getId())) << "a failed read changes nothing";
}

// ---- Graph events -----------------------------------------------------------

TEST_F(CacheHierarchy, DeletingAnExtremeDropsThatGraphsEntryOnly) {
  ASSERT_EQ(prop->getNodeMin(B), 2.0);
  ASSERT_EQ(prop->getNodeMin(A), 1.0);
  B->detachNode(n[1]); // B's minimum; only B loses it (and B's edge e1)
  EXPECT_FALSE(prop->hasNodeMinMax(B->getId()));
  EXPECT_TRUE(prop->hasNodeMinMax(A->getId()));
  EXPECT_FALSE(listensTo(B)) << "no edge entry, not the own graph";
  EXPECT_TRUE(listensTo(A));
  // B now holds only node 2. Node 1 is still in A, whose minimum comes from node 3 anyway.
  EXPECT_EQ(prop->getNodeMin(B), 6.0);
}

TEST_F(CacheHierarchy, DeletingAnInnerOrNaNElementKeepsTheEntry) {
  ASSERT_EQ(prop->getNodeMin(A), 1.0);
  ASSERT_EQ(prop->getNodeMax(A), 6.0);
  A->detachNode(n[0]); // value 5: strictly inside [1, 6]
  EXPECT_TRUE(prop->hasNodeMinMax(A->getId()));
  // The overwritten value 2 lies strictly inside A's [1, 6] and NaN takes no part in extremes, so
  // this setter keeps the entry too. What remains in A after the detachment is 6 and 1.
  prop->setNodeValue(n[1], NaN);
  A->detachNode(n[1]);
  EXPECT_TRUE(prop->hasNodeMinMax(A->getId()));
  EXPECT_EQ(prop->getNodeMin(A), 1.0);
  EXPECT_EQ(prop->getNodeMax(A), 6.0);
}

TEST_F(CacheHierarchy, DeletionFromAGraphWithoutAnEntryChangesNothing) {
  ASSERT_EQ(prop->getNodeMin(A), 1.0);
  ASSERT_EQ(prop->getEdgeMin(root.get()), 10.0);
  // n2 holds B's node maximum, but B has no node entry; e0 is A's edge
  // minimum (and the root's), but A has no edge entry.
  B->detachNode(n[2]);
  // Edge e0 holds the root's cached minimum 10, but it leaves only A and stays in the root, so the
  // root's pair remains true.
  A->detachEdge(e[0]);
  EXPECT_TRUE(prop->hasNodeMinMax(A->getId()));
  EXPECT_TRUE(prop->hasEdgeMinMax(root->getId())) << "only the sender's entry is examined";
  EXPECT_EQ(prop->nodeEntries(), 1u);
  EXPECT_EQ(prop->edgeEntries(), 1u);
}

TEST_F(CacheHierarchy, EdgeDeletionKeepsTheRegistrationOfAGraphWithANodeEntry) {
  ASSERT_EQ(prop->getNodeMin(A), 1.0);
  ASSERT_EQ(prop->getEdgeMax(A), 30.0);
  // Edge e2 carries A's maximum 30, leaving 10 and 20. One registration serves both kinds, so
  // dropping the edge entry must not end it while the node entry still needs deletion events.
  A->detachEdge(e[2]);
  EXPECT_FALSE(prop->hasEdgeMinMax(A->getId()));
  EXPECT_TRUE(prop->hasNodeMinMax(A->getId()));
  EXPECT_TRUE(listensTo(A));
  EXPECT_EQ(prop->getEdgeMax(A), 20.0);
}

TEST_F(CacheHierarchy, OwnGraphRegistrationFollowsNeedGraphListener) {
  for (bool need : {false, true}) {
    SCOPED_TRACE(need ? "needGraphListener" : "no needGraphListener");
    // Rebuilds the hierarchy so that each pass starts with no entry and no registration left from
    // the previous one.
    SetUp();
    prop->setNeedGraphListener(need);
    EXPECT_EQ(listensTo(root.get()), need);
    ASSERT_EQ(prop->getNodeMax(root.get()), 9.0);
    EXPECT_TRUE(listensTo(root.get()));
    // Node 4 holds 9, so the root's only entry is dropped. Without the flag nothing needs the
    // registration any more; with it the registration stays until the flag is cleared below.
    root->detachNode(n[4]); // the maximum
    EXPECT_FALSE(prop->hasNodeMinMax(root->getId()));
    EXPECT_EQ(listensTo(root.get()), need);
    prop->setNeedGraphListener(false);
    EXPECT_FALSE(listensTo(root.get()));
  }
}

TEST_F(CacheHierarchy, AdditionsDropEveryEntryOfTheirKind) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; they get the fixture
    // as an argument.
    void (*add)(CacheHierarchy&);
    bool nodes; // which map the addition empties
  };
  const Case cases[] = {
      {"one node joins B", [](CacheHierarchy& t) { t.B->addNode(t.n[3]); }, true},
      {"a new node of R", [](CacheHierarchy& t) { t.root->addNode(); }, true},
      {"nodes in bulk", [](CacheHierarchy& t) { t.root->addNodes(3); }, true},
      {"one edge joins A", [](CacheHierarchy& t) { t.A->addEdge(t.n[3], t.n[0]); }, false},
      {"edges in bulk",
       [](CacheHierarchy& t) {
         // New edges carry the edge default 0, which lies below the cached minima 10 and 20, so
         // keeping an old pair would give a wrong minimum wherever they join.
         t.root->addEdges({{t.n[5], t.n[0]}, {t.n[4], t.n[1]}});
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // Leaves node entries for all three graphs but edge entries for A and B only. The root
    // therefore loses its registration when the node map is emptied, while A and B keep theirs.
    ASSERT_EQ(prop->getNodeMin(root.get()), 1.0);
    ASSERT_EQ(prop->getNodeMin(A), 1.0);
    ASSERT_EQ(prop->getNodeMin(B), 2.0);
    ASSERT_EQ(prop->getEdgeMin(A), 10.0);
    ASSERT_EQ(prop->getEdgeMin(B), 20.0);
    // Entries of graphs the new element does not join go as well: the whole map of that kind is
    // emptied, and the other map is left as it was.
    c.add(*this);
    if (c.nodes) {
      EXPECT_EQ(prop->nodeEntries(), 0u);
      EXPECT_EQ(prop->edgeEntries(), 2u);
      EXPECT_FALSE(listensTo(root.get()));
      EXPECT_TRUE(listensTo(A)) << "A still backs an edge entry";
      EXPECT_TRUE(listensTo(B));
    } else {
      EXPECT_EQ(prop->edgeEntries(), 0u);
      EXPECT_EQ(prop->nodeEntries(), 3u);
      EXPECT_TRUE(listensTo(A)) << "A still backs a node entry";
    }
    // Every answer is true again after the recomputation.
    for (Graph* g : {root.get(), A, B}) {
      // The getters recompute the dropped entries here, and the scan reads the values directly, so
      // an entry that wrongly survived would show as a mismatch.
      EXPECT_EQ(std::make_pair(prop->getNodeMin(g), prop->getNodeMax(g)), nodeExtremes(*prop, g));
      EXPECT_EQ(std::make_pair(prop->getEdgeMin(g), prop->getEdgeMax(g)), edgeExtremes(*prop, g));
    }
    TearDown();
  }
}

TEST_F(CacheHierarchy, ReversalAndForeignEventsChangeNothing) {
  ASSERT_EQ(prop->getNodeMin(A), 1.0);
  ASSERT_EQ(prop->getEdgeMin(A), 10.0);
  // Reversal swaps an edge's ends but changes neither its value nor the graphs that hold it.
  root->reverse(e[0]);
  DoubleProperty other(root.get(), "other");
  // The event names node 0 of the same graph but comes from another property, so it says nothing
  // about the values cached here.
  prop->treatEvent(PropertyEvent(other, YMR_AFTER_SET_NODE_VALUE, n[0]));
  prop->treatEvent(Event(other, Event::YMR_INFORMATION));
  EXPECT_TRUE(prop->hasNodeMinMax(A->getId()));
  EXPECT_TRUE(prop->hasEdgeMinMax(A->getId()));
  EXPECT_TRUE(listensTo(A));
}

TEST_F(CacheHierarchy, ClearingReleasesOnlyWhatTheOtherMapDoesNotNeed) {
  prop->setNeedGraphListener(true);
  prop->removeListenersAndClearNodeMap(); // empty: nothing happens
  EXPECT_TRUE(listensTo(root.get()));
  ASSERT_EQ(prop->getNodeMin(root.get()), 1.0);
  ASSERT_EQ(prop->getNodeMin(A), 1.0);
  ASSERT_EQ(prop->getNodeMin(B), 2.0);
  // B is the only graph backing both kinds, so clearing the node map may release A but not B; B is
  // released once the edge map is cleared too.
  ASSERT_EQ(prop->getEdgeMin(B), 20.0);
  prop->removeListenersAndClearNodeMap();
  EXPECT_EQ(prop->nodeEntries(), 0u);
  EXPECT_TRUE(listensTo(root.get())) << "kept by needGraphListener";
  EXPECT_FALSE(listensTo(A));
  EXPECT_TRUE(listensTo(B)) << "B backs an edge entry";
  prop->removeListenersAndClearEdgeMap();
  EXPECT_FALSE(listensTo(B));
  EXPECT_TRUE(listensTo(root.get()));
}

TEST_F(CacheHierarchy, EntriesOfVanishedGraphsAreDroppedWithoutTouchingThem) {
  ASSERT_EQ(prop->getNodeMin(B), 2.0);
  ASSERT_EQ(prop->getEdgeMin(B), 20.0);
  // Taken while B exists, because entries are keyed by graph id and the id is needed after the
  // graph is gone.
  const unsigned int bId = B->getId();
  A->destroySubGraph(B);
  B = nullptr;
  // Destroying the graph does not remove its entry. Later walks over the map must therefore expect
  // ids that no longer lead to a graph.
  EXPECT_TRUE(prop->hasNodeMinMax(bId));
  prop->removeListenersAndClearNodeMap();
  EXPECT_FALSE(prop->hasNodeMinMax(bId));
  prop->setEdgeValue(e[1], 1.0); // the update walk meets the vanished id and drops it
  EXPECT_FALSE(prop->hasEdgeMinMax(bId));
}

TEST(CacheLifetime, PropertyMayOutliveTheSubGraphItCached) {
  std::unique_ptr<Graph> root(newGraph());
  node a = root->addNode();
  node b = root->addNode();
  edge ab = root->addEdge(a, b);
  Graph* sub = root->createFullSubGraph("sub");
  // Held by a plain pointer so that it can be deleted after its own graph, the reverse of the
  // usual order.
  auto* prop = new CacheProbe(sub, "");
  prop->setNodeValue(a, 1.0);
  prop->setEdgeValue(ab, 2.0);
  EXPECT_EQ(prop->getNodeMax(), 1.0);
  EXPECT_EQ(prop->getEdgeMax(), 2.0);
  prop->setNeedGraphListener(true);
  root->destroySubGraph(sub);
  delete prop; // must not reach the destroyed sub-graph
  // No extreme was requested for the root, so it must have no listener, neither before the
  // deletion nor as a leftover of it.
  EXPECT_EQ(root->countListeners(), 0u);
}

// ---- Randomised comparison --------------------------------------------------

bool samePair(std::pair<double, double> a, std::pair<double, double> b) {
  // A graph without usable values answers the default, which may itself be NaN here; plain ==
  // would then reject two matching answers.
  auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
  return same(a.first, b.first) && same(a.second, b.second);
}

TEST(CacheRandomised, AnswersMatchABruteForceScan) {
  // Fixed seeds make a failure repeatable. Even seeds also keep the own graph registered
  // throughout, odd ones only while it backs an entry.
  for (unsigned int seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    // The bounds are inclusive, hence count - 1. A count of 0 would wrap around to a huge range,
    // so callers check for empty lists first.
    auto pick = [&rng](size_t count) {
      return std::uniform_int_distribution<size_t>(0, count - 1)(rng);
    };
    std::unique_ptr<Graph> root(newGraph());
    root->addNodes(12);
    // Ends are drawn independently, so self-loops and parallel edges can occur.
    for (int i = 0; i < 16; ++i)
      root->addEdge(node(pick(12)), node(pick(12)));
    Graph* a = root->createFullSubGraph("a");
    Graph* b =
        a->inducedSubGraph(std::vector<node>{node(0), node(1), node(2), node(3)}, nullptr, "b");
    std::vector<Graph*> graphs = {root.get(), a, b};
    CacheProbe prop(root.get(), "p");
    prop.setNeedGraphListener(seed % 2 == 0);
    // Defaults outside the palette: an element that joins a graph brings a
    // value beyond every cached pair.
    prop.setAllNodeValue(10.0);
    prop.setAllEdgeValue(-10.0);
    const double palette[] = {-2, -1, 0, 1, 2, 3, NaN};
    // The 7 must match the length of the palette.
    auto value = [&] { return palette[pick(7)]; };

    for (int step = 0; step < 600; ++step) {
      Graph* g = graphs[pick(graphs.size())];
      const auto& gn = g->nodes();
      const auto& ge = g->edges();
      // Node and edge setters own two cases each, so they come up twice as often as the other
      // operations.
      switch (pick(12)) {
      case 0:
      case 1:
        if (!gn.empty())
          prop.setNodeValue(gn[pick(gn.size())], value());
        break;
      case 2:
      case 3:
        if (!ge.empty())
          prop.setEdgeValue(ge[pick(ge.size())], value());
        break;
      case 4:
        // Nodes are detached from the sub-graphs only. The root thus keeps its nodes, and the pick
        // from rn in case 7 has something to draw from.
        if (!gn.empty() && g != root.get())
          g->detachNode(gn[pick(gn.size())]);
        break;
      case 5:
        if (!ge.empty())
          g->detachEdge(ge[pick(ge.size())]);
        break;
      case 6: {
        // The node first arrives with the default value and then gets its own, so an addition and
        // a setter act on the cache in one step.
        node added = g->addNode();
        prop.setNodeValue(added, value());
        break;
      }
      case 7: {
        const auto& rn = root->nodes();
        // The node may already belong to g, and does whenever g is the root, so repeated additions
        // are covered too.
        g->addNode(rn[pick(rn.size())]);
        break;
      }
      case 8:
        if (!gn.empty())
          g->addEdges({{gn[pick(gn.size())], gn[pick(gn.size())]}});
        break;
      case 9:
        // About one time in four all values are reset, possibly to NaN; otherwise two nodes arrive
        // in bulk.
        if (pick(4) == 0)
          prop.setAllNodeValue(value());
        else
          g->addNodes(2);
        break;
      case 10: {
        std::stringstream bytes;
        DoubleType::writeb(bytes, value());
        if (!gn.empty())
          prop.readNodeValue(bytes, gn[pick(gn.size())]);
        break;
      }
      case 11:
        if (!ge.empty())
          g->reverse(ge[pick(ge.size())]);
        break;
      }
      // All three graphs are compared after each step, since a change made through one may reach
      // the others. These requests also refill dropped entries, so the next operation meets a
      // populated cache.
      for (Graph* h : graphs) {
        const auto nodeAnswer = std::make_pair(prop.getNodeMin(h), prop.getNodeMax(h));
        const auto edgeAnswer = std::make_pair(prop.getEdgeMin(h), prop.getEdgeMax(h));
        ASSERT_TRUE(samePair(nodeAnswer, nodeExtremes(prop, h)))
            << "step " << step << " graph " << h->getId();
        ASSERT_TRUE(samePair(edgeAnswer, edgeExtremes(prop, h)))
            << "step " << step << " graph " << h->getId();
        // An entry without a registration would miss deletions and go stale. The reverse is
        // allowed: the own graph may be listened to without an entry when the flag is set.
        if (prop.hasNodeMinMax(h->getId()) || prop.hasEdgeMinMax(h->getId())) {
          ASSERT_TRUE(h->hasListener(&prop)) << "an entry without its registration";
        }
      }
    }
  }
}

} // namespace
