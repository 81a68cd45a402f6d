// Plug-in folders: the core library's own, from the environment and from the
// front end.
#include <yelmora/run/PluginSearch.h>

#include <yelmora/PluginLister.h>
#include <yelmora/io/MessageText.h>
#include <yelmora/io/OptionNames.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <sys/stat.h>

namespace ymr::run {

namespace {

std::string canonicalKey(const std::string& path) {
  std::error_code failure;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, failure);
  return failure ? path : canonical.string();
}

// Whether `file` is the library of a plug-in already registered: opening it
// again would be refused as "already loaded", which for a library the user
// names means it is there. Found as the loader finds a library already in
// the process, by device and inode, so that a hard link counts too.
bool isLoadedLibrary(const std::string& file) {
  struct stat wanted;
  if (::stat(file.c_str(), &wanted) != 0)
    return false;
  for (const std::string& name : PluginLister::availablePlugins()) {
    const std::string library = PluginLister::pluginLibrary(name);
    struct stat loaded;
    if (!library.empty() && ::stat(library.c_str(), &loaded) == 0 &&
        loaded.st_dev == wanted.st_dev && loaded.st_ino == wanted.st_ino)
      return true;
  }
  return false;
}

// Verbose lines name files and plug-ins as they are: a name with a line
// break or an escape sequence must not reach the terminal raw.
void tell(const std::function<void(const std::string&)>& verbose, const std::string& line) {
  verbose(io::safeLine(line));
}

// Verbose mode: what became of each library tried; its reasons for failing
// are listed with the failures.
std::string outcome(const PluginLoadReport& report) {
  std::string text = "plug-in library " + report.file + ": ";
  if (report.registered.empty())
    text += "not loaded";
  for (std::size_t i = 0; i < report.registered.size(); ++i)
    text += (i == 0 ? "registered \"" : ", \"") + report.registered[i] + "\"";
  return text;
}

// Verbose mode: the files of `folder` that the loader does not open.
void tellSkipped(const std::string& folder,
                 const std::function<void(const std::string&)>& verbose) {
  std::error_code failure;
  for (std::filesystem::directory_iterator entries(folder, failure), end;
       !failure && entries != end; entries.increment(failure)) {
    std::error_code typeFailure;
    if (entries->path().extension() != ".so" || !entries->is_regular_file(typeFailure))
      tell(verbose, "skipped " + entries->path().string() + ": not a regular file named *.so");
  }
}

// A library named on its own: opened whatever its name, and an error when it
// does not load.
void loadLibrary(const PluginFolder& folder, const PluginLoadOptions& loadOptions,
                 const PluginSearchOptions& options, PluginSearch& search) {
  if (isLoadedLibrary(folder.path))
    return;
  PluginLoadReport report = PluginLoader::loadPluginLibrary(folder.path, loadOptions);
  if (options.verbose)
    tell(options.verbose, outcome(report));
  if (!report.loaded)
    search.folderErrors.push_back("plug-in library " + folder.path + " does not load");
  search.reports.push_back(std::move(report));
}

void loadFolder(const PluginFolder& folder, const PluginLoadOptions& loadOptions,
                const PluginSearchOptions& options, PluginSearch& search) {
  if (options.verbose)
    tellSkipped(folder.path, options.verbose);
  std::vector<PluginLoadReport> reports = PluginLoader::loadPlugins(folder.path, loadOptions);
  const bool folderFailed =
      reports.size() == 1 && reports.front().file == folder.path && !reports.front().loaded;
  if (folderFailed && folder.explicitlyNamed) {
    std::string message = reports.front().errors.empty() ? folder.path + ": cannot be loaded"
                                                         : reports.front().errors.front();
    if (const std::string allow = io::optionName("--allow-unsafe-plugin-folder");
        !options.allowUnsafeFolders && !allow.empty() &&
        !PluginLoader::unsafeReason(folder.path).empty())
      message += "; " + allow + " loads it anyway";
    search.folderErrors.push_back(message);
    return;
  }
  bool any = false;
  std::size_t failed = 0;
  for (PluginLoadReport& report : reports) {
    any = any || report.loaded;
    failed += report.loaded ? 0 : 1;
    search.reports.push_back(std::move(report));
  }
  if (!any && folder.explicitlyNamed)
    search.folderErrors.push_back("plug-in folder " + folder.path + " holds no plug-in" +
                                  (failed == 0 ? std::string()
                                               : " that loads (" + std::to_string(failed) +
                                                     (failed == 1 ? " library" : " libraries") +
                                                     " failed)"));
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
  for (PluginFolder& candidate : candidates)
    if (seen.insert(canonicalKey(candidate.path)).second)
      folders.push_back(std::move(candidate));
  return folders;
}

PluginSearch searchPlugins(const std::vector<std::string>& extraFolders,
                           const PluginSearchOptions& options) {
  PluginSearch search;
  search.folders = pluginFolders(extraFolders);

  PluginLoadOptions loadOptions;
  loadOptions.allowUnsafe = options.allowUnsafeFolders;
  const auto& verbose = options.verbose;
  loadOptions.beforeOpen = [&options, &verbose](const std::string& file) {
    if (verbose)
      tell(verbose, "loading plug-in library " + file);
    if (options.beforeOpen)
      options.beforeOpen(file);
  };
  loadOptions.afterOpen = options.afterOpen;
  if (verbose)
    loadOptions.finished = [&verbose](const PluginLoadReport& report) {
      tell(verbose, outcome(report));
    };

  for (const PluginFolder& folder : search.folders) {
    const std::string key = canonicalKey(folder.path);
    if (options.searched != nullptr && options.searched->count(key) != 0)
      continue;
    const std::size_t errorsBefore = search.folderErrors.size();
    std::error_code failure;
    if (folder.explicitlyNamed && std::filesystem::is_regular_file(folder.path, failure)) {
      loadLibrary(folder, loadOptions, options, search);
    } else if (std::filesystem::is_directory(folder.path, failure)) {
      loadFolder(folder, loadOptions, options, search);
    } else if (folder.explicitlyNamed) {
      search.folderErrors.push_back("plug-in folder " + folder.path +
                                    " does not exist or is not a directory");
    }
    // A missing folder is looked for again by a later call (it may be built
    // meanwhile), and one that failed fails again.
    if (options.searched != nullptr && search.folderErrors.size() == errorsBefore &&
        std::filesystem::exists(folder.path, failure))
      options.searched->insert(key);
  }
  return search;
}

} // namespace ymr::run
