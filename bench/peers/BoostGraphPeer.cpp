// The measure with Boost.Graph: the graph as an adjacency_list, the nodes of
// degree at most 1 peeled with a queue over its out-edges, then
// connected_components on the core and on the peeled forest, each as a
// filtered_graph. Usage: boost-graph-peer FILE [VALUES]; prints load_s and
// compute_s, and writes the values file when VALUES is given.
#include "PeerCommon.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/connected_components.hpp>
#include <boost/graph/filtered_graph.hpp>

#include <cstdint>
#include <vector>

namespace {

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS>;
using Vertex = boost::graph_traits<Graph>::vertex_descriptor;

struct InPart {
  const std::vector<char>* inCore = nullptr;
  char wanted = 1;
  bool operator()(Vertex v) const { return (*inCore)[v] == wanted; }
};

} // namespace

int main(int argc, char** argv) {
  if (argc < 2)
    peers::fail("usage: boost-graph-peer FILE [VALUES]");
  const double t0 = peers::seconds();
  const peers::EdgeList list = peers::readEdgeList(argv[1]);
  Graph g(list.edges.begin(), list.edges.end(), list.nodes);
  const double t1 = peers::seconds();

  std::vector<std::uint32_t> degree = peers::degrees(list);
  std::vector<char> inCore(list.nodes, 1);
  std::vector<Vertex> queue;
  queue.reserve(list.nodes);
  for (Vertex v = 0; v < list.nodes; ++v)
    if (degree[v] <= 1) {
      inCore[v] = 0;
      queue.push_back(v);
    }
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const Vertex u = queue[head];
    for (auto [e, eEnd] = boost::out_edges(u, g); e != eEnd; ++e) {
      const Vertex v = boost::target(*e, g);
      if (inCore[v] && --degree[v] <= 1) {
        inCore[v] = 0;
        queue.push_back(v);
      }
    }
  }
  std::vector<int> component(list.nodes, 0);
  auto componentMap =
      boost::make_iterator_property_map(component.begin(), boost::get(boost::vertex_index, g));
  boost::filtered_graph<Graph, boost::keep_all, InPart> core(g, boost::keep_all(),
                                                             InPart{&inCore, 1});
  boost::filtered_graph<Graph, boost::keep_all, InPart> forest(g, boost::keep_all(),
                                                               InPart{&inCore, 0});
  const std::uint64_t coreCount = boost::connected_components(core, componentMap);
  const std::uint64_t forestCount = boost::connected_components(forest, componentMap);
  std::vector<double> number(component.begin(), component.end());
  const std::vector<double> values = peers::combine(inCore, number, coreCount);
  const double t2 = peers::seconds();

  peers::report("boost-graph", t1 - t0, t2 - t1, coreCount, forestCount);
  if (argc > 2)
    peers::writeValues(argv[2], values, coreCount, forestCount);
  return 0;
}
