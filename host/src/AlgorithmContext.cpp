// Anchor of the algorithm context; see PluginContext.cpp.
#include <yelmora/AlgorithmContext.h>

namespace ymr {

AlgorithmContext::~AlgorithmContext() = default;

} // namespace ymr
