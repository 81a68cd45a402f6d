// Deep and large inputs for the Connected Tree Component measure: a path of
// ten million nodes hanging from a triangle (a depth-first walk that deep
// would overflow any call stack) and a star with a million leaves (one node
// whose neighbour snapshot holds a million entries). Both run on the default
// stack of the test's main thread, through the plug-in loaded as the framework
// loads it.
//
// They take seconds in an optimised build and far longer in debug or
// sanitizer builds, so they run only where NDEBUG is defined; CTest labels
// them "scale".
#include <yelmora/DoubleProperty.h>
#include <yelmora/Graph.h>
#include <yelmora/PluginLoader.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const MEASURE = "Connected Tree Component";

class ScaleTest : public ::testing::Test {
protected:
  void SetUp() override {
#ifndef NDEBUG
    GTEST_SKIP() << "scale tests run in optimised builds only (NDEBUG)";
#endif
    static const ymr::PluginLoadReport report =
        ymr::PluginLoader::loadPluginLibrary(CONNECTED_TREE_COMPONENT_PLUGIN);
    ASSERT_TRUE(report.loaded || !report.errors.empty());
  }

  // Runs the measure on `g` and returns every node's value, in id order.
  static std::vector<double> measure(ymr::Graph& g) {
    ymr::DoubleProperty result(&g, "result");
    result.setAllNodeValue(-1.0);
    std::string message;
    EXPECT_TRUE(g.applyPropertyAlgorithm(MEASURE, &result, message)) << message;
    std::vector<double> values(g.numberOfNodes());
    for (ymr::node n : g.nodes())
      values[n.id] = result.getNodeValue(n);
    return values;
  }
};

// Nodes 0, 1, 2 form a triangle; nodes 3 .. N+2 a path hanging from node 0.
// The path's free end comes last in node order, so the walk starts in the
// triangle and goes down the whole path before it unwinds.
TEST_F(ScaleTest, PathOfTenMillionNodesHangingFromATriangle) {
  constexpr unsigned int PATH = 10000000;
  std::unique_ptr<ymr::Graph> g(ymr::newGraph());
  std::vector<ymr::node> nodes;
  g->addNodes(PATH + 3, &nodes);
  std::vector<std::pair<ymr::node, ymr::node>> ends = {
      {nodes[0], nodes[1]}, {nodes[1], nodes[2]}, {nodes[2], nodes[0]}, {nodes[0], nodes[3]}};
  ends.reserve(PATH + 3);
  for (unsigned int i = 3; i + 1 < PATH + 3; ++i)
    ends.emplace_back(nodes[i], nodes[i + 1]);
  g->addEdges(ends);

  const std::vector<double> values = measure(*g);
  unsigned int wrong = 0;
  for (unsigned int i = 0; i < values.size(); ++i)
    if (values[i] != (i < 3 ? 0.0 : 1.0) && ++wrong <= 5)
      ADD_FAILURE() << "node " << i << " has value " << values[i];
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(g->numberOfNodes(), PATH + 3);
  EXPECT_EQ(g->numberOfEdges(), PATH + 3);
  EXPECT_EQ(g->numberOfSubGraphs(), 0u);
}

// Node 0 is the centre of a million leaves; there is no core, so every node
// is in the one forest component, numbered 0 + 1.
TEST_F(ScaleTest, StarWithAMillionLeaves) {
  constexpr unsigned int LEAVES = 1000000;
  std::unique_ptr<ymr::Graph> g(ymr::newGraph());
  std::vector<ymr::node> nodes;
  g->addNodes(LEAVES + 1, &nodes);
  std::vector<std::pair<ymr::node, ymr::node>> ends;
  ends.reserve(LEAVES);
  for (unsigned int i = 1; i <= LEAVES; ++i)
    ends.emplace_back(nodes[0], nodes[i]);
  g->addEdges(ends);

  const std::vector<double> values = measure(*g);
  unsigned int wrong = 0;
  for (unsigned int i = 0; i < values.size(); ++i)
    if (values[i] != 1.0 && ++wrong <= 5)
      ADD_FAILURE() << "node " << i << " has value " << values[i];
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(g->numberOfNodes(), LEAVES + 1);
  EXPECT_EQ(g->numberOfSubGraphs(), 0u);
}

} // namespace
