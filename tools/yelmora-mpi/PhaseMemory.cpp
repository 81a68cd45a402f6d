// Phase peaks from /proc/self/status (VmHWM), reset through clear_refs.
#include "PhaseMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <malloc.h>
#include <sys/resource.h>

namespace ymr::mpi {

namespace {

// The high-water mark of the resident set, in bytes; 0 when unknown.
std::uint64_t highWaterMark() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr)
    return 0;
  char line[256];
  unsigned long long kib = 0;
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::strncmp(line, "VmHWM:", 6) == 0) {
      kib = std::strtoull(line + 6, nullptr, 10);
      break;
    }
  std::fclose(status);
  return kib * 1024;
}

// Sets the high-water mark back to the current resident size; false where
// the kernel does not offer it.
bool resetHighWaterMark() {
  std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
  if (file == nullptr)
    return false;
  const bool written = std::fputs("5", file) >= 0;
  return std::fclose(file) == 0 && written;
}

std::uint64_t processPeak() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

} // namespace

void PhaseMemory::end(const std::string& name) {
  std::uint64_t bytes = highWaterMark();
  if (bytes == 0)
    bytes = processPeak();
  // The phase's freed buffers go back to the system before the next phase
  // starts: within a phase the allocator keeps them for the next round.
  malloc_trim(0);
  resetHighWaterMark();
  done.push_back({name, bytes});
  peak = std::max(peak, bytes);
}

} // namespace ymr::mpi
