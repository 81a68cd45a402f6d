// The "Connected Tree Component" measure through the framework, beside a bare
// single-threaded implementation of the same measure on a compressed
// adjacency (peel with a queue, components by breadth-first search), which is
// the practical limit. Counters: nodes+edges per second, and the resident
// memory the run adds at its peak, per node+edge (run one case per process
// for a meaningful peak: --benchmark_filter).
#include "GraphGenerators.h"

#include <yelmora/DoubleProperty.h>
#include <yelmora/Graph.h>
#include <yelmora/PluginLoader.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using generators::EdgeListGraph;

enum Family { MIXED = 0, TRIANGLE_PATH = 1, RANDOM = 2 };

EdgeListGraph generate(Family family, unsigned int n) {
  switch (family) {
  case MIXED:
    return generators::mixedGraph(n);
  case TRIANGLE_PATH:
    return generators::triangleWithPath(n);
  case RANDOM:
    return generators::randomGraph(n);
  }
  return {};
}

double residentMiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
      resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

double peakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void loadPlugin() {
  static const bool loaded = [] {
    const auto report = ymr::PluginLoader::loadPluginLibrary(CONNECTED_TREE_COMPONENT_PLUGIN);
    if (!report.loaded)
      throw std::runtime_error("cannot load the measure plug-in");
    return true;
  }();
  (void)loaded;
}

void BM_Run(benchmark::State& state) {
  loadPlugin();
  const auto family = static_cast<Family>(state.range(0));
  const auto n = static_cast<unsigned int>(state.range(1));
  std::size_t elements = 0;
  std::unique_ptr<ymr::Graph> graph(ymr::newGraph());
  {
    const EdgeListGraph g = generate(family, n);
    std::vector<ymr::node> nodes;
    graph->addNodes(g.nodeCount, &nodes);
    std::vector<std::pair<ymr::node, ymr::node>> ends;
    ends.reserve(g.edges.size());
    for (const auto& [a, b] : g.edges)
      ends.emplace_back(nodes[a], nodes[b]);
    graph->addEdges(ends);
    elements = g.nodeCount + g.edges.size();
  }
  ymr::DoubleProperty result(graph.get());
  // Touch every value once so that the result's storage is not part of the
  // measured peak.
  result.setAllNodeValue(0.0);
  const double before = residentMiB();
  std::string message;
  for (auto _ : state) {
    if (!graph->applyPropertyAlgorithm("Connected Tree Component", &result, message))
      state.SkipWithError(message.c_str());
  }
  state.counters["elements/s"] =
      benchmark::Counter(static_cast<double>(elements) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["peakB/elt"] = (peakMiB() - before) * 1048576.0 / static_cast<double>(elements);
}

// The same measure on a compressed adjacency built from the edge list: peel
// nodes of degree at most 1 with a queue, then number the components of the
// core and of the peeled forest by breadth-first search in node order.
std::vector<double> bareMeasure(const EdgeListGraph& g) {
  const unsigned int n = g.nodeCount;
  std::vector<unsigned int> first(n + 1, 0), degree(n, 0);
  for (const auto& [a, b] : g.edges) {
    ++first[a + 1];
    ++first[b + 1];
  }
  for (unsigned int i = 0; i < n; ++i)
    first[i + 1] += first[i];
  std::vector<unsigned int> adjacency(first[n]);
  {
    std::vector<unsigned int> fill(first.begin(), first.end() - 1);
    for (const auto& [a, b] : g.edges) {
      adjacency[fill[a]++] = b;
      adjacency[fill[b]++] = a;
    }
  }
  for (unsigned int i = 0; i < n; ++i)
    degree[i] = first[i + 1] - first[i];
  std::vector<char> peeled(n, 0);
  std::vector<unsigned int> queue;
  queue.reserve(n);
  for (unsigned int i = 0; i < n; ++i)
    if (degree[i] <= 1) {
      peeled[i] = 1;
      queue.push_back(i);
    }
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const unsigned int u = queue[head];
    for (unsigned int k = first[u]; k < first[u + 1]; ++k) {
      const unsigned int v = adjacency[k];
      if (!peeled[v] && --degree[v] <= 1) {
        peeled[v] = 1;
        queue.push_back(v);
      }
    }
  }
  std::vector<double> value(n, -1.0);
  double components[2] = {0, 0};
  for (int family = 0; family < 2; ++family) {
    for (unsigned int s = 0; s < n; ++s) {
      if (peeled[s] != family || value[s] >= 0)
        continue;
      queue.clear();
      queue.push_back(s);
      value[s] = components[family];
      for (std::size_t head = 0; head < queue.size(); ++head) {
        const unsigned int u = queue[head];
        for (unsigned int k = first[u]; k < first[u + 1]; ++k) {
          const unsigned int v = adjacency[k];
          if (peeled[v] == family && value[v] < 0) {
            value[v] = components[family];
            queue.push_back(v);
          }
        }
      }
      ++components[family];
    }
  }
  const double offset = components[0] > 0 ? components[0] : 1.0;
  for (unsigned int i = 0; i < n; ++i)
    if (peeled[i])
      value[i] += offset;
  return value;
}

void BM_BareBaseline(benchmark::State& state) {
  const auto family = static_cast<Family>(state.range(0));
  const auto n = static_cast<unsigned int>(state.range(1));
  const EdgeListGraph g = generate(family, n);
  const std::size_t elements = g.nodeCount + g.edges.size();
  const double before = residentMiB();
  for (auto _ : state)
    benchmark::DoNotOptimize(bareMeasure(g));
  state.counters["elements/s"] =
      benchmark::Counter(static_cast<double>(elements) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["peakB/elt"] = (peakMiB() - before) * 1048576.0 / static_cast<double>(elements);
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int family : {MIXED, TRIANGLE_PATH, RANDOM})
    for (int n : {100000, 1000000, 10000000})
      b->Args({family, n});
  b->ArgNames({"family", "n"})->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

BENCHMARK(BM_Run)->Apply(sizes);
BENCHMARK(BM_BareBaseline)->Apply(sizes);

} // namespace
