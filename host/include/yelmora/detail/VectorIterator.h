// VectorIterator: the pull iterator that replays a vector, front to back. As a
// user of Graph you meet it only through the Iterator<T> it implements.
#ifndef YELMORA_DETAIL_VECTORITERATOR_H
#define YELMORA_DETAIL_VECTORITERATOR_H

#include <yelmora/ContiguousIterator.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace ymr {
namespace detail {

/// Replays either a vector it keeps (a snapshot: sorted orders, the
/// sub-graph list) or a vector it only reads (a graph's element list, which
/// must outlive the iterator). It reads by index and checks the size at every
/// step, so a misuse of a read vector after a change reads a wrong element at
/// worst, never freed memory. Not copyable: a kept vector is read in place.
/// A snapshot copies what is left in one step (see ContiguousIterator).
template <typename T>
class VectorIterator : public ContiguousIterator<T> {
public:
  /// Replays `items`, which the iterator keeps.
  static VectorIterator* keeping(std::vector<T> items) {
    return new VectorIterator(std::move(items));
  }
  /// Replays `items` in place; no copy, no allocation beyond the iterator.
  static VectorIterator* reading(const std::vector<T>& items) { return new VectorIterator(items); }

  ~VectorIterator() override = default;
  VectorIterator(const VectorIterator&) = delete;
  VectorIterator& operator=(const VectorIterator&) = delete;

private:
  // The base keeps only the address of `kept`, which is built right after it.
  explicit VectorIterator(std::vector<T>&& items)
      : ContiguousIterator<T>(&kept), kept(std::move(items)) {}
  explicit VectorIterator(const std::vector<T>& read) : ContiguousIterator<T>(&read) {}

  std::vector<T> kept;
};

} // namespace detail
} // namespace ymr

#endif // YELMORA_DETAIL_VECTORITERATOR_H
