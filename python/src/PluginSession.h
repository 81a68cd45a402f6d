// PluginSession: the module's one door to the process-wide plug-in registry:
// the lock that serialises it, the folders it loads and the measure names it
// resolves.
#ifndef YELMORA_PYTHON_PLUGINSESSION_H
#define YELMORA_PYTHON_PLUGINSESSION_H

#include "ModuleErrors.h"

#include <yelmora/WithDependency.h>

#include <mutex>
#include <string>
#include <vector>

namespace ymr::python {

/// Exclusive use of the registry, the loader and the graphs built from them,
/// which are single-threaded. Held for a whole call of the module.
///
/// Take it with the GIL released (pybind11::gil_scoped_release around the
/// construction): a thread that held the GIL while it waited here would keep
/// the holder from ever taking the GIL back.
class PluginSession {
public:
  PluginSession();

  /// Loads, in this order and each folder once per process: the plug-in
  /// folder of the core library's installation or build tree
  /// (PluginLoader::defaultPluginFolder()), each entry of the colon-separated
  /// YELMORA_PLUGIN_PATH, and each of `extra` (folders, or library files).
  /// A missing default folder is skipped; a named folder or library that is
  /// missing, unsafe or gives no plug-in throws BadInput. Returns one line
  /// per library that failed, for the caller to show as warnings.
  std::vector<std::string> load(const std::vector<std::string>& extra);

  /// The registered real-valued measure that `query` names, as the command
  /// finds it: among the real-valued measures, exactly, else ignoring case,
  /// else as the start of one name, else as its initials
  /// (ymr::matchPluginName). Throws MeasureNotFound, with the available
  /// measures, when none or several fit; also when `query` is exactly the
  /// name of a plug-in of another kind, and when a dependency of the measure
  /// found is not loaded.
  std::string resolve(const std::string& query) const;

  /// Whether the registered plug-in `name` is a real-valued measure.
  static bool isRealValued(const std::string& name);
  /// Whether `dependency` is registered at its major and minor release.
  static bool dependencyMet(const Dependency& dependency);

private:
  std::unique_lock<std::mutex> lock;
};

} // namespace ymr::python

#endif // YELMORA_PYTHON_PLUGINSESSION_H
