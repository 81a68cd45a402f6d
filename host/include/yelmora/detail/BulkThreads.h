// BulkThreads: the threads that the host library's bulk work (building a
// graph's incidences, numbering components) spreads over. As a user of Graph
// you set their number with ymr::setBulkThreads() and do not deal with this
// directly.
#ifndef YELMORA_DETAIL_BULKTHREADS_H
#define YELMORA_DETAIL_BULKTHREADS_H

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

} // namespace detail
} // namespace ymr

#endif // YELMORA_DETAIL_BULKTHREADS_H
