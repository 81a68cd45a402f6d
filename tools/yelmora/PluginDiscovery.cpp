// Plug-in folders relative to the executable, from the environment and from
// the command line.
#include "PluginDiscovery.h"

#include <cstdlib>
#include <filesystem>
#include <set>

namespace ymr {

namespace {

// Follows Linux's /proc/self/exe link to the running binary and returns the folder holding it; an
// unreadable link gives an empty string, on which pluginFolders() leaves out the default folder.
std::string executableFolder() {
  std::error_code failure;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failure);
  return failure ? std::string() : self.parent_path().string();
}

} // namespace

std::vector<PluginFolder> pluginFolders(const std::vector<std::string>& extraFolders) {
  std::vector<PluginFolder> candidates;
  const std::string bin = executableFolder();
  if (!bin.empty())
    candidates.push_back(
        {(std::filesystem::path(bin).parent_path() / YELMORA_PLUGIN_SUBDIR).string(), false});
  if (const char* path = std::getenv("YELMORA_PLUGIN_PATH")) {
    const std::string list = path;
    std::size_t start = 0;
    // Empty entries are skipped: "a::b" gives "a" at 0, nothing at 2, "b" at 3, and then start is
    // 5, past the size of 4, which ends the loop.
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
    // Resolves links and dot segments but accepts a path that does not exist, so a missing folder
    // stays in the list for discoverPlugins() to judge.
    const std::filesystem::path canonical =
        std::filesystem::weakly_canonical(candidate.path, failure);
    const std::string key = failure ? candidate.path : canonical.string();
    // The first spelling of a directory wins and keeps its place in the load order.
    if (seen.insert(key).second)
      folders.push_back(std::move(candidate));
  }
  return folders;
}

PluginDiscovery discoverPlugins(const std::vector<std::string>& extraFolders) {
  PluginDiscovery discovery;
  discovery.folders = pluginFolders(extraFolders);
  for (const PluginFolder& folder : discovery.folders) {
    std::error_code failure;
    // With the error code passed, a failed check returns false instead of throwing, and counts as
    // a missing folder.
    if (!std::filesystem::is_directory(folder.path, failure)) {
      if (folder.explicitlyNamed)
        discovery.folderErrors.push_back("plug-in folder " + folder.path +
                                         " does not exist or is not a directory");
      continue;
    }
    bool any = false;
    for (PluginLoadReport& report : PluginLoader::loadPlugins(folder.path)) {
      // Reports of failed libraries are kept too, but only a loaded one keeps a named folder from
      // being an error.
      any = any || report.loaded;
      discovery.reports.push_back(std::move(report));
    }
    if (!any && folder.explicitlyNamed)
      discovery.folderErrors.push_back("plug-in folder " + folder.path + " holds no plug-in");
  }
  return discovery;
}

} // namespace ymr
