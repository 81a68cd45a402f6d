// The vtable anchor of PluginProgress, so that its type information exists
// once, in the core library.
#include <yelmora/PluginProgress.h>

namespace ymr {

PluginProgress::~PluginProgress() = default;

} // namespace ymr
