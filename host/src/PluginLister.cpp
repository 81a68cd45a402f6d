// The plug-in registry.
#include <yelmora/PluginLister.h>

#include <yelmora/DoubleAlgorithm.h>
#include <yelmora/FactoryInterface.h>
#include <yelmora/Plugin.h>
#include <yelmora/Streams.h>
#include <yelmora/Version.h>

#include <dlfcn.h>

#include <map>
#include <memory>
#include <ostream>

namespace ymr {

namespace {

struct Entry {
  FactoryInterface* factory;
  std::unique_ptr<Plugin> information;
  std::string library;
};

struct Registry {
  std::map<std::string, Entry> plugins;
  // Set by the loader while it opens a library; null otherwise.
  PluginLister::LoadRecord* record = nullptr;
};

// Built on first use: factories register from static initialisers of the core
// library itself and of plug-in libraries, whose order relative to this
// file's own initialisation is not fixed.
Registry& registry() {
  static Registry instance;
  return instance;
}

// The file that holds `address`, for libraries registering outside the
// loader (the core library's own plug-ins, libraries linked in directly).
std::string libraryOf(const void* address) {
  Dl_info info;
  if (dladdr(address, &info) != 0 && info.dli_fname != nullptr && *info.dli_fname != '\0')
    return info.dli_fname;
  return "an unknown library";
}

// Why a plug-in built for framework release `built` ("X.Y", as its
// yelmoraRelease() says) cannot run in this one; empty when it can. The
// interface only grows within a major release, so an older minor release
// is fine and a newer one may call what this library lacks.
std::string releaseRefusal(const std::string& built) {
  const int major = releaseMajor(built);
  const int minor = releaseMinor(built);
  if (major == YELMORA_VERSION_MAJOR && minor <= YELMORA_VERSION_MINOR)
    return std::string();
  const std::string here = YELMORA_VERSION;
  return "built for framework release \"" + built + "\", but this is framework release " + here +
         (major == YELMORA_VERSION_MAJOR ? " (an older minor release)"
                                         : " (another major release)") +
         "; rebuild it against release " + here;
}

void refuse(const std::string& message) {
  Registry& r = registry();
  if (r.record != nullptr)
    r.record->refused.push_back(message);
  else
    error() << message << std::endl;
}

} // namespace

void PluginLister::setLoadRecord(LoadRecord* record) {
  registry().record = record;
}

void PluginLister::registerPlugin(FactoryInterface* factory) {
  Registry& r = registry();
  // This runs inside the library's static initialisers, where an exception
  // cannot be caught by the one who opens the library (it would end the
  // process): whatever the factory, its object or the registry's own
  // bookkeeping throws ends here as a refusal naming the library.
  try {
    const std::string library = r.record != nullptr ? r.record->library : libraryOf(factory);
    try {
      if (factory == nullptr) {
        refuse("plug-in registration from " + library + " refused: null factory");
        return;
      }
      std::unique_ptr<Plugin> information(factory->createPluginObject(nullptr));
      if (!information) {
        refuse("plug-in registration from " + library + " refused: the factory created no object");
        return;
      }
      std::string name = information->name();
      const std::string releaseProblem = releaseRefusal(information->yelmoraRelease());
      if (!releaseProblem.empty()) {
        refuse("plug-in \"" + name + "\" of " + library + " refused: " + releaseProblem);
        return;
      }
      auto found = r.plugins.find(name);
      if (found != r.plugins.end()) {
        refuse("plug-in \"" + name + "\" of " + library + " refused: that name is already " +
               "registered by " + found->second.library);
        return;
      }
      // Recorded first: a name the loader does not hear of would let it close
      // a library the registry points into.
      if (r.record != nullptr)
        r.record->registered.push_back(name);
      try {
        r.plugins.emplace(name, Entry{factory, std::move(information), library});
      } catch (...) {
        if (r.record != nullptr)
          r.record->registered.pop_back();
        throw;
      }
    } catch (const std::exception& e) {
      refuse("plug-in registration from " + library + " failed: " + e.what());
    } catch (...) {
      refuse("plug-in registration from " + library +
             " failed: an exception that is not a std::exception");
    }
  } catch (...) {
    // Not even the refusal could be recorded (out of memory).
    if (r.record != nullptr)
      r.record->reasonLost = true;
  }
}

Plugin* PluginLister::getPluginObject(const std::string& name, PluginContext* context) {
  auto& plugins = registry().plugins;
  auto found = plugins.find(name);
  return found == plugins.end() ? nullptr : found->second.factory->createPluginObject(context);
}

bool PluginLister::pluginExists(const std::string& name) {
  return registry().plugins.count(name) != 0;
}

std::list<std::string> PluginLister::availablePlugins() {
  std::list<std::string> names;
  for (const auto& [name, entry] : registry().plugins)
    names.push_back(name);
  return names;
}

const Plugin* PluginLister::pluginInformation(const std::string& name) {
  auto& plugins = registry().plugins;
  auto found = plugins.find(name);
  return found == plugins.end() ? nullptr : found->second.information.get();
}

std::string PluginLister::pluginLibrary(const std::string& name) {
  auto& plugins = registry().plugins;
  auto found = plugins.find(name);
  return found == plugins.end() ? std::string() : found->second.library;
}

std::list<Dependency> PluginLister::getPluginDependencies(const std::string& name) {
  const Plugin* information = pluginInformation(name);
  return information != nullptr ? information->dependencies() : std::list<Dependency>();
}

bool PluginLister::dependencyMet(const Dependency& dependency) {
  const Plugin* needed = pluginInformation(dependency.pluginName);
  return needed != nullptr && needed->major() == releaseMajor(dependency.pluginRelease) &&
         needed->minor() == releaseMinor(dependency.pluginRelease);
}

bool PluginLister::isRealValuedMeasure(const std::string& name) {
  return dynamic_cast<const DoubleAlgorithm*>(pluginInformation(name)) != nullptr;
}

std::vector<std::string> PluginLister::checkDependencies() {
  std::vector<std::string> problems;
  for (const auto& [name, entry] : registry().plugins) {
    for (const Dependency& dependency : entry.information->dependencies()) {
      if (dependencyMet(dependency))
        continue;
      const Plugin* needed = pluginInformation(dependency.pluginName);
      if (needed == nullptr) {
        problems.push_back("plug-in \"" + name + "\" needs \"" + dependency.pluginName +
                           "\" release " + dependency.pluginRelease + ", which is not registered");
      } else {
        problems.push_back("plug-in \"" + name + "\" needs \"" + dependency.pluginName +
                           "\" release " + dependency.pluginRelease + ", but release " +
                           needed->release() + " is registered");
      }
    }
  }
  return problems;
}

} // namespace ymr
