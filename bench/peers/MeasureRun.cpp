// The plug-in's run alone: the file read into a root graph (nodes in id
// order, edges in file order), then applyPropertyAlgorithm("Connected Tree
// Component") timed as compute_s. Usage: measure-run FILE [VALUES] [REPEATS]
// [THREADS]; with REPEATS the run is made that many times and the median is
// reported; THREADS sets the library's bulk threads (default: all cores).
#include "PeerCommon.h"

#include <yelmora/DoubleProperty.h>
#include <yelmora/Graph.h>
#include <yelmora/PluginLoader.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2)
    peers::fail("usage: measure-run FILE [VALUES] [REPEATS] [THREADS]");
  if (argc > 4)
    ymr::setBulkThreads(static_cast<unsigned int>(std::max(1, std::atoi(argv[4]))));
  const auto plugin = ymr::PluginLoader::loadPluginLibrary(CONNECTED_TREE_COMPONENT_PLUGIN);
  if (!plugin.loaded)
    peers::fail("cannot load the measure plug-in");
  const double t0 = peers::seconds();
  std::unique_ptr<ymr::Graph> graph(ymr::newGraph());
  {
    const peers::EdgeList list = peers::readEdgeList(argv[1]);
    std::vector<ymr::node> nodes;
    graph->addNodes(list.nodes, &nodes);
    std::vector<std::pair<ymr::node, ymr::node>> ends;
    ends.reserve(list.edges.size());
    for (const auto& [a, b] : list.edges)
      ends.emplace_back(nodes[a], nodes[b]);
    graph->addEdges(ends);
  }
  ymr::DoubleProperty result(graph.get());
  const double t1 = peers::seconds();
  const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
  std::vector<double> times;
  for (int r = 0; r < repeats; ++r) {
    std::string message;
    const double start = peers::seconds();
    if (!graph->applyPropertyAlgorithm("Connected Tree Component", &result, message))
      peers::fail(message);
    times.push_back(peers::seconds() - start);
  }
  std::sort(times.begin(), times.end());

  // The values file names the component counts of both parts, so the core
  // is found again here, outside the timing, by a plain peel.
  const std::vector<ymr::node>& nodes = graph->nodes();
  std::vector<double> values(nodes.size());
  std::vector<unsigned int> degree(nodes.size());
  std::vector<char> inCore(nodes.size(), 1);
  std::vector<ymr::node> queue;
  for (ymr::node n : nodes) {
    values[n.id] = result.getNodeValue(n);
    degree[n.id] = graph->degreeOf(n);
    if (degree[n.id] <= 1) {
      inCore[n.id] = 0;
      queue.push_back(n);
    }
  }
  for (std::size_t head = 0; head < queue.size(); ++head)
    graph->forEachNeighbour(queue[head], [&](ymr::node m, ymr::edge) {
      if (inCore[m.id] && --degree[m.id] <= 1) {
        inCore[m.id] = 0;
        queue.push_back(m);
      }
    });
  std::set<double> part[2];
  for (ymr::node n : nodes)
    part[inCore[n.id] != 0 ? 1 : 0].insert(values[n.id]);
  peers::report("measure-run", t1 - t0, times[times.size() / 2], part[1].size(), part[0].size());
  if (argc > 2)
    peers::writeValues(argv[2], values, part[1].size(), part[0].size());
  return 0;
}
