// PluginDiscovery: which plug-in folders the runner loads, and loading them.
#ifndef YELMORA_TOOLS_PLUGINDISCOVERY_H
#define YELMORA_TOOLS_PLUGINDISCOVERY_H

#include <yelmora/PluginLoader.h>

#include <string>
#include <vector>

namespace ymr {

/// One folder to load plug-ins from, or one library file.
struct PluginFolder {
  /// A folder (its "*.so" files are opened) or a library file (opened
  /// whatever its name).
  std::string path;
  /// Named by the user (YELMORA_PLUGIN_PATH or --plugin-path): a folder that
  /// is missing or holds no plug-in, or a library that does not load, is then
  /// an error, while a missing default folder is not.
  bool explicitlyNamed = false;
};

/// In load order: the core library's plug-in folder
/// (PluginLoader::defaultPluginFolder(), <libdir>/<plug-in subdir> in the build
/// tree as in an installation), then each non-empty entry of the
/// colon-separated YELMORA_PLUGIN_PATH, then each of `extraFolders`. A folder
/// that names the same directory as an earlier one is dropped.
std::vector<PluginFolder> pluginFolders(const std::vector<std::string>& extraFolders);

/// What loading the folders gave.
struct PluginDiscovery {
  /// One per library tried, and one per folder that was refused or could not
  /// be read, in load order; every reason a library failed is in `errors`.
  std::vector<PluginLoadReport> reports;
  /// One line per explicitly named folder or library that is missing,
  /// refused as unsafe or holds no plug-in that loads (the reasons of its
  /// libraries are in `reports`).
  std::vector<std::string> folderErrors;
  std::vector<PluginFolder> folders;
};

/// How the folders are loaded.
struct PluginDiscoveryOptions {
  /// Load folders and libraries that PluginLoader::unsafeReason() refuses.
  bool allowUnsafeFolders = false;
  /// Name each library on standard error before it is opened, so that one
  /// that hangs or crashes while loading is known, then what became of it
  /// (the plug-ins it registered, or that it failed); also name each file of
  /// a plug-in folder that is not opened. Also switched on by the environment
  /// variable YELMORA_DEBUG_PLUGINS=1.
  bool verbose = false;
};

/// Loads every folder of pluginFolders(extraFolders). While a library is
/// opened, a fatal signal names it (FatalSignalActivity). An unsafe default
/// folder is skipped with a report; an unsafe named folder is a folder
/// error.
PluginDiscovery discoverPlugins(const std::vector<std::string>& extraFolders,
                                const PluginDiscoveryOptions& options = {});

} // namespace ymr

#endif // YELMORA_TOOLS_PLUGINDISCOVERY_H
