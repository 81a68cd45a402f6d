// PluginContext: what the framework hands a factory when it asks for a new
// plug-in object.
#ifndef YELMORA_PLUGINCONTEXT_H
#define YELMORA_PLUGINCONTEXT_H

namespace ymr {

/// Base of every construction context. A factory receives it by pointer, may
/// receive null (the registry does so to read a plug-in's metadata) and never
/// owns it; the plug-in keeps no pointer to the context itself.
class PluginContext {
public:
  virtual ~PluginContext();
};

} // namespace ymr

#endif // YELMORA_PLUGINCONTEXT_H
