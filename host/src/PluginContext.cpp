// Anchor of the context base class: its vtable and type information live in
// the core library only, so that a context built in one library is
// recognised by dynamic_cast in another.
#include <yelmora/PluginContext.h>

namespace ymr {

PluginContext::~PluginContext() = default;

} // namespace ymr
