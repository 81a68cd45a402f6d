// Registers "Connected Component", the name of a measure built into the core
// library, and two measures whose dependencies cannot be met.
#include "TestMeasure.h"

namespace {
const char DUPLICATE[] = "Connected Component";
const char NEEDS_MISSING[] = "Needs Missing";
const char ONE[] = "1.0";
const char MISSING[] = "Nowhere To Be Found";
const char OLD_RELEASE[] = "0.9";
const char CONNECTED[] = "Connected Component";
const char NEEDS_NOWHERE[] = "Needs Nowhere";

TestMeasureFactory<TestMeasure<DUPLICATE, ONE, MISSING, ONE>> duplicateFactory;
TestMeasureFactory<TestMeasure<NEEDS_MISSING, ONE, CONNECTED, OLD_RELEASE>> needsMissingFactory;
TestMeasureFactory<TestMeasure<NEEDS_NOWHERE, ONE, MISSING, ONE>> needsNowhereFactory;
} // namespace
