// Differential fuzzing of the "Connected Tree Component" measure. The input
// bytes decode into a small multigraph (at most 64 nodes, loops and parallel
// edges allowed) and, optionally, a sub-graph that holds the same elements in
// another order. The plug-in, opened by the plug-in loader as the framework
// opens it, runs through applyPropertyAlgorithm; its values must match the
// independent reference peel of the unit tests up to the numbering of
// components (core values 0..k-1, forest values above them, one value per
// component), and the graph and its hierarchy must be left as they were.
#include "tests/support/ReferenceMeasure.h"

#include <yelmora/DoubleProperty.h>
#include <yelmora/Graph.h>
#include <yelmora/PluginLoader.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const MEASURE = "Connected Tree Component";
constexpr unsigned int MAX_NODES = 64;
constexpr unsigned int MAX_EDGES = 160;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "Connected Tree Component: %s\n", what.c_str());
  std::abort();
}

struct Snapshot {
  explicit Snapshot(const ymr::Graph& g)
      : nodes(g.nodes()), edges(g.edges()), subGraphs(g.numberOfSubGraphs()) {}
  bool operator==(const Snapshot& o) const {
    return nodes == o.nodes && edges == o.edges && subGraphs == o.subGraphs;
  }
  std::vector<ymr::node> nodes;
  std::vector<ymr::edge> edges;
  unsigned int subGraphs;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const ymr::PluginLoadReport report = ymr::PluginLoader::loadPluginLibrary(MEASURE_PLUGIN);
  if (!report.loaded) {
    for (const std::string& line : report.errors)
      std::fprintf(stderr, "%s\n", line.c_str());
    fail("the plug-in library did not load");
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const unsigned int nodeCount = in.ConsumeIntegralInRange<unsigned int>(0, MAX_NODES);
  const bool shuffled = in.ConsumeBool();
  reference::EdgeList edgeList;
  while (nodeCount > 0 && edgeList.size() < MAX_EDGES && in.remaining_bytes() >= 2) {
    const unsigned int a = in.ConsumeIntegralInRange<unsigned int>(0, nodeCount - 1);
    const unsigned int b = in.ConsumeIntegralInRange<unsigned int>(0, nodeCount - 1);
    edgeList.emplace_back(a, b);
  }

  std::unique_ptr<ymr::Graph> root(ymr::newGraph());
  std::vector<ymr::node> nodes;
  root->addNodes(nodeCount, &nodes);
  std::vector<ymr::edge> edges;
  for (const auto& [a, b] : edgeList)
    edges.push_back(root->addEdge(nodes[a], nodes[b]));
  ymr::Graph* target = root.get();
  if (shuffled) {
    // Node, neighbour and id orders all differ from the root's; the order is
    // taken from the remaining bytes, so the fuzzer steers it too.
    target = root->addSubGraph("reordered");
    std::vector<ymr::node> nodeOrder = nodes;
    for (std::size_t i = nodeOrder.size(); i > 1; --i)
      std::swap(nodeOrder[i - 1], nodeOrder[in.ConsumeIntegralInRange<std::size_t>(0, i - 1)]);
    for (ymr::node n : nodeOrder)
      target->addNode(n);
    for (std::size_t i = edges.size(); i > 1; --i)
      std::swap(edges[i - 1], edges[in.ConsumeIntegralInRange<std::size_t>(0, i - 1)]);
    for (ymr::edge e : edges)
      target->addEdge(e);
  }

  const Snapshot before(*target), rootBefore(*root);
  ymr::DoubleProperty result(root.get(), "result");
  // Values that no run may leave behind: every node must be written.
  result.setAllNodeValue(-1.0);
  std::string message;
  if (!target->applyPropertyAlgorithm(MEASURE, &result, message))
    fail("the run failed: " + message);
  if (!(Snapshot(*target) == before) || !(Snapshot(*root) == rootBefore))
    fail("the run changed the graph or its hierarchy");

  std::vector<double> values;
  for (ymr::node n : nodes)
    values.push_back(result.getNodeValue(n));
  const std::string mismatch =
      reference::compare(values, reference::connectedTreeComponents(nodeCount, edgeList));
  if (!mismatch.empty())
    fail(mismatch);
  return 0;
}
