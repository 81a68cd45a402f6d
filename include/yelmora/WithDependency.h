// WithDependency: the other plug-ins a plug-in needs at run time, each at a
// given release.
#ifndef YELMORA_WITHDEPENDENCY_H
#define YELMORA_WITHDEPENDENCY_H

#include <list>
#include <string>
#include <utility>

namespace ymr {

/// A needed plug-in: its registered name and its release text ("X.Y").
struct Dependency {
  std::string pluginName;
  std::string pluginRelease;
  Dependency(std::string name, std::string release)
      : pluginName(std::move(name)), pluginRelease(std::move(release)) {}
};

/// Base of every plug-in: the dependencies it declared, in declaration order.
/// Each object holds its own list; nothing is shared between objects.
class WithDependency {
public:
  /// Appends one dependency; `name` and `release` must not be null.
  void addDependency(const char* name, const char* release) {
    _dependencies.emplace_back(name, release);
  }
  const std::list<Dependency>& dependencies() const { return _dependencies; }

protected:
  std::list<Dependency> _dependencies;
};

} // namespace ymr

#endif // YELMORA_WITHDEPENDENCY_H
