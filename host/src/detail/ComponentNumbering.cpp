// ComponentNumbering: the connected components of a store or a view, by a
// breadth-first walk on one thread or by a lock-free union over the bulk
// threads, with the same numbers either way.
#include "ComponentNumbering.h"

#include <yelmora/BulkThreads.h>
#include <yelmora/detail/HugePages.h>

#include <algorithm>
#include <utility>

namespace ymr {
namespace detail {

namespace {

using NodeSlot = IncidenceStore::NodeSlot;
// A node's block as the numbering walks it: the other ends and the edges.
struct Entries {
  const node* others;
  const edge* edges;
  unsigned int size;
};

/// A node's component number or position not given yet. Real ones stay below
/// the node count, itself below 2^32 - 1, so it also starts a running minimum.
constexpr unsigned int UNSET = 4294967295u;

// The one-thread numbering of the nodes `list`: a breadth-first walk by id
// below `span` over the blocks that blockOf(id) gives (Entries, with
// `prefetch(id)` asking for what blockOf reads), counting the entries with
// keep(other, e).
template <typename BlockOf, typename Prefetch, typename Keep>
unsigned int numberByBreadth(const std::vector<node>& list, std::vector<unsigned int>& component,
                             std::vector<unsigned int>& frontier, std::size_t span,
                             const BlockOf& blockOf, const Prefetch& prefetch, const Keep& keep) {
  // The numbers go by id first, in an array of the id span, so that a
  // neighbour costs one random read (its number) rather than two (its record
  // for the position, then the number); the frontier holds ids. The records
  // and blocks of the nodes a little ahead in the frontier are fetched early,
  // since every one of them is a likely cache miss.
  frontier.resize(list.size());
  std::vector<unsigned int>& byId = component;
  byId.assign(span, UNSET);
  constexpr std::size_t AHEAD = 8;
  unsigned int components = 0;
  for (std::size_t start = 0; start < list.size(); ++start) {
    const unsigned int first = list[start].id;
    if (byId[first] != UNSET)
      continue;
    byId[first] = components;
    frontier[0] = first;
    std::size_t tail = 1;
    for (std::size_t head = 0; head < tail; ++head) {
      if (head + 2 * AHEAD < tail)
        prefetch(frontier[head + 2 * AHEAD]);
      if (head + AHEAD < tail)
        __builtin_prefetch(blockOf(frontier[head + AHEAD]).others);
      const unsigned int id = frontier[head];
      const Entries block = blockOf(id);
      for (unsigned int i = 0; i < block.size; ++i) {
        const unsigned int other = block.others[i].id;
        // A view's test is asked first: it reads fewer bytes than the numbers.
        if (keep(block.others[i], block.edges[i]) && byId[other] == UNSET) {
          byId[other] = components;
          frontier[tail++] = other;
        }
      }
    }
    ++components;
  }
  for (std::size_t i = 0; i < list.size(); ++i)
    frontier[i] = byId[list[i].id];
  component.swap(frontier);
  frontier.resize(component.size());
  return components;
}

// The one-thread numbering of the nodes `list`, few against their id span:
// by position, a neighbour's position found among the nodes sorted by id,
// so that nothing of the id span's size is written. blockOf and keep as for
// numberByBreadth().
template <typename BlockOf, typename Keep>
unsigned int numberByPosition(const std::vector<node>& list, std::vector<unsigned int>& component,
                              std::vector<unsigned int>& frontier, const BlockOf& blockOf,
                              const Keep& keep) {
  std::vector<std::pair<unsigned int, unsigned int>> byId(list.size());
  for (std::size_t i = 0; i < list.size(); ++i)
    byId[i] = {list[i].id, static_cast<unsigned int>(i)};
  std::sort(byId.begin(), byId.end());
  const auto positionOf = [&byId](unsigned int id) {
    return std::lower_bound(byId.begin(), byId.end(), std::make_pair(id, 0u))->second;
  };
  component.assign(list.size(), UNSET);
  frontier.resize(list.size());
  unsigned int components = 0;
  for (std::size_t start = 0; start < list.size(); ++start) {
    if (component[start] != UNSET)
      continue;
    component[start] = components;
    frontier[0] = static_cast<unsigned int>(start);
    std::size_t tail = 1;
    for (std::size_t head = 0; head < tail; ++head) {
      const Entries block = blockOf(list[frontier[head]].id);
      for (unsigned int i = 0; i < block.size; ++i) {
        if (!keep(block.others[i], block.edges[i]))
          continue;
        const unsigned int pos = positionOf(block.others[i].id);
        if (component[pos] == UNSET) {
          component[pos] = components;
          frontier[tail++] = pos;
        }
      }
    }
    ++components;
  }
  return components;
}

// Lock-free union-find over a parent array shared by threads: every root
// is the smallest id of its tree, since a root is only ever hooked under a
// smaller one. The relaxed path halving may lose a race, which costs a
// later step, never a wrong root.
unsigned int findRoot(unsigned int* parent, unsigned int x) {
  for (;;) {
    unsigned int p = __atomic_load_n(parent + x, __ATOMIC_RELAXED);
    if (p == x)
      return x;
    const unsigned int grand = __atomic_load_n(parent + p, __ATOMIC_RELAXED);
    if (grand != p)
      __atomic_compare_exchange_n(parent + x, &p, grand, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED);
    x = grand;
  }
}

// findRoot() once every union is done: the trees only shorten then, and
// every value a halving stores, here or on another thread, is an ancestor,
// so that a plain store does what the exchange did.
unsigned int findSettledRoot(unsigned int* parent, unsigned int x) {
  for (;;) {
    const unsigned int p = __atomic_load_n(parent + x, __ATOMIC_RELAXED);
    if (p == x)
      return x;
    const unsigned int grand = __atomic_load_n(parent + p, __ATOMIC_RELAXED);
    if (grand != p)
      __atomic_store_n(parent + x, grand, __ATOMIC_RELAXED);
    x = grand;
  }
}

void unite(unsigned int* parent, unsigned int a, unsigned int b) {
  for (;;) {
    a = findRoot(parent, a);
    b = findRoot(parent, b);
    if (a == b)
      return;
    if (a < b)
      std::swap(a, b);
    unsigned int expected = a;
    if (__atomic_compare_exchange_n(parent + a, &expected, b, false, __ATOMIC_RELAXED,
                                    __ATOMIC_RELAXED))
      return;
  }
}

// The numbering of the nodes `list` by union over node ids below `span`, in
// `parts` over the bulk threads; forEachOther(id, f) calls f(other id) for
// each incidence of node `id`.
template <typename Walk>
unsigned int numberByUnion(const std::vector<node>& list, std::vector<unsigned int>& component,
                           std::vector<unsigned int>& frontier, unsigned int parts,
                           std::size_t span, const Walk& forEachOther) {
  // The components as trees over the id span, then their numbers in the
  // order of their first node: the same numbers as the one-thread walk.
  // `rootOf` holds each position's root, and the id array its root's first
  // position. Both are written whole by the parts below, which also share
  // the first touch of their pages (`frontier`, which a caller may keep
  // for another numbering, would be filled on one thread first).
  (void)frontier;
  const std::size_t count = list.size();
  std::vector<unsigned int, UntouchedAllocator<unsigned int>> byId(span);
  unsigned int* parent = byId.data();
  std::vector<unsigned int, UntouchedAllocator<unsigned int>> rootOf(count);
  component.resize(count);
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, span);
    for (std::size_t id = range.first; id < range.second; ++id)
      parent[id] = static_cast<unsigned int>(id);
  });
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, count);
    for (std::size_t i = range.first; i < range.second; ++i) {
      const unsigned int n = list[i].id;
      forEachOther(n, [&](unsigned int other) {
        if (other < n) // each edge once, from its larger end
          unite(parent, n, other);
      });
    }
  });
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, count);
    for (std::size_t i = range.first; i < range.second; ++i)
      rootOf[i] = findSettledRoot(parent, list[i].id);
  });
  unsigned int* first = parent; // the trees are done with
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, span);
    std::fill(first + range.first, first + range.second, UNSET);
  });
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, count);
    for (std::size_t i = range.first; i < range.second; ++i) {
      unsigned int* at = first + rootOf[i];
      unsigned int seen = __atomic_load_n(at, __ATOMIC_RELAXED);
      const unsigned int pos = static_cast<unsigned int>(i);
      while (pos < seen && !__atomic_compare_exchange_n(at, &seen, pos, false, __ATOMIC_RELAXED,
                                                        __ATOMIC_RELAXED)) {
      }
    }
  });
  // Each part numbers the first nodes in its range, starting after those
  // of the parts before it; then every node takes its first node's number.
  std::vector<unsigned int> firsts(parts + 1, 0);
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, count);
    unsigned int found = 0;
    for (std::size_t i = range.first; i < range.second; ++i)
      found += first[rootOf[i]] == i ? 1 : 0;
    firsts[part + 1] = found;
  });
  for (unsigned int part = 0; part < parts; ++part)
    firsts[part + 1] += firsts[part];
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, count);
    unsigned int next = firsts[part];
    for (std::size_t i = range.first; i < range.second; ++i)
      if (first[rootOf[i]] == i)
        component[i] = next++;
  });
  runParts(parts, [&](unsigned int part) {
    const auto range = shareOf(part, parts, count);
    for (std::size_t i = range.first; i < range.second; ++i) {
      const unsigned int at = first[rootOf[i]];
      if (at != i)
        component[i] = component[at];
    }
  });
  return firsts[parts];
}

} // namespace

unsigned int numberComponents(const IncidenceStore& store, std::vector<unsigned int>& component,
                              std::vector<unsigned int>& frontier) {
  const std::vector<node>& list = store.nodes();
  const NodeSlot* slots = store.denseNodeSlots();
  const node* arena = store.arenaOthers();
  const edge* arenaEdges = store.arenaEdges();
  frontier.resize(list.size());
  unsigned int components = 0;
  if (slots == nullptr) {
    // Sparse records: numbers by position, a neighbour's record giving its
    // position. Each node enters the frontier once, so one array of the
    // node count serves every component in turn; loops need no test, their
    // other end is numbered already.
    component.assign(list.size(), UNSET);
    for (std::size_t start = 0; start < list.size(); ++start) {
      if (component[start] != UNSET)
        continue;
      component[start] = components;
      frontier[0] = static_cast<unsigned int>(start);
      std::size_t tail = 1;
      for (std::size_t head = 0; head < tail; ++head) {
        const NodeSlot* slot = store.nodeSlot(list[frontier[head]]);
        const node* block = arena + slot->offset;
        for (unsigned int i = 0; i < slot->size; ++i) {
          const unsigned int pos = store.nodeSlot(block[i])->pos;
          if (component[pos] == UNSET) {
            component[pos] = components;
            frontier[tail++] = pos;
          }
        }
      }
      ++components;
    }
    return components;
  }
  const unsigned int parts = bulkParts(list.size() + store.incidenceEntries());
  if (parts > 1)
    return numberByUnion(list, component, frontier, parts, store.denseNodeSpan(),
                         [slots, arena](unsigned int n, auto&& f) {
                           const NodeSlot& slot = slots[n];
                           const node* block = arena + slot.offset;
                           for (unsigned int k = 0; k < slot.size; ++k)
                             f(block[k].id);
                         });
  return numberByBreadth(
      list, component, frontier, store.denseNodeSpan(),
      [slots, arena, arenaEdges](unsigned int id) {
        return Entries{arena + slots[id].offset, arenaEdges + slots[id].offset, slots[id].size};
      },
      [slots](unsigned int id) { __builtin_prefetch(slots + id); },
      [](node, const edge&) { return true; });
}

unsigned int numberComponents(const IncidenceView& view, std::vector<unsigned int>& component,
                              std::vector<unsigned int>& frontier) {
  const unsigned int parts = bulkParts(view.numberOfNodes() + view.incidenceEntries());
  if (parts > 1)
    return numberByUnion(view.nodes(), component, frontier, parts, view.nodeSpan(),
                         [&view](unsigned int n, auto&& f) {
                           view.forEachIncidence(node(n), [&f](node other, edge) { f(other.id); });
                         });
  // On one thread, the walk of a store over the source's blocks, passing
  // over the edges the view lacks. What is left of a large graph after
  // most of its nodes left is numbered without an array of the id span.
  const auto blockOf = [&view](unsigned int id) {
    const IncidenceView::Block block = view.blockOf(node(id));
    return Entries{block.others, block.edges, block.size};
  };
  const auto keep = [&view, noted = view.coversWholeBlocks()](node other, const edge& e) {
    return view.holds(other, e, noted);
  };
  if (view.numberOfNodes() + view.incidenceEntries() < view.nodeSpan() / 64)
    return numberByPosition(view.nodes(), component, frontier, blockOf, keep);
  return numberByBreadth(
      view.nodes(), component, frontier, view.nodeSpan(), blockOf,
      [&view](unsigned int id) { view.prefetchRecord(node(id)); }, keep);
}

unsigned int numberComponents(const GraphStorage& storage, std::vector<unsigned int>& component,
                              std::vector<unsigned int>& frontier) {
  if (storage.isView())
    return numberComponents(storage.viewed(), component, frontier);
  return numberComponents(storage.store(), component, frontier);
}

} // namespace detail
} // namespace ymr
