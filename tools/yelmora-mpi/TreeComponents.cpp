// The 2-core by rake and compress: in each round, the nodes of degree at most
// 2 make paths and cycles; a path that holds a node of degree at most 1 is
// peeled whole, in one round, whatever its length. Those paths are found, and
// at the end the components of the core and of the forest too, by hooking
// and shortcutting on minimum ids (a FastSV-style search), whose rounds grow
// with the logarithm of a path's length rather than with the length.
#include "TreeComponents.h"

#include <algorithm>
#include <utility>

namespace ymr::mpi {

namespace {

// A label offered to the owner of `target`.
struct Hook {
  std::uint64_t target, value;
};

// The owned nodes and copies of their remote neighbours ("ghosts") as slots:
// owned node i is slot i, ghost g slot count + g.
class SlotGraph {
public:
  SlotGraph(Exchange& exchange, const DistributedGraph& graph)
      : exchange(exchange), graph(graph), count(graph.count()), first(graph.first()) {
    const std::uint64_t last = first + count;
    for (const std::uint64_t v : graph.neighbours)
      if (v < first || v >= last)
        ghosts.push_back(v);
    std::sort(ghosts.begin(), ghosts.end());
    ghosts.erase(std::unique(ghosts.begin(), ghosts.end()), ghosts.end());
    adjacency.resize(graph.neighbours.size());
    for (std::size_t k = 0; k < graph.neighbours.size(); ++k) {
      const std::uint64_t v = graph.neighbours[k];
      adjacency[k] = v >= first && v < last
                         ? static_cast<std::uint32_t>(v - first)
                         : static_cast<std::uint32_t>(
                               count + static_cast<std::uint64_t>(
                                           std::lower_bound(ghosts.begin(), ghosts.end(), v) -
                                           ghosts.begin()));
    }
    // Ids sorted are grouped by owner, in rank order: the order replies come in.
    Outbox<std::uint64_t> requests(exchange.size());
    for (const std::uint64_t v : ghosts)
      requests.count(graph.ownerOf(v));
    requests.allocate();
    for (const std::uint64_t v : ghosts)
      requests.put(graph.ownerOf(v), v);
    const std::vector<std::uint64_t> asked = exchange.trade(requests, &askedFrom);
    ghostStart.assign(static_cast<std::size_t>(exchange.size()) + 1, 0);
    for (const std::uint64_t v : ghosts)
      ++ghostStart[static_cast<std::size_t>(graph.ownerOf(v)) + 1];
    for (std::size_t r = 0; r + 1 < ghostStart.size(); ++r)
      ghostStart[r + 1] += ghostStart[r];
    wanted.resize(asked.size());
    for (std::size_t k = 0; k < asked.size(); ++k)
      wanted[k] = static_cast<std::uint32_t>(asked[k] - first);
  }

  std::size_t slots() const { return count + ghosts.size(); }
  std::uint64_t idOf(std::size_t slot) const {
    return slot < count ? first + slot : ghosts[slot - count];
  }

  /// Copies the owned values of `values` into the ghost slots of the ranks
  /// that hold them. One round.
  template <class T>
  void refresh(std::vector<T>& values) {
    Outbox<T> out(exchange.size());
    out.counts = askedFrom;
    out.items.resize(wanted.size());
    for (std::size_t k = 0; k < wanted.size(); ++k)
      out.items[k] = values[wanted[k]];
    const std::vector<T> in = exchange.trade(out, nullptr);
    std::copy(in.begin(), in.end(), values.begin() + static_cast<std::ptrdiff_t>(count));
  }

  /// As refresh, for values that only fall, sending only the values that
  /// changed since the last call: `sent` holds what each asking rank has
  /// (initially the owned ids, as `label` starts). One round.
  void refreshChanges(std::vector<std::uint64_t>& values, std::vector<std::uint64_t>& sent) {
    std::vector<std::vector<Hook>> changes(static_cast<std::size_t>(exchange.size()));
    for (std::size_t r = 0, k = 0; r < askedFrom.size(); ++r)
      for (std::size_t j = 0; j < askedFrom[r]; ++j, ++k) {
        const std::uint64_t v = values[wanted[k]];
        if (v != sent[k]) {
          sent[k] = v;
          changes[r].push_back({j, v});
        }
      }
    std::vector<std::size_t> from;
    const std::vector<Hook> in = exchange.trade(Outbox(changes), &from);
    for (std::size_t r = 0, k = 0; r < from.size(); ++r)
      for (std::size_t j = 0; j < from[r]; ++j, ++k)
        values[count + ghostStart[r] + in[k].target] = in[k].value;
  }

  /// For every i, the value that `values` (owned values, anywhere) has for
  /// id `targets[i]`. Two rounds; each remote id is asked once however many
  /// targets name it (most name a few roots once labels settle), at the cost
  /// of sorting the remote targets.
  template <class T>
  std::vector<T> fetch(const std::vector<std::uint64_t>& targets, const std::vector<T>& values) {
    std::vector<T> result(targets.size());
    std::vector<std::pair<std::uint64_t, std::size_t>> remote;
    for (std::size_t i = 0; i < targets.size(); ++i) {
      const std::uint64_t t = targets[i];
      if (t >= first && t < first + count)
        result[i] = values[t - first];
      else
        remote.emplace_back(t, i);
    }
    std::sort(remote.begin(), remote.end());
    // Sorted ids are grouped by owner in rank order, so the requests are put
    // in the order they travel.
    Outbox<std::uint64_t> requests(exchange.size());
    for (std::size_t j = 0; j < remote.size(); ++j)
      if (j == 0 || remote[j].first != remote[j - 1].first)
        requests.count(graph.ownerOf(remote[j].first));
    requests.allocate();
    std::vector<std::size_t> request(remote.size());
    for (std::size_t j = 0, k = 0; j < remote.size(); ++j) {
      if (j > 0 && remote[j].first != remote[j - 1].first)
        ++k;
      if (j == 0 || remote[j].first != remote[j - 1].first)
        requests.put(graph.ownerOf(remote[j].first), remote[j].first);
      request[j] = k;
    }
    std::vector<std::size_t> from;
    const std::vector<std::uint64_t> asked = exchange.trade(requests, &from);
    Outbox<T> replies(exchange.size());
    replies.counts = from;
    replies.items.resize(asked.size());
    for (std::size_t k = 0; k < asked.size(); ++k)
      replies.items[k] = values[asked[k] - first];
    const std::vector<T> answers = exchange.trade(replies, nullptr);
    for (std::size_t j = 0; j < remote.size(); ++j)
      result[remote[j].second] = answers[request[j]];
    return result;
  }

  /// Components of the graph whose edges join two slots of the same nonzero
  /// `group` (refreshed): every owned node of a nonzero group gets the least
  /// id of its component, the others their own id. Hooking the parent and the
  /// node on the least neighbouring label, then one shortcut, until nothing
  /// moves; a label only falls, and stays an id of the same component.
  std::vector<std::uint64_t> components(const std::vector<std::uint8_t>& group,
                                        std::uint64_t& rounds) {
    std::vector<std::uint64_t> label(slots());
    for (std::size_t s = 0; s < label.size(); ++s)
      label[s] = idOf(s);
    std::vector<std::uint32_t> members;
    for (std::uint32_t u = 0; u < count; ++u)
      if (group[u] != 0)
        members.push_back(u);
    const int ranks = exchange.size();
    std::vector<std::uint64_t> sent(wanted.size());
    for (std::size_t k = 0; k < wanted.size(); ++k)
      sent[k] = first + wanted[k];
    for (bool moved = true; moved;) {
      ++rounds;
      moved = false;
      refreshChanges(label, sent);
      std::vector<std::vector<Hook>> hooks(static_cast<std::size_t>(ranks));
      for (const std::uint32_t u : members) {
        std::uint64_t least = label[u];
        for (std::uint64_t k = graph.offsets[u]; k < graph.offsets[u + 1]; ++k) {
          const std::uint32_t s = adjacency[k];
          if (group[s] == group[u])
            least = std::min(least, label[s]);
        }
        if (least >= label[u])
          continue;
        const std::uint64_t parent = label[u];
        if (parent >= first && parent < first + count) {
          label[parent - first] = std::min(label[parent - first], least);
        } else {
          hooks[static_cast<std::size_t>(graph.ownerOf(parent))].push_back({parent, least});
        }
        label[u] = least;
        moved = true;
      }
      for (const auto& [target, value] : exchange.trade(Outbox(hooks), nullptr)) {
        std::uint64_t& l = label[target - first];
        if (value < l) {
          l = value;
          moved = true;
        }
      }
      std::vector<std::uint64_t> parents;
      std::vector<std::uint32_t> asking;
      for (const std::uint32_t u : members) {
        const std::uint64_t parent = label[u];
        if (parent == first + u)
          continue;
        if (parent >= first && parent < first + count) {
          const std::uint64_t grand = label[parent - first];
          if (grand < label[u]) {
            label[u] = grand;
            moved = true;
          }
        } else {
          parents.push_back(parent);
          asking.push_back(u);
        }
      }
      const std::vector<std::uint64_t> grands = fetch(parents, label);
      for (std::size_t i = 0; i < asking.size(); ++i)
        if (grands[i] < label[asking[i]]) {
          label[asking[i]] = grands[i];
          moved = true;
        }
      moved = exchange.any(moved);
    }
    label.resize(count);
    return label;
  }

  Exchange& exchange;
  const DistributedGraph& graph;
  const std::uint64_t count;
  const std::uint64_t first;
  std::vector<std::uint64_t> ghosts;    ///< remote neighbours' ids, sorted
  std::vector<std::uint32_t> adjacency; ///< graph.neighbours as slots
  std::vector<std::size_t> askedFrom;   ///< per rank: how many of `wanted` it asked for
  std::vector<std::uint32_t> wanted;    ///< owned nodes that other ranks copy, by rank
  std::vector<std::size_t> ghostStart;  ///< per rank: its first ghost
};

} // namespace

std::vector<std::uint64_t> treeComponents(Exchange& exchange, const DistributedGraph& graph,
                                          TreeComponentsCost& cost) {
  SlotGraph slots(exchange, graph);
  const std::uint64_t count = graph.count();
  const std::uint64_t first = graph.first();
  std::vector<std::uint8_t> alive(slots.slots(), 1);
  std::vector<std::uint64_t> degree(count);
  for (std::uint64_t u = 0; u < count; ++u)
    degree[u] = graph.offsets[u + 1] - graph.offsets[u];

  // What a round needs of each node: 0 peeled, 1 kept for now, 2 of degree
  // 2 (a link of a path), 3 of degree at most 1 (a leaf).
  enum : std::uint8_t { PEELED = 0, KEPT = 1, LINK = 2, LEAF = 3 };
  std::vector<std::uint8_t> state(slots.slots());
  for (;;) {
    bool leaves = false;
    for (std::uint64_t u = 0; u < count; ++u) {
      state[u] = alive[u] == 0 ? PEELED : degree[u] <= 1 ? LEAF : degree[u] == 2 ? LINK : KEPT;
      leaves = leaves || state[u] == LEAF;
    }
    if (!exchange.any(leaves))
      break;
    ++cost.peelRounds;
    slots.refresh(state);
    std::vector<std::uint8_t> group(slots.slots());
    for (std::size_t s = 0; s < group.size(); ++s)
      group[s] = state[s] >= LINK ? 1 : 0;
    const std::vector<std::uint64_t> path = slots.components(group, cost.hookingRounds);
    // A path with a leaf in it goes: its least id learns of the leaf, then
    // every member asks its least id.
    std::vector<std::uint8_t> hasLeaf(count, 0);
    std::vector<std::vector<std::uint64_t>> tell(static_cast<std::size_t>(exchange.size()));
    for (std::uint64_t u = 0; u < count; ++u) {
      if (state[u] != LEAF)
        continue;
      if (path[u] >= first && path[u] < first + count)
        hasLeaf[path[u] - first] = 1;
      else
        tell[static_cast<std::size_t>(graph.ownerOf(path[u]))].push_back(path[u]);
    }
    for (const std::uint64_t root : exchange.trade(Outbox(tell), nullptr))
      hasLeaf[root - first] = 1;
    std::vector<std::uint64_t> roots;
    std::vector<std::uint64_t> members;
    for (std::uint64_t u = 0; u < count; ++u)
      if (state[u] >= LINK) {
        roots.push_back(path[u]);
        members.push_back(u);
      }
    const std::vector<std::uint8_t> peel = slots.fetch(roots, hasLeaf);
    for (std::size_t i = 0; i < members.size(); ++i)
      if (peel[i] != 0)
        alive[members[i]] = 0;
    slots.refresh(alive);
    for (std::uint64_t u = 0; u < count; ++u) {
      if (alive[u] == 0)
        continue;
      std::uint64_t d = 0;
      for (std::uint64_t k = graph.offsets[u]; k < graph.offsets[u + 1]; ++k)
        d += alive[slots.adjacency[k]];
      degree[u] = d;
    }
  }

  // Components of the core (group 1) and of the forest (group 2) at once:
  // no edge joins the two groups.
  std::vector<std::uint8_t> group(slots.slots());
  for (std::size_t s = 0; s < group.size(); ++s)
    group[s] = alive[s] != 0 ? 1 : 2;
  const std::vector<std::uint64_t> component = slots.components(group, cost.hookingRounds);

  // A component's least id is its root; roots are owned in id order, so a
  // prefix sum over the ranks numbers them by first appearance.
  std::uint64_t coreRoots = 0, forestRoots = 0;
  for (std::uint64_t u = 0; u < count; ++u)
    if (component[u] == first + u)
      ++(alive[u] != 0 ? coreRoots : forestRoots);
  std::uint64_t nextCore = exchange.exclusiveSum(coreRoots);
  const std::uint64_t coreComponents = exchange.sum(coreRoots);
  std::uint64_t nextTree =
      exchange.exclusiveSum(forestRoots) + std::max<std::uint64_t>(coreComponents, 1);
  std::vector<std::uint64_t> number(count);
  std::vector<std::uint64_t> roots;
  for (std::uint64_t u = 0; u < count; ++u) {
    if (component[u] == first + u)
      number[u] = alive[u] != 0 ? nextCore++ : nextTree++;
    roots.push_back(component[u]);
  }
  cost.coreNodes = 0;
  for (std::uint64_t u = 0; u < count; ++u)
    cost.coreNodes += alive[u];
  cost.coreNodes = exchange.sum(cost.coreNodes);
  return slots.fetch(roots, number);
}

} // namespace ymr::mpi
