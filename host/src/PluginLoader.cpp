// Opening plug-in libraries.
#include <yelmora/PluginLoader.h>

#include <yelmora/PluginLister.h>
#include <yelmora/Version.h>

#include <cxxabi.h>
#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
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

// `symbol` in source form ("ns::f(int)"), or as it is when it is no C++ name.
std::string demangled(const std::string& symbol) {
  int status = 0;
  const std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status), std::free);
  return status == 0 && name != nullptr ? std::string(name.get()) : symbol;
}

// The release of the core library a library was linked against, when
// dlerror()'s `reason` says that this one is missing ("libyelmora-core.so.9:
// cannot open shared object file"): the soname carries the major release.
// -1 when the reason is another one.
int missingCoreMajor(const std::string& reason) {
  static const std::string soname = "libyelmora-core.so.";
  for (std::size_t at = reason.find(soname); at != std::string::npos;
       at = reason.find(soname, at + 1)) {
    std::size_t end = at + soname.size();
    int major = 0;
    while (end < reason.size() && reason[end] >= '0' && reason[end] <= '9' && major < 100000)
      major = major * 10 + (reason[end++] - '0');
    if (end > at + soname.size() && reason.compare(end, 2, ": ") == 0)
      return major;
  }
  return -1;
}

// dlerror()'s text made plain: a core library of another major release named
// as such, and an undefined C++ symbol in source form.
std::string openFailure(const std::string& reason) {
  const int major = missingCoreMajor(reason);
  if (major >= 0 && major != YELMORA_VERSION_MAJOR)
    return "built for framework release " + std::to_string(major) +
           " (it is linked against libyelmora-core.so." + std::to_string(major) +
           "), but this is framework release " YELMORA_VERSION
           " (another major release); rebuild it against release " YELMORA_VERSION;
  static const std::string undefined = "undefined symbol: ";
  const std::size_t at = reason.find(undefined);
  if (at == std::string::npos)
    return reason;
  const std::size_t begin = at + undefined.size();
  const std::size_t end = std::min(reason.find_first_of(", \n", begin), reason.size());
  return reason.substr(0, begin) + demangled(reason.substr(begin, end - begin)) +
         reason.substr(end);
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
    report.errors.push_back(file + ": cannot be opened: " +
                            (reason != nullptr ? openFailure(reason) : "unknown reason"));
    return report;
  }

  report.registered = record.registered;
  for (const std::string& refusal : record.refused)
    report.errors.push_back(file + ": " + refusal);
  if (record.reasonLost)
    report.errors.push_back(file + ": a plug-in registration failed for want of memory");
  if (record.registered.empty()) {
    // With no refusal above, no factory even tried to register.
    report.errors.push_back(
        file + ": registers no plug-in" +
        (record.refused.empty() && !record.reasonLost
             ? ": it defines no factory object; add YELMORA_PLUGIN(YourMeasureClass) "
               "(<yelmora/PluginSDK.h>) to one of its source files"
             : ""));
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
  for (const std::string& file : files) {
    reports.push_back(loadPluginLibrary(file, options));
    if (options.finished)
      options.finished(reports.back());
  }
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
