// Plug-in folders: the core library's own, from the environment and from the
// command line.
#include "PluginSearch.h"

#include "FatalSignal.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>

namespace ymr {

namespace {

// Verbose mode: what became of each library tried; its reasons for failing
// are listed with the failures.
void tellOutcome(const PluginLoadReport& report) {
  std::string text = "yelmora: plug-in library " + report.file + ": ";
  if (report.registered.empty())
    text += "not loaded";
  for (std::size_t i = 0; i < report.registered.size(); ++i)
    text += (i == 0 ? "registered \"" : ", \"") + report.registered[i] + "\"";
  std::cerr << text << std::endl;
}

// Verbose mode: the files of `folder` that the loader does not open.
void tellSkipped(const std::string& folder) {
  std::error_code failure;
  for (std::filesystem::directory_iterator entries(folder, failure), end;
       !failure && entries != end; entries.increment(failure)) {
    std::error_code typeFailure;
    if (entries->path().extension() != ".so" || !entries->is_regular_file(typeFailure))
      std::cerr << "yelmora: skipped " << entries->path().string()
                << ": not a regular file named *.so" << std::endl;
  }
}

} // namespace

std::vector<PluginFolder> pluginFolders(const std::vector<std::string>& extraFolders) {
  std::vector<PluginFolder> candidates;
  // Beside the core library rather than the executable, so that every program
  // loading the library finds the same plug-ins.
  if (const std::string builtIn = PluginLoader::defaultPluginFolder(); !builtIn.empty())
    candidates.push_back({builtIn, false});
  if (const char* path = std::getenv("YELMORA_PLUGIN_PATH")) {
    const std::string list = path;
    std::size_t start = 0;
    while (start <= list.size()) {
      std::size_t colon = list.find(':', start);
      if (colon == std::string::npos)
        colon = list.size();
      if (colon > start)
        candidates.push_back({list.substr(start, colon - start), true});
      start = colon + 1;
    }
  }
  for (const std::string& folder : extraFolders)
    candidates.push_back({folder, true});

  std::vector<PluginFolder> folders;
  std::set<std::string> seen;
  for (PluginFolder& candidate : candidates) {
    std::error_code failure;
    const std::filesystem::path canonical =
        std::filesystem::weakly_canonical(candidate.path, failure);
    const std::string key = failure ? candidate.path : canonical.string();
    if (seen.insert(key).second)
      folders.push_back(std::move(candidate));
  }
  return folders;
}

PluginDiscovery discoverPlugins(const std::vector<std::string>& extraFolders,
                                const PluginDiscoveryOptions& options) {
  PluginDiscovery discovery;
  discovery.folders = pluginFolders(extraFolders);

  const char* debug = std::getenv("YELMORA_DEBUG_PLUGINS");
  const bool verbose = options.verbose || (debug != nullptr && std::string(debug) == "1");
  PluginLoadOptions loadOptions;
  loadOptions.allowUnsafe = options.allowUnsafeFolders;
  std::unique_ptr<FatalSignalActivity> activity;
  loadOptions.beforeOpen = [&activity, verbose](const std::string& file) {
    // Unbuffered, so that the line is out before the library's code runs.
    if (verbose)
      std::cerr << "yelmora: loading plug-in library " << file << std::endl;
    activity = std::make_unique<FatalSignalActivity>("loading plug-in library " + file);
  };
  loadOptions.afterOpen = [&activity](const std::string&) { activity.reset(); };
  if (verbose)
    loadOptions.finished = tellOutcome;

  for (const PluginFolder& folder : discovery.folders) {
    std::error_code failure;
    if (folder.explicitlyNamed && std::filesystem::is_regular_file(folder.path, failure)) {
      // A library named on its own: opened whatever its name, and an error
      // when it does not load.
      PluginLoadReport report = PluginLoader::loadPluginLibrary(folder.path, loadOptions);
      if (verbose)
        tellOutcome(report);
      if (!report.loaded)
        discovery.folderErrors.push_back("plug-in library " + folder.path + " does not load");
      discovery.reports.push_back(std::move(report));
      continue;
    }
    if (!std::filesystem::is_directory(folder.path, failure)) {
      if (folder.explicitlyNamed)
        discovery.folderErrors.push_back("plug-in folder " + folder.path +
                                         " does not exist or is not a directory");
      continue;
    }
    if (verbose)
      tellSkipped(folder.path);
    std::vector<PluginLoadReport> reports = PluginLoader::loadPlugins(folder.path, loadOptions);
    const bool folderFailed =
        reports.size() == 1 && reports.front().file == folder.path && !reports.front().loaded;
    if (folderFailed && folder.explicitlyNamed) {
      std::string message = reports.front().errors.empty() ? folder.path + ": cannot be loaded"
                                                           : reports.front().errors.front();
      if (!options.allowUnsafeFolders && !PluginLoader::unsafeReason(folder.path).empty())
        message += "; --allow-unsafe-plugin-folder loads it anyway";
      discovery.folderErrors.push_back(message);
      continue;
    }
    bool any = false;
    std::size_t failed = 0;
    for (PluginLoadReport& report : reports) {
      any = any || report.loaded;
      failed += report.loaded ? 0 : 1;
      discovery.reports.push_back(std::move(report));
    }
    if (!any && folder.explicitlyNamed)
      discovery.folderErrors.push_back(
          "plug-in folder " + folder.path + " holds no plug-in" +
          (failed == 0 ? std::string()
                       : " that loads (" + std::to_string(failed) +
                             (failed == 1 ? " library" : " libraries") + " failed)"));
  }
  return discovery;
}

} // namespace ymr
