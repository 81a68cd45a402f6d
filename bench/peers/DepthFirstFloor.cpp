// The measure's own algorithm on bare arrays: what the plug-in's run would
// cost with nothing of the framework in between. The same depth-first
// stripping in the same order (nodes by id, each node's neighbours in edge
// order, a node's degree tested in post-order), the same second pass along
// chains, then the components of the core and of the forest, each numbered by
// its first node, over a compressed adjacency with a bit per removed edge.
// The walk is a chain of dependent reads, one node's entries naming the next
// node to read, so on a graph much larger than the caches it is bound by
// memory latency however the graph is stored; the limit's queue-driven peel
// is not. Usage: depth-first-floor FILE [VALUES]; prints load_s, compute_s
// and walk_s (the first pass alone), and writes the values file when VALUES
// is given.
#include "PeerCommon.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct Adjacency {
  std::vector<std::uint32_t> first; // node v's entries are [first[v], first[v + 1])
  std::vector<std::uint32_t> other; // the other end of each entry (v itself for a loop)
  std::vector<std::uint32_t> edge;  // the edge of each entry
};

// Each node's entries in edge order, a loop twice (the plug-in's walk lists
// it once; the second entry is passed over below).
Adjacency adjacencyOf(const peers::EdgeList& g) {
  Adjacency a;
  a.first.assign(std::size_t(g.nodes) + 1, 0);
  for (const auto& [u, v] : g.edges) {
    ++a.first[u + 1];
    ++a.first[v + 1];
  }
  for (std::uint32_t v = 0; v < g.nodes; ++v)
    a.first[v + 1] += a.first[v];
  a.other.resize(a.first.back());
  a.edge.resize(a.first.back());
  std::vector<std::uint32_t> next(a.first.begin(), a.first.end() - 1);
  for (std::uint32_t e = 0; e < g.edges.size(); ++e) {
    const auto [u, v] = g.edges[e];
    a.other[next[u]] = v;
    a.edge[next[u]++] = e;
    a.other[next[v]] = u;
    a.edge[next[v]++] = e;
  }
  return a;
}

class Stripping {
public:
  Stripping(const peers::EdgeList& g, const Adjacency& a)
      : a(a), degree(peers::degrees(g)), removedEdge(g.edges.size(), 0), inCore(g.nodes, 1),
        visited(g.nodes, 0) {}

  void depthFirst() {
    struct Frame {
      std::uint32_t n;
      std::uint32_t unvisited;
    };
    std::vector<Frame> path;
    std::vector<std::uint32_t> pending;
    path.reserve(inCore.size());
    const auto enter = [&](std::uint32_t m) {
      visited[m] = 1;
      const std::size_t begin = pending.size();
      forEachNeighbour(m, [&](std::uint32_t other) { pending.push_back(other); });
      std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(begin), pending.end());
      path.push_back(Frame{m, static_cast<std::uint32_t>(pending.size() - begin)});
    };
    for (std::uint32_t start = 0; start < inCore.size(); ++start) {
      if (visited[start])
        continue;
      enter(start);
      while (!path.empty()) {
        if (path.back().unvisited != 0) {
          --path.back().unvisited;
          const std::uint32_t m = pending.back();
          pending.pop_back();
          if (!visited[m])
            enter(m);
          continue;
        }
        const std::uint32_t top = path.back().n;
        path.pop_back();
        if (degree[top] <= 1)
          remove(top);
      }
    }
  }

  void chains() {
    for (std::uint32_t n = 0; n < inCore.size(); ++n) {
      std::uint32_t at = n;
      while (inCore[at] && degree[at] == 1) {
        std::uint32_t next = at;
        forEachNeighbour(at, [&](std::uint32_t other) { next = other; });
        remove(at);
        at = next;
      }
    }
  }

  const std::vector<char>& core() const { return inCore; }

private:
  // The present edges of n, a loop once.
  template <typename F>
  void forEachNeighbour(std::uint32_t n, F&& f) const {
    for (std::uint32_t i = a.first[n]; i < a.first[n + 1]; ++i) {
      if (removedEdge[a.edge[i]])
        continue;
      if (a.other[i] == n && i + 1 < a.first[n + 1] && a.edge[i + 1] == a.edge[i])
        ++i;
      f(a.other[i]);
    }
  }
  void remove(std::uint32_t n) {
    for (std::uint32_t i = a.first[n]; i < a.first[n + 1]; ++i) {
      if (removedEdge[a.edge[i]])
        continue;
      removedEdge[a.edge[i]] = 1;
      --degree[n];
      --degree[a.other[i]];
    }
    inCore[n] = 0;
  }

  const Adjacency& a;
  std::vector<std::uint32_t> degree;
  std::vector<char> removedEdge;
  std::vector<char> inCore;
  std::vector<char> visited;
};

// Components of each part (edges within it), numbered by their first node.
std::vector<double> numberParts(const Adjacency& a, const std::vector<char>& inCore,
                                std::uint64_t& coreCount, std::uint64_t& forestCount) {
  const std::uint32_t n = static_cast<std::uint32_t>(inCore.size());
  std::vector<double> number(n, -1.0);
  std::vector<std::uint32_t> frontier;
  std::uint64_t next[2] = {0, 0};
  for (std::uint32_t start = 0; start < n; ++start) {
    if (number[start] >= 0)
      continue;
    const std::size_t part = inCore[start] != 0 ? 1 : 0;
    const double mine = static_cast<double>(next[part]++);
    number[start] = mine;
    frontier.assign(1, start);
    while (!frontier.empty()) {
      const std::uint32_t v = frontier.back();
      frontier.pop_back();
      for (std::uint32_t i = a.first[v]; i < a.first[v + 1]; ++i) {
        const std::uint32_t w = a.other[i];
        if ((inCore[w] != 0 ? 1u : 0u) == part && number[w] < 0) {
          number[w] = mine;
          frontier.push_back(w);
        }
      }
    }
  }
  coreCount = next[1];
  forestCount = next[0];
  return number;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2)
    peers::fail("usage: depth-first-floor FILE [VALUES]");
  const double t0 = peers::seconds();
  const peers::EdgeList list = peers::readEdgeList(argv[1]);
  const Adjacency adjacency = adjacencyOf(list);
  const double t1 = peers::seconds();

  Stripping stripping(list, adjacency);
  stripping.depthFirst();
  const double walked = peers::seconds();
  stripping.chains();
  std::uint64_t coreCount = 0;
  std::uint64_t forestCount = 0;
  const std::vector<double> number =
      numberParts(adjacency, stripping.core(), coreCount, forestCount);
  const std::vector<double> values = peers::combine(stripping.core(), number, coreCount);
  const double t2 = peers::seconds();

  if (argc > 2)
    peers::writeValues(argv[2], values, coreCount, forestCount);
  std::printf("{\"tool\":\"depth-first-floor\",\"load_s\":%.6f,\"compute_s\":%.6f,"
              "\"walk_s\":%.6f,\"core_comps\":%llu,\"forest_comps\":%llu}\n",
              t1 - t0, t2 - t1, walked - t1, static_cast<unsigned long long>(coreCount),
              static_cast<unsigned long long>(forestCount));
  return 0;
}
