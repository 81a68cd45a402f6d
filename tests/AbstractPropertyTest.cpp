// The typed value store behind DoubleProperty: values and defaults,
// notifications, copying and assignment, enumeration and counting, compare,
// type-erased holders and meta-value calculators, each through DoubleProperty
// and through a store that overrides no setter; and the contracts the
// property classes promise at compile time.
#include <yelmora/AbstractProperty.h>
#include <yelmora/DoubleProperty.h>
#include <yelmora/Graph.h>

#include "PropertyTestSupport.h"
#include "support/Drain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using namespace ymr;
using namespace ymr::test;

// Properties are observables: never copied, owned and deleted through the
// interface, and the calculators and iterators they hand out too.
static_assert(!std::is_copy_constructible<PropertyInterface>::value &&
                  !std::is_copy_assignable<PropertyInterface>::value,
              "a property is never copied, only assigned value by value");
static_assert(std::has_virtual_destructor<PropertyInterface>::value,
              "properties are deleted through the interface");
static_assert(std::has_virtual_destructor<PropertyInterface::MetaValueCalculator>::value,
              "calculators are deleted through the interface");
static_assert(std::is_abstract<DoubleStore>::value && std::is_abstract<NumericProperty>::value,
              "the store and the numeric interface are completed by a concrete property");
static_assert(!std::is_copy_constructible<DoubleStore>::value &&
                  !std::is_copy_constructible<DoubleProperty>::value,
              "assignment copies the values; construction never does");
// Assignment reads the source through its virtual getters, so it takes a
// non-const source.
static_assert(std::is_assignable<DoubleStore&, DoubleStore&>::value &&
                  !std::is_assignable<DoubleStore&, const DoubleStore&>::value,
              "the store is assigned from a non-const store");
static_assert(std::is_assignable<DoubleProperty&, DoubleProperty&>::value &&
                  std::is_assignable<DoubleProperty&, DoubleStore&>::value,
              "a DoubleProperty is assigned from any store of its value types");
static_assert(std::has_virtual_destructor<Iterator<node>>::value &&
                  !std::is_copy_constructible<GraphEltIterator<node>>::value,
              "an enumeration is owned and deleted by the caller, through Iterator");

namespace {

// Equal to nothing, itself included, so no EXPECT_EQ on a value can pass with it.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Takes a copy and orders it, for listings whose order the store does not have to keep.
std::vector<unsigned int> sorted(std::vector<unsigned int> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// A value type distinct from DoubleType, so that its property is another
// instantiation of the store.
struct OtherType : DoubleType {};
// The smallest concrete property on that store. The copy tests use it as a source that holds
// doubles too but is of another class, which the store has to refuse.
class OtherProperty : public AbstractProperty<OtherType, OtherType, NumericProperty> {
public:
  explicit OtherProperty(Graph* g) : AbstractProperty(g, "other") {}
  // The requested name is dropped: a clone is called "other" like its model.
  PropertyInterface* clonePrototype(Graph* g, const std::string&) const override {
    return new OtherProperty(g);
  }
  std::string getTypename() const override { return "other"; }
  double getNodeDoubleValue(node n) const override { return getNodeValue(n); }
  double getEdgeDoubleValue(edge e) const override { return getEdgeValue(e); }
  double getNodeDoubleDefaultValue() const override { return getNodeDefaultValue(); }
  double getEdgeDoubleDefaultValue() const override { return getEdgeDefaultValue(); }
  // The four range queries answer a constant only to make the class concrete; no test here reads
  // them.
  double getNodeDoubleMin(Graph*) override { return 0; }
  double getNodeDoubleMax(Graph*) override { return 0; }
  double getEdgeDoubleMin(Graph*) override { return 0; }
  double getEdgeDoubleMax(Graph*) override { return 0; }
};

// Counts the calls of the assignment hook.
template <typename Store>
class Hooked : public Store {
public:
  using Store::Store;
  using Store::operator=;
  // Stays at 0 when an assignment is skipped and reaches 1 after one that ran, so a test can tell
  // the two apart even when the values are equal.
  void clone_handler(DoubleStore&) override { ++cloneHandlerCalls; }
  int cloneHandlerCalls = 0;
};

// Reads the property's value of the event's node when each event arrives, so
// that the order of notification and store is visible.
class ValueWatcher : public Observable {
public:
  explicit ValueWatcher(const DoubleStore& prop) : prop(prop) {}
  // An event without a valid node, such as that of a bulk write, records the node default instead.
  // Events that are not PropertyEvents are passed over.
  void treatEvent(const Event& event) override {
    if (const auto* pe = dynamic_cast<const PropertyEvent*>(&event))
      seen.push_back(pe->getNode().isValid() ? prop.getNodeValue(pe->getNode())
                                             : prop.getNodeDefaultValue());
  }
  // Held by reference, so the property has to outlive the watcher; the test declares it first.
  const DoubleStore& prop;
  std::vector<double> seen;
};

// root:  nodes 0..5, edges e0 0->1, e1 1->2, e2 2->3, e3 3->4, e4 4->5
// sub:   nodes 1 2 3 with e1 e2
// other: nodes 4 5 with e4 (a sibling of sub)
struct SmallHierarchy {
  // The tests rely on ids equal to the indices in `n` and `e`: they build node(id) and edge(id)
  // from plain numbers.
  SmallHierarchy() : root(newGraph()) {
    for (int i = 0; i < 6; ++i)
      n.push_back(root->addNode());
    for (int i = 0; i < 5; ++i)
      e.push_back(root->addEdge(n[i], n[i + 1]));
    // Only edges with both ends among the nodes come along: 1 2 3 brings e1 and e2, while e0 and
    // e3 each have one end outside.
    sub = root->inducedSubGraph(std::vector<node>{n[1], n[2], n[3]}, nullptr, "sub");
    other = root->inducedSubGraph(std::vector<node>{n[4], n[5]}, nullptr, "other");
  }
  // Owns the hierarchy. `sub` and `other` are plain pointers into it, which nothing here deletes
  // and which must not be used once the root is gone.
  std::unique_ptr<Graph> root;
  Graph* sub = nullptr;
  Graph* other = nullptr;
  std::vector<node> n;
  std::vector<edge> e;
};

// What only DoubleProperty does.
class PropertyGraph : public ::testing::Test, public SmallHierarchy {};

// What every value store does; a test body names the hierarchy's parts with
// `auto& [root, sub, other, n, e] = this->h;`.
template <typename Store>
class PropertyStore : public ::testing::Test {
protected:
  SmallHierarchy h;
};
// Each TYPED_TEST below is run once for each type in PropertyStoreTypes, so a body may use only
// what all those types offer. The suite has to be declared before its first test.
TYPED_TEST_SUITE(PropertyStore, PropertyStoreTypes, PropertyStoreNames);

// ---- Values, defaults and notifications -------------------------------------

TYPED_TEST(PropertyStore, EveryWriteIsFramedByBeforeAndAfterNotifications) {
  auto& [root, sub, other, n, e] = this->h;
  TypeParam prop(root.get(), "p");
  TypeParam source(root.get(), "src");
  // The one non-default node of the source: the copies from n2 below have something to write when
  // only non-default values count, the one from n3 has not.
  source.setNodeValue(n[2], 8.0);
  RecordingListener rec;
  prop.addListener(&rec);

  prop.setNodeValue(n[1], 5.0);
  prop.setNodeValue(n[1], 5.0); // unchanged value: notified all the same
  // erase counts as an ordinary write of the element, so it gives the same pair of events as
  // setNodeValue.
  prop.erase(n[1]);
  prop.setEdgeValue(e[3], 1.0);
  prop.erase(e[3]);
  prop.setAllNodeValue(2.0);
  prop.setAllEdgeValue(3.0);
  EXPECT_TRUE(prop.copy(n[4], n[2], &source, true));
  // Lives on the stack and is passed to four setters, so none of them may keep or delete the
  // holder.
  TypedValueContainer<double> holder(6.0);
  prop.setNodeDataMemValue(n[0], &holder);
  prop.setEdgeDataMemValue(e[0], &holder);
  prop.setAllNodeDataMemValue(&holder);
  prop.setAllEdgeDataMemValue(&holder);
  // Writes that do not happen send nothing.
  TypedValueContainer<int> wrongType(1);
  prop.setNodeDataMemValue(n[0], &wrongType);
  prop.setEdgeDataMemValue(e[0], nullptr);
  prop.setAllNodeDataMemValue(&wrongType);
  prop.setAllEdgeDataMemValue(nullptr);
  EXPECT_FALSE(prop.copy(n[4], n[3], &source, true));
  EXPECT_FALSE(prop.copy(n[4], n[2], nullptr, false));

  // Twelve writes happen and give twelve pairs, 24 events, in the order of the calls. The third
  // pair comes from erase(n[1]) and the eighth, on node 4, from the element copy.
  const std::vector<RecordedEvent> expected = {
      nodeEvent(YMR_BEFORE_SET_NODE_VALUE, 1), nodeEvent(YMR_AFTER_SET_NODE_VALUE, 1),
      nodeEvent(YMR_BEFORE_SET_NODE_VALUE, 1), nodeEvent(YMR_AFTER_SET_NODE_VALUE, 1),
      nodeEvent(YMR_BEFORE_SET_NODE_VALUE, 1), nodeEvent(YMR_AFTER_SET_NODE_VALUE, 1),
      edgeEvent(YMR_BEFORE_SET_EDGE_VALUE, 3), edgeEvent(YMR_AFTER_SET_EDGE_VALUE, 3),
      edgeEvent(YMR_BEFORE_SET_EDGE_VALUE, 3), edgeEvent(YMR_AFTER_SET_EDGE_VALUE, 3),
      allEvent(YMR_BEFORE_SET_ALL_NODE_VALUE), allEvent(YMR_AFTER_SET_ALL_NODE_VALUE),
      allEvent(YMR_BEFORE_SET_ALL_EDGE_VALUE), allEvent(YMR_AFTER_SET_ALL_EDGE_VALUE),
      nodeEvent(YMR_BEFORE_SET_NODE_VALUE, 4), nodeEvent(YMR_AFTER_SET_NODE_VALUE, 4),
      nodeEvent(YMR_BEFORE_SET_NODE_VALUE, 0), nodeEvent(YMR_AFTER_SET_NODE_VALUE, 0),
      edgeEvent(YMR_BEFORE_SET_EDGE_VALUE, 0), edgeEvent(YMR_AFTER_SET_EDGE_VALUE, 0),
      allEvent(YMR_BEFORE_SET_ALL_NODE_VALUE), allEvent(YMR_AFTER_SET_ALL_NODE_VALUE),
      allEvent(YMR_BEFORE_SET_ALL_EDGE_VALUE), allEvent(YMR_AFTER_SET_ALL_EDGE_VALUE),
  };
  EXPECT_EQ(rec.events, expected);

  prop.removeListener(&rec);
  prop.setNodeValue(n[1], 1.0);
  EXPECT_EQ(rec.events.size(), expected.size()) << "a removed listener hears nothing";
}

TYPED_TEST(PropertyStore, BeforeNotificationSeesTheOldValueAndAfterTheNewOne) {
  auto& [root, sub, other, n, e] = this->h;
  TypeParam prop(root.get(), "p");
  // Written before the watcher is attached, so that the first value it sees is a stored 1.0 and
  // not the default.
  prop.setNodeValue(n[1], 1.0);
  ValueWatcher watcher(prop);
  prop.addListener(&watcher);
  prop.setNodeValue(n[1], 2.0);
  prop.setAllNodeValue(3.0);
  // The first two are n1 before and after its write. The bulk events name no node, so the last two
  // are the default, 0.0 before and 3.0 after.
  EXPECT_EQ(watcher.seen, (std::vector<double>{1.0, 2.0, 0.0, 3.0}));
}

TYPED_TEST(PropertyStore, StoringTheDefaultMakesAnElementDefaultAgain) {
  auto& [root, sub, other, n, e] = this->h;
  TypeParam prop(root.get(), "p");
  EXPECT_EQ(prop.getNodeDefaultValue(), 0.0);
  EXPECT_EQ(prop.getEdgeDefaultValue(), 0.0);
  EXPECT_EQ(prop.getNodeValue(n[3]), 0.0) << "never given a value";
  prop.setNodeValue(n[1], 4.0);
  prop.setNodeValue(n[2], 5.0);
  prop.setEdgeValue(e[1], 6.0);
  EXPECT_EQ(prop.numberOfNonDefaultValuatedNodes(), 2u);
  // Writing the default value removes the element from the non-default ones instead of storing a
  // 0.0: the count falls from 2 to 1.
  prop.setNodeValue(n[1], 0.0);
  EXPECT_EQ(prop.numberOfNonDefaultValuatedNodes(), 1u);
  EXPECT_EQ(drainIds(prop.getNonDefaultValuatedNodes()), (std::vector<unsigned int>{n[2].id}));
  prop.erase(e[1]);
  EXPECT_EQ(prop.numberOfNonDefaultValuatedEdges(), 0u);

  // A bulk write replaces the default and forgets single values: n2 held 5.0 and now reads -1.5
  // like the others.
  prop.setAllNodeValue(-1.5);
  for (node v : n)
    EXPECT_EQ(prop.getNodeValue(v), -1.5);
  EXPECT_EQ(prop.getNodeDefaultValue(), -1.5);
  EXPECT_EQ(prop.numberOfNonDefaultValuatedNodes(), 0u);
  EXPECT_TRUE(drainIds(prop.getNonDefaultValuatedNodes()).empty());
  EXPECT_EQ(prop.getEdgeDefaultValue(), 0.0) << "the other kind is untouched";
}

// ---- Element and whole-property copy ----------------------------------------

TYPED_TEST(PropertyStore, ElementCopy) {
  auto& [root, sub, other, n, e] = this->h;
  TypeParam source(root.get(), "src");
  // Every edge value in the source is the node value of the same id plus 0.5, for the default
  // (9.0, 9.5) and for id 1 (1.0, 1.5), so one table serves both kinds.
  source.setAllNodeValue(9.0);
  source.setAllEdgeValue(9.5);
  source.setNodeValue(n[1], 1.0);
  source.setEdgeValue(e[1], 1.5);
  // Holds 7.0 at the very node the cases copy from, so a copy that ignored the property's type
  // would show up as 7.0 in the destination.
  OtherProperty foreign(root.get());
  foreign.setNodeValue(n[1], 7.0);

  struct Case {
    const char* what;
    PropertyInterface* from;
    // Used as a node id and then as an edge id.
    unsigned int sourceId;
    bool ifNotDefault;
    bool result;
    double stored; // the destination's value afterwards (it starts at 0)
  };
  const Case cases[] = {
      {"non-default source", &source, 1, true, true, 1.0},
      {"non-default source, any", &source, 1, false, true, 1.0},
      {"default source, only non-default", &source, 2, true, false, 0.0},
      {"default source, any: the source's default", &source, 2, false, true, 9.0},
      {"null property", nullptr, 1, false, false, 0.0},
      {"property of another type", &foreign, 1, false, false, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new destination for each case, so that 0.0 afterwards means that nothing was written.
    TypeParam dest(root.get(), "dst");
    RecordingListener rec;
    dest.addListener(&rec);
    EXPECT_EQ(dest.copy(n[4], node(c.sourceId), c.from, c.ifNotDefault), c.result);
    EXPECT_EQ(dest.getNodeValue(n[4]), c.stored);
    // Counted before the edge copy, so only the node's pair is there: two events for a copy that
    // happened, none for one refused.
    EXPECT_EQ(rec.events.size(), c.result ? 2u : 0u);
    // 1.0 becomes 1.5 and 9.0 becomes 9.5; 0.0 marks a refused copy, where the edge stays at its
    // default too.
    const double edgeStored = c.stored == 0.0 ? 0.0 : c.stored + 0.5;
    EXPECT_EQ(dest.copy(e[4], edge(c.sourceId), c.from, c.ifNotDefault), c.result);
    EXPECT_EQ(dest.getEdgeValue(e[4]), edgeStored);
  }
}

TYPED_TEST(PropertyStore, WholeCopyIgnoresNullAndForeignProperties) {
  auto& [root, sub, other, n, e] = this->h;
  TypeParam prop(root.get(), "p");
  prop.setNodeValue(n[1], 3.0);
  OtherProperty foreign(root.get());
  foreign.setAllNodeValue(8.0);
  RecordingListener rec;
  prop.addListener(&rec);
  // Neither call may touch the destination or notify. The foreign default of 8.0 would show in the
  // value of n1 and in the default checked below.
  prop.copy(nullptr);
  prop.copy(&foreign);
  EXPECT_TRUE(rec.events.empty());
  EXPECT_EQ(prop.getNodeValue(n[1]), 3.0);
  EXPECT_EQ(prop.getNodeDefaultValue(), 0.0);

  TypeParam source(root.get(), "src");
  source.setNodeValue(n[2], 4.0);
  // A whole copy replaces and does not merge: n1 loses its 3.0 because the source has the default
  // there.
  prop.copy(&source);
  EXPECT_EQ(prop.getNodeValue(n[1]), 0.0);
  EXPECT_EQ(prop.getNodeValue(n[2]), 4.0);
}

TYPED_TEST(PropertyStore, AssignmentOnTheSameGraph) {
  auto& [root, sub, other, n, e] = this->h;
  TypeParam source(root.get(), "src");
  source.setAllNodeValue(1.0);
  source.setAllEdgeValue(2.0);
  source.setNodeValue(n[3], 7.0);
  source.setNodeValue(n[5], 8.0);
  source.setEdgeValue(e[2], 9.0);
  Hooked<TypeParam> prop(root.get(), "p");
  prop.setNodeValue(n[0], 5.0); // default in source: must read source's default
  prop.setNodeValue(n[3], 6.0);
  RecordingListener rec;
  prop.addListener(&rec);

  // Both properties are on root, so the defaults are taken over first and then the non-default
  // values. The cast selects the store's assignment, which Hooked brings in from its base.
  prop = static_cast<DoubleStore&>(source);

  EXPECT_EQ(prop.getNodeDefaultValue(), 1.0);
  EXPECT_EQ(prop.getEdgeDefaultValue(), 2.0);
  EXPECT_EQ(prop.getNodeValue(n[0]), 1.0);
  // Equal values alone would not show this: n0 has to be a default element again, not one that
  // stores a 1.0 of its own.
  EXPECT_EQ(sorted(drainIds(prop.getNonDefaultValuatedNodes())),
            sorted(drainIds(source.getNonDefaultValuatedNodes())));
  for (node v : n)
    EXPECT_EQ(prop.getNodeValue(v), source.getNodeValue(v)) << v.id;
  for (edge x : e)
    EXPECT_EQ(prop.getEdgeValue(x), source.getEdgeValue(x)) << x.id;
  // Two bulk pairs, then one pair per non-default element of the source.
  ASSERT_EQ(rec.events.size(), 4u + 2u * 3u);
  // The first four events are the bulk pair for nodes and the bulk pair for edges. They have to
  // come first, since a bulk write would wipe out n3, n5 and e2 if those were stored before it.
  EXPECT_EQ(rec.events[0].type, YMR_BEFORE_SET_ALL_NODE_VALUE);
  EXPECT_EQ(rec.events[3].type, YMR_AFTER_SET_ALL_EDGE_VALUE);
  EXPECT_EQ(prop.cloneHandlerCalls, 1);
}

TYPED_TEST(PropertyStore, AssignmentFromAnotherGraphCopiesSharedElementsOnly) {
  auto& [root, sub, other, n, e] = this->h;
  // The source is on sub and the destination on root, so they share n1, n2, n3, e1 and e2, and
  // only these are written.
  TypeParam source(sub, "src");
  source.setAllNodeValue(1.0);
  source.setNodeValue(n[2], 7.0);
  source.setNodeValue(n[0], 99.0); // stored, but n0 is not in sub
  source.setEdgeValue(e[1], 3.0);
  Hooked<TypeParam> prop(root.get(), "p");
  // Differs from the source's default of 1.0, so that a default wrongly carried over would be
  // seen.
  prop.setAllNodeValue(-1.0);
  prop.setNodeValue(n[0], 4.0);
  prop.setNodeValue(n[5], 5.0);
  prop.setEdgeValue(e[4], 6.0);
  RecordingListener rec;
  prop.addListener(&rec);

  prop = static_cast<DoubleStore&>(source);

  EXPECT_EQ(prop.getNodeDefaultValue(), -1.0) << "defaults are not copied";
  EXPECT_EQ(prop.getNodeValue(n[0]), 4.0) << "outside the source's graph: kept";
  EXPECT_EQ(prop.getNodeValue(n[5]), 5.0);
  // n1 has no value of its own in the source, yet 1.0 has to be written here, since the
  // destination's default stays at -1.0.
  EXPECT_EQ(prop.getNodeValue(n[1]), 1.0) << "shared, the source's default";
  EXPECT_EQ(prop.getNodeValue(n[2]), 7.0);
  EXPECT_EQ(prop.getNodeValue(n[3]), 1.0);
  EXPECT_EQ(prop.getEdgeValue(e[1]), 3.0);
  EXPECT_EQ(prop.getEdgeValue(e[2]), 0.0) << "shared edge at the source's default";
  EXPECT_EQ(prop.getEdgeValue(e[4]), 6.0);
  // Three nodes and two edges make ten events. There is no bulk pair, and nothing for n0 although
  // the source stores 99.0 there.
  EXPECT_EQ(rec.events.size(), 2u * (3u + 2u)) << "one pair per shared element";
  EXPECT_EQ(prop.cloneHandlerCalls, 1);
}

TYPED_TEST(PropertyStore, SelfAssignmentDoesNothing) {
  auto& [root, sub, other, n, e] = this->h;
  Hooked<TypeParam> prop(root.get(), "p");
  prop.setNodeValue(n[1], 2.0);
  RecordingListener rec;
  prop.addListener(&rec);
  // Without the cast this would be Hooked's own assignment, not the store's. The store has to
  // notice that source and destination are one object before it resets anything, or n1 would lose
  // its 2.0.
  prop = static_cast<DoubleStore&>(prop);
  prop.copy(&prop);
  EXPECT_TRUE(rec.events.empty());
  EXPECT_EQ(prop.cloneHandlerCalls, 0);
  EXPECT_EQ(prop.getNodeValue(n[1]), 2.0);
}

TYPED_TEST(PropertyStore, AssignmentWithoutAGraph) {
  auto& [root, sub, other, n, e] = this->h;
  TypeParam source(sub, "src");
  source.setAllNodeValue(3.0);
  source.setNodeValue(n[2], 4.0);

  // A property without a graph takes the source's and copies as on one graph.
  TypeParam orphan(nullptr, "orphan");
  // A property without a graph still stores values by id.
  orphan.setNodeValue(n[5], 1.0);
  orphan = source;
  EXPECT_EQ(orphan.getGraph(), sub);
  EXPECT_EQ(orphan.getNodeDefaultValue(), 3.0);
  EXPECT_EQ(orphan.getNodeValue(n[2]), 4.0);
  // n5 is not in sub, yet its old 1.0 is gone: the copy resets every element to the source's
  // default and does not go through the graph's elements.
  EXPECT_EQ(orphan.getNodeValue(n[5]), 3.0);

  // A source without a graph is copied as on one graph too, never dereferenced.
  TypeParam graphless(nullptr, "graphless");
  graphless.setAllEdgeValue(2.0);
  graphless.setNodeValue(n[4], 6.0);
  TypeParam prop(root.get(), "p");
  prop.setNodeValue(n[1], 9.0);
  prop = graphless;
  // A destination that has a graph keeps it, even when the source has none.
  EXPECT_EQ(prop.getGraph(), root.get());
  EXPECT_EQ(prop.getEdgeDefaultValue(), 2.0);
  EXPECT_EQ(prop.getNodeValue(n[4]), 6.0);
  // The 9.0 gives way to the source's node default, 0.0, as in a copy between properties of one
  // graph.
  EXPECT_EQ(prop.getNodeValue(n[1]), 0.0);
}

// ---- Enumeration and counting -----------------------------------------------

TYPED_TEST(PropertyStore, EnumerationFollowsNameAndGraph) {
  auto& [root, sub, other, n, e] = this->h;
  // Values on every root node; a property built on `sub` still stores them.
  const std::vector<unsigned int> all = {0, 1, 2, 3, 4, 5};
  // What a listing of all stored values keeps when it is limited to sub.
  const std::vector<unsigned int> inSub = {1, 2, 3};
  const std::vector<unsigned int> inOther = {4, 5};
  struct Case {
    const char* name;
    bool onSub; // the property's own graph: sub, or root
    int g;      // 0: null, 1: own graph, 2: root, 3: other
    std::vector<unsigned int> listed;
  };
  // With a null graph or its own, an unnamed property lists only its own graph's elements, while a
  // named one lists all it stores, even those outside sub. A different graph filters both: `other`
  // leaves 4 and 5, and root leaves all six.
  const Case cases[] = {
      {"", true, 0, inSub},         {"", true, 1, inSub},        {"", true, 2, all},
      {"", true, 3, inOther},       {"named", true, 0, all},     {"named", true, 1, all},
      {"named", true, 2, all},      {"named", true, 3, inOther}, {"", false, 0, all},
      {"", false, 3, inOther},      {"named", false, 0, all},    {"named", false, 1, all},
      {"named", false, 3, inOther},
  };
  for (const Case& c : cases) {
    Graph* own = c.onSub ? sub : root.get();
    const Graph* g = c.g == 0 ? nullptr : c.g == 1 ? own : c.g == 2 ? root.get() : other;
    SCOPED_TRACE(std::string("name \"") + c.name + "\", own " + (c.onSub ? "sub" : "root") +
                 ", g " + std::to_string(c.g));
    TypeParam prop(own, c.name);
    // The 1.0 added keeps id 0 off the default of 0.0; otherwise node 0 would not be listed and
    // the first count would be 5, not 6.
    for (unsigned int id : all)
      prop.setNodeValue(node(id), id + 1.0);
    for (unsigned int id = 0; id < 5; ++id)
      prop.setEdgeValue(edge(id), id + 1.0);
    EXPECT_EQ(sorted(drainIds(prop.getNonDefaultValuatedNodes(g))), c.listed);
    // Counting with a null graph is the stored count, whatever the name.
    EXPECT_EQ(prop.numberOfNonDefaultValuatedNodes(g), g == nullptr ? all.size() : c.listed.size());
    // Edges: sub holds e1 e2, other holds e4.
    const size_t edges = drainIds(prop.getNonDefaultValuatedEdges(g)).size();
    // Derived from the number of nodes listed: all 6 go with the 5 edges of root, 3 with the 2 of
    // sub, and 2 with the single edge of other.
    const size_t expectedEdges = c.listed.size() == 6 ? 5 : c.listed.size() == 3 ? 2 : 1;
    EXPECT_EQ(edges, expectedEdges);
    EXPECT_EQ(prop.numberOfNonDefaultValuatedEdges(g), g == nullptr ? 5u : expectedEdges);
  }
}

// ---- Comparison and holders -------------------------------------------------

TYPED_TEST(PropertyStore, CompareOrdersValuesAndAnswersOneForNaN) {
  auto& [root, sub, other, n, e] = this->h;
  struct Case {
    double a, b;
    int result;
  };
  // With NaN on either side the answer is 1, so swapping the operands does not change the sign and
  // NaN is not even equal to itself. Code that sorts needs its own rule for NaN.
  const Case cases[] = {{1.0, 2.0, -1}, {2.0, 2.0, 0}, {3.0, 2.0, 1},
                        {NaN, 2.0, 1},  {2.0, NaN, 1}, {NaN, NaN, 1}};
  TypeParam prop(root.get(), "p");
  prop.setAllNodeValue(-5.0); // so that no case value is the default
  prop.setAllEdgeValue(-5.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " vs " + std::to_string(c.b));
    prop.setNodeValue(n[0], c.a);
    prop.setNodeValue(n[1], c.b);
    prop.setEdgeValue(e[0], c.a);
    prop.setEdgeValue(e[1], c.b);
    EXPECT_EQ(prop.compare(n[0], n[1]), c.result);
    EXPECT_EQ(prop.compare(e[0], e[1]), c.result);
  }
}

TYPED_TEST(PropertyStore, DataMemHolders) {
  auto& [root, sub, other, n, e] = this->h;
  TypeParam prop(root.get(), "p");
  prop.setAllNodeValue(1.0);
  prop.setAllEdgeValue(2.0);
  prop.setNodeValue(n[1], 3.0);
  prop.setEdgeValue(e[1], 4.0);
  // Takes over the holder that a getter returns and deletes it. A null or a holder of another type
  // gives NaN, which makes the comparison with the expected number fail.
  auto valueOf = [](DataMem* mem) {
    std::unique_ptr<DataMem> owned(mem);
    auto* typed = dynamic_cast<TypedValueContainer<double>*>(owned.get());
    return typed != nullptr ? typed->value : NaN;
  };
  EXPECT_EQ(valueOf(prop.getNodeDefaultDataMemValue()), 1.0);
  EXPECT_EQ(valueOf(prop.getEdgeDefaultDataMemValue()), 2.0);
  EXPECT_EQ(valueOf(prop.getNodeDataMemValue(n[1])), 3.0);
  // The plain getter falls back to the default for an element without a value; the non-default
  // getter further down returns null for the same node.
  EXPECT_EQ(valueOf(prop.getNodeDataMemValue(n[2])), 1.0);
  EXPECT_EQ(valueOf(prop.getEdgeDataMemValue(e[1])), 4.0);
  EXPECT_EQ(valueOf(prop.getNonDefaultDataMemValue(n[1])), 3.0);
  EXPECT_EQ(valueOf(prop.getNonDefaultDataMemValue(e[1])), 4.0);
  EXPECT_EQ(prop.getNonDefaultDataMemValue(n[2]), nullptr);
  EXPECT_EQ(prop.getNonDefaultDataMemValue(e[2]), nullptr);

  TypedValueContainer<double> five(5.0);
  prop.setNodeDataMemValue(n[2], &five);
  prop.setEdgeDataMemValue(e[2], &five);
  EXPECT_EQ(prop.getNodeValue(n[2]), 5.0);
  EXPECT_EQ(prop.getEdgeValue(e[2]), 5.0);
  // Holders are matched by their exact type: a float is not converted, so neither 6.0 nor a
  // changed default may appear.
  TypedValueContainer<float> wrong(6.0f);
  prop.setNodeDataMemValue(n[2], &wrong);
  prop.setAllEdgeDataMemValue(&wrong);
  EXPECT_EQ(prop.getNodeValue(n[2]), 5.0);
  EXPECT_EQ(prop.getEdgeDefaultValue(), 2.0);
  // Acts as a bulk write: n1 loses its 3.0, and n2, which already held 5.0, no longer counts as
  // non-default.
  prop.setAllNodeDataMemValue(&five);
  EXPECT_EQ(prop.getNodeValue(n[1]), 5.0);
  EXPECT_EQ(prop.numberOfNonDefaultValuatedNodes(), 0u);
}

// ---- Host-facing operations -------------------------------------------------

TEST_F(PropertyGraph, TypeNameNumericReadsAndPrototype) {
  DoubleProperty prop(root.get(), "p");
  prop.setAllNodeValue(2.0);
  prop.setAllEdgeValue(3.0);
  prop.setNodeValue(n[1], 4.0);
  // Reads go through the base class, so that the overrides are what is tested.
  NumericProperty& numeric = prop;
  EXPECT_EQ(numeric.getTypename(), "double");
  EXPECT_EQ(numeric.getNodeDoubleValue(n[1]), 4.0);
  // e0 was never given a value, so the edge default answers.
  EXPECT_EQ(numeric.getEdgeDoubleValue(e[0]), 3.0);
  EXPECT_EQ(numeric.getNodeDoubleDefaultValue(), 2.0);
  // The prototype takes the graph and name asked for and both defaults, but no single values: the
  // 4.0 of n1 stays behind. The caller owns the result.
  std::unique_ptr<PropertyInterface> clone(prop.clonePrototype(sub, "clone"));
  auto* typed = dynamic_cast<DoubleProperty*>(clone.get());
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->getGraph(), sub);
  EXPECT_EQ(typed->getName(), "clone");
  EXPECT_EQ(typed->getNodeDefaultValue(), 2.0);
  EXPECT_EQ(typed->getEdgeDefaultValue(), 3.0);
  EXPECT_EQ(typed->numberOfNonDefaultValuatedNodes(), 0u);
}

TEST_F(PropertyGraph, SortsOrderByValueWithNaNLast) {
  DoubleProperty prop(root.get(), "p");
  const double values[] = {3.0, NaN, -1.0, 3.0, 0.5, 2.0};
  for (int i = 0; i < 6; ++i)
    prop.setNodeValue(n[i], values[i]);
  // The edges get NaN, 1.0, -3.0, -0.5 and -2.0, which gives the order 2 4 3 1 0 below, NaN last
  // again.
  for (int i = 0; i < 5; ++i)
    prop.setEdgeValue(e[i], -values[i + 1]);
  // The nodes 0 and 3 tie at 3.0 and come in id order; node 1 holds NaN and comes last.
  EXPECT_EQ(drainIds(prop.getSortedNodes()), (std::vector<unsigned int>{2, 4, 5, 0, 3, 1}));
  EXPECT_EQ(drainIds(prop.getSortedNodes(sub)), (std::vector<unsigned int>{2, 3, 1}));
  EXPECT_EQ(drainIds(prop.getSortedEdges()), (std::vector<unsigned int>{2, 4, 3, 1, 0}));
  // Edge i runs from node i to node i+1.
  EXPECT_EQ(drainIds(prop.getSortedEdgesBySourceValue()),
            (std::vector<unsigned int>{2, 4, 0, 3, 1}));
  // The targets of e0 to e4 hold NaN, -1.0, 3.0, 0.5 and 2.0, so e0 comes last here, while e1,
  // whose source is the NaN node, was last above.
  EXPECT_EQ(drainIds(prop.getSortedEdgesByTargetValue()),
            (std::vector<unsigned int>{1, 3, 4, 2, 0}));
  // Replaces the NaN so that three edges share the source value 3.0 and the target decides: e1
  // with -1.0, e3 with 0.5, then e0 with 3.0.
  prop.setNodeValue(n[1], 3.0);
  EXPECT_EQ(drainIds(prop.getSortedEdgesByExtremitiesValues()),
            (std::vector<unsigned int>{2, 4, 1, 3, 0}));
}

// ---- Meta-value calculators -------------------------------------------------

class RecordingCalculator : public DoubleStore::MetaValueCalculator {
public:
  // The write of 42.0 shows that the calculator was given the property itself and can change it.
  void computeNodeMetaValue(DoubleStore* prop, node v, Graph* sg, Graph* mg) override {
    prop->setNodeValue(v, 42.0);
    nodeArgs = {sg, mg};
  }
  // Only notes its arguments: the iterator is neither advanced nor deleted, since it belongs to
  // the caller.
  void computeEdgeMetaValue(DoubleStore*, edge x, Iterator<edge>* itE, Graph* mg) override {
    edgeArg = x;
    edgeIt = itE;
    edgeMg = mg;
  }
  std::pair<Graph*, Graph*> nodeArgs{nullptr, nullptr};
  edge edgeArg;
  Iterator<edge>* edgeIt = nullptr;
  Graph* edgeMg = nullptr;
};

TYPED_TEST(PropertyStore, MetaValuesGoToTheInstalledCalculator) {
  auto& [root, sub, other, n, e] = this->h;
  TypeParam prop(root.get(), "p");
  prop.computeMetaValue(n[1], sub, other); // no calculator: nothing happens
  EXPECT_EQ(prop.getNodeValue(n[1]), 0.0);

  // On the stack, so the property may use the calculator but must not delete it.
  RecordingCalculator calc;
  prop.setMetaValueCalculator(&calc);
  EXPECT_EQ(prop.getMetaValueCalculator(), &calc);
  prop.computeMetaValue(n[1], sub, other);
  EXPECT_EQ(prop.getNodeValue(n[1]), 42.0);
  EXPECT_EQ(calc.nodeArgs, std::make_pair(sub, other));
  // The test keeps ownership and checks below that the very same pointer reached the calculator.
  std::unique_ptr<Iterator<edge>> edges(root->allEdges());
  prop.computeMetaValue(e[2], edges.get(), sub);
  EXPECT_EQ(calc.edgeArg, e[2]);
  EXPECT_EQ(calc.edgeIt, edges.get());
  EXPECT_EQ(calc.edgeMg, sub);

  // Null is accepted and uninstalls the calculator. The next call is for n2, still unwritten, so a
  // calculator left in place would show as 42.0.
  prop.setMetaValueCalculator(nullptr);
  prop.computeMetaValue(n[2], sub, other);
  EXPECT_EQ(prop.getNodeValue(n[2]), 0.0);
}

// Puts a backslash before each character that has a meaning in a regular expression, so that the
// text matches itself: "f(x*)" becomes "f\(x\*\)".
std::string regexQuote(const std::string& text) {
  std::string quoted;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
      quoted += '\\';
    quoted += c;
  }
  return quoted;
}

// The suite name ends in DeathTest so that googletest runs it ahead of the other suites, before
// they can start threads.
TEST(PropertyCalculatorDeathTest, CalculatorOfTheWrongClassStopsTheProcess) {
  // Derives from the general calculator and not from the one of DoubleStore, so it compiles as an
  // argument and can be refused only at run time.
  struct Foreign : PropertyInterface::MetaValueCalculator {};
  // The whole message, with type names in the mangled form of the Itanium C++ ABI. Renaming the
  // namespace, the store or its calculator class changes this text.
  const std::string line =
      "Warning : void ymr::AbstractProperty<Tnode, Tedge, Tprop>::setMetaValueCalculator("
      "ymr::PropertyInterface::MetaValueCalculator*) [with Tnode = ymr::DoubleType; Tedge = "
      "ymr::DoubleType; Tprop = ymr::NumericProperty] ... invalid conversion of "
      "PN3ymr17PropertyInterface19MetaValueCalculatorEinto "
      "PN3ymr16AbstractPropertyINS_10DoubleTypeES1_NS_15NumericPropertyEE19MetaValueCalculatorE\n";
  // The block runs in a child process, which has to die with this text on standard error. The
  // anchors leave no room for other output before or after it, and the property is built inside so
  // that it exists only there.
  EXPECT_DEATH(
      {
        DoubleProperty prop(nullptr, "p");
        Foreign foreign;
        prop.setMetaValueCalculator(&foreign);
      },
      "^" + regexQuote(line) + "$");
}

} // namespace
