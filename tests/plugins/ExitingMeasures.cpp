// Measures that end the process from inside their run: one with exit(0), as
// if all were well, one with exit(3); and one that fails with a message that
// holds terminal controls and a line break.
#include "TestMeasure.h"

#include <yelmora/PluginProgress.h>

#include <cstdlib>

namespace {

const char EXITING_ZERO[] = "Exit Zero Measure";
const char EXITING_THREE[] = "Exit Three Measure";
const char CONTROLS[] = "Controls Measure";
const char ONE[] = "1.0";
const char CONNECTED[] = "Connected Component";

class ExitZeroMeasure : public TestMeasure<EXITING_ZERO, ONE, CONNECTED, ONE> {
public:
  using TestMeasure::TestMeasure;
  bool run() override { std::exit(0); }
};

class ExitThreeMeasure : public TestMeasure<EXITING_THREE, ONE, CONNECTED, ONE> {
public:
  using TestMeasure::TestMeasure;
  bool run() override { std::exit(3); }
};

class ControlsMeasure : public TestMeasure<CONTROLS, ONE, CONNECTED, ONE> {
public:
  using TestMeasure::TestMeasure;
  bool run() override {
    if (pluginProgress != nullptr)
      pluginProgress->setError("\x1b[2Jcleared\nsecond line");
    return false;
  }
};

TestMeasureFactory<ExitZeroMeasure> exitZeroFactory;
TestMeasureFactory<ControlsMeasure> controlsFactory;
TestMeasureFactory<ExitThreeMeasure> exitThreeFactory;

} // namespace
