// The command's fatal-signal handler and the activity it names.
#include "FatalSignal.h"

#include <yelmora/io/AtomicOutputFile.h>
#include <yelmora/io/InputBuffer.h>
#include <yelmora/io/MessageText.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace ymr {

namespace {

struct FatalSignal {
  int number;
  const char* name;
};

// The names strsignal() gives, fixed here: strsignal() is not
// async-signal-safe.
const FatalSignal FATAL_SIGNALS[] = {
    {SIGSEGV, "Segmentation fault"}, {SIGBUS, "Bus error"}, {SIGFPE, "Floating point exception"},
    {SIGILL, "Illegal instruction"}, {SIGABRT, "Aborted"},
};
constexpr std::size_t SIGNAL_COUNT = sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0];

struct sigaction previousActions[SIGNAL_COUNT];

// Two buffers for the activity: the one not shown is filled, then published
// by one atomic store, so that the handler never reads a half-written text.
constexpr std::size_t ACTIVITY_SIZE = 4096;
char activities[2][ACTIVITY_SIZE];
std::atomic<int> shownActivity{-1};

// Room for a handler of a stack that has overflowed.
alignas(16) char alternateStack[64 * 1024];

void publish(const std::string& text) {
  const int slot = shownActivity.load() == 0 ? 1 : 0;
  const std::size_t length = std::min(text.size(), ACTIVITY_SIZE - 1);
  std::memcpy(activities[slot], text.data(), length);
  activities[slot][length] = '\0';
  shownActivity.store(slot);
}

// Appends the NUL-terminated `text` to `buffer` at `used`, within `size`.
void append(char* buffer, std::size_t size, std::size_t& used, const char* text) {
  while (*text != '\0' && used < size)
    buffer[used++] = *text++;
}

void appendNumber(char* buffer, std::size_t size, std::size_t& used, int value) {
  char digits[16];
  int count = 0;
  unsigned int rest = value < 0 ? 0u : static_cast<unsigned int>(value);
  do {
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0 && count < 15);
  while (count > 0 && used < size)
    buffer[used++] = digits[--count];
}

void writeAll(const char* text, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t written = ::write(STDERR_FILENO, text + done, size - done);
    if (written <= 0)
      break;
    done += static_cast<std::size_t>(written);
  }
}

void onFatalSignal(int signo, siginfo_t* info, void* context) {
  // The input file was cut short while mapped: a failure of the input, not
  // a crash.
  if (signo == SIGBUS && info != nullptr)
    if (const char* changed = io::InputBuffer::changedFileMessage(info->si_addr)) {
      writeAll("yelmora: error: ", std::strlen("yelmora: error: "));
      writeAll(changed, std::strlen(changed));
      writeAll("\n", 1);
      io::AtomicOutputFile::discardPendingFromSignalHandler();
      ::_exit(1);
    }
  std::size_t index = 0;
  while (index < SIGNAL_COUNT && FATAL_SIGNALS[index].number != signo)
    ++index;
  static char message[ACTIVITY_SIZE + 128];
  const std::size_t room = sizeof message - 1; // the line end always fits
  std::size_t used = 0;
  append(message, room, used, "yelmora: fatal: signal ");
  appendNumber(message, room, used, signo);
  if (index < SIGNAL_COUNT) {
    append(message, room, used, " (");
    append(message, room, used, FATAL_SIGNALS[index].name);
    append(message, room, used, ")");
  }
  const int slot = shownActivity.load();
  if (slot >= 0) {
    append(message, room, used, " while ");
    append(message, room, used, activities[slot]);
  }
  message[used++] = '\n';
  for (std::size_t done = 0; done < used;) {
    const ssize_t written = ::write(STDERR_FILENO, message + done, used - done);
    if (written <= 0)
      break;
    done += static_cast<std::size_t>(written);
  }
  // The result is never half there: a pending temporary file goes.
  io::AtomicOutputFile::discardPendingFromSignalHandler();

  if (index < SIGNAL_COUNT) {
    const struct sigaction& previous = previousActions[index];
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
      if (previous.sa_sigaction != nullptr)
        previous.sa_sigaction(signo, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
      previous.sa_handler(signo);
    }
  }
  // Die by the signal itself: it is blocked while this handler runs, so it
  // arrives, with the default action, as soon as the handler returns (a
  // fault would also recur at its instruction).
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signo, &fallback, nullptr);
  ::raise(signo);
}

} // namespace

void installFatalSignalHandlers() {
  // Keep an alternate stack someone else (a sanitizer) has set up already.
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);
  }
  for (std::size_t i = 0; i < SIGNAL_COUNT; ++i) {
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    ::sigaction(FATAL_SIGNALS[i].number, &action, &previousActions[i]);
  }
}

FatalSignalActivity::FatalSignalActivity(const std::string& activity)
    : hadOuter(shownActivity.load() >= 0) {
  if (hadOuter)
    outer = activities[shownActivity.load()];
  publish(io::safeLine(activity));
}

FatalSignalActivity::~FatalSignalActivity() {
  if (hadOuter)
    publish(outer);
  else
    shownActivity.store(-1);
}

namespace {

// The error line of the live ExitDuringWork, empty when there is none.
std::string exitMessage;

extern "C" void onExitDuringWork() {
  if (exitMessage.empty())
    return;
  for (std::size_t done = 0; done < exitMessage.size();) {
    const ssize_t written =
        ::write(STDERR_FILENO, exitMessage.data() + done, exitMessage.size() - done);
    if (written <= 0)
      break;
    done += static_cast<std::size_t>(written);
  }
  io::AtomicOutputFile::discardPendingFromSignalHandler();
  // Whatever status exit() was given, the work did not finish.
  ::_exit(1);
}

} // namespace

ExitDuringWork::ExitDuringWork(const std::string& what) {
  static const bool registered = std::atexit(onExitDuringWork) == 0;
  (void)registered;
  exitMessage = "yelmora: error: " + io::safeLine(what) + "\n";
}

ExitDuringWork::~ExitDuringWork() {
  exitMessage.clear();
}

} // namespace ymr
