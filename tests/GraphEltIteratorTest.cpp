// GraphEltIterator, the graph-membership filter of the property enumerations,
// alone and in the chain the store builds over a container's id iterator.
#include <yelmora/AbstractProperty.h>
#include <yelmora/DoubleProperty.h>
#include <yelmora/Graph.h>

#include "support/Drain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

using namespace ymr;
using ymr::test::drain;

namespace {

// Replays a list and tells when it is pulled and when it dies.
template <typename T>
class ScriptedIterator : public Iterator<T> {
public:
  // Both pointers are optional. The tests keep the flag and the counter outside the iterator so
  // they can still read them after the chain has been deleted.
  ScriptedIterator(std::vector<T> elements, bool* deleted = nullptr, unsigned int* pulled = nullptr)
      : elements(std::move(elements)), deleted(deleted), pulled(pulled) {}
  ~ScriptedIterator() override {
    if (deleted != nullptr)
      *deleted = true;
  }
  // The count goes up before the element is read, so it includes the one being handed out. There
  // is no bounds check, so a caller must first see hasNext() return true.
  T next() override {
    if (pulled != nullptr)
      ++*pulled;
    return elements[pos++];
  }
  bool hasNext() override { return pos < elements.size(); }

private:
  std::vector<T> elements;
  size_t pos = 0;
  bool* deleted;
  unsigned int* pulled;
};

// root: nodes 0..7 and edges i: i -> i+1; members: nodes 2 5 7 and edges 5 6,
// which bring node 6 along.
class FilterGraph : public ::testing::Test {
protected:
  // Elements are added to a fresh graph in order, so n[i] has id i and the tests may write node(5)
  // for n[5].
  void SetUp() override {
    root.reset(newGraph());
    for (int i = 0; i < 8; ++i)
      n.push_back(root->addNode());
    for (int i = 0; i < 7; ++i)
      e.push_back(root->addEdge(n[i], n[i + 1]));
    members = root->addSubGraph("members");
    for (int i : {2, 5, 7})
      members->addNode(n[i]);
    members->addEdge(e[5]);
    members->addEdge(e[6]);
  }
  std::unique_ptr<Graph> root;
  Graph* members = nullptr;
  std::vector<node> n;
  std::vector<edge> e;
};

TEST_F(FilterGraph, PassesMembersInOrder) {
  struct Case {
    const char* what;
    std::vector<unsigned int> source;
    bool nullGraph;
    std::vector<unsigned int> yielded;
  };
  const Case cases[] = {
      {"empty source", {}, false, {}},
      {"null graph passes everything", {3, 0, 3, 6}, true, {3, 0, 3, 6}},
      {"mixed", {0, 2, 3, 5, 6, 7, 1}, false, {2, 5, 6, 7}},
      {"no member at all", {0, 1, 3, 4}, false, {}},
      {"only the last is a member", {0, 1, 3, 7}, false, {7}},
      {"only the first is a member", {5, 0, 1}, false, {5}},
      {"duplicates kept", {2, 2, 4, 2}, false, {2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<node> source;
    for (unsigned int id : c.source)
      source.push_back(node(id));
    unsigned int pulled = 0;
    GraphEltIterator<node> it(c.nullGraph ? nullptr : members,
                              new ScriptedIterator<node>(source, nullptr, &pulled));
    // With nothing to yield, the constructor has to run through the whole source before it can
    // answer: four pulls for {0, 1, 3, 4}, none for the empty source. The count is checked before
    // drain(), so draining cannot account for it.
    if (c.yielded.empty()) {
      EXPECT_FALSE(it.hasNext()) << "known at construction";
      EXPECT_EQ(pulled, source.size()) << "the source was drained looking for a member";
    }
    std::vector<unsigned int> ids;
    for (node v : drain(it))
      ids.push_back(v.id);
    EXPECT_EQ(ids, c.yielded);
    EXPECT_FALSE(it.hasNext()) << "stays exhausted";
  }
}

TEST_F(FilterGraph, FiltersEdgesByEdgeMembership) {
  // e[4] ends in node 5, which is a member, but it is dropped because the edge itself was never
  // added to the subgraph.
  GraphEltIterator<edge> it(members, new ScriptedIterator<edge>({e[4], e[5], e[0], e[6]}));
  EXPECT_EQ(drain(it), (std::vector<edge>{e[5], e[6]}));
}

TEST_F(FilterGraph, TestsMembershipOneStepAhead) {
  GraphEltIterator<node> it(members, new ScriptedIterator<node>({n[2], n[5], n[7]}));
  // n2 became the look-ahead at construction, n5 when n2 was handed out.
  ASSERT_TRUE(it.hasNext());
  EXPECT_EQ(it.next(), n[2]);
  // Handing out n2 has already tested n5, so detaching n5 comes too late to hide it. n7 is tested
  // only when n5 is handed out, after it was detached, and is dropped.
  members->detachNode(n[5]);
  members->detachNode(n[7]);
  ASSERT_TRUE(it.hasNext());
  EXPECT_EQ(it.next(), n[5]) << "it was a member when it became the look-ahead";
  EXPECT_FALSE(it.hasNext()) << "n7 had left when it was tested";
}

TEST(GraphEltIteratorOwnership, DeletingAnUnfinishedChainDeletesEveryLink) {
  bool deleted = false;
  {
    auto* ids = new ScriptedIterator<unsigned int>({4, 5, 6}, &deleted);
    // Each link owns the one it wraps. Only one of the three ids has been taken, so deletion
    // cannot depend on exhaustion. The innermost destructor sets the flag, and it runs only if
    // both outer links delete what they hold.
    GraphEltIterator<node> it(nullptr, new UINTIterator<node>(ids));
    EXPECT_EQ(it.next(), node(4));
    EXPECT_FALSE(deleted);
  }
  EXPECT_TRUE(deleted);
}

// The store's enumeration (container ids -> UINTIterator -> GraphEltIterator)
// against a plain reference: the stored non-default ids that the graph holds.
TEST_F(FilterGraph, EnumerationChainMatchesAReference) {
  // The fixed seed makes a failing step repeatable. Ids are drawn from all eight nodes although
  // only 2, 5, 6 and 7 are members, so values also land on nodes the filter has to drop.
  std::mt19937 rng(7);
  std::uniform_int_distribution<unsigned int> id(0, 7);
  std::uniform_int_distribution<int> value(0, 3); // 0 is the default
  DoubleProperty prop(members, "");
  std::vector<double> reference(8, 0.0);
  for (int step = 0; step < 400; ++step) {
    const unsigned int i = id(rng);
    reference[i] = value(rng);
    prop.setNodeValue(node(i), reference[i]);
    // A new iterator is built after each write and freed before the next one, so none is alive
    // while the store changes.
    std::unique_ptr<Iterator<node>> it(prop.getNonDefaultValuatedNodes());
    std::vector<unsigned int> got;
    while (it->hasNext())
      got.push_back(it->next().id);
    // The container's order is not under test. Sorting makes the result comparable with the
    // reference, which is built in rising id order.
    std::sort(got.begin(), got.end());
    std::vector<unsigned int> expected;
    for (unsigned int k = 0; k < 8; ++k)
      if (reference[k] != 0.0 && members->containsNode(node(k)))
        expected.push_back(k);
    ASSERT_EQ(got, expected) << "step " << step;
  }
}

} // namespace
