// The "Connected Tree Component" plug-in, loaded from its library: metadata,
// dependency, check, and the measure itself on a table of small graphs, on
// random multigraphs compared with an independent reference, and with an
// allocation failing at every point of a run.
#include "support/ReferenceMeasure.h"

#include <yelmora/AlgorithmContext.h>
#include <yelmora/DataSet.h>
#include <yelmora/DoubleAlgorithm.h>
#include <yelmora/DoubleProperty.h>
#include <yelmora/Graph.h>
#include <yelmora/PluginLister.h>
#include <yelmora/PluginLoader.h>
#include <yelmora/PluginProgress.h>
#include <yelmora/StableIterator.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace injected {

/// Allocations left before the one that fails; negative: none fails.
long countdown = -1;
/// Whether every allocation after the failed one fails too (memory is gone),
/// rather than only that one (a passing shortage).
bool persistent = false;

/// Arms the injector for its scope.
class Failure {
public:
  Failure(long after, bool lasting) {
    persistent = lasting;
    countdown = after;
  }
  ~Failure() { countdown = -1; }
  Failure(const Failure&) = delete;
  Failure& operator=(const Failure&) = delete;
};

} // namespace injected

// This program's operator new: the plug-in library allocates through it too.
// Out of line, so that the free() in delete is not taken for a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (injected::countdown == 0) {
    if (!injected::persistent)
      injected::countdown = -1;
    throw std::bad_alloc();
  }
  if (injected::countdown > 0)
    --injected::countdown;
  if (void* memory = std::malloc(size == 0 ? 1 : size))
    return memory;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* memory) noexcept {
  std::free(memory);
}
[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}

namespace {

using ::testing::ElementsAre;
using ymr::Graph;
using ymr::node;

const char* const MEASURE = "Connected Tree Component";

class ConnectedAndTreeComponentTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    static const ymr::PluginLoadReport report =
        ymr::PluginLoader::loadPluginLibrary(CONNECTED_TREE_COMPONENT_PLUGIN);
    loadReport = &report;
  }
  static const ymr::PluginLoadReport* loadReport;
};

const ymr::PluginLoadReport* ConnectedAndTreeComponentTest::loadReport = nullptr;

// A root graph built from an edge list, and the graph the measure runs on:
// the root itself, or a sub-graph that holds the same nodes and edges added
// in a shuffled order, so that node order, neighbour order and id order all
// differ.
struct TestGraph {
  TestGraph(unsigned int nodeCount, const reference::EdgeList& edgeList, unsigned int shuffleSeed)
      : root(ymr::newGraph()) {
    root->addNodes(nodeCount, &nodes);
    std::vector<ymr::edge> edges;
    for (const auto& [a, b] : edgeList)
      edges.push_back(root->addEdge(nodes[a], nodes[b]));
    target = root.get();
    if (shuffleSeed != 0) {
      std::mt19937 random(shuffleSeed);
      target = root->addSubGraph("shuffled");
      std::vector<node> nodeOrder = nodes;
      std::shuffle(nodeOrder.begin(), nodeOrder.end(), random);
      for (node n : nodeOrder)
        target->addNode(n);
      std::shuffle(edges.begin(), edges.end(), random);
      for (ymr::edge e : edges)
        target->addEdge(e);
    }
  }

  std::vector<double> values(const ymr::DoubleProperty& property) const {
    std::vector<double> result;
    for (node n : nodes)
      result.push_back(property.getNodeValue(n));
    return result;
  }

  std::unique_ptr<Graph> root;
  Graph* target;
  std::vector<node> nodes;
};

// What "the input graph is unchanged" means: the same nodes and edges in the
// same order, and the same direct sub-graphs.
struct GraphState {
  explicit GraphState(const Graph& g) : nodes(g.nodes()), edges(g.edges()) {
    std::unique_ptr<ymr::Iterator<Graph*>> it(g.getSubGraphs());
    while (it->hasNext())
      subGraphs.push_back(it->next());
  }
  bool operator==(const GraphState& other) const {
    return nodes == other.nodes && edges == other.edges && subGraphs == other.subGraphs;
  }
  std::vector<node> nodes;
  std::vector<ymr::edge> edges;
  std::vector<Graph*> subGraphs;
};

// Runs the measure on `g` through the registry, checking that it succeeds and
// leaves `g` and its root as they were.
void applyMeasure(Graph* g, ymr::DoubleProperty& result) {
  const GraphState before(*g), rootBefore(*g->getRoot());
  std::string message;
  ASSERT_TRUE(g->applyPropertyAlgorithm(MEASURE, &result, message)) << message;
  EXPECT_TRUE(GraphState(*g) == before);
  EXPECT_TRUE(GraphState(*g->getRoot()) == rootBefore);
}

TEST_F(ConnectedAndTreeComponentTest, LibraryRegistersItsFactoryOnce) {
  ASSERT_TRUE(loadReport->loaded) << ::testing::PrintToString(loadReport->errors);
  EXPECT_TRUE(loadReport->errors.empty()) << ::testing::PrintToString(loadReport->errors);
  EXPECT_THAT(loadReport->registered, ElementsAre(MEASURE));
  EXPECT_EQ(ymr::PluginLister::pluginLibrary(MEASURE), CONNECTED_TREE_COMPONENT_PLUGIN);

  // The library stays loaded; opening it again runs no initialiser twice.
  const ymr::PluginLoadReport again =
      ymr::PluginLoader::loadPluginLibrary(CONNECTED_TREE_COMPONENT_PLUGIN);
  EXPECT_FALSE(again.loaded);
  EXPECT_TRUE(again.registered.empty());
  ASSERT_EQ(again.errors.size(), 1u);
  EXPECT_THAT(again.errors[0], ::testing::HasSubstr("already loaded"));
}

TEST_F(ConnectedAndTreeComponentTest, Metadata) {
  const ymr::Plugin* info = ymr::PluginLister::pluginInformation(MEASURE);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->name(), "Connected Tree Component");
  EXPECT_EQ(info->group(), "Component");
  EXPECT_EQ(info->category(), "Measure");
  EXPECT_EQ(info->author(), "Yelmora measures developers");
  EXPECT_EQ(info->date(), "03/01/2005");
  EXPECT_EQ(info->info(), "Alpha");
  EXPECT_EQ(info->release(), "1.0");
  EXPECT_EQ(info->yelmoraRelease(), "4.8");
  EXPECT_EQ(info->icon(), ":/yelmora/gui/icons/32/plugin_algorithm.png");
  EXPECT_EQ(info->major(), 1);
  EXPECT_EQ(info->minor(), 0);
  EXPECT_EQ(info->yelmoraMajor(), 4);
  EXPECT_EQ(info->yelmoraMinor(), 8);
  EXPECT_EQ(info->id(), 0);
  EXPECT_EQ(info->programmingLanguage(), "C++");
  EXPECT_TRUE(info->parameters.parameters.empty());
  EXPECT_NE(dynamic_cast<const ymr::DoubleAlgorithm*>(info), nullptr);
}

TEST_F(ConnectedAndTreeComponentTest, EachObjectDeclaresTheOneDependency) {
  std::unique_ptr<ymr::Plugin> first(ymr::PluginLister::getPluginObject(MEASURE, nullptr));
  std::unique_ptr<ymr::Plugin> second(ymr::PluginLister::getPluginObject(MEASURE, nullptr));
  ASSERT_TRUE(first && second);
  for (const ymr::Plugin* object : {first.get(), second.get()}) {
    ASSERT_EQ(object->dependencies().size(), 1u);
    EXPECT_EQ(object->dependencies().front().pluginName, "Connected Component");
    EXPECT_EQ(object->dependencies().front().pluginRelease, "1.0");
  }
  EXPECT_NE(&first->dependencies().front(), &second->dependencies().front());
  EXPECT_EQ(ymr::PluginLister::getPluginDependencies(MEASURE).size(), 1u);
  // The dependency is the core library's built-in measure, at that release.
  for (const std::string& line : ymr::PluginLister::checkDependencies())
    EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr(MEASURE)));
}

TEST_F(ConnectedAndTreeComponentTest, ContextFillsFieldsAndCheckAcceptsAnything) {
  std::unique_ptr<Graph> empty(ymr::newGraph());
  ymr::DoubleProperty result(empty.get());
  ymr::DataSet dataSet;
  dataSet.set<ymr::DoubleProperty*>("result", &result);
  ymr::AlgorithmContext context(empty.get(), &dataSet, nullptr);
  std::unique_ptr<ymr::Plugin> object(ymr::PluginLister::getPluginObject(MEASURE, &context));
  auto* algorithm = dynamic_cast<ymr::DoubleAlgorithm*>(object.get());
  ASSERT_NE(algorithm, nullptr);
  EXPECT_EQ(algorithm->graph, empty.get());
  EXPECT_EQ(algorithm->dataSet, &dataSet);
  EXPECT_EQ(algorithm->pluginProgress, nullptr);
  EXPECT_EQ(algorithm->result, &result);

  std::string message = "left alone";
  EXPECT_TRUE(algorithm->check(message));
  EXPECT_EQ(message, "left alone");
  EXPECT_TRUE(algorithm->run());

  // Without a graph and a result there is nothing to do; run says so.
  std::unique_ptr<ymr::Plugin> bare(ymr::PluginLister::getPluginObject(MEASURE, nullptr));
  auto* bareAlgorithm = dynamic_cast<ymr::DoubleAlgorithm*>(bare.get());
  ASSERT_NE(bareAlgorithm, nullptr);
  EXPECT_EQ(bareAlgorithm->graph, nullptr);
  EXPECT_EQ(bareAlgorithm->result, nullptr);
  EXPECT_TRUE(bareAlgorithm->check(message));
  EXPECT_EQ(message, "left alone");
  EXPECT_FALSE(bareAlgorithm->run());
}

// Algorithms of the other levels that keep the inherited category.
struct PlainPropertyAlgorithm : ymr::PropertyAlgorithm {
  PlainPropertyAlgorithm() : ymr::PropertyAlgorithm(nullptr) {}
  std::string name() const override { return "p"; }
  std::string group() const override { return ""; }
  std::string author() const override { return ""; }
  std::string date() const override { return ""; }
  std::string info() const override { return ""; }
  std::string release() const override { return "2.13"; }
  std::string yelmoraRelease() const override { return "4.8"; }
  bool run() override { return true; }
};
struct PlainAlgorithm : ymr::Algorithm {
  PlainAlgorithm() : ymr::Algorithm(nullptr) {}
  std::string name() const override { return "a"; }
  std::string group() const override { return ""; }
  std::string author() const override { return ""; }
  std::string date() const override { return ""; }
  std::string info() const override { return ""; }
  std::string release() const override { return "x"; }
  std::string yelmoraRelease() const override { return ""; }
  bool run() override { return true; }
};

TEST_F(ConnectedAndTreeComponentTest, CategoryOfEachAlgorithmLevel) {
  EXPECT_EQ(ymr::PluginLister::pluginInformation(MEASURE)->category(), "Measure");
  EXPECT_EQ(PlainPropertyAlgorithm().category(), "Property");
  EXPECT_EQ(PlainAlgorithm().category(), "Algorithm");
  // Release numbers read from "X.Y"; what is not a number reads as 0.
  EXPECT_EQ(PlainPropertyAlgorithm().major(), 2);
  EXPECT_EQ(PlainPropertyAlgorithm().minor(), 13);
  EXPECT_EQ(PlainAlgorithm().major(), 0);
  EXPECT_EQ(PlainAlgorithm().minor(), 0);
  EXPECT_EQ(PlainAlgorithm().yelmoraMajor(), 0);
}

struct SmallCase {
  const char* what;
  unsigned int nodes;
  reference::EdgeList edges;
  // Expected values per node, for the graph in creation order.
  std::vector<double> expected;
};

// Expected values follow from the numbering rules: the forest is numbered in
// ascending id order, past the core's largest number (0 when there is no
// core); a core of one component is numbered 0.
const SmallCase SMALL_CASES[] = {
    {"empty graph", 0, {}, {}},
    // 0-1-2  3-4  5
    {"forest: every value is its tree's number plus 1",
     6,
     {{0, 1}, {1, 2}, {3, 4}},
     {1, 1, 1, 2, 2, 3}},
    // 0-1-2-0 joined to 4-5-6-4 by the path 2-3-4
    {"two cycles joined by a path stay one core component",
     7,
     {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 4}},
     {0, 0, 0, 0, 0, 0, 0}},
    // 0 alone; triangle 1-2-3
    {"isolated node is numbered with the forest", 4, {{1, 2}, {2, 3}, {3, 1}}, {1, 0, 0, 0}},
    // 0-1-2-3, cycle 3-4-5-3; the free end 0 comes first
    {"cycle with a hanging path whose free end comes first",
     6,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 3}},
     {1, 1, 1, 0, 0, 0}},
    // 0=1 (two parallel edges), 2 hangs from 0
    {"two parallel edges make a core", 3, {{0, 1}, {1, 0}, {0, 2}}, {0, 0, 1}},
    // loop at 0, 1 hangs from 0
    {"a lone loop makes a core node", 2, {{0, 0}, {0, 1}}, {0, 1}},
    {"a loop alone", 1, {{0, 0}}, {0}},
    {"one isolated node", 1, {}, {1}},
};

TEST_F(ConnectedAndTreeComponentTest, SmallGraphs) {
  for (const SmallCase& c : SMALL_CASES) {
    SCOPED_TRACE(c.what);
    TestGraph g(c.nodes, c.edges, 0);
    ymr::DoubleProperty result(g.root.get());
    applyMeasure(g.target, result);
    EXPECT_EQ(g.values(result), c.expected);
    EXPECT_EQ(
        reference::compare(g.values(result), reference::connectedTreeComponents(c.nodes, c.edges)),
        "");
  }
}

TEST_F(ConnectedAndTreeComponentTest, SeveralCoreComponentsAndTrees) {
  // 0=1 parallel pair with 2 hanging; loop at 3; triangle 4-5-6 with the tree
  // 7-8, 7-9 hanging from 4; the tree 10-11 alone.
  const reference::EdgeList edges = {{0, 1}, {1, 0}, {2, 0}, {3, 3}, {4, 5},  {5, 6},
                                     {6, 4}, {4, 7}, {7, 8}, {9, 7}, {10, 11}};
  TestGraph g(12, edges, 0);
  ymr::DoubleProperty result(g.root.get());
  applyMeasure(g.target, result);
  const std::vector<double> values = g.values(result);
  EXPECT_EQ(reference::compare(values, reference::connectedTreeComponents(12, edges)), "");
  // Three core components 0..2, so the forest starts at 3, in id order.
  EXPECT_EQ(values[2], 3);
  EXPECT_EQ(values[7], 4);
  EXPECT_EQ(values[8], 4);
  EXPECT_EQ(values[10], 5);
}

TEST_F(ConnectedAndTreeComponentTest, EdgeValuesAndOtherNodesUntouched) {
  // The measure runs on a sub-graph; nodes outside it and edge values keep
  // what they had.
  TestGraph g(4, {{0, 1}, {1, 2}, {2, 0}}, 0);
  Graph* part = g.root->inducedSubGraph(std::vector<node>{g.nodes[0], g.nodes[1], g.nodes[2]});
  ymr::DoubleProperty result(g.root.get());
  result.setNodeValue(g.nodes[3], 42.0);
  result.setAllEdgeValue(7.0);
  applyMeasure(part, result);
  EXPECT_EQ(g.values(result), (std::vector<double>{0, 0, 0, 42}));
  EXPECT_EQ(result.getEdgeValue(g.root->edges()[0]), 7.0);
}

reference::EdgeList randomMultigraph(std::mt19937& random, unsigned int nodeCount) {
  // Sparse enough for trees and isolated nodes, dense enough for cores; one
  // edge in ten is a loop or doubles an earlier edge.
  std::uniform_int_distribution<unsigned int> pick(0, nodeCount - 1);
  std::uniform_int_distribution<unsigned int> edgeCount(0, nodeCount + nodeCount / 2);
  std::uniform_int_distribution<unsigned int> kind(0, 19);
  reference::EdgeList edges;
  const unsigned int count = edgeCount(random);
  for (unsigned int i = 0; i < count; ++i) {
    const unsigned int k = kind(random);
    const unsigned int a = pick(random);
    if (k == 0)
      edges.emplace_back(a, a);
    else if (k == 1 && !edges.empty())
      edges.push_back(
          edges[std::uniform_int_distribution<std::size_t>(0, edges.size() - 1)(random)]);
    else
      edges.emplace_back(a, pick(random));
  }
  return edges;
}

TEST_F(ConnectedAndTreeComponentTest, RandomMultigraphsMatchTheReference) {
  for (unsigned int seed = 1; seed <= 150; ++seed) {
    std::mt19937 random(seed);
    const unsigned int nodeCount = std::uniform_int_distribution<unsigned int>(1, 300)(random);
    const reference::EdgeList edges = randomMultigraph(random, nodeCount);
    const reference::Measure expected = reference::connectedTreeComponents(nodeCount, edges);
    for (unsigned int order = 0; order < 3; ++order) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", order " + std::to_string(order));
      TestGraph g(nodeCount, edges, order == 0 ? 0 : seed * 3 + order);
      ymr::DoubleProperty result(g.root.get());
      applyMeasure(g.target, result);
      ASSERT_EQ(reference::compare(g.values(result), expected), "");
    }
  }
}

// Whether the values, read in `order`, meet the numbers of `part` (core:
// below `firstForest`; forest: from it on) in increasing order without gaps.
bool numberedInOrder(const ymr::DoubleProperty& result, const std::vector<node>& order,
                     double firstForest, bool core) {
  double next = core ? 0 : firstForest;
  for (node n : order) {
    const double v = result.getNodeValue(n);
    if ((v < firstForest) != core || v < next)
      continue;
    if (v != next)
      return false;
    ++next;
  }
  return true;
}

TEST_F(ConnectedAndTreeComponentTest, NumbersFollowTheFirstNodeOfEachComponent) {
  // The core is numbered in the measured graph's node order and the forest in
  // id order, however the stripping removed nodes in between; so adding a
  // node at the end never renumbers the components before it.
  for (unsigned int seed = 1; seed <= 100; ++seed) {
    std::mt19937 random(seed);
    const unsigned int nodeCount = std::uniform_int_distribution<unsigned int>(1, 300)(random);
    const reference::EdgeList edges = randomMultigraph(random, nodeCount);
    for (unsigned int order = 0; order < 2; ++order) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", order " + std::to_string(order));
      TestGraph g(nodeCount, edges, order == 0 ? 0 : seed * 5 + 1);
      ymr::DoubleProperty result(g.root.get());
      applyMeasure(g.target, result);
      const reference::Measure expected = reference::connectedTreeComponents(nodeCount, edges);
      ASSERT_EQ(reference::compare(g.values(result), expected), "");
      // The first node stripped had degree 1 or 0 from the start, so those
      // nodes hold the smallest forest number.
      double firstForest = std::numeric_limits<double>::infinity();
      for (node n : g.nodes)
        if (g.root->degreeOf(n) <= 1)
          firstForest = std::min(firstForest, result.getNodeValue(n));
      EXPECT_TRUE(numberedInOrder(result, g.target->nodes(), firstForest, true));
      EXPECT_TRUE(numberedInOrder(result, g.nodes, firstForest, false));
    }
  }
}

// Records the order in which nodes leave the first sub-graph the measure
// creates: the order of the stripping passes.
class RemovalRecorder : public ymr::Observable {
public:
  explicit RemovalRecorder(Graph* g) { g->addListener(this); }
  void treatEvent(const ymr::Event& event) override {
    const auto* graphEvent = dynamic_cast<const ymr::GraphEvent*>(&event);
    if (graphEvent == nullptr)
      return;
    if (graphEvent->getType() == ymr::YMR_ADD_SUBGRAPH && stripped == nullptr) {
      stripped = graphEvent->getSubGraph();
      stripped->addListener(this);
    } else if (graphEvent->getType() == ymr::YMR_DEL_SUBGRAPH &&
               graphEvent->getSubGraph() == stripped) {
      stripped->removeListener(this);
    } else if (graphEvent->getType() == ymr::YMR_DEL_NODE && graphEvent->getGraph() == stripped) {
      removed.push_back(graphEvent->getNode());
    }
  }
  const Graph* stripped = nullptr;
  std::vector<node> removed;
};

// The stripping as one would write it with recursion, on the same kind of
// working sub-graph; small graphs only.
void recursiveDfsErase(node n, Graph* sg, std::vector<bool>& visited, std::vector<node>& removed) {
  if (visited[n.id])
    return;
  visited[n.id] = true;
  ymr::StableIterator<node> neighbours(sg->neighbourNodes(n), 0, true);
  while (neighbours.hasNext())
    recursiveDfsErase(neighbours.next(), sg, visited, removed);
  if (sg->degreeOf(n) <= 1) {
    removed.push_back(n);
    sg->detachNode(n, false);
  }
}

std::vector<node> recursiveStripping(Graph* g) {
  Graph* sg = g->createFullSubGraph("unnamed", false);
  std::vector<bool> visited(g->getRoot()->numberOfNodes(), false);
  std::vector<node> removed;
  ymr::StableIterator<node> it(sg->allNodes(), 0, true);
  while (it.hasNext()) {
    const node n = it.next();
    if (!visited[n.id])
      recursiveDfsErase(n, sg, visited, removed);
  }
  ymr::StableIterator<node> it2(sg->allNodes(), 0, true);
  while (it2.hasNext()) {
    node n = it2.next();
    while (sg->containsNode(n) && sg->degreeOf(n) == 1) {
      removed.push_back(n);
      std::unique_ptr<ymr::Iterator<node>> neighbours(sg->neighbourNodes(n));
      const node next = neighbours->next();
      sg->detachNode(n, false);
      n = next;
    }
  }
  g->destroySubGraph(sg);
  return removed;
}

TEST_F(ConnectedAndTreeComponentTest, StrippingOrderEqualsTheRecursiveFormulation) {
  {
    // The hanging-path case: the first pass takes only the free end, the
    // second the rest of the path up to the cycle.
    TestGraph g(6, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 3}}, 0);
    RemovalRecorder recorder(g.root.get());
    ymr::DoubleProperty result(g.root.get());
    applyMeasure(g.target, result);
    EXPECT_THAT(recorder.removed, ElementsAre(g.nodes[0], g.nodes[1], g.nodes[2]));
  }
  for (unsigned int seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed + 1000);
    const unsigned int nodeCount = std::uniform_int_distribution<unsigned int>(1, 120)(random);
    TestGraph g(nodeCount, randomMultigraph(random, nodeCount), seed % 2 == 0 ? 0 : seed);
    const std::vector<node> expected = recursiveStripping(g.target);
    RemovalRecorder recorder(g.target);
    ymr::DoubleProperty result(g.root.get());
    applyMeasure(g.target, result);
    EXPECT_EQ(recorder.removed, expected);
  }
}

TEST_F(ConnectedAndTreeComponentTest, AllocationFailureNeverGivesWrongValues) {
  // Cores of several components, trees hanging from them and trees alone, on
  // a shuffled sub-graph. One allocation of the run fails at a time (alone,
  // or with every later one): the run must then either give the right values
  // or fail with a reason, leaving the graph as it was and leaking nothing;
  // never report success with the zeros of a failed inner numbering.
  std::mt19937 random(7);
  const unsigned int nodeCount = 40;
  reference::EdgeList edges = randomMultigraph(random, nodeCount);
  edges.insert(edges.end(), {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 3}, {5, 5}, {6, 0}});
  const reference::Measure expected = reference::connectedTreeComponents(nodeCount, edges);
  const std::string measure = MEASURE; // made before any allocation may fail

  long allocations = 0;
  {
    TestGraph g(nodeCount, edges, 11);
    ymr::DoubleProperty result(g.root.get());
    ymr::SimplePluginProgress progress;
    std::string message;
    injected::Failure counting(LONG_MAX, false);
    ASSERT_TRUE(g.target->applyPropertyAlgorithm(measure, &result, message, &progress));
    allocations = LONG_MAX - injected::countdown;
  }
  ASSERT_GT(allocations, 20);
  // About 300 points per mode, spread over the whole run.
  const long stride = std::max(1L, allocations / 300);

  for (bool persistent : {false, true}) {
    int failures = 0, innerFailures = 0;
    for (long point = 0; point <= allocations; point += stride) {
      SCOPED_TRACE((persistent ? "every allocation from " : "only allocation ") +
                   std::to_string(point));
      TestGraph g(nodeCount, edges, 11);
      ymr::DoubleProperty result(g.root.get());
      result.setAllNodeValue(-1);
      ymr::SimplePluginProgress progress;
      std::string message;
      const GraphState before(*g.target), rootBefore(*g.root);
      bool succeeded;
      {
        injected::Failure failure(point, persistent);
        succeeded = g.target->applyPropertyAlgorithm(measure, &result, message, &progress);
      }
      if (succeeded) {
        ASSERT_EQ(reference::compare(g.values(result), expected), "");
      } else {
        ++failures;
        EXPECT_FALSE(message.empty());
        // A failed numbering is noticed before anything is written (only a
        // failure while writing the values may leave some behind).
        if (message.find("\"Connected Component\" failed") != std::string::npos) {
          ++innerFailures;
          ASSERT_EQ(g.values(result), std::vector<double>(nodeCount, -1));
        }
      }
      EXPECT_TRUE(GraphState(*g.target) == before);
      EXPECT_TRUE(GraphState(*g.root) == rootBefore);
    }
    EXPECT_GT(failures, 0);
    // The points inside the two inner numberings were reached.
    if (!persistent) {
      EXPECT_GT(innerFailures, 0);
    }
  }
}

TEST_F(ConnectedAndTreeComponentTest, LongPathNeedsNoDeepCallStack) {
  // A triangle with a path of 300000 nodes hanging from it, numbered from the
  // triangle outwards, so that the walk goes down the whole path: far deeper
  // than a call stack of 8 MiB holds with one call per node.
  const unsigned int pathLength = 300000;
  reference::EdgeList edges = {{0, 1}, {1, 2}, {2, 0}, {2, 3}};
  for (unsigned int i = 3; i + 1 < pathLength + 3; ++i)
    edges.emplace_back(i, i + 1);
  TestGraph g(pathLength + 3, edges, 0);
  ymr::DoubleProperty result(g.root.get());
  applyMeasure(g.target, result);
  const std::vector<double> values = g.values(result);
  EXPECT_EQ(values[0], 0);
  EXPECT_EQ(values[2], 0);
  EXPECT_EQ(std::count(values.begin(), values.end(), 1.0), static_cast<long>(pathLength));
}

} // namespace
