// The measure with igraph: the graph made by igraph_create, the nodes of
// degree at most 1 peeled with a queue over igraph's adjacency list (loops
// listed twice, parallel edges kept), then igraph_connected_components on the
// induced sub-graphs of the core and of the peeled forest. Usage:
// igraph-peer FILE [VALUES]; prints load_s and compute_s, and writes the
// values file when VALUES is given.
#include "PeerCommon.h"

#include <igraph/igraph.h>

#include <cstdint>
#include <vector>

namespace {

void check(igraph_error_t status, const char* what) {
  if (status != IGRAPH_SUCCESS)
    peers::fail(what);
}

// Numbers the components of the sub-graph of `g` induced by the nodes whose
// `inCore` flag is `wanted`, into `number`; returns the count.
std::uint64_t numberPart(const igraph_t& g, const std::vector<char>& inCore, char wanted,
                         std::vector<double>& number) {
  igraph_vector_int_t chosen;
  check(igraph_vector_int_init(&chosen, 0), "igraph_vector_int_init");
  for (std::size_t v = 0; v < inCore.size(); ++v)
    if (inCore[v] == wanted)
      check(igraph_vector_int_push_back(&chosen, static_cast<igraph_integer_t>(v)), "push_back");
  igraph_t part;
  igraph_vector_int_t invmap, membership;
  check(igraph_vector_int_init(&invmap, 0), "igraph_vector_int_init");
  check(igraph_vector_int_init(&membership, 0), "igraph_vector_int_init");
  check(igraph_induced_subgraph_map(&g, &part, igraph_vss_vector(&chosen), IGRAPH_SUBGRAPH_AUTO,
                                    nullptr, &invmap),
        "igraph_induced_subgraph_map");
  igraph_integer_t count = 0;
  check(igraph_connected_components(&part, &membership, nullptr, &count, IGRAPH_WEAK),
        "igraph_connected_components");
  for (igraph_integer_t i = 0; i < igraph_vector_int_size(&invmap); ++i)
    number[static_cast<std::size_t>(VECTOR(invmap)[i])] =
        static_cast<double>(VECTOR(membership)[i]);
  igraph_vector_int_destroy(&membership);
  igraph_vector_int_destroy(&invmap);
  igraph_destroy(&part);
  igraph_vector_int_destroy(&chosen);
  return static_cast<std::uint64_t>(count);
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2)
    peers::fail("usage: igraph-peer FILE [VALUES]");
  const double t0 = peers::seconds();
  const peers::EdgeList list = peers::readEdgeList(argv[1]);
  igraph_vector_int_t ends;
  check(igraph_vector_int_init(&ends, static_cast<igraph_integer_t>(2 * list.edges.size())),
        "igraph_vector_int_init");
  for (std::size_t i = 0; i < list.edges.size(); ++i) {
    VECTOR(ends)[2 * i] = list.edges[i].first;
    VECTOR(ends)[2 * i + 1] = list.edges[i].second;
  }
  igraph_t g;
  check(igraph_create(&g, &ends, list.nodes, IGRAPH_UNDIRECTED), "igraph_create");
  igraph_vector_int_destroy(&ends);
  const double t1 = peers::seconds();

  igraph_adjlist_t adjacency;
  check(igraph_adjlist_init(&g, &adjacency, IGRAPH_ALL, IGRAPH_LOOPS_TWICE, IGRAPH_MULTIPLE),
        "igraph_adjlist_init");
  std::vector<igraph_integer_t> degree(list.nodes);
  std::vector<char> inCore(list.nodes, 1);
  std::vector<igraph_integer_t> queue;
  queue.reserve(list.nodes);
  for (igraph_integer_t v = 0; v < list.nodes; ++v) {
    degree[v] = igraph_vector_int_size(igraph_adjlist_get(&adjacency, v));
    if (degree[v] <= 1) {
      inCore[v] = 0;
      queue.push_back(v);
    }
  }
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const igraph_vector_int_t* neighbours = igraph_adjlist_get(&adjacency, queue[head]);
    for (igraph_integer_t k = 0; k < igraph_vector_int_size(neighbours); ++k) {
      const igraph_integer_t v = VECTOR(*neighbours)[k];
      if (inCore[v] && --degree[v] <= 1) {
        inCore[v] = 0;
        queue.push_back(v);
      }
    }
  }
  igraph_adjlist_destroy(&adjacency);
  std::vector<double> number(list.nodes, 0.0);
  const std::uint64_t coreCount = numberPart(g, inCore, 1, number);
  const std::uint64_t forestCount = numberPart(g, inCore, 0, number);
  const std::vector<double> values = peers::combine(inCore, number, coreCount);
  const double t2 = peers::seconds();
  igraph_destroy(&g);

  peers::report("igraph", t1 - t0, t2 - t1, coreCount, forestCount);
  if (argc > 2)
    peers::writeValues(argv[2], values, coreCount, forestCount);
  return 0;
}
