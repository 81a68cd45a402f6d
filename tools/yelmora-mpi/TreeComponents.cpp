// The 2-core by rake and compress: in each round, the nodes of degree at most
// 2 make paths and cycles; a path that holds a node of degree at most 1 is
// peeled whole, in one round, whatever its length. Those paths are found, and
// at the end the components of the core and of the forest too, by hooking
// and shortcutting on minimum ids (a FastSV-style search), whose rounds grow
// with the logarithm of a path's length rather than with the length.
#include "TreeComponents.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace ymr::mpi {

namespace {

// A label offered to the owner of `target`.
struct Hook {
  std::uint64_t target, value;
};

// The owner of an id in O(1): the ids fall in 2^k buckets of equal width,
// each bucket holding the owner of its first id; the owner of an id is that
// of its bucket, or one of the next ranks whose shares start within it.
class OwnerTable {
public:
  explicit OwnerTable(const std::vector<std::uint64_t>& starts) : starts(starts) {
    const std::uint64_t nodes = starts.back();
    while ((nodes >> shift) >= BUCKETS)
      ++shift;
    for (std::uint64_t b = 0; b <= (nodes >> shift); ++b) {
      const std::uint64_t id = b << shift;
      bucket.push_back(static_cast<std::uint32_t>(
          std::upper_bound(starts.begin() + 1, starts.end() - 1, id) - (starts.begin() + 1)));
    }
  }
  std::uint32_t operator()(std::uint64_t id) const {
    std::uint32_t owner = bucket[id >> shift];
    while (owner + 2 < starts.size() && starts[owner + 1] <= id)
      ++owner;
    return owner;
  }

private:
  static constexpr std::uint64_t BUCKETS = 1 << 12;
  const std::vector<std::uint64_t>& starts;
  std::vector<std::uint32_t> bucket;
  int shift = 0;
};

// A map from labels (never 0: a label's top byte holds a nonzero group) to
// values, by open addressing: a look-up is about one cache miss, where a
// binary search of a sorted list of a million is twenty. Holds up to `items`
// keys, at most 3/4 full.
template <class Value>
class LabelMap {
public:
  explicit LabelMap(std::size_t items) {
    std::size_t size = 16;
    while (size * 3 < items * 4)
      size *= 2;
    keys.assign(size, 0);
    values.resize(size);
    mask = size - 1;
  }
  /// The value of `key`, inserted as `value` if it is not there yet.
  Value& at(std::uint64_t key, Value value) {
    std::size_t i = home(key);
    while (keys[i] != 0 && keys[i] != key)
      i = (i + 1) & mask;
    if (keys[i] == 0) {
      keys[i] = key;
      values[i] = value;
    }
    return values[i];
  }
  /// The value of `key`, or null.
  const Value* find(std::uint64_t key) const {
    for (std::size_t i = home(key); keys[i] != 0; i = (i + 1) & mask)
      if (keys[i] == key)
        return &values[i];
    return nullptr;
  }

private:
  std::size_t home(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15u) >> 20) & mask;
  }
  std::vector<std::uint64_t> keys;
  std::vector<Value> values;
  std::size_t mask = 0;
};

// The owned nodes and copies of their remote neighbours ("ghosts") as slots:
// owned node i is slot i, ghost g slot count + g.
class SlotGraph {
public:
  SlotGraph(Exchange& exchange, const DistributedGraph& graph)
      : exchange(exchange), graph(graph), count(graph.count()), first(graph.first()),
        ownerOf(graph.starts) {
    std::uint64_t widest = 0;
    for (std::size_t r = 0; r + 1 < graph.starts.size(); ++r)
      widest = std::max(widest, graph.starts[r + 1] - graph.starts[r]);
    seen.assign(widest, UNSEEN);
    // The remote ends grouped by owner, then each owner's ids told apart by
    // a table of its share of the ids: an array of n/P entries that stays in
    // cache far better than a search of the sorted ghosts per end.
    const std::uint64_t last = first + count;
    const std::vector<std::uint64_t>& ends = graph.neighbours;
    adjacency.resize(ends.size());
    std::vector<std::size_t> groupStart(static_cast<std::size_t>(exchange.size()) + 1, 0);
    std::vector<std::uint32_t> ownerOfEnd(ends.size());
    for (std::size_t k = 0; k < ends.size(); ++k) {
      const std::uint64_t v = ends[k];
      if (v >= first && v < last) {
        adjacency[k] = static_cast<std::uint32_t>(v - first);
      } else {
        ownerOfEnd[k] = ownerOf(v);
        ++groupStart[ownerOfEnd[k] + 1];
      }
    }
    for (std::size_t r = 0; r + 1 < groupStart.size(); ++r)
      groupStart[r + 1] += groupStart[r];
    std::vector<std::uint32_t> byOwner(groupStart.back());
    {
      std::vector<std::size_t> next(groupStart.begin(), groupStart.end() - 1);
      for (std::size_t k = 0; k < ends.size(); ++k)
        if (ends[k] < first || ends[k] >= last)
          byOwner[next[ownerOfEnd[k]]++] = static_cast<std::uint32_t>(k);
    }
    std::vector<std::uint32_t>().swap(ownerOfEnd);
    ghostStart.assign(groupStart.size(), 0);
    Outbox<std::uint32_t> requests(exchange.size());
    for (std::size_t r = 0; r + 1 < groupStart.size(); ++r) {
      const std::uint64_t base = graph.starts[r];
      for (std::size_t j = groupStart[r]; j < groupStart[r + 1]; ++j) {
        const std::uint32_t k = byOwner[j];
        const std::uint64_t local = ends[k] - base;
        if (seen[local] == UNSEEN) {
          seen[local] = static_cast<std::uint32_t>(count + ghosts.size());
          ghosts.push_back(static_cast<std::uint32_t>(local));
        }
        adjacency[k] = seen[local];
      }
      ghostStart[r + 1] = ghosts.size();
      for (std::size_t g = ghostStart[r]; g < ghostStart[r + 1]; ++g)
        seen[ghosts[g]] = UNSEEN;
      requests.counts[r] = ghostStart[r + 1] - ghostStart[r];
    }
    std::vector<std::uint32_t>().swap(byOwner);
    // Which owned nodes each ghost neighbours.
    ghostUserStart.assign(ghosts.size() + 1, 0);
    for (const std::uint32_t slot : adjacency)
      if (slot >= count)
        ++ghostUserStart[slot - count + 1];
    for (std::size_t g = 0; g < ghosts.size(); ++g)
      ghostUserStart[g + 1] += ghostUserStart[g];
    ghostUsers.resize(ghostUserStart.back());
    {
      std::vector<std::uint32_t> next(ghostUserStart.begin(), ghostUserStart.end() - 1);
      for (std::uint64_t u = 0; u < count; ++u)
        for (std::uint64_t k = graph.offsets[u]; k < graph.offsets[u + 1]; ++k)
          if (adjacency[k] >= count)
            ghostUsers[next[adjacency[k] - count]++] = static_cast<std::uint32_t>(u);
    }
    // Ghosts are grouped by owner in rank order: the order replies come in.
    requests.items = ghosts;
    wanted = exchange.trade(requests, &askedFrom);
    copiesEverywhere = exchange.sum(wanted.size());
    // Where each owned node is copied: its places in `wanted`, and their ranks.
    askedStart.assign(askedFrom.size() + 1, 0);
    for (std::size_t r = 0; r < askedFrom.size(); ++r)
      askedStart[r + 1] = askedStart[r] + askedFrom[r];
    copiesStart.assign(count + 1, 0);
    for (const std::uint32_t u : wanted)
      ++copiesStart[u + 1];
    for (std::uint64_t u = 0; u < count; ++u)
      copiesStart[u + 1] += copiesStart[u];
    copies.resize(wanted.size());
    copyRank.resize(wanted.size());
    {
      std::vector<std::uint32_t> next(copiesStart.begin(), copiesStart.end() - 1);
      for (std::size_t r = 0; r < askedFrom.size(); ++r)
        for (std::uint64_t k = askedStart[r]; k < askedStart[r + 1]; ++k) {
          const std::uint32_t c = next[wanted[k]]++;
          copies[c] = static_cast<std::uint32_t>(k);
          copyRank[c] = static_cast<std::uint32_t>(r);
        }
    }
  }

  std::size_t slots() const { return count + ghosts.size(); }
  /// The copies on other ranks of the owned slots in `dirty`.
  std::uint64_t changedCopies(const std::vector<std::uint32_t>& dirty) const {
    std::uint64_t changes = 0;
    for (const std::uint32_t u : dirty)
      changes += copiesStart[u + 1] - copiesStart[u];
    return changes;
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

  /// As refresh, for values that only fall, sending only those of the owned
  /// slots in `dirty` (all that fell since the last call), which it empties;
  /// while more than half of the copies changed, all go, without their
  /// places: 8 bytes each instead of 16. `changes` is the number of copies
  /// of `dirty` summed over all ranks (changedCopies(), summed by the
  /// caller with what else it sums). One round; the work is that of the
  /// changes. `fell(slot)` is called for each ghost slot whose value fell.
  template <class Fell>
  void refreshChanges(std::vector<std::uint64_t>& values, std::vector<std::uint32_t>& dirty,
                      std::vector<std::uint8_t>& isDirty, std::uint64_t changes, Fell&& fell) {
    for (const std::uint32_t u : dirty)
      isDirty[u] = 0;
    if (2 * changes > copiesEverywhere) {
      dirty.clear();
      Outbox<std::uint64_t> out(exchange.size());
      out.counts = askedFrom;
      out.items.resize(wanted.size());
      for (std::size_t k = 0; k < wanted.size(); ++k)
        out.items[k] = values[wanted[k]];
      const std::vector<std::uint64_t> in = exchange.trade(out, nullptr);
      for (std::size_t g = 0; g < in.size(); ++g)
        if (in[g] < values[count + g]) {
          values[count + g] = in[g];
          fell(count + g);
        }
      return;
    }
    Outbox<Hook> out(exchange.size());
    for (const std::uint32_t u : dirty)
      for (std::uint64_t c = copiesStart[u]; c < copiesStart[u + 1]; ++c)
        out.count(static_cast<int>(copyRank[c]));
    out.allocate();
    for (const std::uint32_t u : dirty)
      for (std::uint64_t c = copiesStart[u]; c < copiesStart[u + 1]; ++c) {
        const std::uint32_t r = copyRank[c];
        out.put(static_cast<int>(r), {copies[c] - askedStart[r], values[u]});
      }
    dirty.clear();
    std::vector<std::size_t> from;
    const std::vector<Hook> in = exchange.trade(out, &from);
    for (std::size_t r = 0, k = 0; r < from.size(); ++r)
      for (std::size_t j = 0; j < from[r]; ++j, ++k) {
        const std::size_t slot = count + ghostStart[r] + in[k].target;
        values[slot] = in[k].value;
        fell(slot);
      }
  }

  /// For every i, the value that `values` (owned values, anywhere) has for
  /// id `targets[i]`. Two rounds; each remote id is asked once however many
  /// targets name it (most name a few roots once labels settle).
  template <class T>
  std::vector<T> fetch(const std::vector<std::uint64_t>& targets, const std::vector<T>& values) {
    std::vector<T> result(targets.size());
    const auto ranks = static_cast<std::size_t>(exchange.size());
    std::vector<std::size_t> groupStart(ranks + 1, 0);
    std::vector<std::uint32_t> ownerOfTarget(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
      const std::uint64_t t = targets[i];
      if (t >= first && t < first + count) {
        result[i] = values[t - first];
      } else {
        ownerOfTarget[i] = ownerOf(t);
        ++groupStart[ownerOfTarget[i] + 1];
      }
    }
    for (std::size_t r = 0; r < ranks; ++r)
      groupStart[r + 1] += groupStart[r];
    std::vector<std::uint32_t> byOwner(groupStart.back());
    {
      std::vector<std::size_t> next(groupStart.begin(), groupStart.end() - 1);
      for (std::size_t i = 0; i < targets.size(); ++i)
        if (targets[i] < first || targets[i] >= first + count)
          byOwner[next[ownerOfTarget[i]]++] = static_cast<std::uint32_t>(i);
    }
    std::vector<std::uint32_t>().swap(ownerOfTarget);
    // Requests in owner order, each id once, in the order of first asking.
    Outbox<std::uint64_t> requests(exchange.size());
    std::vector<std::uint32_t> request(byOwner.size());
    for (std::size_t r = 0; r < ranks; ++r) {
      const std::uint64_t base = graph.starts[r];
      const std::size_t before = requests.items.size();
      for (std::size_t j = groupStart[r]; j < groupStart[r + 1]; ++j) {
        const std::uint64_t t = targets[byOwner[j]];
        const std::uint64_t local = t - base;
        if (seen[local] == UNSEEN) {
          seen[local] = static_cast<std::uint32_t>(requests.items.size());
          requests.items.push_back(t);
        }
        request[j] = seen[local];
      }
      requests.counts[r] = requests.items.size() - before;
      for (std::size_t i = before; i < requests.items.size(); ++i)
        seen[requests.items[i] - base] = UNSEEN;
    }
    std::vector<std::size_t> from;
    const std::vector<std::uint64_t> asked = exchange.trade(requests, &from);
    Outbox<T> replies(exchange.size());
    replies.counts = from;
    replies.items.resize(asked.size());
    for (std::size_t k = 0; k < asked.size(); ++k)
      replies.items[k] = values[asked[k] - first];
    const std::vector<T> answers = exchange.trade(replies, nullptr);
    for (std::size_t j = 0; j < byOwner.size(); ++j)
      result[byOwner[j]] = answers[request[j]];
    return result;
  }

  /// Components of the graph whose edges join two slots of the same nonzero
  /// `group` (refreshed): every owned node of a nonzero group gets the least
  /// id of its component, the others their own id. With `leading` (one per
  /// slot, refreshed), the slots it marks come before the others of their
  /// group: a component with one gets the least of its marked ids, plus
  /// LAGGING for one without. The ghost slots get their owners' results too
  /// (refreshed at the start of the last round, or moved on rank 0's word
  /// as their owners move them). First the rank's own edges are joined by a
  /// union-find (joinLocally); then hooking the parent and the node on the
  /// least neighbouring label, then one shortcut, until nothing moves; a
  /// label only falls, and stays an id of the same component.
  ///
  /// After a hooking pass a member's label is at most those of its
  /// neighbours, so only the members next to a label that fell since need
  /// to look again: the later rounds, where few labels move, scan few edges.
  ///
  /// A label carries its node's group in its top byte (a label is always an
  /// id of the same group), so the scan of a neighbour reads one value.
  std::vector<std::uint64_t> components(const std::vector<std::uint8_t>& group,
                                        std::uint64_t& rounds,
                                        const std::vector<std::uint8_t>* leading = nullptr) {
    std::vector<std::uint64_t> label(slots());
    for (std::uint64_t u = 0; u < count; ++u)
      label[u] = std::uint64_t{group[u]} << GROUP_SHIFT | (first + u);
    for (std::size_t r = 0; r + 1 < ghostStart.size(); ++r)
      for (std::size_t g = ghostStart[r]; g < ghostStart[r + 1]; ++g)
        label[count + g] =
            std::uint64_t{group[count + g]} << GROUP_SHIFT | (graph.starts[r] + ghosts[g]);
    if (leading != nullptr)
      for (std::size_t s = 0; s < label.size(); ++s)
        label[s] |= (*leading)[s] != 0 ? 0 : LAGGING;
    std::vector<std::uint32_t> members;
    for (std::uint32_t u = 0; u < count; ++u)
      if (group[u] != 0)
        members.push_back(u);
    const int ranks = exchange.size();
    // `active`: to be scanned this round; `next`: next round, and this one
    // for the members after a neighbour whose label fell in it.
    std::vector<std::uint8_t> active(count, 0);
    std::vector<std::uint8_t> next(count, 0);
    std::vector<std::uint32_t> dirty;
    std::vector<std::uint8_t> isDirty(count, 0);
    auto fell = [&](std::uint64_t slot) {
      if (isDirty[slot] == 0) {
        isDirty[slot] = 1;
        dirty.push_back(static_cast<std::uint32_t>(slot));
      }
    };
    auto lower = [&](std::uint64_t slot, std::uint64_t value) {
      if (value >= label[slot])
        return false;
      label[slot] = value;
      for (std::uint64_t k = graph.offsets[slot]; k < graph.offsets[slot + 1]; ++k)
        if (adjacency[k] < count)
          next[adjacency[k]] = 1;
      fell(slot);
      return true;
    };
    auto ghostFell = [&](std::size_t slot) {
      const std::size_t g = slot - count;
      for (std::uint64_t k = ghostUserStart[g]; k < ghostUserStart[g + 1]; ++k)
        active[ghostUsers[k]] = 1;
    };
    // Every member is at most its neighbours now: from here on, a member
    // scans again only after a neighbour's label fell.
    joinLocally(label, members, fell);
    // Copies of labels that fell, over all ranks.
    std::uint64_t changes = exchange.sum(changedCopies(dirty));
    // The tail goes to rank 0 once every rank has fewer than its share of
    // the bound to send: a rank that reaches it stops counting.
    const std::uint64_t gatherBelow = exchange.gatherBelow();
    const std::uint64_t share =
        std::max<std::uint64_t>(1, gatherBelow / static_cast<std::uint64_t>(ranks));
    for (bool moved = true; moved;) {
      ++rounds;
      moved = false;
      refreshChanges(label, dirty, isDirty, changes, ghostFell);
      // A tail of small rounds costs a gather and a broadcast instead.
      if (gatherBelow != 0 && exchange.sum(meetings(label, members, active, next, share)) == 0) {
        finishOnRankZero(label, members, active, next);
        break;
      }
      std::vector<std::vector<Hook>> hooks(static_cast<std::size_t>(ranks));
      // The labels of a member a few ahead are fetched while this one is
      // scanned: the neighbours' labels are cache misses in no order.
      constexpr std::size_t AHEAD = 8;
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (i + AHEAD < members.size()) {
          const std::uint32_t w = members[i + AHEAD];
          if (active[w] != 0 || next[w] != 0)
            for (std::uint64_t k = graph.offsets[w]; k < graph.offsets[w + 1]; ++k)
              __builtin_prefetch(&label[adjacency[k]]);
        }
        const std::uint32_t u = members[i];
        if (active[u] == 0 && next[u] == 0)
          continue;
        const std::uint64_t own = label[u];
        std::uint64_t least = own;
        for (std::uint64_t k = graph.offsets[u]; k < graph.offsets[u + 1]; ++k) {
          const std::uint64_t other = label[adjacency[k]];
          if ((other ^ own) >> GROUP_SHIFT == 0)
            least = std::min(least, other);
        }
        if (least >= own)
          continue;
        const std::uint64_t parent = own & ID_MASK;
        if (parent >= first && parent < first + count)
          lower(parent - first, least);
        else
          hooks[ownerOf(parent)].push_back({parent, least});
        lower(u, least);
        moved = true;
      }
      // Labels fall towards the least ids, so most hooks go to the few
      // ranks that own them, many to one parent: only the least for each
      // parent goes.
      for (std::vector<Hook>& bucket : hooks) {
        std::sort(bucket.begin(), bucket.end(), [](const Hook& x, const Hook& y) {
          return x.target != y.target ? x.target < y.target : x.value < y.value;
        });
        bucket.erase(std::unique(bucket.begin(), bucket.end(),
                                 [](const Hook& x, const Hook& y) { return x.target == y.target; }),
                     bucket.end());
      }
      for (const auto& [target, value] : exchange.trade(Outbox(hooks), nullptr))
        moved = lower(target - first, value) || moved;
      std::vector<std::uint64_t> parents;
      std::vector<std::uint32_t> asking;
      for (const std::uint32_t u : members) {
        const std::uint64_t parent = label[u] & ID_MASK;
        if (parent == first + u)
          continue;
        if (parent >= first && parent < first + count) {
          moved = lower(u, label[parent - first]) || moved;
        } else {
          parents.push_back(parent);
          asking.push_back(u);
        }
      }
      const std::vector<std::uint64_t> grands = fetch(parents, label);
      for (std::size_t i = 0; i < asking.size(); ++i)
        moved = lower(asking[i], grands[i]) || moved;
      // One sum tells whether to go on and how many copies changed.
      std::uint64_t sums[2] = {moved ? 1u : 0u, changedCopies(dirty)};
      exchange.sum(sums, 2);
      moved = sums[0] != 0;
      changes = sums[1];
      active.swap(next);
      std::fill(next.begin(), next.end(), 0);
    }
    for (std::uint64_t& l : label)
      l &= LAGGING | ID_MASK;
    return label;
  }

  /// The first step of a search, on the rank's own edges alone: a union-find
  /// over the slots joins the two ends of every edge of a member whose ends
  /// share a group, and each member takes the least label of its set, which
  /// is then at most its neighbours' (`fell` is called for each member whose
  /// label fell). What the ranks' edges join in one step here takes the
  /// rounds' hooking several rounds: a set spans every owned node that meets
  /// another through a common remote neighbour. The ghosts keep their
  /// labels: their owners learn of the lower ones from the copies of their
  /// neighbours' labels, as in a round (hooking them here too saved no
  /// round and cost a trade of 16 bytes per ghost).
  template <class Fell>
  void joinLocally(std::vector<std::uint64_t>& label, const std::vector<std::uint32_t>& members,
                   Fell&& fell) {
    std::vector<std::uint32_t> root(slots());
    for (std::size_t s = 0; s < root.size(); ++s)
      root[s] = static_cast<std::uint32_t>(s);
    auto find = [&root](std::uint32_t s) {
      while (root[s] != s)
        s = root[s] = root[root[s]];
      return s;
    };
    // A set's root holds its least label: the root of the larger joins the
    // other.
    for (const std::uint32_t u : members)
      for (std::uint64_t k = graph.offsets[u]; k < graph.offsets[u + 1]; ++k) {
        const std::uint32_t v = adjacency[k];
        if ((label[v] ^ label[u]) >> GROUP_SHIFT != 0)
          continue;
        const std::uint32_t a = find(u);
        const std::uint32_t b = find(v);
        if (a != b) {
          if (label[a] < label[b])
            root[b] = a;
          else
            root[a] = b;
        }
      }
    for (const std::uint32_t u : members) {
      const std::uint64_t least = label[find(u)];
      if (least < label[u]) {
        label[u] = least;
        fell(u);
      }
    }
  }

  /// Whether a member to scan (`active` or `next`) meets a lower label of
  /// its group on `enough` edges or more: the pairs of labels that
  /// finishOnRankZero would send, each edge seen from its higher side (every
  /// other member is at most its neighbours). The count stops there.
  bool meetings(const std::vector<std::uint64_t>& label, const std::vector<std::uint32_t>& members,
                const std::vector<std::uint8_t>& active, const std::vector<std::uint8_t>& next,
                std::uint64_t enough) const {
    std::uint64_t met = 0;
    forEachMeeting(label, members, active, next,
                   [&](std::uint64_t, std::uint64_t) { return ++met < enough; });
    return met >= enough;
  }

  /// Calls meet(own, other) for every edge on which a member to scan
  /// (`active` or `next`) of label `own` meets the lower label `other` of its
  /// group, until meet returns false.
  template <class Meet>
  void forEachMeeting(const std::vector<std::uint64_t>& label,
                      const std::vector<std::uint32_t>& members,
                      const std::vector<std::uint8_t>& active,
                      const std::vector<std::uint8_t>& next, Meet&& meet) const {
    for (const std::uint32_t u : members) {
      if (active[u] == 0 && next[u] == 0)
        continue;
      const std::uint64_t own = label[u];
      for (std::uint64_t k = graph.offsets[u]; k < graph.offsets[u + 1]; ++k) {
        const std::uint64_t other = label[adjacency[k]];
        if (other < own && (other ^ own) >> GROUP_SHIFT == 0 && !meet(own, other))
          return;
      }
    }
  }

  /// Ends a search of components() on rank 0: each label stands for the
  /// members that bear it, an edge between two labels of one group (ghosts
  /// refreshed) joins them, and the least label of each set so joined is the
  /// least id of its component (a component's least id bears itself, and a
  /// label that is not the least meets a different one on some edge, though
  /// maybe on another rank than some of its bearers). Each such edge is seen
  /// from its higher side, by a member to scan (`active` or `next`): the
  /// others are at most their neighbours. The edges go to rank 0, sorted and
  /// without repeats; its union-find finds every label's least, and the
  /// labels that are not their own least go to every rank with it. Two
  /// rounds.
  void finishOnRankZero(std::vector<std::uint64_t>& label,
                        const std::vector<std::uint32_t>& members,
                        const std::vector<std::uint8_t>& active,
                        const std::vector<std::uint8_t>& next) {
    Outbox<Hook> out(exchange.size());
    forEachMeeting(label, members, active, next, [&](std::uint64_t own, std::uint64_t other) {
      out.items.push_back({own, other});
      return true;
    });
    auto byEnds = [](const Hook& a, const Hook& b) {
      return a.target != b.target ? a.target < b.target : a.value < b.value;
    };
    auto same = [](const Hook& a, const Hook& b) {
      return a.target == b.target && a.value == b.value;
    };
    std::sort(out.items.begin(), out.items.end(), byEnds);
    out.items.erase(std::unique(out.items.begin(), out.items.end(), same), out.items.end());
    out.counts[0] = out.items.size();
    const std::vector<Hook> edges = exchange.trade(out, nullptr);
    out = Outbox<Hook>(exchange.size());
    // On rank 0: each label that is not its set's least, with that least.
    std::vector<Hook> moves;
    if (exchange.rank() == 0) {
      LabelMap<std::uint32_t> place(2 * edges.size());
      std::vector<std::uint64_t> labels;
      std::vector<std::uint32_t> parent;
      auto placeOf = [&](std::uint64_t l) {
        const auto next = static_cast<std::uint32_t>(labels.size());
        const std::uint32_t at = place.at(l, next);
        if (at == next) {
          labels.push_back(l);
          parent.push_back(at);
        }
        return at;
      };
      auto find = [&parent](std::uint32_t i) {
        while (parent[i] != i)
          i = parent[i] = parent[parent[i]];
        return i;
      };
      // A set's root holds its least label.
      for (const Hook& e : edges) {
        const std::uint32_t a = find(placeOf(e.target));
        const std::uint32_t b = find(placeOf(e.value));
        if (a != b) {
          if (labels[a] < labels[b])
            parent[b] = a;
          else
            parent[a] = b;
        }
      }
      for (std::uint32_t i = 0; i < labels.size(); ++i) {
        const std::uint32_t root = find(i);
        if (root != i)
          moves.push_back({labels[i], labels[root]});
      }
    }
    exchange.broadcast(moves);
    LabelMap<std::uint64_t> moved(moves.size());
    for (const Hook& m : moves)
      moved.at(m.target, m.value);
    for (const std::uint32_t u : members)
      if (const std::uint64_t* least = moved.find(label[u]))
        label[u] = *least;
    // The copies move as their owners do.
    for (std::size_t s = count; s < label.size(); ++s)
      if (label[s] >> GROUP_SHIFT != 0)
        if (const std::uint64_t* least = moved.find(label[s]))
          label[s] = *least;
  }

  static constexpr int GROUP_SHIFT = 56;
  /// Below the group, above the id: set in the labels of the slots that do
  /// not lead.
  static constexpr std::uint64_t LAGGING = std::uint64_t{1} << (GROUP_SHIFT - 1);
  static constexpr std::uint64_t ID_MASK = LAGGING - 1;

  Exchange& exchange;
  const DistributedGraph& graph;
  const std::uint64_t count;
  const std::uint64_t first;
  const OwnerTable ownerOf;
  std::vector<std::uint32_t>
      ghosts; ///< remote neighbours, grouped by owner, as places in its share
  std::vector<std::uint32_t> adjacency;      ///< graph.neighbours as slots
  std::vector<std::size_t> askedFrom;        ///< per rank: how many of `wanted` it asked for
  std::vector<std::uint32_t> wanted;         ///< owned nodes that other ranks copy, by rank
  std::uint64_t copiesEverywhere = 0;        ///< wanted.size() summed over the ranks
  std::vector<std::size_t> ghostStart;       ///< per rank: its first ghost
  std::vector<std::uint64_t> askedStart;     ///< per rank: its first entry of `wanted`
  std::vector<std::uint32_t> copiesStart;    ///< CSR: owned node u's copies from here
  std::vector<std::uint32_t> copies;         ///< places in `wanted`, by owned node
  std::vector<std::uint32_t> copyRank;       ///< the rank of each of `copies`
  std::vector<std::uint32_t> ghostUserStart; ///< CSR: ghost g's owned neighbours from here
  std::vector<std::uint32_t> ghostUsers;     ///< owned nodes next to a ghost, by ghost
  // Scratch for telling ids of one owner apart: an entry is the place given
  // to the id, or UNSEEN; the entries set for one owner are set back after
  // it. Sized by the widest share, 4 bytes an id, to stay in cache.
  static constexpr std::uint32_t UNSEEN = UINT32_MAX;
  std::vector<std::uint32_t> seen;
};

} // namespace

std::vector<std::uint64_t> treeComponents(Exchange& exchange, DistributedGraph& graph,
                                          TreeComponentsCost& cost) {
  using Clock = std::chrono::steady_clock;
  auto mark = Clock::now();
  auto lap = [&mark](double& seconds) {
    const auto now = Clock::now();
    seconds += std::chrono::duration<double>(now - mark).count();
    mark = now;
  };
  SlotGraph slots(exchange, graph);
  // The ends are slots now; their ids are not read again.
  std::vector<std::uint64_t>().swap(graph.neighbours);
  lap(cost.setupSeconds);
  exchange.memory().end("set-up");
  const std::uint64_t count = graph.count();
  const std::uint64_t first = graph.first();
  std::vector<std::uint8_t> alive(slots.slots(), 1);
  // Degrees above 2 are all alike here: 3 stands for them.
  std::vector<std::uint8_t> degree(count);
  for (std::uint64_t u = 0; u < count; ++u)
    degree[u] = static_cast<std::uint8_t>(
        std::min<std::uint64_t>(graph.offsets[u + 1] - graph.offsets[u], 3));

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
    // A path with a leaf in it goes: the leaves lead, so its members' label
    // is a leaf's id, where a path without one gets a lagging label.
    std::vector<std::uint8_t> leaf(slots.slots());
    for (std::size_t s = 0; s < leaf.size(); ++s)
      leaf[s] = state[s] == LEAF ? 1 : 0;
    // Ghosts too: their paths' labels are their owners'.
    const std::vector<std::uint64_t> path = slots.components(group, cost.hookingRounds, &leaf);
    for (std::size_t s = 0; s < path.size(); ++s)
      if (state[s] >= LINK && path[s] < SlotGraph::LAGGING)
        alive[s] = 0;
    for (std::uint64_t u = 0; u < count; ++u) {
      if (alive[u] == 0)
        continue;
      std::uint64_t d = 0;
      for (std::uint64_t k = graph.offsets[u]; k < graph.offsets[u + 1]; ++k)
        d += alive[slots.adjacency[k]];
      degree[u] = static_cast<std::uint8_t>(std::min<std::uint64_t>(d, 3));
    }
  }

  std::vector<std::uint8_t>().swap(state);
  std::vector<std::uint8_t>().swap(degree);
  lap(cost.peelSeconds);
  exchange.memory().end("peel");
  // Components of the core (group 1) and of the forest (group 2) at once:
  // no edge joins the two groups.
  std::vector<std::uint8_t> group(slots.slots());
  for (std::size_t s = 0; s < group.size(); ++s)
    group[s] = alive[s] != 0 ? 1 : 2;
  std::vector<std::uint64_t> component = slots.components(group, cost.hookingRounds);
  component.resize(count);
  std::vector<std::uint8_t>().swap(group);
  lap(cost.searchSeconds);
  exchange.memory().end("search");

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
  for (std::uint64_t u = 0; u < count; ++u)
    if (component[u] == first + u)
      number[u] = alive[u] != 0 ? nextCore++ : nextTree++;
  cost.coreNodes = 0;
  for (std::uint64_t u = 0; u < count; ++u)
    cost.coreNodes += alive[u];
  cost.coreNodes = exchange.sum(cost.coreNodes);
  std::vector<std::uint64_t> values = slots.fetch(component, number);
  lap(cost.numberSeconds);
  return values;
}

} // namespace ymr::mpi
