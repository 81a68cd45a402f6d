// PluginDiscovery: which plug-in folders the runner loads, and loading them.
#ifndef YELMORA_TOOLS_PLUGINDISCOVERY_H
#define YELMORA_TOOLS_PLUGINDISCOVERY_H

#include <yelmora/PluginLoader.h>

#include <string>
#include <vector>

namespace ymr {

/// One folder to load plug-ins from.
struct PluginFolder {
  std::string path;
  /// Named by the user (YELMORA_PLUGIN_PATH or --plugin-path): a folder that
  /// is missing or holds no plug-in is then an error, while a missing default
  /// folder is not.
  bool explicitlyNamed = false;
};

/// In load order: the plug-in folder beside the executable (build tree or
/// install tree: <bin>/../<plug-in subdir>), then each non-empty entry of the
/// colon-separated YELMORA_PLUGIN_PATH, then each of `extraFolders`. A folder
/// that names the same directory as an earlier one is dropped.
std::vector<PluginFolder> pluginFolders(const std::vector<std::string>& extraFolders);

/// What loading the folders gave.
struct PluginDiscovery {
  std::vector<PluginLoadReport> reports;
  /// One line per explicitly named folder that is missing or holds no plug-in.
  std::vector<std::string> folderErrors;
  std::vector<PluginFolder> folders;
};

/// Loads every folder of pluginFolders(extraFolders).
PluginDiscovery discoverPlugins(const std::vector<std::string>& extraFolders);

} // namespace ymr

#endif // YELMORA_TOOLS_PLUGINDISCOVERY_H
