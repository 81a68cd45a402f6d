// StableIterator: a snapshot of another iterator, so that the caller may change
// the graph while it walks.
#ifndef YELMORA_STABLEITERATOR_H
#define YELMORA_STABLEITERATOR_H

#include <yelmora/ContiguousIterator.h>
#include <yelmora/Iterator.h>

#include <cstddef>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace ymr {

/// Drains `inputIterator` completely while it is constructed and then replays
/// the copy in the source's order, duplicates kept. Later changes to whatever
/// the source walked do not affect the replay.
///
/// `nbElements` is a capacity hint (0: none); a hint larger than a vector can
/// hold throws std::length_error("vector::reserve") before anything is read.
/// With `deleteIterator` true the source is deleted at the end of the
/// constructor; with false, or when the constructor throws, it stays the
/// caller's (exhausted after a successful construction).
///
/// Memory: one contiguous block of `itType`; the copy is one pass (one bulk
/// copy when the source is a ContiguousIterator).
template <typename itType>
class StableIterator : public Iterator<itType> {
public:
  explicit StableIterator(Iterator<itType>* inputIterator, std::size_t nbElements = 0,
                          bool deleteIterator = true) {
    // Checked here rather than left to reserve() so that the message is the
    // same whatever the standard library writes.
    if (nbElements > sequenceCopy.max_size())
      throw std::length_error("vector::reserve");
    if (nbElements != 0)
      sequenceCopy.reserve(nbElements);
    // If filling fails, the partial snapshot is freed with this object and
    // the source, not yet deleted, stays the caller's.
    if (!copyRun(inputIterator))
      while (inputIterator->hasNext())
        sequenceCopy.push_back(inputIterator->next());
    if (deleteIterator)
      delete inputIterator;
    copyIterator = sequenceCopy.cbegin();
  }
  StableIterator(const StableIterator&) = delete;
  StableIterator& operator=(const StableIterator&) = delete;
  ~StableIterator() override = default;

  itType next() override { return *copyIterator++; }
  bool hasNext() override { return copyIterator != sequenceCopy.cend(); }

  /// Starts the replay again from the first element of the snapshot.
  void restart() { copyIterator = sequenceCopy.cbegin(); }

  /// Number of elements in the snapshot, walked or not.
  std::size_t size() const { return sequenceCopy.size(); }

private:
  // A source whose rest lies end to end (a graph's element list) is copied
  // in one step, with the same result as pulling it element by element;
  // false for any other source, which is then drained by the protocol.
  bool copyRun(Iterator<itType>* source) {
    if constexpr (std::is_same<itType, bool>::value) {
      return false; // a vector of bool has no contiguous run to copy
    } else {
      auto* run = dynamic_cast<ContiguousIterator<itType>*>(source);
      if (run == nullptr)
        return false;
      sequenceCopy.insert(sequenceCopy.end(), run->rest(), run->rest() + run->restSize());
      run->skipRest();
      return true;
    }
  }

  std::vector<itType> sequenceCopy;
  typename std::vector<itType>::const_iterator copyIterator;
};

} // namespace ymr

#endif // YELMORA_STABLEITERATOR_H
