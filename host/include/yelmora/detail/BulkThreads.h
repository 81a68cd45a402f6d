// BulkThreads: the threads that the host library's bulk work (building a
// graph's incidences, numbering components) spreads over. As a user of Graph
// you set their number with ymr::setBulkThreads() and do not deal with this
// directly.
#ifndef YELMORA_DETAIL_BULKTHREADS_H
#define YELMORA_DETAIL_BULKTHREADS_H

#include <algorithm>
#include <cstddef>
#include <functional>

namespace ymr {
namespace detail {

/// How many parts a bulk job of `work` steps is cut into: 1 below a size at
/// which starting threads costs more than it saves, otherwise the bulk
/// thread count.
unsigned int bulkParts(std::size_t work);

/// Runs part(0) ... part(parts - 1), each on its own thread but part 0, which
/// runs on the calling thread, and returns once all are done. The parts must
/// write disjoint memory, so that the result is the same for any number of
/// parts. A thread that cannot be started leaves its part to the calling
/// thread. When parts throw, the first one's exception (by part number) is
/// thrown once all have ended.
void runParts(unsigned int parts, const std::function<void(unsigned int)>& part);

/// data[0, count) = value, in parts over the bulk threads.
template <typename T>
void fillInParts(T* data, std::size_t count, const T& value) {
  const unsigned int parts = bulkParts(count);
  runParts(parts, [&](unsigned int part) {
    std::fill(data + count * part / parts, data + count * (part + 1) / parts, value);
  });
}

/// Copies from[0, count) to `to`, in parts over the bulk threads; the
/// ranges must not overlap.
template <typename T>
void copyInParts(T* to, const T* from, std::size_t count) {
  const unsigned int parts = bulkParts(count);
  runParts(parts, [&](unsigned int part) {
    const std::size_t begin = count * part / parts;
    std::copy(from + begin, from + count * (part + 1) / parts, to + begin);
  });
}

} // namespace detail
} // namespace ymr

#endif // YELMORA_DETAIL_BULKTHREADS_H
