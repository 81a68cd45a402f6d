// Measures that end the process from inside their run: one with exit(0), as
// if all were well, one with exit(3).
#include "TestMeasure.h"

#include <cstdlib>

namespace {

const char EXITING_ZERO[] = "Exit Zero Measure";
const char EXITING_THREE[] = "Exit Three Measure";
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

TestMeasureFactory<ExitZeroMeasure> exitZeroFactory;
TestMeasureFactory<ExitThreeMeasure> exitThreeFactory;

} // namespace
