// BulkThreads: the thread count of the host library's bulk work and the
// running of its parts.
#include <yelmora/BulkThreads.h>

#include <yelmora/Graph.h>

#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace ymr {

namespace {

unsigned int machineThreads() {
  const unsigned int cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

std::atomic<unsigned int> threadCount{0}; // 0: not set, the machine's cores

} // namespace

void setBulkThreads(unsigned int count) {
  threadCount = count;
}

unsigned int bulkThreads() {
  const unsigned int count = threadCount;
  return count == 0 ? machineThreads() : count;
}

unsigned int bulkParts(std::size_t work) {
  // A smaller part saves less than starting its thread costs on a busy
  // machine.
  constexpr std::size_t SMALLEST_PART = std::size_t(1) << 17;
  const unsigned int threads = bulkThreads();
  if (threads <= 1 || work < 2 * SMALLEST_PART)
    return 1;
  const std::size_t fit = work / SMALLEST_PART;
  return fit < threads ? static_cast<unsigned int>(fit) : threads;
}

void runParts(unsigned int parts, const std::function<void(unsigned int)>& part) {
  if (parts <= 1) {
    if (parts == 1)
      part(0);
    return;
  }
  std::vector<std::exception_ptr> failures(parts);
  const auto guarded = [&part, &failures](unsigned int p) {
    try {
      part(p);
    } catch (...) {
      failures[p] = std::current_exception();
    }
  };
  std::vector<std::thread> workers;
  std::vector<unsigned int> leftOver;
  workers.reserve(parts);
  leftOver.reserve(parts);
  for (unsigned int p = 1; p < parts; ++p) {
    try {
      workers.emplace_back(guarded, p);
    } catch (const std::system_error&) {
      leftOver.push_back(p); // no thread to be had: this one does it
    }
  }
  guarded(0);
  for (unsigned int p : leftOver)
    guarded(p);
  for (std::thread& worker : workers)
    worker.join();
  for (const std::exception_ptr& failure : failures)
    if (failure)
      std::rethrow_exception(failure);
}

} // namespace ymr
