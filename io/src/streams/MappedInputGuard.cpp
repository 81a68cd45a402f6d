#include <yelmora/io/InputBuffer.h>
#include <yelmora/io/MappedInputGuard.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

namespace ymr::io {
namespace {

// The guards alive, the handler they replaced, and what the handler saw.
std::mutex guardMutex;
unsigned int guardCount = 0;
struct sigaction previousAction;
std::atomic<unsigned long> cutCount{0};
// The message of the latest cut, copied while the mapping's slot still held
// it; written only by the handler, under cutWriting.
char cutMessage[PATH_MAX + 64];
std::atomic_flag cutWriting = ATOMIC_FLAG_INIT;

void onBusError(int signo, siginfo_t* info, void*) {
  const InputBuffer::MappedRange range =
      info != nullptr ? InputBuffer::mappingAt(info->si_addr) : InputBuffer::MappedRange{};
  if (range.begin == nullptr) {
    // Not ours: as if the guard were not there. The earlier handler goes back
    // and the access faults again on return; a signal that was sent, not a
    // fault, is sent again.
    ::sigaction(SIGBUS, &previousAction, nullptr);
    if (info == nullptr || info->si_code <= 0)
      ::raise(signo);
    return;
  }
  // Zero pages over the rest of the mapping: one fault per cut, and the
  // mapping's own munmap() takes them away with it. mmap() is a plain system
  // call on Linux and safe here.
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(info->si_addr) & ~(page - 1);
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(range.begin) + range.length;
  void* const zeros = ::mmap(reinterpret_cast<void*>(from), end - from, PROT_READ,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  if (zeros == MAP_FAILED) {
    ::sigaction(SIGBUS, &previousAction, nullptr);
    return;
  }
  while (cutWriting.test_and_set(std::memory_order_acquire)) {
  }
  std::strncpy(cutMessage, range.message, sizeof cutMessage - 1);
  cutMessage[sizeof cutMessage - 1] = '\0';
  cutCount.fetch_add(1);
  cutWriting.clear(std::memory_order_release);
}

} // namespace

MappedInputGuard::MappedInputGuard() {
  const std::lock_guard<std::mutex> lock(guardMutex);
  cutsBefore = cutCount.load();
  if (guardCount++ != 0)
    return;
  struct sigaction action {};
  action.sa_sigaction = onBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &previousAction);
}

MappedInputGuard::~MappedInputGuard() {
  const std::lock_guard<std::mutex> lock(guardMutex);
  if (--guardCount == 0)
    ::sigaction(SIGBUS, &previousAction, nullptr);
}

std::string MappedInputGuard::changedFile() const {
  if (cutCount.load() == cutsBefore)
    return std::string();
  while (cutWriting.test_and_set(std::memory_order_acquire)) {
  }
  std::string message = cutMessage;
  cutWriting.clear(std::memory_order_release);
  return message;
}

void MappedInputGuard::throwIfChanged() const {
  std::string message = changedFile();
  if (!message.empty())
    throw InputError(message);
}

} // namespace ymr::io
