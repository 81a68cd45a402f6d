// BulkThreads: the threads that the host library's bulk work (building a
// graph's incidences, numbering components) spreads over, offered to the
// library's companions (graph readers and writers, bindings) so that their own
// bulk work follows the same thread count.
#ifndef YELMORA_BULKTHREADS_H
#define YELMORA_BULKTHREADS_H

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>

namespace ymr {

// The contract, for every function below: the thread count is the one of
// setBulkThreads() (Graph.h), read when a job is cut into parts, so that a
// change applies from the next job on. A job is cut by bulkParts() and run by
// runParts(); its result must not depend on the number of parts, which is
// the caller's duty: each part writes only its own share (shareOf()), and
// whatever the parts combine is combined in part order afterwards.
//
// The threads are kept between jobs: started when a job first needs them,
// asleep in between, and joined when the library's statics are destroyed (at
// exit, or when the library is unloaded); a job after that runs on threads
// of its own. A forked child starts threads of its own on its first job. One
// job at a time runs on the kept threads: a job that another thread starts
// meanwhile runs on threads started for it, and a job started inside a part
// runs all its parts inline on that part's thread.

/// How many parts a bulk job of `work` steps is cut into: 1 below a size at
/// which starting threads costs more than it saves, otherwise the bulk
/// thread count.
unsigned int bulkParts(std::size_t work);

/// Runs part(0) ... part(parts - 1), each once, and returns once all are
/// done: part 0 on the calling thread, the others over it and up to
/// parts - 1 bulk threads, in no fixed order nor on a fixed thread. The parts must write disjoint
/// memory, so that the result is the same for any number of parts. A thread
/// that cannot be started leaves its parts to the others. When parts throw,
/// the first one's exception (by part number) is thrown once all have ended.
void runParts(unsigned int parts, const std::function<void(unsigned int)>& part);

/// The range [first, second) of `part` of `parts` equal shares of
/// [0, count).
inline std::pair<std::size_t, std::size_t> shareOf(unsigned int part, unsigned int parts,
                                                   std::size_t count) {
  return {count * part / parts, count * (part + 1) / parts};
}

/// data[0, count) = value, in parts over the bulk threads.
template <typename T>
void fillInParts(T* data, std::size_t count, const T& value) {
  const unsigned int parts = bulkParts(count);
  runParts(parts, [&](unsigned int part) {
    const auto [begin, end] = shareOf(part, parts, count);
    std::fill(data + begin, data + end, value);
  });
}

/// Copies from[0, count) to `to`, in parts over the bulk threads; the
/// ranges must not overlap.
template <typename T>
void copyInParts(T* to, const T* from, std::size_t count) {
  const unsigned int parts = bulkParts(count);
  runParts(parts, [&](unsigned int part) {
    const auto [begin, end] = shareOf(part, parts, count);
    std::copy(from + begin, from + end, to + begin);
  });
}

} // namespace ymr

#endif // YELMORA_BULKTHREADS_H
