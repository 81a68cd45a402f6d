// Measures built for framework releases around this one; only those of this
// major release and no newer minor one may register.
#include "TestMeasure.h"

#include <yelmora/PluginRegistration.h>
#include <yelmora/Version.h>

static_assert(YELMORA_VERSION_MAJOR == 4 && YELMORA_VERSION_MINOR == 8,
              "the releases below are chosen around 4.8");

namespace {
const char ONE[] = "1.0";
const char CONNECTED[] = "Connected Component";

const char R40[] = "4.0";
const char R48[] = "4.8";
const char R480[] = "4.8.0";
const char R49[] = "4.9";
const char R410[] = "4.10";
const char R38[] = "3.8";
const char R50[] = "5.0";
const char NONE[] = "";
const char N40[] = "Built For 4.0";
const char N48[] = "Built For 4.8";
const char N480[] = "Built For 4.8.0";
const char N49[] = "Built For 4.9";
const char N410[] = "Built For 4.10";
const char N38[] = "Built For 3.8";
const char N50[] = "Built For 5.0";
const char NNONE[] = "Built For ";
} // namespace

// A measure named NAME that says it was built for framework release RELEASE.
template <const char* NAME, const char* RELEASE>
class ReleaseMeasure : public TestMeasure<NAME, ONE, CONNECTED, ONE> {
public:
  using TestMeasure<NAME, ONE, CONNECTED, ONE>::TestMeasure;
  std::string yelmoraRelease() const override { return RELEASE; }
};

using Release40 = ReleaseMeasure<N40, R40>;
using Release48 = ReleaseMeasure<N48, R48>;
using Release480 = ReleaseMeasure<N480, R480>;
using Release49 = ReleaseMeasure<N49, R49>;
using Release410 = ReleaseMeasure<N410, R410>;
using Release38 = ReleaseMeasure<N38, R38>;
using Release50 = ReleaseMeasure<N50, R50>;
using ReleaseNone = ReleaseMeasure<NNONE, NONE>;

YELMORA_PLUGIN(Release40);
YELMORA_PLUGIN(Release48);
YELMORA_PLUGIN(Release480);
YELMORA_PLUGIN(Release49);
YELMORA_PLUGIN(Release410);
YELMORA_PLUGIN(Release38);
YELMORA_PLUGIN(Release50);
YELMORA_PLUGIN(ReleaseNone);
