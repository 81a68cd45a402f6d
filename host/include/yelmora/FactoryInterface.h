// FactoryInterface: what a plug-in library registers with the PluginLister.
#ifndef YELMORA_FACTORYINTERFACE_H
#define YELMORA_FACTORYINTERFACE_H

namespace ymr {

class Plugin;
class PluginContext;

/// Creates the objects of one plug-in. A library defines one factory object
/// at namespace scope whose constructor hands it to
/// PluginLister::registerPlugin; the registry keeps the pointer for the rest
/// of the process and never deletes the factory, hence no public destructor.
class FactoryInterface {
public:
  /// A new plug-in object built from `context` (may be null), owned by the
  /// caller, who deletes it through Plugin's virtual destructor.
  virtual Plugin* createPluginObject(PluginContext* context) = 0;

protected:
  FactoryInterface() = default;
  FactoryInterface(const FactoryInterface&) = default;
  FactoryInterface& operator=(const FactoryInterface&) = default;
  ~FactoryInterface() = default;
};

} // namespace ymr

#endif // YELMORA_FACTORYINTERFACE_H
