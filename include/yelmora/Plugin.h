// Plugin: the base of everything the framework loads from a plug-in library,
// with the metadata the framework shows and checks.
#ifndef YELMORA_PLUGIN_H
#define YELMORA_PLUGIN_H

#include <yelmora/WithDependency.h>
#include <yelmora/WithParameter.h>

#include <string>

namespace ymr {

/// A plug-in object: metadata, declared parameters and dependencies.
///
/// Text operations return new strings. release() and yelmoraRelease() are
/// "X.Y" texts; major()/minor() and yelmoraMajor()/yelmoraMinor() are their
/// two numbers (a missing or non-numeric part reads as 0). The numeric
/// operations, id() and programmingLanguage() live in the core library and are
/// not meant to be overridden.
///
/// Ownership: whoever obtained the object from a factory deletes it through
/// this base.
class Plugin : public WithParameter, public WithDependency {
public:
  virtual ~Plugin();

  virtual std::string icon() const = 0;
  virtual std::string category() const = 0;
  virtual std::string name() const = 0;
  virtual std::string group() const = 0;
  virtual std::string author() const = 0;
  virtual std::string date() const = 0;
  virtual std::string info() const = 0;
  virtual std::string release() const = 0;
  /// The framework release the plug-in was built for.
  virtual std::string yelmoraRelease() const = 0;

  virtual int major() const;
  virtual int minor() const;
  virtual int yelmoraMajor() const;
  virtual int yelmoraMinor() const;
  /// A numeric id for plug-ins that need one; 0 for all others.
  virtual int id() const;
  virtual std::string programmingLanguage() const;
};

/// The number before the first '.' of a release text "X.Y" (0 when absent).
int releaseMajor(const std::string& release);
/// The number after the first '.' of a release text "X.Y" (0 when absent).
int releaseMinor(const std::string& release);

} // namespace ymr

#endif // YELMORA_PLUGIN_H
