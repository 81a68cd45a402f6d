// PluginLister: the process-wide registry of plug-ins.
#ifndef YELMORA_PLUGINLISTER_H
#define YELMORA_PLUGINLISTER_H

#include <yelmora/WithDependency.h>

#include <list>
#include <string>
#include <vector>

namespace ymr {

class FactoryInterface;
class Plugin;
class PluginContext;
class PluginLoader;

/// The registry: one factory per plug-in name, for the life of the process.
///
/// A factory registers itself while its library is loaded (from a static
/// initialiser). The registry asks it once for an information object, built
/// with a null context, and files the factory under that object's name(). A
/// second factory with a name already filed is refused, with a message naming
/// the plug-in and both libraries; so is a factory that yields no object.
/// Messages go to the PluginLoader that is opening the library, else to
/// ymr::error(). Factories are never withdrawn: they must stay valid for the
/// rest of the process, which is why libraries that registered one are never
/// unloaded.
///
/// Lookups cost O(log plug-ins). Single-threaded, like the rest of the
/// framework.
class PluginLister {
public:
  /// Files `factory` under its plug-in's name. Never throws (it runs during
  /// library loading, where an exception would end the process): anything
  /// the factory, its information object or the registry throws is reported
  /// as a refusal naming the library. `factory` must not be null and is not
  /// owned.
  static void registerPlugin(FactoryInterface* factory);

  /// A new object of plug-in `name` built from `context` (may be null), owned
  /// by the caller; null when no such plug-in is registered.
  static Plugin* getPluginObject(const std::string& name, PluginContext* context);
  static bool pluginExists(const std::string& name);
  /// The registered names, in ascending order.
  static std::list<std::string> availablePlugins();
  /// The information object of plug-in `name` (built with a null context, so
  /// only its metadata, parameters and dependencies are meaningful), owned by
  /// the registry; null when unknown.
  static const Plugin* pluginInformation(const std::string& name);
  /// The library file the plug-in came from: as given to the loader, else
  /// as the dynamic linker knows it.
  static std::string pluginLibrary(const std::string& name);
  /// The dependencies plug-in `name` declares; empty when unknown.
  static std::list<Dependency> getPluginDependencies(const std::string& name);

  /// Whether `dependency` is met: its plug-in is registered at the same major
  /// and minor release numbers. The one rule every caller applies.
  static bool dependencyMet(const Dependency& dependency);
  /// Whether plug-in `name` is a real-valued measure, decided by its class
  /// (a DoubleAlgorithm) since its category text is shared with integer
  /// measures; false when unknown.
  static bool isRealValuedMeasure(const std::string& name);

  /// One line per unmet dependency of every registered plug-in: a needed
  /// plug-in that is not registered, or one registered at another release
  /// (major and minor numbers compared). Empty when all are met.
  static std::vector<std::string> checkDependencies();

  /// What registrations did while the loader opened one library; filled by
  /// the registry, read by the PluginLoader.
  struct LoadRecord {
    std::string library;
    std::vector<std::string> registered;
    std::vector<std::string> refused;
    /// A registration failed and even its refusal could not be recorded.
    bool reasonLost = false;
  };

private:
  friend class PluginLoader;
  /// Directs the registry's reports to `record` (null: to ymr::error()).
  static void setLoadRecord(LoadRecord* record);
};

} // namespace ymr

#endif // YELMORA_PLUGINLISTER_H
