// Measures that go wrong while they run: one fails and leaves its reason with
// the progress reporter, one throws an int, one dereferences null, and one is
// interrupted: it raises SIGINT in the middle of its run, as a Ctrl-C that
// arrives while a measure computes, and then completes. The waiting measure
// shows whether its caller lets other threads run meanwhile: it writes a byte
// to the descriptor named by YELMORA_TEST_HANDSHAKE ("READ_FD,WRITE_FD") and
// waits for a byte back, which only another thread of the caller can send.
#include "TestMeasure.h"

#include <yelmora/PluginProgress.h>

#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

const char FAILING[] = "Failing Measure";
const char THROWING[] = "Throwing Measure";
const char CRASHING[] = "Crashing Measure";
const char INTERRUPTED[] = "Interrupted Measure";
const char WAITING[] = "Waiting Measure";
const char ONE[] = "1.0";
const char CONNECTED[] = "Connected Component";

class FailingMeasure : public TestMeasure<FAILING, ONE, CONNECTED, ONE> {
public:
  using TestMeasure::TestMeasure;
  bool run() override {
    if (pluginProgress != nullptr)
      pluginProgress->setError("the test measure fails on purpose");
    return false;
  }
};

class ThrowingMeasure : public TestMeasure<THROWING, ONE, CONNECTED, ONE> {
public:
  using TestMeasure::TestMeasure;
  bool run() override { throw 7; }
};

// Kept from the sanitizers, which would report the null access themselves,
// and from the optimiser, which would turn a known null access into a trap.
__attribute__((no_sanitize("address", "undefined"))) int readThroughNull() {
  volatile int* volatile nowhere = nullptr;
  return *nowhere;
}

class CrashingMeasure : public TestMeasure<CRASHING, ONE, CONNECTED, ONE> {
public:
  using TestMeasure::TestMeasure;
  bool run() override { return readThroughNull() == 0; }
};

class InterruptedMeasure : public TestMeasure<INTERRUPTED, ONE, CONNECTED, ONE> {
public:
  using TestMeasure::TestMeasure;
  bool run() override { return std::raise(SIGINT) == 0; }
};

class WaitingMeasure : public TestMeasure<WAITING, ONE, CONNECTED, ONE> {
public:
  using TestMeasure::TestMeasure;
  bool run() override {
    int from = -1;
    int to = -1;
    const char* fds = std::getenv("YELMORA_TEST_HANDSHAKE");
    if (fds == nullptr || std::sscanf(fds, "%d,%d", &from, &to) != 2)
      return fail("YELMORA_TEST_HANDSHAKE names no descriptors");
    const char byte = 'w';
    if (write(to, &byte, 1) != 1)
      return fail("cannot write to the handshake descriptor");
    // Only a guard against a caller that never answers: a minute is far more
    // than any answer takes, and the failure then says what it means.
    pollfd answer{from, POLLIN, 0};
    char reply = 0;
    if (poll(&answer, 1, 60'000) != 1 || read(from, &reply, 1) != 1)
      return fail("no other thread answered while the measure waited");
    return true;
  }

private:
  bool fail(const char* reason) {
    if (pluginProgress != nullptr)
      pluginProgress->setError(reason);
    return false;
  }
};

TestMeasureFactory<FailingMeasure> failingFactory;
TestMeasureFactory<ThrowingMeasure> throwingFactory;
TestMeasureFactory<CrashingMeasure> crashingFactory;
TestMeasureFactory<InterruptedMeasure> interruptedFactory;
TestMeasureFactory<WaitingMeasure> waitingFactory;

} // namespace
