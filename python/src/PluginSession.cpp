// Plug-in folders loaded once per process, and measure names matched as the
// command matches them.
#include "PluginSession.h"

#include <yelmora/Plugin.h>
#include <yelmora/PluginLister.h>
#include <yelmora/PluginLoader.h>
#include <yelmora/PluginNames.h>
#include <yelmora/io/MessageText.h>

#include <cstdlib>
#include <filesystem>
#include <list>
#include <set>
#include <string_view>
#include <system_error>

namespace ymr::python {

namespace {

// Serialises use of the process-wide plug-in registry, fills it from folders or library files and
// turns a measure query into a registered name. The constructor takes the one mutex and the
// session keeps it until it is destroyed, so load and resolve run under it. load gathers paths in
// order, skips those whose key is in the shared set and hands the others to loadFolder, which
// collects warnings or throws BadInput. resolve looks only at what is already registered, so load
// has to come first.
std::mutex& registryMutex() {
  static std::mutex mutex;
  return mutex;
}

// Folders and libraries opened so far, by canonical path; guarded by the
// registry mutex. A library that registered something stays in the process,
// so a folder is never opened twice.
std::set<std::string>& loadedFolders() {
  static std::set<std::string> folders;
  return folders;
}

// Resolves links and dots in the part of the path that exists, so that "lib/../lib" and "lib"
// share one key. On a file system error the path as given serves as the key.
std::string canonicalKey(const std::string& path) {
  std::error_code failure;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, failure);
  return failure ? path : canonical.string();
}

std::string inQuotes(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

std::string quotedList(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names)
    text += (text.empty() ? "" : ", ") + inQuotes(name);
  return text.empty() ? "none" : text;
}

// `named` is true for a path from the environment or the caller, whose failure throws, and false
// for the default folder, which may be absent.
struct Folder {
  std::string path;
  bool named;
};

// Loads one folder or named library; the failures of its libraries go to
// `warnings`, a named one that gives nothing throws.
void loadFolder(const Folder& folder, std::vector<std::string>& warnings) {
  std::error_code failure;
  // With an error code, a path that cannot be examined counts as no file instead of throwing, and
  // falls through to the directory check.
  if (folder.named && std::filesystem::is_regular_file(folder.path, failure)) {
    PluginLoadReport report = PluginLoader::loadPluginLibrary(folder.path);
    // A throw below loses this list, since load then returns nothing; that is why the exception
    // repeats the first error.
    warnings.insert(warnings.end(), report.errors.begin(), report.errors.end());
    if (!report.loaded)
      throw BadInput("plug-in library " + folder.path + " does not load" +
                     (report.errors.empty() ? std::string() : ": " + report.errors.front()));
    return;
  }
  if (!std::filesystem::is_directory(folder.path, failure)) {
    if (folder.named)
      throw BadInput("plug-in folder " + folder.path + " does not exist or is not a directory");
    return;
  }
  const std::vector<PluginLoadReport> reports = PluginLoader::loadPlugins(folder.path);
  // A single failed report that carries the folder's own path stands for the folder as a whole,
  // not for a library in it.
  const bool folderFailed =
      reports.size() == 1 && reports.front().file == folder.path && !reports.front().loaded;
  if (folderFailed && folder.named)
    throw BadInput(reports.front().errors.empty() ? folder.path + ": cannot be loaded"
                                                  : reports.front().errors.front());
  bool any = false;
  std::size_t failed = 0;
  for (const PluginLoadReport& report : reports) {
    any = any || report.loaded;
    failed += report.loaded ? 0 : 1;
    warnings.insert(warnings.end(), report.errors.begin(), report.errors.end());
  }
  // One library that loads is enough. With no reports the message ends at "holds no plug-in"; with
  // two failures it goes on " that loads (2 libraries failed)".
  if (!any && folder.named)
    throw BadInput("plug-in folder " + folder.path + " holds no plug-in" +
                   (failed == 0 ? std::string()
                                : " that loads (" + std::to_string(failed) +
                                      (failed == 1 ? " library" : " libraries") + " failed)"));
}

} // namespace

// Blocks until another thread's session ends. std::mutex is not recursive, so a thread must not
// build a second session while its first is alive.
PluginSession::PluginSession() : lock(registryMutex()) {}

bool PluginSession::isRealValued(const std::string& name) {
  return PluginLister::isRealValuedMeasure(name);
}

bool PluginSession::dependencyMet(const Dependency& dependency) {
  return PluginLister::dependencyMet(dependency);
}

std::vector<std::string> PluginSession::load(const std::vector<std::string>& extra) {
  std::vector<Folder> folders;
  if (const std::string builtIn = PluginLoader::defaultPluginFolder(); !builtIn.empty())
    folders.push_back({builtIn, false});
  if (const char* path = std::getenv("YELMORA_PLUGIN_PATH")) {
    const std::string_view list = path;
    std::size_t start = 0;
    // The bound includes the end, and empty entries are dropped: "a::b" gives "a" at 0, nothing at
    // 2 and "b" at 3, then start becomes 5 and the loop stops.
    while (start <= list.size()) {
      std::size_t colon = list.find(':', start);
      if (colon == std::string_view::npos)
        colon = list.size();
      if (colon > start)
        folders.push_back({std::string(list.substr(start, colon - start)), true});
      start = colon + 1;
    }
  }
  for (const std::string& folder : extra)
    folders.push_back({folder, true});

  std::vector<std::string> warnings;
  for (const Folder& folder : folders) {
    const std::string key = canonicalKey(folder.path);
    if (loadedFolders().count(key) != 0)
      continue;
    // A throw leaves this key unrecorded, so the next call tries the path again, while the folders
    // loaded before it stay recorded.
    loadFolder(folder, warnings);
    // A missing default folder is looked for again next time: it may be
    // built meanwhile.
    std::error_code failure;
    if (std::filesystem::exists(folder.path, failure))
      loadedFolders().insert(key);
  }
  return warnings;
}

std::string PluginSession::resolve(const std::string& query) const {
  // Has to precede the matching: the list below leaves other kinds out, so this query would be
  // reported as unknown or taken as a short form of some measure.
  if (PluginLister::pluginExists(query) && !isRealValued(query))
    throw MeasureNotFound(inQuotes(query) + " is an algorithm of category " +
                          inQuotes(PluginLister::pluginInformation(query)->category()) +
                          ", not a real-valued measure");
  std::vector<std::string> names;
  for (const std::string& name : PluginLister::availablePlugins())
    if (isRealValued(name))
      names.push_back(name);
  const PluginNameMatch match = matchPluginName(query, names);
  if (match.kind == NameMatchKind::AMBIGUOUS)
    throw MeasureNotFound("algorithm " + io::quotedText(query) + " is ambiguous: it could be " +
                          quotedList(match.candidates) + "; available: " + quotedList(names));
  if (!match.found())
    throw MeasureNotFound("unknown algorithm " + io::quotedText(query) +
                          "; available: " + quotedList(names));
  for (const Dependency& dependency : PluginLister::getPluginDependencies(match.name))
    if (!dependencyMet(dependency))
      throw MeasureNotFound(inQuotes(match.name) + " needs " + inQuotes(dependency.pluginName) +
                            " release " + dependency.pluginRelease + ", which is not loaded");
  return match.name;
}

} // namespace ymr::python
