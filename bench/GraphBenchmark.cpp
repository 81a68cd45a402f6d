// Graph: building a large root in bulk, copying it into a full sub-graph,
// inducing a sub-graph on half of it, stripping that sub-graph node by node,
// and the per-node queries a measure makes; each large case beside a bare
// vector-of-vectors adjacency of the same size built in the same run, the
// practical limit. The bulk cases run at one thread (argument 1) and at the
// machine's cores (argument 0), with the same result.
#include <yelmora/Graph.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace ymr;

namespace {

// The library cases and their bare counterparts share these two sizes, so their figures compare
// directly. An edge has two ends, so a node has four incidences on average.
constexpr unsigned int LARGE_NODES = 10000000;
constexpr unsigned int LARGE_EDGES = 20000000;

// The seed is fixed, so equal arguments give the same edges in every case that calls this. Loops
// and parallel edges stay in as they fall. The node count must not be zero, since it is the
// divisor of the draw.
std::vector<std::pair<node, node>> randomEnds(unsigned int nodes, unsigned int edges) {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto nextRandom = [&] {
    // A xorshift step maps zero to zero and no other state to zero, so the seed has to be nonzero.
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<unsigned int>(state % nodes);
  };
  std::vector<std::pair<node, node>> ends;
  ends.reserve(edges);
  for (unsigned int i = 0; i < edges; ++i) {
    // The source is drawn in its own statement because the order in which call arguments are
    // evaluated is unspecified, and two draws in one call could swap the ends between compilers.
    unsigned int s = nextRandom();
    ends.emplace_back(node(s), node(nextRandom()));
  }
  return ends;
}

// glibc counts blocks it maps directly apart from those in its arenas, and large arrays are
// usually mapped, so both figures are added. Freed memory that the allocator keeps is not counted.
std::size_t heapInUse() {
  return mallinfo2().uordblks + mallinfo2().hblkhd;
}

// The kernel reports this high-water mark in kB for the whole process, so it also covers setup and
// any case run earlier. The result is 0 if the line is not found.
std::size_t peakRssBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0)
      return std::stoull(line.substr(6)) * 1024;
  return 0;
}

/// The reference: one vector of incident edge ids per node and the ends of
/// every edge, nothing else.
struct BareGraph {
  std::vector<std::vector<unsigned int>> incidences;
  std::vector<std::pair<unsigned int, unsigned int>> ends;
  std::vector<bool> present;
  explicit BareGraph(unsigned int nodes) : incidences(nodes), present(nodes, true) {}
  // Removes the node's edges from the lists of its neighbours, then drops its own list. The
  // entries in ends stay, so edge ids remain valid indices. Each removal searches the neighbour's
  // list linearly.
  void detach(unsigned int n) {
    for (unsigned int e : incidences[n]) {
      unsigned int other = ends[e].first == n ? ends[e].second : ends[e].first;
      // A loop is listed once, in the list being walked here, and goes when that whole list is
      // released below.
      if (other == n)
        continue;
      std::vector<unsigned int>& list = incidences[other];
      // An edge between two distinct nodes is in both lists or in neither, so the search finds it.
      // The last id then fills the gap: removing 4 from 4, 7, 9 leaves 9, 7.
      auto it = std::find(list.begin(), list.end(), e);
      *it = list.back();
      list.pop_back();
    }
    // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<unsigned int>().swap(incidences[n]);
    present[n] = false;
  }
};

// The bytes are a difference of two heap readings taken by the caller, while the peak is read here
// for the process as a whole.
void reportMemory(benchmark::State& state, std::size_t bytes, std::size_t elements) {
  state.counters["bytes_per_element"] = static_cast<double>(bytes) / elements;
  state.counters["heap_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
  state.counters["peak_rss_MiB"] = static_cast<double>(peakRssBytes()) / (1024.0 * 1024.0);
}

// The library's bulk threads for one benchmark, given as its argument.
struct BulkThreadsFor {
  explicit BulkThreadsFor(const benchmark::State& state) {
    setBulkThreads(static_cast<unsigned int>(state.range(0)));
  }
  // Puts back the default setting, so that one case's thread count does not carry over into the
  // next.
  ~BulkThreadsFor() { setBulkThreads(0); }
  // A copy would reset the thread count a second time, possibly in the middle of another case.
  BulkThreadsFor(const BulkThreadsFor&) = delete;
  BulkThreadsFor& operator=(const BulkThreadsFor&) = delete;
};

void BM_BuildLargeRoot(benchmark::State& state) {
  const BulkThreadsFor threads(state);
  state.counters["threads"] = bulkThreads();
  auto ends = randomEnds(LARGE_NODES, LARGE_EDGES);
  for (auto _ : state) {
    std::size_t before = heapInUse();
    std::unique_ptr<Graph> g(newGraph());
    g->addNodes(LARGE_NODES);
    g->addEdges(ends);
    // The heap is read while the graph is still alive, and the graph is destroyed before timing
    // resumes, so that only construction is timed.
    state.PauseTiming();
    reportMemory(state, heapInUse() - before, LARGE_NODES + LARGE_EDGES);
    g.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildLargeRoot)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(1)->Arg(0);

void BM_BuildLargeBare(benchmark::State& state) {
  auto ends = randomEnds(LARGE_NODES, LARGE_EDGES);
  for (auto _ : state) {
    std::size_t before = heapInUse();
    auto g = std::make_unique<BareGraph>(LARGE_NODES);
    g->ends.reserve(LARGE_EDGES);
    for (unsigned int e = 0; e < LARGE_EDGES; ++e) {
      g->ends.emplace_back(ends[e].first.id, ends[e].second.id);
      g->incidences[ends[e].first.id].push_back(e);
      // A loop is entered once, as detach() expects.
      if (ends[e].first != ends[e].second)
        g->incidences[ends[e].second.id].push_back(e);
    }
    state.PauseTiming();
    reportMemory(state, heapInUse() - before, LARGE_NODES + LARGE_EDGES);
    g.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildLargeBare)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FullSubGraphOfLargeRoot(benchmark::State& state) {
  const BulkThreadsFor threads(state);
  state.counters["threads"] = bulkThreads();
  std::unique_ptr<Graph> g(newGraph());
  g->addNodes(LARGE_NODES);
  // The edge list is a temporary that is gone after this statement, so the heap readings below
  // cover the sub-graph's own cost.
  g->addEdges(randomEnds(LARGE_NODES, LARGE_EDGES));
  for (auto _ : state) {
    std::size_t before = heapInUse();
    Graph* sg = g->createFullSubGraph();
    state.PauseTiming();
    reportMemory(state, heapInUse() - before, LARGE_NODES + LARGE_EDGES);
    g->destroySubGraph(sg);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FullSubGraphOfLargeRoot)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(1)->Arg(0);

void BM_InducedSubGraphOfLargeRoot(benchmark::State& state) {
  const BulkThreadsFor threads(state);
  state.counters["threads"] = bulkThreads();
  std::unique_ptr<Graph> g(newGraph());
  g->addNodes(LARGE_NODES);
  g->addEdges(randomEnds(LARGE_NODES, LARGE_EDGES));
  // Takes the even ids, five million nodes. An edge is kept when both ends are even, which is
  // about a quarter of them, or five million.
  std::vector<node> half;
  for (unsigned int n = 0; n < LARGE_NODES; n += 2)
    half.emplace_back(n);
  for (auto _ : state) {
    Graph* sg = g->inducedSubGraph(half);
    state.PauseTiming();
    g->destroySubGraph(sg);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InducedSubGraphOfLargeRoot)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Arg(1)
    ->Arg(0);

void BM_DetachAllNodesOfFullSubGraph(benchmark::State& state) {
  std::unique_ptr<Graph> g(newGraph());
  g->addNodes(LARGE_NODES);
  g->addEdges(randomEnds(LARGE_NODES, LARGE_EDGES));
  for (auto _ : state) {
    state.PauseTiming();
    Graph* sg = g->createFullSubGraph();
    // The order is a separate copy, so detaching nodes does not disturb the loop over it.
    std::vector<node> order = sg->nodes();
    state.ResumeTiming();
    for (node n : order)
      sg->detachNode(n);
    state.PauseTiming();
    benchmark::DoNotOptimize(sg->numberOfEdges());
    g->destroySubGraph(sg);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DetachAllNodesOfFullSubGraph)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DetachAllNodesBare(benchmark::State& state) {
  auto ends = randomEnds(LARGE_NODES, LARGE_EDGES);
  for (auto _ : state) {
    state.PauseTiming();
    auto g = std::make_unique<BareGraph>(LARGE_NODES);
    for (unsigned int e = 0; e < LARGE_EDGES; ++e) {
      g->ends.emplace_back(ends[e].first.id, ends[e].second.id);
      g->incidences[ends[e].first.id].push_back(e);
      if (ends[e].first != ends[e].second)
        g->incidences[ends[e].second.id].push_back(e);
    }
    state.ResumeTiming();
    // An edge between distinct nodes costs one search, when its first end is detached; by the
    // second it is already gone from the list.
    for (unsigned int n = 0; n < LARGE_NODES; ++n)
      g->detach(n);
    state.PauseTiming();
    g.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DetachAllNodesBare)->Unit(benchmark::kMillisecond)->Iterations(1);

// Per-node queries over a 10^6-node root (or its full sub-graph, arg 1), in
// a random order of nodes so that the caches see what a measure sees.
struct QueryFixture {
  std::unique_ptr<Graph> root;
  // Points either to the root itself or to a sub-graph of it, and is not owned here.
  Graph* target = nullptr;
  std::vector<node> order;
  QueryFixture(bool onSubGraph) : root(newGraph()) {
    root->addNodes(1000000);
    root->addEdges(randomEnds(1000000, 2000000));
    target = onSubGraph ? root->createFullSubGraph() : root.get();
    order = target->nodes();
    std::uint64_t s = 12345;
    for (std::size_t i = order.size() - 1; i > 0; --i) {
      // The low bits of a generator modulo a power of two repeat quickly, so the index comes from
      // the top 31 bits, ample for a million positions.
      s = s * 6364136223846793005ull + 1442695040888963407ull;
      std::swap(order[i], order[(s >> 33) % (i + 1)]);
    }
  }
};

void BM_ContainsNode(benchmark::State& state) {
  QueryFixture f(state.range(0) != 0);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.target->containsNode(f.order[i]));
    // Wraps around by comparison, which spares the timed loop a division.
    i = i + 1 == f.order.size() ? 0 : i + 1;
  }
}
BENCHMARK(BM_ContainsNode)->Arg(0)->Arg(1);

void BM_DegreeOf(benchmark::State& state) {
  QueryFixture f(state.range(0) != 0);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.target->degreeOf(f.order[i]));
    i = i + 1 == f.order.size() ? 0 : i + 1;
  }
}
BENCHMARK(BM_DegreeOf)->Arg(0)->Arg(1);

void BM_NeighbourNodesWalk(benchmark::State& state) {
  QueryFixture f(state.range(0) != 0);
  std::size_t i = 0;
  for (auto _ : state) {
    Iterator<node>* it = f.target->neighbourNodes(f.order[i]);
    unsigned int sum = 0;
    while (it->hasNext())
      sum += it->next().id;
    // The caller owns the iterator, so its release is part of the measured cost.
    delete it;
    benchmark::DoNotOptimize(sum);
    i = i + 1 == f.order.size() ? 0 : i + 1;
  }
}
BENCHMARK(BM_NeighbourNodesWalk)->Arg(0)->Arg(1);

// Computes the same sum as the iterator walk, but through a callback, so the two cases show what
// the iterator costs.
void BM_ForEachNeighbourWalk(benchmark::State& state) {
  QueryFixture f(state.range(0) != 0);
  std::size_t i = 0;
  for (auto _ : state) {
    unsigned int sum = 0;
    f.target->forEachNeighbour(f.order[i], [&](node m, edge) { sum += m.id; });
    benchmark::DoNotOptimize(sum);
    i = i + 1 == f.order.size() ? 0 : i + 1;
  }
}
BENCHMARK(BM_ForEachNeighbourWalk)->Arg(0)->Arg(1);

void BM_SmallSubGraphOfMillionNodeRoot(benchmark::State& state) {
  std::unique_ptr<Graph> root(newGraph());
  root->addNodes(1000000);
  root->addEdges(randomEnds(1000000, 2000000));
  std::vector<node> chosen;
  // The ids are distinct and run from 17 to 99 * 9973 + 17 = 987344, within the million nodes.
  for (unsigned int i = 0; i < 100; ++i)
    chosen.push_back(node(i * 9973 + 17));
  // Among 100 of a million nodes, two million random edges would leave about 0.02 edges on
  // average, so a path of 99 edges gives the sub-graph some content.
  for (unsigned int i = 0; i + 1 < 100; ++i)
    root->addEdge(chosen[i], chosen[i + 1]);
  for (auto _ : state) {
    std::size_t before = heapInUse();
    Graph* sg = root->inducedSubGraph(chosen);
    state.PauseTiming();
    state.counters["sub_graph_bytes"] = static_cast<double>(heapInUse() - before);
    root->destroySubGraph(sg);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SmallSubGraphOfMillionNodeRoot)->Unit(benchmark::kMicrosecond);

} // namespace
