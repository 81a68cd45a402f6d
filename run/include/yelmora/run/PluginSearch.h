// PluginSearch: which plug-in folders a front end loads, and loading them.
#ifndef YELMORA_RUN_PLUGINSEARCH_H
#define YELMORA_RUN_PLUGINSEARCH_H

#include <yelmora/PluginLoader.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace ymr::run {

/// One folder to load plug-ins from, or one library file.
struct PluginFolder {
  /// A folder (its "*.so" files are opened) or a library file (opened
  /// whatever its name).
  std::string path;
  /// Named by the user (YELMORA_PLUGIN_PATH or the front end's own list): a
  /// folder that is missing or holds no plug-in, or a library that does not
  /// load, is then an error, while a missing default folder is not.
  bool explicitlyNamed = false;
};

/// In load order: the core library's plug-in folder
/// (PluginLoader::defaultPluginFolder(), <libdir>/<plug-in subdir> in the build
/// tree as in an installation), then each non-empty entry of the
/// colon-separated YELMORA_PLUGIN_PATH, then each of `extraFolders`. A folder
/// that names the same directory as an earlier one is dropped.
std::vector<PluginFolder> pluginFolders(const std::vector<std::string>& extraFolders);

/// What loading the folders gave.
struct PluginSearch {
  /// One per library tried, and one per folder that was refused or could not
  /// be read, in load order; every reason a library failed is in `errors`.
  std::vector<PluginLoadReport> reports;
  /// One line per explicitly named folder or library that is missing,
  /// refused as unsafe or holds no plug-in that loads (the reasons of its
  /// libraries are in `reports`).
  std::vector<std::string> folderErrors;
  std::vector<PluginFolder> folders;
};

/// How the folders are loaded, and what the front end hears of it.
struct PluginSearchOptions {
  /// Load folders and libraries that PluginLoader::unsafeReason() refuses; the
  /// loader decides what is unsafe, on the descriptor it opens.
  bool allowUnsafeFolders = false;
  /// When set, told a line before each library is opened (so that one that
  /// hangs or crashes while loading is known), then what became of it (the
  /// plug-ins it registered, or that it failed), and each file of a plug-in
  /// folder that is not opened. Each line is made safe by io::safeLine().
  std::function<void(const std::string& line)> verbose;
  /// Called around the opening of each library, as PluginLoadOptions'
  /// namesakes: a fatal-signal handler can then name it.
  std::function<void(const std::string& file)> beforeOpen;
  std::function<void(const std::string& file)> afterOpen;
  /// When not null: the folders and libraries searched by earlier calls, by
  /// canonical path, skipped now and extended with those searched here. A
  /// front end that serves many calls in one process (the Python module)
  /// thus opens each folder once.
  std::set<std::string>* searched = nullptr;
};

/// Loads every folder of pluginFolders(extraFolders). A named library that
/// already is in the process (loaded from an earlier folder, by any name:
/// the same device and inode) counts as loaded. An unsafe default folder is
/// skipped with a report; an unsafe named folder is a folder error, whose
/// text suggests the front end's option for loading it anyway when it has one
/// (io::optionName()).
PluginSearch searchPlugins(const std::vector<std::string>& extraFolders,
                           const PluginSearchOptions& options = {});

} // namespace ymr::run

#endif // YELMORA_RUN_PLUGINSEARCH_H
