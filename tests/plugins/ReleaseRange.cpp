// Measures built for framework releases around this one; only those of this
// major release and no newer minor one may register.
#include "TestMeasure.h"

#include <yelmora/PluginRegistration.h>
#include <yelmora/Version.h>

namespace {
const char ONE[] = "1.0";
const char CONNECTED[] = "Connected Component";
} // namespace

// A measure named "Built For <release>" that says it was built for <release>.
#define RELEASE_MEASURE(Class, release)                                                            \
  namespace {                                                                                      \
  const char Class##Name[] = "Built For " release;                                                 \
  }                                                                                                \
  class Class : public TestMeasure<Class##Name, ONE, CONNECTED, ONE> {                             \
  public:                                                                                          \
    using TestMeasure::TestMeasure;                                                                \
    std::string yelmoraRelease() const override { return release; }                                \
  };                                                                                               \
  YELMORA_PLUGIN(Class)

static_assert(YELMORA_VERSION_MAJOR == 4 && YELMORA_VERSION_MINOR == 8,
              "the releases below are chosen around 4.8");
RELEASE_MEASURE(Release40, "4.0");
RELEASE_MEASURE(Release48, "4.8");
RELEASE_MEASURE(Release480, "4.8.0");
RELEASE_MEASURE(Release49, "4.9");
RELEASE_MEASURE(Release410, "4.10");
RELEASE_MEASURE(Release38, "3.8");
RELEASE_MEASURE(Release50, "5.0");
RELEASE_MEASURE(ReleaseEmpty, "");
