// Opening plug-in libraries.
#include <yelmora/PluginLoader.h>

#include <yelmora/PluginLister.h>

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace ymr {

namespace {

// Any object of the core library, to ask the dynamic linker where it lies.
const char coreAnchor = 0;

// "nobody (uid 65534)", or just the number when the user is unknown.
std::string userName(uid_t uid) {
  std::string name;
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
    name = std::string(found->pw_name) + " ";
  return name + "(uid " + std::to_string(uid) + ")";
}

std::string octalMode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned int>(mode & 07777));
  return text;
}

} // namespace

std::string PluginLoader::unsafeReason(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0)
    return errno == ENOENT || errno == ENOTDIR
               ? std::string() // nothing to open; dlopen() says so
               : std::string("cannot be examined: ") + std::strerror(errno);
  const bool folder = S_ISDIR(info.st_mode);
  if ((info.st_mode & S_IWOTH) != 0)
    return std::string("writable by every user (mode ") + octalMode(info.st_mode) + "), so " +
           (folder ? "anyone could put a library in it" : "anyone could change it");
  if (info.st_uid != 0 && info.st_uid != ::geteuid())
    return "owned by " + userName(info.st_uid) + ", who is neither root nor the user running this";
  return std::string();
}

PluginLoadReport PluginLoader::loadPluginLibrary(const std::string& file,
                                                 const PluginLoadOptions& options) {
  PluginLoadReport report;
  report.file = file;

  if (!options.allowUnsafe) {
    const std::string unsafe = unsafeReason(file);
    if (!unsafe.empty()) {
      report.errors.push_back(file + ": refused: the library is " + unsafe);
      return report;
    }
  }

  // A library already in the process would not run its initialisers again,
  // so it would seem to register nothing; say what really happened.
  if (void* present = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
    dlclose(present);
    report.errors.push_back(file + ": already loaded; not opened again");
    return report;
  }

  PluginLister::LoadRecord record;
  record.library = file;
  void* handle = nullptr;
  {
    // Routes the registry's reports into `record` while the library's
    // initialisers run, and back to the error stream afterwards.
    struct RecordScope {
      explicit RecordScope(PluginLister::LoadRecord* record) {
        PluginLister::setLoadRecord(record);
      }
      ~RecordScope() { PluginLister::setLoadRecord(nullptr); }
      RecordScope(const RecordScope&) = delete;
      RecordScope& operator=(const RecordScope&) = delete;
    } scope(&record);
    if (options.beforeOpen)
      options.beforeOpen(file);
    handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (options.afterOpen)
      options.afterOpen(file);
  }
  if (handle == nullptr) {
    const char* reason = dlerror();
    report.errors.push_back(
        file + ": cannot be opened: " + (reason != nullptr ? reason : "unknown reason"));
    return report;
  }

  report.registered = record.registered;
  for (const std::string& refusal : record.refused)
    report.errors.push_back(file + ": " + refusal);
  if (record.reasonLost)
    report.errors.push_back(file + ": a plug-in registration failed for want of memory");
  if (record.registered.empty()) {
    report.errors.push_back(file + ": registers no plug-in");
    // Nothing of this library is referenced by the registry, so it may go.
    dlclose(handle);
    return report;
  }
  // The handle is deliberately never closed: the registry keeps this
  // library's factories for the rest of the process and has no way to
  // withdraw them, so unloading would leave it pointing into unmapped code.
  report.loaded = true;
  return report;
}

std::vector<PluginLoadReport> PluginLoader::loadPlugins(const std::string& folder,
                                                        const PluginLoadOptions& options) {
  std::vector<PluginLoadReport> reports;
  std::vector<std::string> files;
  if (!options.allowUnsafe) {
    std::error_code ignored;
    const std::string unsafe =
        std::filesystem::is_directory(folder, ignored) ? unsafeReason(folder) : std::string();
    if (!unsafe.empty()) {
      PluginLoadReport report;
      report.file = folder;
      report.errors.push_back(folder + ": refused: the plug-in folder is " + unsafe);
      reports.push_back(report);
      return reports;
    }
  }
  std::error_code failure;
  std::filesystem::directory_iterator entries(folder, failure);
  if (failure) {
    PluginLoadReport report;
    report.file = folder;
    report.errors.push_back(folder + ": cannot read plug-in folder: " + failure.message());
    reports.push_back(report);
    return reports;
  }
  for (const auto& entry : entries) {
    std::error_code typeFailure;
    if (entry.path().extension() == ".so" && entry.is_regular_file(typeFailure))
      files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  for (const std::string& file : files)
    reports.push_back(loadPluginLibrary(file, options));
  return reports;
}

std::string PluginLoader::defaultPluginFolder() {
  Dl_info info;
  if (dladdr(&coreAnchor, &info) == 0 || info.dli_fname == nullptr)
    return std::string();
  std::error_code failure;
  const std::filesystem::path library = std::filesystem::canonical(info.dli_fname, failure);
  if (failure)
    return std::string();
  // The plug-in folder lies at YELMORA_PLUGIN_SUBDIR below the prefix that
  // holds the library folder, in the build tree as in an installation; the
  // library folder may be one or more levels deep (lib, lib/<multiarch>).
  const std::filesystem::path subdir = YELMORA_PLUGIN_SUBDIR;
  for (std::filesystem::path prefix = library.parent_path().parent_path();;
       prefix = prefix.parent_path()) {
    const std::filesystem::path candidate = prefix / subdir;
    if (std::filesystem::is_directory(candidate, failure))
      return candidate.lexically_normal().string();
    if (prefix == prefix.parent_path())
      break;
  }
  return (library.parent_path().parent_path() / subdir).lexically_normal().string();
}

} // namespace ymr
