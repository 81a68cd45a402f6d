// Plug-in folders loaded once per process, and measure names matched as the
// command matches them.
#include "PluginSession.h"

#include <yelmora/run/MeasureName.h>
#include <yelmora/run/PluginSearch.h>

#include <set>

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

// Folders and libraries searched so far, by canonical path; guarded by the
// registry mutex. A library that registered something stays in the process,
// so a folder is never opened twice.
std::set<std::string>& searchedFolders() {
  static std::set<std::string> folders;
  return folders;
}

} // namespace

// Blocks until another thread's session ends. std::mutex is not recursive, so a thread must not
// build a second session while its first is alive.
PluginSession::PluginSession() : lock(registryMutex()) {}

PluginSession::Loaded PluginSession::load(const std::vector<std::string>& extra) {
  run::PluginSearchOptions options;
  options.searched = &searchedFolders();
  const run::PluginSearch search = run::searchPlugins(extra, options);
  Loaded loaded;
  for (const PluginLoadReport& report : search.reports)
    loaded.warnings.insert(loaded.warnings.end(), report.errors.begin(), report.errors.end());
  if (!search.folderErrors.empty())
    loaded.error = search.folderErrors.front();
  return loaded;
}

std::string PluginSession::resolve(const std::string& query) const {
  run::MeasureName measure = run::resolveMeasure(query);
  if (!measure.found())
    throw MeasureNotFound(measure.message);
  return std::move(measure.name);
}

} // namespace ymr::python
