// Generators of large test graphs as edge lists over nodes 0..n-1, shared by
// the benchmarks and the graph file generator. Deterministic for a given seed.
#ifndef YELMORA_BENCH_GRAPHGENERATORS_H
#define YELMORA_BENCH_GRAPHGENERATORS_H

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

namespace generators {

struct EdgeListGraph {
  unsigned int nodeCount = 0;
  std::vector<std::pair<unsigned int, unsigned int>> edges;
};

/// A graph with every feature of real data, about 1.45 edges per node: a
/// random core (half the nodes, two random edges each), trees hanging from it
/// and from each other (35%), separate small trees of 1 to 8 nodes (10%),
/// isolated nodes (5%), and a few loops and parallel edges (1 in 2000 nodes
/// each). Node numbers are shuffled so that no family sits in one block.
inline EdgeListGraph mixedGraph(unsigned int n, std::uint32_t seed = 1) {
  std::mt19937 random(seed);
  EdgeListGraph g;
  g.nodeCount = n;
  std::vector<unsigned int> label(n);
  std::iota(label.begin(), label.end(), 0u);
  std::shuffle(label.begin(), label.end(), random);
  const unsigned int core = n / 2, hanging = n * 35 / 100, small = n / 10;
  auto below = [&random](unsigned int bound) {
    return std::uniform_int_distribution<unsigned int>(0, bound - 1)(random);
  };
  g.edges.reserve(static_cast<std::size_t>(n) * 3 / 2);
  if (core >= 2)
    for (unsigned int i = 0; i < core; ++i)
      for (int k = 0; k < 2; ++k)
        g.edges.emplace_back(label[i], label[below(core)]);
  for (unsigned int i = core; i < core + hanging && i > 0; ++i)
    g.edges.emplace_back(label[i], label[below(i)]);
  for (unsigned int i = core + hanging; i < core + hanging + small;) {
    const unsigned int size = std::min(1 + below(8), core + hanging + small - i);
    for (unsigned int j = 1; j < size; ++j)
      g.edges.emplace_back(label[i + j], label[i + below(j)]);
    i += size;
  }
  // The rest of the nodes stay isolated.
  for (unsigned int i = 0; i < n / 2000; ++i) {
    const unsigned int v = label[below(n)];
    g.edges.emplace_back(v, v);
    g.edges.push_back(g.edges[below(static_cast<unsigned int>(g.edges.size()))]);
  }
  return g;
}

/// A triangle 0-1-2 with a path 2-3-...-(n-1) hanging from node 2, numbered
/// from the triangle outwards: a depth-first walk from node 0 goes down the
/// whole path.
inline EdgeListGraph triangleWithPath(unsigned int n) {
  EdgeListGraph g;
  g.nodeCount = std::max(n, 3u);
  g.edges = {{0, 1}, {1, 2}, {2, 0}};
  for (unsigned int i = 2; i + 1 < g.nodeCount; ++i)
    g.edges.emplace_back(i, i + 1);
  return g;
}

/// 2n edges between uniformly chosen nodes (loops and parallel edges as they
/// fall).
inline EdgeListGraph randomGraph(unsigned int n, std::uint32_t seed = 1) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<unsigned int> pick(0, n - 1);
  EdgeListGraph g;
  g.nodeCount = n;
  g.edges.resize(static_cast<std::size_t>(n) * 2);
  for (auto& e : g.edges)
    e = {pick(random), pick(random)};
  return g;
}

} // namespace generators

#endif // YELMORA_BENCH_GRAPHGENERATORS_H
