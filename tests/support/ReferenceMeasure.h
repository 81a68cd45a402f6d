// A plain, independent computation of the connected-and-tree component
// measure on an edge list, and a comparison of measured values against it up
// to the numbering of components.
#ifndef YELMORA_TESTS_REFERENCEMEASURE_H
#define YELMORA_TESTS_REFERENCEMEASURE_H

#include <algorithm>
#include <cstddef>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace reference {

/// Nodes are 0..nodeCount-1; an edge is a pair of node indices, loops and
/// parallel edges allowed, direction ignored.
using EdgeList = std::vector<std::pair<unsigned int, unsigned int>>;

/// The split of a graph into core and forest, with components of each.
struct Measure {
  /// Whether the node survives peeling (degree as edge ends: a loop counts 2).
  std::vector<bool> inCore;
  /// Component index within the node's own family (core or forest), numbered
  /// by the first node index of each component.
  std::vector<unsigned int> component;
  unsigned int coreComponents = 0;
  unsigned int forestComponents = 0;
};

namespace detail {
inline unsigned int findRoot(std::vector<unsigned int>& parent, unsigned int x) {
  while (parent[x] != x)
    x = parent[x] = parent[parent[x]];
  return x;
}
} // namespace detail

/// Peels nodes of degree 0 or 1 with a work list until none is left, then
/// finds components of the survivors and of the peeled nodes by union-find.
inline Measure connectedTreeComponents(unsigned int nodeCount, const EdgeList& edges) {
  std::vector<unsigned int> degree(nodeCount, 0);
  std::vector<std::vector<unsigned int>> incident(nodeCount);
  for (std::size_t e = 0; e < edges.size(); ++e) {
    ++degree[edges[e].first];
    ++degree[edges[e].second];
    incident[edges[e].first].push_back(static_cast<unsigned int>(e));
    if (edges[e].second != edges[e].first)
      incident[edges[e].second].push_back(static_cast<unsigned int>(e));
  }
  Measure m;
  m.inCore.assign(nodeCount, true);
  std::vector<bool> queued(nodeCount, false);
  std::vector<unsigned int> work;
  for (unsigned int v = 0; v < nodeCount; ++v)
    if (degree[v] <= 1) {
      work.push_back(v);
      queued[v] = true;
    }
  while (!work.empty()) {
    const unsigned int v = work.back();
    work.pop_back();
    m.inCore[v] = false;
    for (unsigned int e : incident[v]) {
      const unsigned int w = edges[e].first == v ? edges[e].second : edges[e].first;
      if (w == v || !m.inCore[w])
        continue;
      if (--degree[w] <= 1 && !queued[w]) {
        queued[w] = true;
        work.push_back(w);
      }
    }
  }
  std::vector<unsigned int> parent(nodeCount);
  std::iota(parent.begin(), parent.end(), 0u);
  for (const auto& [a, b] : edges)
    if (m.inCore[a] == m.inCore[b])
      parent[detail::findRoot(parent, a)] = detail::findRoot(parent, b);
  m.component.assign(nodeCount, 0);
  std::map<unsigned int, unsigned int> coreNumber, forestNumber;
  for (unsigned int v = 0; v < nodeCount; ++v) {
    auto& numbers = m.inCore[v] ? coreNumber : forestNumber;
    const unsigned int root = detail::findRoot(parent, v);
    auto found = numbers.emplace(root, static_cast<unsigned int>(numbers.size())).first;
    m.component[v] = found->second;
  }
  m.coreComponents = static_cast<unsigned int>(coreNumber.size());
  m.forestComponents = static_cast<unsigned int>(forestNumber.size());
  return m;
}

/// Empty when `values` (one per node index) fit `m`: core nodes hold exactly
/// the numbers 0..k-1 for their k components, forest nodes exactly
/// base..base+f-1 for their f components with base = max(k, 1) (one past the
/// largest core number, which counts as 0 when there is no core), and two
/// nodes share a value exactly when they share family and component.
/// Otherwise a description of the first mismatch.
inline std::string compare(const std::vector<double>& values, const Measure& m) {
  std::ostringstream out;
  if (values.size() != m.inCore.size()) {
    out << values.size() << " values for " << m.inCore.size() << " nodes";
    return out.str();
  }
  const double base = std::max(1.0, static_cast<double>(m.coreComponents));
  std::map<std::pair<bool, unsigned int>, double> valueOf;
  std::map<double, std::pair<bool, unsigned int>> ownerOf;
  for (std::size_t v = 0; v < values.size(); ++v) {
    const std::pair<bool, unsigned int> key(m.inCore[v], m.component[v]);
    const double value = values[v];
    const double low = m.inCore[v] ? 0.0 : base;
    const double count = m.inCore[v] ? m.coreComponents : m.forestComponents;
    if (!(value >= low && value < low + count) ||
        value != static_cast<double>(static_cast<long long>(value))) {
      out << "node " << v << " (" << (m.inCore[v] ? "core" : "forest") << ") has value " << value
          << ", outside the integers of [" << low << ", " << low + count << ")";
      return out.str();
    }
    auto known = valueOf.emplace(key, value).first;
    if (known->second != value) {
      out << "node " << v << " has value " << value << ", another node of its component "
          << known->second;
      return out.str();
    }
    auto owner = ownerOf.emplace(value, key).first;
    if (owner->second != key) {
      out << "node " << v << " shares value " << value << " with another component";
      return out.str();
    }
  }
  return std::string();
}

} // namespace reference

#endif // YELMORA_TESTS_REFERENCEMEASURE_H
