// IncidenceModel: the reference that the storage model tests compare a
// store, a view and the component numbering against: per-node multisets of
// incidences and plain element lists, with the random choices that change
// them.
#ifndef YELMORA_TESTS_INCIDENCEMODEL_H
#define YELMORA_TESTS_INCIDENCEMODEL_H

#include <yelmora/Iterator.h>
#include <yelmora/detail/IncidenceStore.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace incidence_model {

using ymr::edge;
using ymr::node;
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

// The component numbers of a reference: by first node in list order.
inline std::vector<unsigned int> referenceComponents(const Reference& ref) {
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

/// The random changes' ingredients, shared by the model tests: `ends` is the
/// ends table of every store a test makes.
class ModelTest : public ::testing::TestWithParam<unsigned int> {
protected:
  void SetUp() override { rng.seed(GetParam()); }

  unsigned int pick(std::size_t n) { return static_cast<unsigned int>(rng() % n); }
  bool chance(unsigned int percent) { return pick(100) < percent; }

  // A node id the reference lacks: among the low ids, where the tables stay
  // dense; with `far`, also far above, where the tables go sparse.
  unsigned int absentNode(const Reference& ref, bool far = false) {
    for (;;) {
      unsigned int id;
      if (!far || chance(50)) {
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

  // Whether `store` (a store, a view or a graph's storage) holds exactly
  // `ref`: counts, membership, degrees, walks and iterators, and with
  // `lists` the element lists in order. With `everyEdge`, asks about every
  // edge id of the table, else a sample.
  template <typename Store>
  void check(const Store& store, const Reference& ref, bool everyEdge, bool lists,
             const std::string& where) {
    SCOPED_TRACE(where);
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
      std::unique_ptr<ymr::Iterator<node>> itN(store.newNeighbourIterator(node(n)));
      while (itN->hasNext())
        viaOthers.push_back(itN->next().id);
      std::unique_ptr<ymr::Iterator<edge>> itE(store.newIncidentEdgeIterator(node(n)));
      while (itE->hasNext())
        viaEdges.push_back(itE->next().id);
      ASSERT_EQ(viaOthers, walkOthers) << "node " << n;
      ASSERT_EQ(viaEdges, walkEdges) << "node " << n;
    }
    ASSERT_EQ(store.incidenceEntries(), entries);
    for (unsigned int e : ref.edges)
      ASSERT_TRUE(store.containsEdge(edge(e))) << "edge " << e;
    for (unsigned int k = 0; k < (everyEdge ? ends.size() : 32); ++k) {
      const unsigned int e = everyEdge ? k : pick(ends.size() + 1);
      ASSERT_EQ(store.containsEdge(edge(e)), ref.hasEdge(e)) << "edge " << e;
    }
    for (unsigned int n = 0; n < 96; ++n)
      ASSERT_EQ(store.containsNode(node(n)), ref.hasNode(n)) << "node " << n;
  }

  std::mt19937 rng;
  ymr::detail::IncidenceStore::EndsTable ends;
  std::size_t span = 96; // every node id used so far is below it
};

} // namespace incidence_model

#endif // YELMORA_TESTS_INCIDENCEMODEL_H
