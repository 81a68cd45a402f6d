// PluginLoader: opens plug-in libraries so that their factories register.
#ifndef YELMORA_PLUGINLOADER_H
#define YELMORA_PLUGINLOADER_H

#include <functional>
#include <string>
#include <vector>

namespace ymr {

/// What opening one library did.
struct PluginLoadReport {
  /// The file as given (folder loads: folder and file name joined); for a
  /// folder that could not be read or was refused, the folder.
  std::string file;
  /// True when the library opened and registered at least one plug-in.
  bool loaded = false;
  /// The names of the plug-ins it registered, in registration order.
  std::vector<std::string> registered;
  /// Empty when loaded and nothing was refused; otherwise one line per
  /// problem: the file and the reason (dlerror()'s text, "registers no
  /// plug-in", a refused duplicate name, a registration that threw, an
  /// unsafe file).
  std::vector<std::string> errors;
};

/// How libraries are opened.
struct PluginLoadOptions {
  /// Also open folders and libraries that PluginLoader::unsafeReason()
  /// refuses.
  bool allowUnsafe = false;
  /// Called with the file just before dlopen() runs its initialisers, and
  /// afterOpen() right after it returns (either may be empty): a library
  /// that crashes the process while it loads can then be named.
  std::function<void(const std::string& file)> beforeOpen;
  std::function<void(const std::string& file)> afterOpen;
  /// Called by loadPlugins() with the report of each library it tried, as
  /// soon as it is made (may be empty), so that a caller can tell what became
  /// of each library as it happens.
  std::function<void(const PluginLoadReport& report)> finished;
};

/// Opens plug-in libraries with dlopen(RTLD_NOW | RTLD_LOCAL); their static
/// initialisers register factories with the PluginLister.
///
/// A library that registered something stays loaded for the rest of the
/// process: the registry keeps its factories, which are never withdrawn, so
/// unloading it would leave the registry pointing into unmapped code. A
/// library that registered nothing is closed again. A library that is already
/// in the process is not opened twice and reported as such.
///
/// Loading a library runs its code with the rights of the process, so, as
/// ssh and sudo do with their files, a folder or library that someone else
/// could have changed is refused (see unsafeReason()) unless the options
/// allow it. An exception thrown by a library's own static initialiser (not
/// by a registration) cannot be caught across dlopen(), where the runtime
/// ends the process: the loader then writes "PROGRAM: error: FILE: its static
/// initialisation threw: WHAT; ..." and calls exit(1), so that the program's
/// exit handlers still run.
class PluginLoader {
public:
  /// Opens the library `file`, checked from / down (see unsafeReason()). A
  /// library already in the process, by any name (same device and inode), is
  /// not opened again.
  static PluginLoadReport loadPluginLibrary(const std::string& file,
                                            const PluginLoadOptions& options = {});
  /// Opens every "*.so" regular file of `folder`, in ascending name order, one
  /// report per file. A folder that cannot be read, or that is unsafe, gives
  /// one failed report naming the folder and nothing is opened; an unsafe
  /// library gives a failed report of its own and is not opened.
  static std::vector<PluginLoadReport> loadPlugins(const std::string& folder,
                                                   const PluginLoadOptions& options = {});
  /// Why the folder or library `path` cannot be trusted, empty when it can.
  /// Every folder from / down is checked, as ssh checks the folders above a
  /// key file: each must be owned by root or the process's effective user,
  /// and writable by nobody else, unless it is sticky (as /tmp, where nobody
  /// can rename or remove what another user owns). The plug-in folder and the
  /// library themselves must not be writable by others even when sticky.
  /// Writable by the group passes where the group has no member but the
  /// owner (a user's private group). A symbolic link is followed only when it
  /// is owned by root or the user, and its target passes by the same rules.
  /// A path that cannot be examined gives the system's reason; one that does
  /// not exist gives nothing (opening it fails with a reason of its own).
  ///
  /// The loader applies these rules while it opens: each step is opened with
  /// O_NOFOLLOW relative to the folder checked before it, checked by fstat()
  /// on the new descriptor, and the library is loaded through its descriptor,
  /// so that what was checked is what runs. A library's $ORIGIN is then
  /// /proc/self/fd: a RUNPATH of $ORIGIN finds none of its neighbours.
  static std::string unsafeReason(const std::string& path);
  /// The plug-in folder of the installation (or build tree) the core library
  /// was loaded from; empty when that cannot be determined.
  static std::string defaultPluginFolder();
};

} // namespace ymr

#endif // YELMORA_PLUGINLOADER_H
