// Member bodies of MutableContainer and of its value iterators. Included at
// the end of MutableContainer.h; not meant to be included directly.
#include <yelmora/Streams.h>

#include <algorithm>
#include <cassert>
#include <memory>
#include <ostream>

namespace ymr {

// ---------------------------------------------------------------------------
// IteratorVect

template <typename TYPE>
IteratorVect<TYPE>::IteratorVect(const TYPE& value, bool equal, const Storage* vData,
                                 unsigned int minIndex, bool skipUnordered)
    : _value(value), _equal(equal), _skipUnordered(skipUnordered), _pos(minIndex), vData(vData),
      it(vData->begin()) {
  // Sets up the state the other methods build on: the cursor rests on a matching slot or at the
  // end.
  skipToMatch();
}

// `it` and `_pos` advance together, so `_pos` stays the id of the current slot. With a range that
// starts at id 5, slot 0 is id 5 and slot 3 is id 8.
template <typename TYPE>
void IteratorVect<TYPE>::skipToMatch() {
  // The end is read from the storage at every step, not cached.
  while (it != vData->end() && !matches()) {
    ++it;
    ++_pos;
  }
}

// Testing is enough here, without a search, because the constructor and next() have already moved
// the cursor to a match.
template <typename TYPE>
bool IteratorVect<TYPE>::hasNext() {
  return _pos != INVALID_ID && it != vData->end();
}

// Needs a true hasNext() before it, since it advances the cursor without testing for the end.
template <typename TYPE>
unsigned int IteratorVect<TYPE>::next() {
  const unsigned int result = _pos;
  ++it;
  ++_pos;
  skipToMatch();
  return result;
}

// The value is copied out before next() moves the cursor, so the value and the returned id belong
// to the same slot. Only the assert checks the holder's type; in a build with NDEBUG the cast
// relies on the caller.
template <typename TYPE>
unsigned int IteratorVect<TYPE>::nextValue(DataMem& val) {
  assert(dynamic_cast<TypedValueContainer<TYPE>*>(&val) != nullptr &&
         "nextValue needs a TypedValueContainer of the container's element type");
  static_cast<TypedValueContainer<TYPE>&>(val).value = StoredType<TYPE>::get(*it);
  return next();
}

// ---------------------------------------------------------------------------
// IteratorHash

template <typename TYPE>
IteratorHash<TYPE>::IteratorHash(const TYPE& value, bool equal, const Storage* hData)
    : _value(value), _equal(equal), hData(hData), it(hData->begin()) {
  skipToMatch();
}

// No position is counted, since each entry carries its id as the key. The ids therefore come in
// the map's order, which need not be ascending.
template <typename TYPE>
void IteratorHash<TYPE>::skipToMatch() {
  while (it != hData->end() && !matches())
    ++it;
}

template <typename TYPE>
bool IteratorHash<TYPE>::hasNext() {
  return it != hData->end();
}

template <typename TYPE>
unsigned int IteratorHash<TYPE>::next() {
  // The key is taken before the step, because `it` may be at the end afterwards.
  const unsigned int result = it->first;
  ++it;
  skipToMatch();
  return result;
}

template <typename TYPE>
unsigned int IteratorHash<TYPE>::nextValue(DataMem& val) {
  assert(dynamic_cast<TypedValueContainer<TYPE>*>(&val) != nullptr &&
         "nextValue needs a TypedValueContainer of the container's element type");
  static_cast<TypedValueContainer<TYPE>&>(val).value = StoredType<TYPE>::get(it->second);
  return next();
}

// ---------------------------------------------------------------------------
// MutableContainer

template <typename TYPE>
MutableContainer<TYPE>::MutableContainer()
    : vData(new Dense()), hData(nullptr), minIndex(INVALID_ID), maxIndex(INVALID_ID),
      defaultValue(StoredType<TYPE>::defaultValue()), state(VECT), elementInserted(0),
      ratio(detail::MutableContainerTraits<TYPE>::RATIO), compressing(false) {}

// The stored values are released before the storage that holds them. The default is released
// apart, since it lives outside both storages.
template <typename TYPE>
MutableContainer<TYPE>::~MutableContainer() {
  if (state == VECT) {
    destroyValues();
    delete vData;
    vData = nullptr;
  } else if (state == HASH) {
    destroyValues();
    delete hData;
    hData = nullptr;
  } else {
    reportBadState(Operation::DESTRUCTOR);
  }
  StoredType<TYPE>::destroy(defaultValue);
}

// Only writes a message; it neither throws nor mends the state. Each caller supplies its own
// fallback: get() returns the default, findAllValues() returns null, setAll() starts again with an
// empty dense form.
template <typename TYPE>
void MutableContainer<TYPE>::reportBadState(Operation operation) {
  const char* const type = detail::MutableContainerTraits<TYPE>::typeName();
  std::ostream& out = error();
  switch (operation) {
  case Operation::SET:
    out << "void ymr::MutableContainer<TYPE>::set(unsigned int, const TYPE&) [with TYPE = " << type
        << "]";
    break;
  case Operation::SET_ALL:
    out << "void ymr::MutableContainer<TYPE>::setAll(const TYPE&) [with TYPE = " << type << "]";
    break;
  case Operation::COMPRESS:
    out << "void ymr::MutableContainer<TYPE>::compress(unsigned int, unsigned int, unsigned int) "
           "[with TYPE = "
        << type << "]";
    break;
  case Operation::DESTRUCTOR:
    out << "ymr::MutableContainer<TYPE>::~MutableContainer() [with TYPE = " << type << "]";
    break;
  case Operation::GET:
    out << "typename ymr::StoredType<TYPE>::ReturnedConstValue "
           "ymr::MutableContainer<TYPE>::get(unsigned int) const [with TYPE = "
        << type << "; typename ymr::StoredType<TYPE>::ReturnedConstValue = " << type << "]";
    break;
  case Operation::GET_NOT_DEFAULT:
    out << "typename ymr::StoredType<TYPE>::ReturnedValue "
           "ymr::MutableContainer<TYPE>::get(unsigned int, bool&) const [with TYPE = "
        << type << "; typename ymr::StoredType<TYPE>::ReturnedValue = " << type << "]";
    break;
  case Operation::FIND_ALL:
    out << "ymr::IteratorValue* ymr::MutableContainer<TYPE>::findAllValues(const TYPE&, bool) "
           "const [with TYPE = "
        << type << "]";
    break;
  }
  out << "unexpected state value (serious bug)" << std::endl;
}

// Decides throughout the class whether a value is stored or counted. With a default of 0.0, both
// -0.0 and NaN count as non-default; with a NaN default, any NaN counts as the default.
template <typename TYPE>
inline bool MutableContainer<TYPE>::isDefault(const TYPE& value) const {
  const TYPE& def = StoredType<TYPE>::get(defaultValue);
  if (StoredType<TYPE>::equal(value, def))
    return true;
  // A NaN default: a value that equals nothing stands for the default when
  // the default equals nothing either, or a NaN default could never be reset.
  return !StoredType<TYPE>::equal(value, value) && !StoredType<TYPE>::equal(def, def);
}

// Releases what the values own but keeps the slots or entries themselves, so callers clear or
// delete the storage next. For by-value types it returns at once, whatever the size.
template <typename TYPE>
void MutableContainer<TYPE>::destroyValues() {
  if (StoredType<TYPE>::isPointer == 0)
    return;
  if (state == VECT) {
    for (Value& slot : *vData)
      StoredType<TYPE>::destroy(slot);
  } else if (state == HASH) {
    for (auto& entry : *hData)
      StoredType<TYPE>::destroy(entry.second);
  }
}

template <typename TYPE>
void MutableContainer<TYPE>::setAll(const TYPE& value) {
  // Cloned before anything is released, because `value` may refer to the current default or to a
  // stored value.
  Value newDefault = StoredType<TYPE>::clone(value);
  if (state == VECT) {
    destroyValues();
    vData->clear();
  } else if (state == HASH) {
    // The new storage is made first: if that fails, the container is untouched.
    std::unique_ptr<Dense> fresh(new Dense());
    destroyValues();
    delete hData;
    hData = nullptr;
    vData = fresh.release();
  } else {
    reportBadState(Operation::SET_ALL);
    if (vData == nullptr)
      vData = new Dense();
    else
      vData->clear();
  }
  StoredType<TYPE>::destroy(defaultValue);
  defaultValue = std::move(newDefault);
  state = VECT;
  // Both bounds at INVALID_ID mean that no id is covered: vectset() recognises this by `minIndex`,
  // the reading methods by `maxIndex`.
  maxIndex = minIndex = INVALID_ID;
  elementInserted = 0;
}

// A value that counts as the default resets index `i`; any other is stored. Only storing can
// trigger a change of form, so a series of resets leaves the form as it is.
template <typename TYPE>
inline void MutableContainer<TYPE>::set(unsigned int i, const TYPE& value) {
  assert(i != INVALID_ID && "INVALID_ID is the no-index marker, not an element id");
  const bool reset = isDefault(value);
  if (!compressing && !reset) {
    compressing = true;
    // An allocation failure inside a conversion must not leave the guard set,
    // or the container would never convert again.
    struct Release {
      bool& flag;
      ~Release() { flag = false; }
    } release{compressing};
    // Runs before the store, with the range as it will be but the count still without `i`. With
    // ids 0 to 9 filled, set(1000, v) tests 10 elements against a span of 1001 ids; if that is too
    // thin, the map is in place before vectset() would add 991 slots. On an empty dense container
    // `max` is INVALID_ID and compress() returns at once.
    compress(std::min(i, minIndex), std::max(i, maxIndex), elementInserted);
  }

  if (state == VECT) {
    if (!reset) {
      // The clone passes to the container; vectset() puts it in the slot without cloning again.
      vectset(i, StoredType<TYPE>::clone(value));
      return;
    }
    // An id below the range wraps to a large offset: with bounds 5 and 9 and a 32-bit unsigned
    // int, id 3 gives 4294967294, which exceeds 4. Such an id already has the default, so nothing
    // needs resetting.
    const unsigned int offset = i - minIndex;
    if (offset > maxIndex - minIndex || maxIndex == INVALID_ID)
      return;
    Value& slot = (*vData)[offset];
    if (!isDefault(StoredType<TYPE>::get(slot))) {
      StoredType<TYPE>::destroy(slot);
      // The slot stays in the range and takes a copy of the default; only the count drops, and the
      // bounds are not narrowed.
      slot = StoredType<TYPE>::clone(StoredType<TYPE>::get(defaultValue));
      --elementInserted;
    }
  } else if (state == HASH) {
    auto found = hData->find(i);
    // The map holds no default values, so a reset erases the entry. get() relies on this when it
    // takes the mere presence of a key as "not default".
    if (reset) {
      if (found != hData->end()) {
        StoredType<TYPE>::destroy(found->second);
        hData->erase(found);
        --elementInserted;
      }
      return;
    }
    if (found == hData->end()) {
      hData->emplace(i, StoredType<TYPE>::clone(value));
      ++elementInserted;
    } else {
      StoredType<TYPE>::destroy(found->second);
      found->second = StoredType<TYPE>::clone(value);
    }
    // Erasing does not narrow the bounds, so they enclose the keys but may be wider than the span
    // in use, and compress() then judges by the wider one.
    maxIndex = std::max(maxIndex, i);
    minIndex = std::min(minIndex, i);
  } else {
    reportBadState(Operation::SET);
  }
}

// Stores in the dense form only, and expects a non-default value: the paths that add a single slot
// raise the count without testing it.
template <typename TYPE>
inline void MutableContainer<TYPE>::vectset(unsigned int i, const Value& value) {
  if (minIndex == INVALID_ID) {
    vData->growBack(1, value);
    minIndex = maxIndex = i;
    ++elementInserted;
    return;
  }
  // Growth at either end is all-or-nothing, and the bounds move only once
  // the new slots are in place. The range grows in one step to reach `i`:
  // the common next id joins with its value, and a wider gap at the back is
  // filled by one resize rather than a general insert.
  if (maxIndex < i) {
    if (i - maxIndex == 1) {
      vData->growBack(1, value);
      maxIndex = i;
      ++elementInserted;
      return;
    }
    // Ids in the gap get default slots. From maxIndex 5 to id 9, four slots are added for 6 to 9,
    // and the last is overwritten below.
    vData->growBack(static_cast<std::size_t>(i - maxIndex), defaultValue);
    maxIndex = i;
  } else if (minIndex > i) {
    if (minIndex - i == 1) {
      vData->growFront(1, value);
      minIndex = i;
      ++elementInserted;
      return;
    }
    vData->growFront(static_cast<std::size_t>(minIndex - i), defaultValue);
    minIndex = i;
  }
  Value& slot = (*vData)[i - minIndex];
  // Read before the slot is overwritten. A slot just added holds the default and raises the count;
  // replacing a non-default value leaves it unchanged.
  const bool wasDefault = isDefault(StoredType<TYPE>::get(slot));
  StoredType<TYPE>::destroy(slot);
  slot = value;
  if (wasDefault)
    ++elementInserted;
}

// Chooses the form by how full the span is. Dense turns sparse below the limit, sparse turns dense
// only above 1.5 times the limit; in between the current form stays, so a count that hovers around
// one limit does not convert back and forth.
template <typename TYPE>
inline void MutableContainer<TYPE>::compress(unsigned int min, unsigned int max,
                                             unsigned int nbElements) {
  // Spans of up to ten ids keep their form: 0 to 9 has a difference of 9 and returns, 0 to 10 is
  // judged.
  if (max == INVALID_ID || max - min < 10)
    return;
  // The 1.0 turns the difference into a number of ids: bounds 0 and 99 give 100 * ratio. Adding it
  // as a double avoids unsigned overflow.
  const double limitValue = ratio * (static_cast<double>(max - min) + 1.0);
  if (state == VECT) {
    if (static_cast<double>(nbElements) < limitValue)
      vecttohash();
  } else if (state == HASH) {
    if (static_cast<double>(nbElements) > limitValue * 1.5)
      hashtovect();
  } else {
    reportBadState(Operation::COMPRESS);
  }
}

template <typename TYPE>
void MutableContainer<TYPE>::vecttohash() {
  // Built aside and swapped in only when complete, so that an allocation
  // failure leaves the dense form exactly as it was.
  std::unique_ptr<Sparse> fresh(new Sparse());
  fresh->reserve(elementInserted);
  unsigned int newMinIndex = INVALID_ID;
  unsigned int newMaxIndex = 0;
  unsigned int count = 0;
  if (minIndex <= maxIndex) {
    unsigned int id = minIndex;
    for (const Value& slot : *vData) {
      // Gap slots and reset slots are left out, which keeps the map free of default values.
      if (!isDefault(StoredType<TYPE>::get(slot))) {
        fresh->emplace(id, StoredType<TYPE>::clone(StoredType<TYPE>::get(slot)));
        newMinIndex = std::min(newMinIndex, id);
        newMaxIndex = std::max(newMaxIndex, id);
        ++count;
      }
      ++id;
    }
  }
  // From here on nothing is allocated. The bounds are replaced by those of the values actually
  // copied, so ends that had been reset no longer widen the range.
  destroyValues();
  delete vData;
  vData = nullptr;
  hData = fresh.release();
  minIndex = newMinIndex;
  maxIndex = newMaxIndex;
  elementInserted = count;
  state = HASH;
}

template <typename TYPE>
void MutableContainer<TYPE>::hashtovect() {
  // The new range is the span of the keys that hold a non-default value,
  // whatever the map's order; it is sized once, then filled.
  unsigned int newMinIndex = INVALID_ID;
  unsigned int newMaxIndex = 0;
  for (const auto& entry : *hData) {
    if (!isDefault(StoredType<TYPE>::get(entry.second))) {
      newMinIndex = std::min(newMinIndex, entry.first);
      newMaxIndex = std::max(newMaxIndex, entry.first);
    }
  }
  std::unique_ptr<Dense> fresh(new Dense());
  unsigned int count = 0;
  if (newMinIndex == INVALID_ID) {
    newMaxIndex = INVALID_ID;
  } else if constexpr (std::is_trivially_copyable<Value>::value &&
                       StoredType<TYPE>::isPointer == 0) {
    // Values whose copies cannot fail: the map gives way to a packed copy of
    // its entries before the dense slots are written, so that the two forms
    // are never held whole at once (the map, at a load between 1/8 and 1/2,
    // takes 2 to 8 times the bytes of its entries). The allocations come
    // first; once they succeeded nothing can fail.
    const std::size_t span = static_cast<std::size_t>(newMaxIndex - newMinIndex) + 1;
    fresh->reserveBack(span);
    std::unique_ptr<typename Sparse::Entry[]> packed(new typename Sparse::Entry[hData->size()]);
    std::size_t held = 0;
    for (const auto& entry : *hData)
      if (!isDefault(StoredType<TYPE>::get(entry.second)))
        packed[held++] = entry;
    delete hData;
    hData = nullptr;
    fresh->growBack(span, defaultValue);
    for (std::size_t k = 0; k < held; ++k)
      (*fresh)[packed[k].first - newMinIndex] = packed[k].second;
    count = static_cast<unsigned int>(held);
  } else {
    fresh->growBack(static_cast<std::size_t>(newMaxIndex - newMinIndex) + 1, defaultValue);
    for (const auto& entry : *hData) {
      if (!isDefault(StoredType<TYPE>::get(entry.second))) {
        (*fresh)[entry.first - newMinIndex] =
            StoredType<TYPE>::clone(StoredType<TYPE>::get(entry.second));
        ++count;
      }
    }
  }
  destroyValues();
  delete hData;
  hData = nullptr;
  vData = fresh.release();
  minIndex = newMinIndex;
  maxIndex = newMaxIndex;
  elementInserted = count;
  state = VECT;
}

template <typename TYPE>
inline typename StoredType<TYPE>::ReturnedConstValue
MutableContainer<TYPE>::get(unsigned int i) const {
  if (state == VECT) {
    // Unsigned wrap-around folds both bound tests into one comparison; while
    // nothing is covered both bounds are INVALID_ID, which the second test
    // catches for the one id (INVALID_ID itself) that passes the first.
    const unsigned int offset = i - minIndex;
    if (offset > maxIndex - minIndex || maxIndex == INVALID_ID)
      return StoredType<TYPE>::get(defaultValue);
    return StoredType<TYPE>::get((*vData)[offset]);
  }
  if (state == HASH) {
    // In the sparse form maxIndex is never INVALID_ID (it is 0 after a
    // conversion that found nothing), so the map alone decides.
    const auto found = hData->find(i);
    return found == hData->end() ? StoredType<TYPE>::get(defaultValue)
                                 : StoredType<TYPE>::get(found->second);
  }
  reportBadState(Operation::GET);
  return StoredType<TYPE>::get(defaultValue);
}

// Gives the value and whether it is the index's own in one lookup; `notDefault` is set on each
// path, so its previous content does not matter.
template <typename TYPE>
inline typename StoredType<TYPE>::ReturnedValue
MutableContainer<TYPE>::get(unsigned int i, bool& notDefault) const {
  if (state == VECT) {
    const unsigned int offset = i - minIndex;
    if (offset > maxIndex - minIndex || maxIndex == INVALID_ID) {
      notDefault = false;
      return StoredType<TYPE>::get(defaultValue);
    }
    const Value& slot = (*vData)[offset];
    // Being inside the range proves nothing, since gap and reset slots hold the default; the
    // slot's value has to be tested.
    notDefault = !isDefault(StoredType<TYPE>::get(slot));
    return StoredType<TYPE>::get(slot);
  }
  if (state == HASH) {
    const auto found = hData->find(i);
    if (found == hData->end()) {
      notDefault = false;
      return StoredType<TYPE>::get(defaultValue);
    }
    notDefault = true;
    return StoredType<TYPE>::get(found->second);
  }
  notDefault = false;
  reportBadState(Operation::GET_NOT_DEFAULT);
  return StoredType<TYPE>::get(defaultValue);
}

template <typename TYPE>
bool MutableContainer<TYPE>::hasNonDefaultValue(unsigned int i) const {
  bool notDefault = false;
  get(i, notDefault);
  return notDefault;
}

// Reads and writes through get() and set(), so an unset index starts from the default. A sum equal
// to the default resets the index: 2 stored over a default of 0, plus -2, leaves no stored value.
template <typename TYPE>
void MutableContainer<TYPE>::add(unsigned int i, TYPE value) {
  set(i, static_cast<TYPE>(get(i) + value));
}

// Returns a new iterator that the caller must delete, or null. The iterator works on the
// container's own storage, so a change of form, which deletes that storage, ends its use.
template <typename TYPE>
IteratorValue* MutableContainer<TYPE>::findAllValues(const TYPE& value, bool equal) const {
  // The indices that have the default are not bounded by what is stored, so they cannot be listed
  // and the answer is null.
  if (equal && isDefault(value))
    return nullptr;
  if (state == VECT) {
    // A NaN default equals nothing, so a plain "differs from value" test would also list the
    // default slots of the dense range. The flag tells the iterator about this case; the sparse
    // form needs none, as its map holds no defaults.
    const bool unorderedDefault =
        !equal && isDefault(value) && !StoredType<TYPE>::equal(value, value);
    return new IteratorVect<TYPE>(value, equal, vData, minIndex, unorderedDefault);
  }
  if (state == HASH)
    return new IteratorHash<TYPE>(value, equal, hData);
  reportBadState(Operation::FIND_ALL);
  return nullptr;
}

} // namespace ymr
