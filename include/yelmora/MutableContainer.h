// MutableContainer: one value per 32-bit element id, with a default value that
// every id holds until it is given another. The storage switches by itself
// between a dense form (an array covering a contiguous id range) and a sparse
// form (an open-addressing hash table of the non-default ids). Also declares the value iterators
// that enumerate the ids holding, or not holding, a given value.
#ifndef YELMORA_MUTABLECONTAINER_H
#define YELMORA_MUTABLECONTAINER_H

#include <yelmora/DataSet.h>
#include <yelmora/GraphElements.h>
#include <yelmora/Iterator.h>
#include <yelmora/StoredType.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace ymr {

namespace detail {

/// The sparse form's table: ids to values by open addressing (linear
/// probing, load between 1/8 and 1/2, deletion by backward shift, so no
/// tombstones), one array of {id, value} entries with INVALID_ID as the
/// empty id. It offers the part of std::unordered_map's interface the
/// container uses; iteration order is unspecified. Any insert or erase
/// invalidates every iterator and reference. A growth that fails (a Value
/// copy throwing) leaves the table as it was.
template <typename Value>
class OpenIdMap {
public:
  struct Entry {
    unsigned int first;
    Value second;
  };

  template <typename E>
  class Cursor {
  public:
    Cursor(E* at, E* end) : at(at), end(end) { skip(); }
    E& operator*() const { return *at; }
    E* operator->() const { return at; }
    Cursor& operator++() {
      ++at;
      skip();
      return *this;
    }
    bool operator==(const Cursor& other) const { return at == other.at; }
    bool operator!=(const Cursor& other) const { return at != other.at; }

  private:
    void skip() {
      while (at != end && at->first == INVALID_ID)
        ++at;
    }
    E* at;
    E* end;
  };
  using iterator = Cursor<Entry>;
  using const_iterator = Cursor<const Entry>;

  OpenIdMap() = default;
  OpenIdMap(const OpenIdMap&) = delete;
  OpenIdMap& operator=(const OpenIdMap&) = delete;

  std::size_t size() const { return count; }
  iterator begin() { return iterator(entries.get(), entries.get() + capacity); }
  iterator end() { return iterator(entries.get() + capacity, entries.get() + capacity); }
  const_iterator begin() const { return const_iterator(entries.get(), entries.get() + capacity); }
  const_iterator end() const {
    return const_iterator(entries.get() + capacity, entries.get() + capacity);
  }

  iterator find(unsigned int id) { return at(slotOf(id)); }
  const_iterator find(unsigned int id) const {
    const std::size_t s = slotOf(id);
    return const_iterator(entries.get() + s, entries.get() + capacity);
  }
  /// Room for `n` entries without growing.
  void reserve(std::size_t n) {
    if (n * 2 > capacity)
      rehash(n);
  }
  /// Stores `value` for `id`, which must be absent.
  Value& emplace(unsigned int id, const Value& value) {
    if ((count + 1) * 2 > capacity)
      rehash(count + 1);
    std::size_t s = home(id);
    while (entries[s].first != INVALID_ID)
      s = (s + 1) & (capacity - 1);
    entries[s].second = value; // may throw; the id is set only after
    entries[s].first = id;
    ++count;
    return entries[s].second;
  }
  void erase(iterator it) {
    std::size_t hole = static_cast<std::size_t>(&*it - entries.get());
    const std::size_t mask = capacity - 1;
    // Backward shift: pull the later entries of the probe run into the hole
    // so that a lookup can stop at the first empty slot.
    for (std::size_t j = (hole + 1) & mask; entries[j].first != INVALID_ID; j = (j + 1) & mask) {
      const std::size_t h = home(entries[j].first);
      const bool movable = hole <= j ? (h <= hole || h > j) : (h <= hole && h > j);
      if (movable) {
        entries[hole] = entries[j];
        hole = j;
      }
    }
    entries[hole].first = INVALID_ID;
    --count;
  }

private:
  std::size_t home(unsigned int id) const {
    return static_cast<std::size_t>((std::uint64_t(id) * 0x9E3779B97F4A7C15ull) >> 32) &
           (capacity - 1);
  }
  // The slot holding `id`, or `capacity` when absent; the empty marker
  // itself is never held (it would match an empty slot).
  std::size_t slotOf(unsigned int id) const {
    if (count == 0 || id == INVALID_ID)
      return capacity;
    for (std::size_t s = home(id);; s = (s + 1) & (capacity - 1)) {
      if (entries[s].first == id)
        return s;
      if (entries[s].first == INVALID_ID)
        return capacity;
    }
  }
  iterator at(std::size_t s) { return iterator(entries.get() + s, entries.get() + capacity); }
  void rehash(std::size_t n) {
    std::size_t cap = 16;
    while (cap < n * 2)
      cap *= 2;
    std::unique_ptr<Entry[]> fresh(new Entry[cap]);
    for (std::size_t s = 0; s < cap; ++s)
      fresh[s].first = INVALID_ID;
    for (std::size_t s = 0; s < capacity; ++s) {
      if (entries[s].first == INVALID_ID)
        continue;
      std::size_t t = static_cast<std::size_t>(
                          (std::uint64_t(entries[s].first) * 0x9E3779B97F4A7C15ull) >> 32) &
                      (cap - 1);
      while (fresh[t].first != INVALID_ID)
        t = (t + 1) & (cap - 1);
      fresh[t].second = entries[s].second;
      fresh[t].first = entries[s].first;
    }
    entries.swap(fresh);
    capacity = cap;
  }

  std::unique_ptr<Entry[]> entries;
  std::size_t capacity = 0;
  std::size_t count = 0;
};

/// The dense form's storage: the slots of a contiguous id range in one
/// array, with spare room kept at both ends so that the range grows by one
/// id at either end in amortised constant time. A slot is one index from the
/// range's first id, so a read is a single load (a deque takes two, the
/// second often a cache miss of its own). The spare room is allocated but
/// never written, so it costs address space, not memory. Growth copies the
/// slots into a larger array built aside (for plain values through realloc,
/// which can move the pages instead of the bytes); a failed growth leaves
/// the storage as it was. Any growth invalidates pointers into the slots.
template <typename Value>
class DenseSlots {
public:
  DenseSlots() = default;
  ~DenseSlots() { release(); }
  DenseSlots(const DenseSlots&) = delete;
  DenseSlots& operator=(const DenseSlots&) = delete;

  std::size_t size() const { return count; }
  Value* begin() { return slots + head; }
  Value* end() { return slots + head + count; }
  const Value* begin() const { return slots + head; }
  const Value* end() const { return slots + head + count; }
  Value& operator[](std::size_t k) { return slots[head + k]; }
  const Value& operator[](std::size_t k) const { return slots[head + k]; }

  /// Empties the storage and gives its memory back.
  void clear() {
    release();
    slots = nullptr;
    head = count = capacity = 0;
  }
  /// Room for `n` more slots after the last one, allocated but not yet
  /// written, so that growBack() up to them allocates nothing.
  void reserveBack(std::size_t n) {
    if (head + count + n > capacity)
      reallocate(n, false);
  }
  /// Appends `n` copies of `fill` after the last slot.
  void growBack(std::size_t n, const Value& fill) {
    if (head + count + n > capacity)
      reallocate(n, false);
    for (std::size_t k = 0; k < n; ++k)
      slots[head + count + k] = fill; // a throwing copy leaves `count` as it was
    count += n;
  }
  /// Puts `n` copies of `fill` before the first slot.
  void growFront(std::size_t n, const Value& fill) {
    if (head < n)
      reallocate(n, true);
    for (std::size_t k = 1; k <= n; ++k)
      slots[head - k] = fill;
    head -= n;
    count += n;
  }

private:
  static constexpr bool PLAIN = std::is_trivially_copyable<Value>::value;

  // Room for `extra` more slots at the front or the back, and as much again
  // as the slots then held, so that repeated growth at one end is amortised;
  // a quarter of the spare room goes to the other end.
  void reallocate(std::size_t extra, bool atFront) {
    const std::size_t needed = count + extra;
    if (needed < count)
      throw std::length_error("MutableContainer: too many slots");
    const std::size_t newCapacity = needed + std::max<std::size_t>(needed, 16);
    const std::size_t spare = newCapacity - needed;
    const std::size_t newHead = atFront ? extra + spare - spare / 4 : (head == 0 ? 0 : spare / 4);
    if (newCapacity > std::size_t(-1) / sizeof(Value))
      throw std::length_error("MutableContainer: too many slots");
    Value* fresh = nullptr;
    if constexpr (PLAIN) {
      // The block keeps its first `head + count` slots through realloc; the
      // live ones then move to their new place within it.
      fresh =
          static_cast<Value*>(std::realloc(static_cast<void*>(slots), newCapacity * sizeof(Value)));
      if (fresh == nullptr)
        throw std::bad_alloc();
      if (newHead != head && count != 0)
        std::memmove(static_cast<void*>(fresh + newHead), static_cast<const void*>(fresh + head),
                     count * sizeof(Value));
    } else {
      std::unique_ptr<Value[]> built(new Value[newCapacity]);
      for (std::size_t k = 0; k < count; ++k)
        built[newHead + k] = slots[head + k];
      delete[] slots;
      fresh = built.release();
    }
    slots = fresh;
    head = newHead;
    capacity = newCapacity;
  }
  void release() {
    if constexpr (PLAIN)
      std::free(static_cast<void*>(slots));
    else
      delete[] slots;
  }

  Value* slots = nullptr;
  std::size_t head = 0;     // index of the first slot in `slots`
  std::size_t count = 0;    // slots in use
  std::size_t capacity = 0; // slots allocated
};

/// Estimated heap bytes of one entry of an unordered_map<unsigned int, Value>
/// (the usual node-based implementation): a node holds the next pointer and
/// the key/value pair (integral keys hash trivially, so no cached hash is
/// stored); malloc adds an 8-byte header, rounds to 16 and never hands out
/// less than 32 bytes; the bucket array adds one pointer per element at the
/// default maximum load factor of 1.
template <typename Value>
constexpr double estimatedHashEntryBytes() {
  constexpr std::size_t node = sizeof(void*) + sizeof(std::pair<const unsigned int, Value>);
  constexpr std::size_t chunk = (node + sizeof(void*) + 15) / 16 * 16;
  return static_cast<double>((chunk < 32 ? 32 : chunk) + sizeof(void*));
}

/// Per element type: the fill ratio below which the dense form is given up,
/// and the type's name as written in internal-fault reports.
///
/// The ratio is chosen so that the switch back to the dense form (at 1.5 times
/// the ratio) happens where the dense form stops costing more memory than the
/// sparse one: ratio = denseSlotBytes / (hashEntryBytes * 1.5). In between,
/// the faster dense form is kept although it costs somewhat more.
///  - double: the open-addressing table (OpenIdMap) holds 16-byte entries at
///    a load between 1/4 and 1/2 once it has grown, 64 bytes per entry at
///    worst, and while it grows the old table and the new one twice its size
///    are held at once: 96 bytes per entry. Against the 8-byte slot the
///    break-even fill is 1/12, ratio 1/18, so that no state of the map, its
///    growth included, costs more than the dense form of the same range.
///  - unsigned int: 4-byte slot; node 8 + 8 = 16 -> 32-byte chunk, + 8 = 40
///    bytes; break-even 0.1, ratio 1/15.
template <typename TYPE>
struct MutableContainerTraits {
  static constexpr double RATIO =
      static_cast<double>(sizeof(typename StoredType<TYPE>::Value)) /
      (estimatedHashEntryBytes<typename StoredType<TYPE>::Value>() * 1.5);
  static const char* typeName() { return typeid(TYPE).name(); }
};

/// Visited marks are read far more often than they cost memory: bool keeps
/// the dense form down to one mark in 13 slots (the memory break-even would
/// be one in 40).
template <>
struct MutableContainerTraits<bool> {
  static constexpr double RATIO = 1.0 / 13.0;
  static const char* typeName() { return "bool"; }
};

template <>
struct MutableContainerTraits<double> {
  static constexpr double RATIO = 1.0 / 18.0;
  static const char* typeName() { return "double"; }
};

template <>
struct MutableContainerTraits<unsigned int> {
  static constexpr double RATIO = 1.0 / 15.0;
  static const char* typeName() { return "unsigned int"; }
};

} // namespace detail

/// An iterator of element ids that can also hand out the value of each id it
/// yields. `nextValue` behaves as `next` and in addition writes the returned
/// id's value into `val`, which must be a TypedValueContainer of the
/// container's element type; the caller provides and reuses the holder.
struct IteratorValue : public Iterator<unsigned int> {
  virtual unsigned int nextValue(DataMem& val) = 0;
};

/// Walks the dense storage of a MutableContainer from its lowest covered id
/// upward and yields each id whose value equals `value` (`equal` true) or
/// differs from it (`equal` false), default-valued ids of the covered range
/// included. Ids come in ascending order, each once. The storage is not
/// owned; any change to the container invalidates the iterator (it may then
/// only be deleted). Construction scans up to the first match, each pull up
/// to the next one; nothing is allocated. `skipUnordered` also passes over
/// slots whose value equals nothing (NaN): the container asks for it when it
/// lists its non-default ids while its default is itself a NaN, since those
/// slots then hold the default.
template <typename TYPE>
class IteratorVect : public IteratorValue {
public:
  using Storage = detail::DenseSlots<typename StoredType<TYPE>::Value>;

  IteratorVect(const TYPE& value, bool equal, const Storage* vData, unsigned int minIndex,
               bool skipUnordered = false);
  ~IteratorVect() override = default;
  IteratorVect(const IteratorVect&) = delete;
  IteratorVect& operator=(const IteratorVect&) = delete;

  unsigned int next() override;
  bool hasNext() override;
  unsigned int nextValue(DataMem& val) override;

private:
  bool matches() const {
    const TYPE& slot = StoredType<TYPE>::get(*it);
    if (_skipUnordered && !StoredType<TYPE>::equal(slot, slot))
      return false;
    return StoredType<TYPE>::equal(slot, _value) == _equal;
  }
  void skipToMatch();

  const TYPE _value;
  bool _equal;
  bool _skipUnordered;
  unsigned int _pos;
  const Storage* vData;
  const typename StoredType<TYPE>::Value* it;
};

/// Walks the sparse storage of a MutableContainer and yields each stored id
/// whose value equals `value` (`equal` true) or differs from it (`equal`
/// false), in the map's own order, each once. Only non-default ids are ever
/// stored, so a default-valued id is never yielded. Same ownership and
/// invalidation rules as IteratorVect.
template <typename TYPE>
class IteratorHash : public IteratorValue {
public:
  using Storage = detail::OpenIdMap<typename StoredType<TYPE>::Value>;

  IteratorHash(const TYPE& value, bool equal, const Storage* hData);
  ~IteratorHash() override = default;
  IteratorHash(const IteratorHash&) = delete;
  IteratorHash& operator=(const IteratorHash&) = delete;

  unsigned int next() override;
  bool hasNext() override;
  unsigned int nextValue(DataMem& val) override;

private:
  bool matches() const {
    return StoredType<TYPE>::equal(StoredType<TYPE>::get(it->second), _value) == _equal;
  }
  void skipToMatch();

  const TYPE _value;
  bool _equal;
  const Storage* hData;
  typename Storage::const_iterator it;
};

/// One value of type TYPE per element id in [0, INVALID_ID); INVALID_ID is
/// never an id, and marks the bounds of nothing (debug builds assert on it in
/// `set`).
/// Every id holds the default value until `set` gives it another one.
///
/// Forms, chosen by the container before each non-default `set`, once the
/// covered ids (the new one included) lie at least 10 apart:
///  - dense (VECT): an array with one slot per id of [minIndex, maxIndex],
///    default slots included; kept while the count of non-default values is
///    at least ratio x span;
///  - sparse (HASH): an open-addressing table of the non-default ids only,
///    in no particular order; switches back
///    once the count exceeds 1.5 x ratio x span (the margin stops a container
///    near the threshold from flip-flopping).
/// Invariants: in the dense form the array holds maxIndex - minIndex + 1
/// slots (none, with both bounds at INVALID_ID, while nothing is covered); in
/// the sparse form every key lies in [minIndex, maxIndex]; elementInserted is
/// the number of ids whose value differs from the default.
///
/// Cost: `get` is one subtraction and one array index in the dense form and a
/// hash lookup in the sparse form; `set` is constant time (expected, for the
/// sparse form) except that widening the dense range costs one step per new
/// slot; a conversion costs one pass over the old storage and the new range.
///
/// A value "equals the default" by StoredType<TYPE>::equal, except that a
/// value unequal to itself (NaN) counts as the default when the default is
/// such a value too, so that a NaN default can be set, reset and counted.
///
/// Exceptions: only the standard out-of-memory and length errors of the
/// storage pass through. A conversion builds the new storage completely
/// before it releases the old one, so a failure leaves the container as it
/// was. An impossible storage form is reported on ymr::error() and the
/// operation then does nothing harmful. Not copyable; one thread at a time.
template <typename TYPE>
class MutableContainer {
  template <typename>
  friend struct MutableContainerTestAccess;

public:
  MutableContainer();
  ~MutableContainer();
  MutableContainer(const MutableContainer&) = delete;
  MutableContainer& operator=(const MutableContainer&) = delete;

  /// Every id now holds `value`, which becomes the new default; the storage
  /// is emptied and the form is dense.
  void setAll(const TYPE& value);
  /// Id `i` (below INVALID_ID) now holds `value`; may convert the storage
  /// first. Setting the default resets the id and never converts.
  void set(unsigned int i, const TYPE& value);
  /// Adds `value` to the value of id `i` (arithmetic types only; for bool
  /// this is a logical or).
  void add(unsigned int i, TYPE value);

  /// The value of id `i`, the default if it holds none.
  typename StoredType<TYPE>::ReturnedConstValue get(unsigned int i) const;
  /// The value of id `i`; `notDefault` tells whether it differs from the
  /// default.
  typename StoredType<TYPE>::ReturnedValue get(unsigned int i, bool& notDefault) const;
  typename StoredType<TYPE>::ReturnedConstValue getDefault() const { return defaultValue; }
  bool hasNonDefaultValue(unsigned int i) const;
  /// How many ids hold a value other than the default; constant time.
  unsigned int numberOfNonDefaultValues() const { return elementInserted; }

  /// A new iterator, owned by the caller, over the ids whose value equals
  /// `value` (`equal` true) or differs from it (`equal` false); see
  /// IteratorVect and IteratorHash for what each form yields. Returns null
  /// for `equal` true with the default value: ids holding the default cannot
  /// be enumerated.
  Iterator<unsigned int>* findAll(const TYPE& value, bool equal) const {
    return findAllValues(value, equal);
  }

private:
  using Value = typename StoredType<TYPE>::Value;
  using Dense = detail::DenseSlots<Value>;
  using Sparse = detail::OpenIdMap<Value>;
  enum State : int { VECT = 0, HASH = 1 };
  /// The operations that report an impossible state, for the report's text.
  enum class Operation { SET, SET_ALL, COMPRESS, DESTRUCTOR, GET, GET_NOT_DEFAULT, FIND_ALL };

  bool isDefault(const TYPE& value) const;
  void vectset(unsigned int i, const Value& value);
  void compress(unsigned int min, unsigned int max, unsigned int nbElements);
  void vecttohash();
  void hashtovect();
  IteratorValue* findAllValues(const TYPE& value, bool equal) const;
  void destroyValues();
  static void reportBadState(Operation operation);

  Dense* vData;
  Sparse* hData;
  unsigned int minIndex;
  unsigned int maxIndex;
  Value defaultValue;
  State state;
  unsigned int elementInserted;
  double ratio;
  bool compressing;
};

} // namespace ymr

#include <yelmora/cxx/MutableContainer.cxx>

#endif // YELMORA_MUTABLECONTAINER_H
