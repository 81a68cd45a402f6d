// A measure that says it was built for framework release 9.3: the loader must
// refuse it, naming both releases.
#include "TestMeasure.h"

#include <yelmora/PluginRegistration.h>

namespace {
const char NAME[] = "Built For 9.3";
const char ONE[] = "1.0";
const char CONNECTED[] = "Connected Component";
} // namespace

class BuiltForAnotherMajor : public TestMeasure<NAME, ONE, CONNECTED, ONE> {
public:
  using TestMeasure::TestMeasure;
  std::string yelmoraRelease() const override { return "9.3"; }
};

YELMORA_PLUGIN(BuiltForAnotherMajor);
