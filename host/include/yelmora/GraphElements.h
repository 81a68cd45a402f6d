// node and edge: the 32-bit element ids of the framework's graphs.
#ifndef YELMORA_GRAPHELEMENTS_H
#define YELMORA_GRAPHELEMENTS_H

#include <cstddef>
#include <functional>

namespace ymr {

/// The id that no element ever has; a default-built node or edge holds it,
/// and the tables keyed by id mark an empty slot or an empty range with it.
constexpr unsigned int INVALID_ID = 4294967295u;

/// A node id. Ids of a graph built by additions are dense from 0 and never
/// reused after a removal.
struct node {
  unsigned int id;
  constexpr node() : id(INVALID_ID) {}
  constexpr explicit node(unsigned int id) : id(id) {}
  constexpr bool isValid() const { return id != INVALID_ID; }
  friend constexpr bool operator==(node a, node b) { return a.id == b.id; }
  friend constexpr bool operator!=(node a, node b) { return a.id != b.id; }
  friend constexpr bool operator<(node a, node b) { return a.id < b.id; }
};

/// An edge id; same rules as node.
struct edge {
  unsigned int id;
  constexpr edge() : id(INVALID_ID) {}
  constexpr explicit edge(unsigned int id) : id(id) {}
  constexpr bool isValid() const { return id != INVALID_ID; }
  friend constexpr bool operator==(edge a, edge b) { return a.id == b.id; }
  friend constexpr bool operator!=(edge a, edge b) { return a.id != b.id; }
  friend constexpr bool operator<(edge a, edge b) { return a.id < b.id; }
};

} // namespace ymr

namespace std {
template <>
struct hash<ymr::node> {
  size_t operator()(ymr::node n) const noexcept { return hash<unsigned int>()(n.id); }
};
template <>
struct hash<ymr::edge> {
  size_t operator()(ymr::edge e) const noexcept { return hash<unsigned int>()(e.id); }
};
} // namespace std

#endif // YELMORA_GRAPHELEMENTS_H
