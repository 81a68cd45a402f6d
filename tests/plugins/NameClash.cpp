// A measure named "Connected Component", the name of the measure built into
// the core library, and nothing else.
#include "TestMeasure.h"

#include <yelmora/PluginRegistration.h>

namespace {
const char NAME[] = "Connected Component";
const char ONE[] = "1.0";
const char NEEDS[] = "Connected Tree Component";
} // namespace

class ClashingMeasure : public TestMeasure<NAME, ONE, NEEDS, ONE> {
public:
  using TestMeasure::TestMeasure;
};

YELMORA_PLUGIN(ClashingMeasure);
