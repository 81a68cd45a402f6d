// The built-in "Connected Component" measure on random multigraphs, on the
// root and on sub-graphs whose node ids are dense or scattered thinly over the
// root, against a union-find over the same edges.
#include <yelmora/DoubleProperty.h>
#include <yelmora/Graph.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using ymr::edge;
using ymr::Graph;
using ymr::node;

unsigned int findRoot(std::vector<unsigned int>& parent, unsigned int x) {
  while (parent[x] != x)
    x = parent[x] = parent[parent[x]];
  return x;
}

// The expected numbers: components of `g` numbered 0, 1, ... in the order in
// which g's node order first reaches each of them.
std::map<unsigned int, double> expectedNumbers(const Graph& g, unsigned int idSpan) {
  std::vector<unsigned int> parent(idSpan);
  std::iota(parent.begin(), parent.end(), 0u);
  for (edge e : g.edges())
    parent[findRoot(parent, g.source(e).id)] = findRoot(parent, g.target(e).id);
  std::map<unsigned int, double> numberOfRoot, numbers;
  for (node n : g.nodes()) {
    const unsigned int r = findRoot(parent, n.id);
    auto found = numberOfRoot.emplace(r, static_cast<double>(numberOfRoot.size())).first;
    numbers[n.id] = found->second;
  }
  return numbers;
}

// Sub-graph sizes from a handful of nodes of a large root (scattered ids)
// to most of it (dense ids), and the root itself (size 0 here).
class ConnectedComponentTest : public ::testing::TestWithParam<unsigned int> {};

TEST_P(ConnectedComponentTest, MatchesUnionFindInNodeOrder) {
  const unsigned int chosen = GetParam();
  for (unsigned int seed = 1; seed <= 5; ++seed) {
    std::mt19937 random(seed);
    const unsigned int nodeCount = 3000;
    std::unique_ptr<Graph> root(ymr::newGraph());
    std::vector<node> nodes;
    root->addNodes(nodeCount, &nodes);
    std::uniform_int_distribution<unsigned int> pick(0, nodeCount - 1);
    std::vector<std::pair<node, node>> ends;
    for (unsigned int i = 0; i < nodeCount; ++i)
      ends.emplace_back(nodes[pick(random)], nodes[pick(random)]); // loops and repeats too
    root->addEdges(ends);

    Graph* g = root.get();
    if (chosen != 0) {
      std::vector<node> part = nodes;
      std::shuffle(part.begin(), part.end(), random);
      part.resize(chosen);
      g = root->inducedSubGraph(part);
      ASSERT_NE(g, nullptr);
    }
    ymr::DoubleProperty result(root.get());
    result.setAllNodeValue(-1);
    std::string message;
    ASSERT_TRUE(g->applyPropertyAlgorithm("Connected Component", &result, message)) << message;

    const std::map<unsigned int, double> expected = expectedNumbers(*g, nodeCount);
    for (node n : nodes) {
      auto found = expected.find(n.id);
      const double want = found == expected.end() ? -1.0 : found->second;
      ASSERT_EQ(result.getNodeValue(n), want) << "seed " << seed << ", node " << n.id;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SubGraphSizes, ConnectedComponentTest,
                         ::testing::Values(0u, 5u, 60u, 400u, 1500u, 2999u));

} // namespace
