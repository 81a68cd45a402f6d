// ContiguousIterator: a pull iterator over elements that lie end to end in one
// vector, which can hand out what it has not yet returned as one run.
#ifndef YELMORA_CONTIGUOUSITERATOR_H
#define YELMORA_CONTIGUOUSITERATOR_H

#include <yelmora/Iterator.h>

#include <cstddef>
#include <vector>

namespace ymr {

/// Replays the elements of a vector, front to back, by index, checking the
/// size at every step. What it has not yet returned is the run [rest(),
/// rest() + restSize()) of that vector; skipRest() marks the run as returned,
/// so that a snapshot (StableIterator) can copy it in one step instead of
/// pulling element by element. The extra operations are not virtual: the
/// protocol of Iterator stays as it is. The vector is not owned and must
/// outlive the iterator; the derived class names it.
template <typename T>
class ContiguousIterator : public Iterator<T> {
public:
  ~ContiguousIterator() override = default;
  ContiguousIterator(const ContiguousIterator&) = delete;
  ContiguousIterator& operator=(const ContiguousIterator&) = delete;

  T next() override { return (*items)[index++]; }
  bool hasNext() override { return index < items->size(); }

  /// The first element not yet returned (any pointer when restSize() is 0).
  const T* rest() const { return items->data() + index; }
  /// How many elements are still to be returned.
  std::size_t restSize() const { return index < items->size() ? items->size() - index : 0; }
  /// Every element counts as returned: hasNext() answers false.
  void skipRest() { index = items->size(); }

protected:
  explicit ContiguousIterator(const std::vector<T>* items) : items(items) {}

private:
  const std::vector<T>* items;
  std::size_t index = 0;
};

} // namespace ymr

#endif // YELMORA_CONTIGUOUSITERATOR_H
