// A library that cannot be opened: it needs a C++ function that nothing
// defines, whose name the loader must show in source form.
#include <yelmora/Graph.h>

namespace yelmoraTest {
__attribute__((visibility("default"))) unsigned int helperThatNothingDefines(const ymr::Graph&);
} // namespace yelmoraTest

extern "C" __attribute__((visibility("default"))) unsigned int
unresolvedCxxSymbolAnswer(const ymr::Graph* graph) {
  return yelmoraTest::helperThatNothingDefines(*graph);
}
