// IdTable: the per-graph map from element id to an element record, dense or
// sparse by itself. As a user of Graph you do not deal with it directly.
#ifndef YELMORA_DETAIL_IDTABLE_H
#define YELMORA_DETAIL_IDTABLE_H

#include <yelmora/BulkThreads.h>
#include <yelmora/GraphElements.h>
#include <yelmora/detail/HugePages.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ymr {
namespace detail {

/// Maps 32-bit element ids to records of type `Slot`, a trivially copyable
/// struct whose first member `pos` is an unsigned int equal to ABSENT for "no
/// record". Two forms, switched by the table itself:
///  - dense: a vector indexed by id; chosen while at least a quarter of the
///    ids below the largest one are present;
///  - sparse: an open-addressing hash table (linear probing, load at most
///    1/2, deletion by backward shift), chosen below a sixteenth.
/// The gap between both thresholds keeps a table that shrinks and grows
/// around one size from switching back and forth.
///
/// find() is O(1) in both forms (expected, for the sparse one); a pointer it
/// returns stays valid until the next insert() or erase().
template <typename Slot>
class IdTable {
public:
  /// The `pos` of a record that is not there. (An empty slot of the sparse
  /// form holds the key INVALID_ID, which no element has.)
  static constexpr unsigned int ABSENT = 4294967295u;

  IdTable() = default;

  const Slot* find(unsigned int id) const {
    if (isDense) {
      if (id < dense.size() && dense[id].pos != ABSENT)
        return &dense[id];
      return nullptr;
    }
    return findSparse(id);
  }
  Slot* find(unsigned int id) {
    return const_cast<Slot*>(static_cast<const IdTable*>(this)->find(id));
  }

  /// The record of `id`, which must be absent; the caller sets its `pos`.
  Slot& insert(unsigned int id) {
    assert(id != INVALID_ID && find(id) == nullptr && "IdTable::insert of a present id");
    ++count;
    if (isDense) {
      if (id >= dense.size()) {
        if (static_cast<std::size_t>(count) * 4 < static_cast<std::size_t>(id) + 1) {
          toSparse();
          return insertSparse(id);
        }
        dense.resize(static_cast<std::size_t>(id) + 1, emptySlot());
      }
      return dense[id];
    }
    unsigned int top = (maxKey == INVALID_ID || id > maxKey) ? id : maxKey;
    if (static_cast<std::size_t>(count) * 4 >= static_cast<std::size_t>(top) + 1) {
      toDense(static_cast<std::size_t>(top) + 1);
      return dense[id];
    }
    return insertSparse(id);
  }

  /// Counts `added` records that the caller put in the dense form's records
  /// (denseRecords()) by setting their `pos`, each at an id that was absent
  /// and below the dense form's size: insert() for many ids at once.
  void countDenseInserts(std::size_t added) {
    assert(isDense && "IdTable::countDenseInserts in the sparse form");
    count += static_cast<unsigned int>(added);
  }

  void erase(unsigned int id) {
    assert(find(id) != nullptr && "IdTable::erase of an absent id");
    --count;
    if (isDense) {
      dense[id] = emptySlot();
      if (dense.size() >= 1024 && static_cast<std::size_t>(count) * 16 < dense.size())
        toSparse();
      return;
    }
    eraseSparse(id);
  }

  /// Prepares the table for `expected` records with ids below `span`,
  /// choosing the form they will need.
  void reserve(std::size_t expected, std::size_t span) {
    if (expected * 4 >= span) {
      if (!isDense)
        toDense(span);
      else if (dense.size() < span) {
        // One fill instead of one per insert, spread over the bulk threads
        // with the first touch of the pages.
        const std::size_t filled = dense.size();
        reserveWithHugePages(dense, span);
        dense.resize(span);
        fillInParts(dense.data() + filled, span - filled, emptySlot());
      }
    } else if (count == 0 || !isDense) {
      if (isDense) {
        isDense = false;
        DenseArray().swap(dense);
      }
      if (expected * 2 + 2 > keys.size())
        growSparse(expected);
    }
  }

  /// Makes this table a copy of `other`, with the large arrays advised for
  /// huge pages like those built by reserve().
  void assignFrom(const IdTable& other) {
    isDense = other.isDense;
    count = other.count;
    maxKey = other.maxKey;
    dense.clear();
    reserveWithHugePages(dense, other.dense.size());
    dense.resize(other.dense.size());
    copyInParts(dense.data(), other.dense.data(), other.dense.size());
    copyArray(keys, other.keys);
    copyArray(values, other.values);
  }

  void swap(IdTable& other) noexcept {
    std::swap(isDense, other.isDense);
    std::swap(count, other.count);
    std::swap(maxKey, other.maxKey);
    dense.swap(other.dense);
    keys.swap(other.keys);
    values.swap(other.values);
  }

  unsigned int size() const { return count; }
  bool isDenseForm() const { return isDense; }
  /// The dense form's records, record i for id i (`pos` ABSENT where there is
  /// none), and their number; null in the sparse form. For bulk walks that
  /// would otherwise pay find()'s form and range tests on every step; valid
  /// until the next insert() or erase().
  const Slot* denseRecords() const { return isDense ? dense.data() : nullptr; }
  Slot* denseRecords() { return isDense ? dense.data() : nullptr; }
  std::size_t denseSize() const { return isDense ? dense.size() : 0; }
  /// Heap bytes held, for memory reports.
  std::size_t memoryBytes() const {
    return dense.capacity() * sizeof(Slot) + keys.capacity() * sizeof(unsigned int) +
           values.capacity() * sizeof(Slot);
  }

  /// Calls f(id, slot) for every record, in no particular order.
  template <typename F>
  void forEach(F f) {
    if (isDense) {
      for (std::size_t i = 0; i < dense.size(); ++i)
        if (dense[i].pos != ABSENT)
          f(static_cast<unsigned int>(i), dense[i]);
    } else {
      for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] != INVALID_ID)
          f(keys[i], values[i]);
    }
  }

private:
  static Slot emptySlot() {
    Slot s{};
    s.pos = ABSENT;
    return s;
  }
  std::size_t bucketOf(unsigned int id) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ull) >>
                                    32) &
           (keys.size() - 1);
  }
  const Slot* findSparse(unsigned int id) const {
    if (keys.empty())
      return nullptr;
    std::size_t mask = keys.size() - 1;
    for (std::size_t b = bucketOf(id);; b = (b + 1) & mask) {
      if (keys[b] == id)
        return &values[b];
      if (keys[b] == INVALID_ID)
        return nullptr;
    }
  }
  Slot& insertSparse(unsigned int id) {
    if (maxKey == INVALID_ID || id > maxKey)
      maxKey = id;
    if ((static_cast<std::size_t>(count)) * 2 > keys.size())
      growSparse(count);
    std::size_t mask = keys.size() - 1;
    std::size_t b = bucketOf(id);
    while (keys[b] != INVALID_ID)
      b = (b + 1) & mask;
    keys[b] = id;
    values[b] = emptySlot();
    return values[b];
  }
  void eraseSparse(unsigned int id) {
    std::size_t mask = keys.size() - 1;
    std::size_t b = bucketOf(id);
    while (keys[b] != id)
      b = (b + 1) & mask;
    // Backward shift: pull later entries of the probe run into the hole so
    // that lookups never need tombstones.
    std::size_t hole = b;
    for (std::size_t j = (hole + 1) & mask; keys[j] != INVALID_ID; j = (j + 1) & mask) {
      std::size_t home = bucketOf(keys[j]);
      bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
      if (movable) {
        keys[hole] = keys[j];
        values[hole] = values[j];
        hole = j;
      }
    }
    keys[hole] = INVALID_ID;
    if (keys.size() > 64 && static_cast<std::size_t>(count) * 8 < keys.size())
      growSparse(count); // shrinks
  }
  /// Rebuilds the hash table with room for `n` records at load 1/2 or less.
  void growSparse(std::size_t n) {
    std::size_t cap = 16;
    while (cap < n * 2 + 2)
      cap *= 2;
    std::vector<unsigned int> oldKeys(cap, INVALID_ID);
    std::vector<Slot> oldValues(cap);
    oldKeys.swap(keys);
    oldValues.swap(values);
    std::size_t mask = cap - 1;
    for (std::size_t i = 0; i < oldKeys.size(); ++i) {
      if (oldKeys[i] == INVALID_ID)
        continue;
      std::size_t b = bucketOf(oldKeys[i]);
      while (keys[b] != INVALID_ID)
        b = (b + 1) & mask;
      keys[b] = oldKeys[i];
      values[b] = oldValues[i];
    }
  }
  void toDense(std::size_t span) {
    DenseArray d;
    reserveWithHugePages(d, span);
    d.resize(span);
    fillInParts(d.data(), span, emptySlot());
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (keys[i] != INVALID_ID)
        d[keys[i]] = values[i];
    dense.swap(d);
    std::vector<unsigned int>().swap(keys);
    std::vector<Slot>().swap(values);
    isDense = true;
  }
  void toSparse() {
    // `count` may already include a record being inserted; size for it.
    isDense = false;
    maxKey = INVALID_ID;
    DenseArray d;
    d.swap(dense);
    growSparse(count);
    std::size_t mask = keys.size() - 1;
    for (std::size_t i = 0; i < d.size(); ++i) {
      if (d[i].pos == ABSENT)
        continue;
      unsigned int id = static_cast<unsigned int>(i);
      if (maxKey == INVALID_ID || id > maxKey)
        maxKey = id;
      std::size_t b = bucketOf(id);
      while (keys[b] != INVALID_ID)
        b = (b + 1) & mask;
      keys[b] = id;
      values[b] = d[i];
    }
  }

  template <typename T>
  static void copyArray(std::vector<T>& to, const std::vector<T>& from) {
    to.clear();
    reserveWithHugePages(to, from.size());
    to.assign(from.begin(), from.end());
  }

  using DenseArray = std::vector<Slot, UntouchedAllocator<Slot>>;

  bool isDense = true;
  unsigned int count = 0;
  unsigned int maxKey = INVALID_ID; // largest id stored in the sparse form
  DenseArray dense;
  std::vector<unsigned int> keys;
  std::vector<Slot> values;
};

} // namespace detail
} // namespace ymr

#endif // YELMORA_DETAIL_IDTABLE_H
