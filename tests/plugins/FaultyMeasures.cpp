// Measures that go wrong while they run: one fails and leaves its reason with
// the progress reporter, one throws an int, one dereferences null.
#include "TestMeasure.h"

#include <yelmora/PluginProgress.h>

namespace {

const char FAILING[] = "Failing Measure";
const char THROWING[] = "Throwing Measure";
const char CRASHING[] = "Crashing Measure";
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

TestMeasureFactory<FailingMeasure> failingFactory;
TestMeasureFactory<ThrowingMeasure> throwingFactory;
TestMeasureFactory<CrashingMeasure> crashingFactory;

} // namespace
