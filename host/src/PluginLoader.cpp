// Opening plug-in libraries.
#include <yelmora/PluginLoader.h>

#include <yelmora/PluginLister.h>
#include <yelmora/Version.h>

#include "PluginLoaderPaths.h"

#include <cxxabi.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

namespace ymr {

namespace {

// Any object of the core library, to ask the dynamic linker where it lies.
const char coreAnchor = 0;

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

// The name dlopen() is given for an opened library: the descriptor, so that
// the file loaded is the file checked.
std::string descriptorPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// dlerror()'s text with the descriptor's name replaced by the library's.
std::string withRealName(std::string reason, const std::string& fdName, const std::string& file) {
  for (std::size_t at = reason.find(fdName); at != std::string::npos;
       at = reason.find(fdName, at + file.size())) {
    const std::size_t end = at + fdName.size();
    if (end < reason.size() && reason[end] >= '0' && reason[end] <= '9') {
      at = end; // "/proc/self/fd/12" inside "/proc/self/fd/123"
      continue;
    }
    reason.replace(at, fdName.size(), file);
  }
  return reason;
}

// The descriptors of every library dlopen() opened. They stay open for the
// life of the process: the dynamic linker knows such a library by its
// "/proc/self/fd/N" name, so a number used again for another library would
// give back the earlier one without running the new one's initialisers.
std::mutex openedMutex;
std::vector<int>& openedDescriptors() {
  static std::vector<int> descriptors;
  return descriptors;
}

// Whether the file of `info` is a library of the process already, found by
// device and inode whatever name it was loaded by.
bool alreadyInProcess(const struct stat& info) {
  std::pair<const struct stat*, bool> search{&info, false};
  ::dl_iterate_phdr(
      [](struct dl_phdr_info* object, std::size_t, void* data) {
        auto* found = static_cast<std::pair<const struct stat*, bool>*>(data);
        struct stat loaded;
        if (object->dlpi_name != nullptr && object->dlpi_name[0] != '\0' &&
            ::stat(object->dlpi_name, &loaded) == 0 && loaded.st_dev == found->first->st_dev &&
            loaded.st_ino == found->first->st_ino) {
          found->second = true;
          return 1;
        }
        return 0;
      },
      &search);
  return search.second;
}

// The library whose initialisers run, for initialiserThrew().
std::string loadingLibrary;

// Ends the process, with status 1 and the library named, when an exception
// leaves a library's static initialiser while it is opened.
[[noreturn]] void initialiserThrew() {
  std::string what = "an exception that is not a std::exception";
  try {
    if (const std::exception_ptr current = std::current_exception())
      std::rethrow_exception(current);
    what = "no exception (std::terminate was called)";
  } catch (const std::exception& error) {
    what = error.what();
  } catch (...) {
  }
  std::fprintf(stderr,
               "%s: error: %s: its static initialisation threw: %s; the process cannot "
               "go on (remove the library from the plug-in folders)\n",
               program_invocation_short_name, loadingLibrary.c_str(), what.c_str());
  std::fflush(stderr);
  // exit() rather than _exit(): the program's own exit handlers remove
  // what it had half written.
  std::exit(1);
}

// `folder` and `name` joined as a path.
std::string inFolder(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

} // namespace

std::string PluginLoader::unsafeReason(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0)
    return errno == ENOENT || errno == ENOTDIR
               ? std::string() // nothing to open; opening it says so
               : std::string("cannot be examined: ") + std::strerror(errno);
  const detail::CheckedPath checked(
      path, S_ISDIR(info.st_mode) ? detail::PathKind::FOLDER : detail::PathKind::LIBRARY, true);
  if (!checked.refusal().empty())
    return checked.refusal();
  if (checked.error() != 0 && checked.error() != ENOENT && checked.error() != ENOTDIR)
    return "cannot be examined: " + checked.errorText();
  return std::string();
}

PluginLoadReport PluginLoader::loadPluginLibrary(const std::string& file,
                                                 const PluginLoadOptions& options) {
  PluginLoadReport report;
  report.file = file;

  detail::CheckedPath checked(file, detail::PathKind::LIBRARY, !options.allowUnsafe);
  if (!checked.refusal().empty()) {
    report.errors.push_back(file + ": refused: " + checked.refusal());
    return report;
  }
  if (checked.error() != 0) {
    report.errors.push_back(file + ": cannot be opened: " + checked.errorText());
    return report;
  }

  const std::lock_guard<std::mutex> lock(openedMutex);
  // A library already in the process would not run its initialisers again,
  // so it would seem to register nothing; say what really happened.
  if (alreadyInProcess(checked.info())) {
    report.errors.push_back(file + ": already loaded; not opened again");
    return report;
  }

  PluginLister::LoadRecord record;
  record.library = file;
  void* handle = nullptr;
  const std::string fdName = descriptorPath(checked.fd());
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
    // The very file checked above: opened through its descriptor, not again
    // by name. A plug-in's $ORIGIN is therefore /proc/self/fd, and a RUNPATH
    // of $ORIGIN finds none of its neighbours.
    // An exception out of the library's own initialisers does not cross
    // dlopen() with glibc: the runtime calls std::terminate, whose handler
    // here names the library before the process ends. Where it does cross,
    // it is that library's failure.
    loadingLibrary = file;
    const std::terminate_handler previous = std::set_terminate(initialiserThrew);
    std::string thrown;
    try {
      handle = dlopen(fdName.c_str(), RTLD_NOW | RTLD_LOCAL);
    } catch (const std::exception& error) {
      thrown = error.what();
    }
    std::set_terminate(previous);
    loadingLibrary.clear();
    if (options.afterOpen)
      options.afterOpen(file);
    if (!thrown.empty()) {
      report.errors.push_back(file + ": its static initialisation threw: " + thrown);
      return report;
    }
  }
  if (handle == nullptr) {
    const char* reason = dlerror();
    report.errors.push_back(
        file + ": cannot be opened: " +
        (reason != nullptr ? openFailure(withRealName(reason, fdName, file)) : "unknown reason"));
    return report;
  }
  openedDescriptors().push_back(checked.release());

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
  const auto folderFailed = [&reports, &folder](const std::string& error) {
    PluginLoadReport report;
    report.file = folder;
    report.errors.push_back(folder + ": " + error);
    reports.push_back(report);
    return reports;
  };
  detail::CheckedPath checked(folder, detail::PathKind::FOLDER, !options.allowUnsafe);
  if (!checked.refusal().empty())
    return folderFailed("refused: " + checked.refusal());
  if (checked.error() != 0)
    return folderFailed("cannot read plug-in folder: " + checked.errorText());
  const int listing = ::openat(checked.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (entries == nullptr) {
    const int error = errno;
    if (listing >= 0)
      ::close(listing);
    return folderFailed(std::string("cannot read plug-in folder: ") + std::strerror(error));
  }
  // Each library is walked again from / when it is opened, so what the
  // listing found is only a list of names.
  std::vector<std::string> names;
  while (const struct dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    struct stat info;
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0 &&
        ::fstatat(listing, name.c_str(), &info, 0) == 0 && S_ISREG(info.st_mode))
      names.push_back(name);
  }
  ::closedir(entries);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    reports.push_back(loadPluginLibrary(inFolder(folder, name), options));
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
