// ComponentNumbering: the numbers of random stores and of views of them,
// small and large enough to be numbered in parts, or a few nodes left of a
// large one, with dense and sparse node
// records, nodes listed out of id order, loops, parallel edges and the gaps
// of removals, against a union-find over the remaining edges, at several
// thread counts.
#include "detail/ComponentNumbering.h"

#include <yelmora/BulkThreads.h>
#include <yelmora/Graph.h>
#include <yelmora/detail/GraphStorage.h>
#include <yelmora/detail/IncidenceStore.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace ymr;
using ymr::detail::GraphStorage;
using ymr::detail::IncidenceStore;

namespace {

/// The reference: union-find over node ids (smaller id as root, path
/// halving), then components numbered 0, 1, ... by their first node in
/// `nodes` order.
std::vector<unsigned int> unionFindNumbers(const std::vector<node>& nodes,
                                           const std::vector<edge>& edges,
                                           const IncidenceStore::EndsTable& ends) {
  unsigned int span = 0;
  for (node n : nodes)
    span = std::max(span, n.id + 1);
  std::vector<unsigned int> parent(span);
  for (node n : nodes)
    parent[n.id] = n.id;
  const auto find = [&parent](unsigned int x) {
    while (parent[x] != x) {
      parent[x] = parent[parent[x]];
      x = parent[x];
    }
    return x;
  };
  for (edge e : edges) {
    const unsigned int a = find(ends[e.id].first.id);
    const unsigned int b = find(ends[e.id].second.id);
    if (a != b)
      parent[std::max(a, b)] = std::min(a, b);
  }
  std::map<unsigned int, unsigned int> numberOfRoot;
  std::vector<unsigned int> numbers;
  for (node n : nodes) {
    const unsigned int root = find(n.id);
    const auto found = numberOfRoot.emplace(root, static_cast<unsigned int>(numberOfRoot.size()));
    numbers.push_back(found.first->second);
  }
  return numbers;
}

struct Shape {
  const char* name;
  unsigned int nodes;
  unsigned int edgesPerNode10; // edges per node, in tenths
  unsigned int idStride;       // 1: dense ids; large: records go sparse
};

// Some hundred thousand nodes and entries are enough for the parts; the few
// edges per node of the sparse shapes leave many components.
const Shape SHAPES[] = {
    {"small dense", 300, 9, 1},
    {"small sparse", 300, 12, 5000},
    {"large dense, many components", 150000, 7, 1},
    {"large dense, one giant", 100000, 25, 1},
    {"large sparse", 40000, 9, 64},
};

class ComponentNumberingModel : public ::testing::TestWithParam<unsigned int> {
protected:
  void TearDown() override { setBulkThreads(0); }

  // Builds `storage` from a random graph of `shape`: nodes joined in a
  // shuffled order, edges with hubs, loops and repeats, then some edges and
  // nodes leaving.
  void build(GraphStorage& storage, const Shape& shape, std::mt19937& rng) {
    std::vector<node> order;
    for (unsigned int i = 0; i < shape.nodes; ++i)
      order.emplace_back(i * shape.idStride);
    std::shuffle(order.begin(), order.end(), rng);
    const std::size_t span = std::size_t(shape.nodes - 1) * shape.idStride + 1;
    storage.joinNodes(order, span);
    const auto someNode = [&]() {
      const unsigned int k = static_cast<unsigned int>(rng() % shape.nodes);
      return order[rng() % 16 == 0 ? k % 8 : k];
    };
    std::vector<edge> fresh;
    const std::size_t count = std::size_t(shape.nodes) * shape.edgesPerNode10 / 10;
    for (std::size_t i = 0; i < count; ++i) {
      const node a = someNode();
      ends.emplace_back(a, rng() % 40 == 0 ? a : someNode());
      fresh.emplace_back(static_cast<unsigned int>(ends.size() - 1));
      if (rng() % 30 == 0) {
        ends.push_back(ends.back());
        fresh.emplace_back(static_cast<unsigned int>(ends.size() - 1));
      }
    }
    storage.joinEdges(fresh, span);
    for (edge e : fresh)
      if (rng() % 10 == 0)
        storage.leaveEdge(e);
    for (node n : order)
      if (rng() % 25 == 0) {
        storage.leaveAllEdges(n);
        storage.leaveNode(n);
      }
  }

  // The numbers of `storage` at 1, 2 and 7 threads, each against the
  // reference.
  void expectReference(const GraphStorage& storage, const std::string& where) {
    const std::vector<unsigned int> expected =
        unionFindNumbers(storage.nodes(), storage.edges(), ends);
    const unsigned int count =
        expected.empty() ? 0 : *std::max_element(expected.begin(), expected.end()) + 1;
    std::vector<unsigned int> component, frontier;
    for (unsigned int threads : {1u, 2u, 7u}) {
      setBulkThreads(threads);
      inParts += bulkParts(storage.numberOfNodes() + storage.incidenceEntries()) > 1 ? 1 : 0;
      EXPECT_EQ(detail::numberComponents(storage, component, frontier), count)
          << where << ", " << threads << " threads";
      EXPECT_TRUE(component == expected) << where << ", " << threads << " threads";
      EXPECT_EQ(component.size(), storage.numberOfNodes()) << where;
    }
  }

  IncidenceStore::EndsTable ends;
  unsigned int inParts = 0; // numberings large enough to be cut into parts
};

TEST_P(ComponentNumberingModel, NumbersAreTheUnionFindOnes) {
  for (const Shape& shape : SHAPES) {
    SCOPED_TRACE(shape.name);
    std::mt19937 rng(GetParam());
    ends.clear();
    ends.reserve(std::size_t(shape.nodes) * shape.edgesPerNode10 / 5 + 16);
    GraphStorage store(ends);
    build(store, shape, rng);
    ASSERT_FALSE(store.isView());
    expectReference(store, "a store");

    // A view of it, after it lost edges and nodes of its own.
    GraphStorage view(ends);
    view.viewOf(store, true);
    const std::vector<edge> edges = store.edges();
    for (edge e : edges)
      if (rng() % 6 == 0)
        view.leaveEdge(e);
    const std::vector<node> nodes = store.nodes();
    for (node n : nodes)
      if (rng() % 20 == 0) {
        view.leaveAllEdges(n);
        view.leaveNode(n);
      }
    ASSERT_TRUE(view.isView());
    expectReference(view, "a view");

    // A view that loses only nodes, with their edges: it holds an edge while
    // it holds both ends, with no bit per edge.
    GraphStorage nodesOnly(ends);
    nodesOnly.viewOf(store, true);
    for (node n : nodes)
      if (rng() % 7 == 0)
        nodesOnly.leaveNodeAndEdges(n);
    ASSERT_FALSE(nodesOnly.viewed().keepsEdgeBits());
    expectReference(nodesOnly, "a view that lost only nodes");

    // What a stripping leaves of a large graph: a view that kept a few of
    // its nodes, far fewer than its id span.
    GraphStorage remains(ends);
    remains.viewOf(store, true);
    for (node n : nodes)
      if (rng() % 400 != 0)
        remains.leaveNodeAndEdges(n);
    expectReference(remains, "the few nodes a view kept");

    // An induced view of some nodes, chosen in a shuffled order.
    std::vector<node> chosen;
    for (node n : nodes)
      if (rng() % 3 != 0)
        chosen.push_back(n);
    std::shuffle(chosen.begin(), chosen.end(), rng);
    GraphStorage induced(ends);
    induced.viewOfInduced(store, chosen, true);
    expectReference(induced, "an induced view");
  }
  EXPECT_GE(inParts, 6u) << "stores and views numbered in parts";
}

INSTANTIATE_TEST_SUITE_P(Seeds, ComponentNumberingModel, ::testing::Values(3u, 17u, 4242u));

// The edge cases: an empty store, nodes without edges, and a node with only
// loops, each its own component.
TEST(ComponentNumbering, EmptyStoresAndIsolatedNodes) {
  IncidenceStore::EndsTable ends;
  IncidenceStore store(ends);
  std::vector<unsigned int> component{7}, frontier{7};
  EXPECT_EQ(detail::numberComponents(store, component, frontier), 0u);
  EXPECT_TRUE(component.empty());
  store.joinNodes({node(5), node(2), node(9)}, 10);
  ends.emplace_back(node(2), node(2));
  ends.emplace_back(node(2), node(2));
  store.joinEdges({edge(0), edge(1)}, 10);
  EXPECT_EQ(detail::numberComponents(store, component, frontier), 3u);
  EXPECT_EQ(component, (std::vector<unsigned int>{0, 1, 2}));
}

} // namespace
