// PluginLoader: opens plug-in libraries so that their factories register.
#ifndef YELMORA_PLUGINLOADER_H
#define YELMORA_PLUGINLOADER_H

#include <string>
#include <vector>

namespace ymr {

/// What opening one library did.
struct PluginLoadReport {
  /// The file as given (folder loads: folder and file name joined).
  std::string file;
  /// True when the library opened and registered at least one plug-in.
  bool loaded = false;
  /// The names of the plug-ins it registered, in registration order.
  std::vector<std::string> registered;
  /// Empty when loaded and nothing was refused; otherwise one line per
  /// problem: the file and the reason (dlerror()'s text, "registers no
  /// plug-in", a refused duplicate name).
  std::vector<std::string> errors;
};

/// Opens plug-in libraries with dlopen(RTLD_NOW | RTLD_LOCAL); their static
/// initialisers register factories with the PluginLister.
///
/// A library that registered something stays loaded for the rest of the
/// process: the registry keeps its factories, which are never withdrawn, so
/// unloading it would leave the registry pointing into unmapped code. A
/// library that registered nothing is closed again. A library that is already
/// in the process is not opened twice and reported as such.
class PluginLoader {
public:
  /// Opens the library `file`.
  static PluginLoadReport loadPluginLibrary(const std::string& file);
  /// Opens every "*.so" regular file of `folder`, in ascending name order, one
  /// report per file; a folder that cannot be read gives one failed report
  /// naming it.
  static std::vector<PluginLoadReport> loadPlugins(const std::string& folder);
  /// The plug-in folder of the installation (or build tree) the core library
  /// was loaded from; empty when that cannot be determined.
  static std::string defaultPluginFolder();
};

} // namespace ymr

#endif // YELMORA_PLUGINLOADER_H
