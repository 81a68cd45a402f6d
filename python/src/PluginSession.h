// PluginSession: the module's one door to the process-wide plug-in registry:
// the lock that serialises it, the folders it loads and the measure names it
// resolves.
#ifndef YELMORA_PYTHON_PLUGINSESSION_H
#define YELMORA_PYTHON_PLUGINSESSION_H

#include "ModuleErrors.h"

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

  /// What load() gave: one line per library that failed, for the caller to
  /// show as warnings, and the first named folder or library that is
  /// missing, unsafe or gives no plug-in (empty when none), for the caller to
  /// raise as ValueError once the warnings that explain it are out.
  struct Loaded {
    std::vector<std::string> warnings;
    std::string error;
  };

  /// Loads the folders the command loads (ymr::run::pluginFolders), with
  /// `extra` in place of its --plugin-path, each folder once per process.
  Loaded load(const std::vector<std::string>& extra);

  /// The registered real-valued measure that `query` names, as the command
  /// finds it (ymr::run::resolveMeasure). Throws MeasureNotFound with the
  /// command's message when none or several fit, when `query` is exactly the
  /// name of a plug-in of another kind, and when a dependency of the measure
  /// found is not loaded.
  std::string resolve(const std::string& query) const;

private:
  std::unique_lock<std::mutex> lock;
};

} // namespace ymr::python

#endif // YELMORA_PYTHON_PLUGINSESSION_H
