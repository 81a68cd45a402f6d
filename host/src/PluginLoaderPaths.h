// CheckedPath: a plug-in folder or library opened by walking its path from /
// down, each step checked on the descriptor it opened.
#ifndef YELMORA_HOST_PLUGINLOADERPATHS_H
#define YELMORA_HOST_PLUGINLOADERPATHS_H

#include <string>

#include <sys/stat.h>

namespace ymr::detail {

/// What openChecked() opens at the end of the path.
enum class PathKind {
  /// A folder, opened with O_PATH (for openat() and fstat()).
  FOLDER,
  /// A regular file, opened for reading: the library to load.
  LIBRARY,
};

/// An opened path, or why it is not. Owns `fd`.
///
/// The walk starts at / (a relative path below the working folder, as
/// getcwd() names it) and opens every component with openat(O_NOFOLLOW)
/// relative to the folder opened before it; what is checked is what fstat()
/// says of the descriptor just opened, so nothing can be swapped between the
/// check and the use. Every folder on the way must be owned by root or the
/// effective user, and not writable by others, unless it is sticky (like
/// /tmp, where nobody can rename or remove what another user owns). The last
/// folder of a FOLDER walk and the library of a LIBRARY walk get no such
/// exception: anyone could add a library to a sticky folder. Writable by the
/// group is fine where the group has no member but the owner (a user's
/// private group, as under umask 002). A symbolic link is followed only when
/// it is owned by root or the user; its target is then walked by the same
/// rules.
class CheckedPath {
public:
  /// Walks `path`; with `check` false only the opening itself (still the
  /// descriptor later used) and the kind are checked.
  CheckedPath(const std::string& path, PathKind kind, bool check);
  ~CheckedPath();
  CheckedPath(CheckedPath&& other) noexcept;
  CheckedPath& operator=(CheckedPath&&) = delete;
  CheckedPath(const CheckedPath&) = delete;
  CheckedPath& operator=(const CheckedPath&) = delete;

  /// The descriptor, -1 when refused or failed.
  int fd() const { return descriptor; }
  /// fstat() of fd().
  const struct stat& info() const { return status; }
  /// Non-empty when a component is unsafe: a phrase such as "the plug-in
  /// folder is writable by every user (mode 0777), so anyone could put a
  /// library in it".
  const std::string& refusal() const { return unsafe; }
  /// The errno of a failed opening (ENOENT, ENOTDIR, ...), 0 otherwise.
  int error() const { return failure; }
  /// The system's reason for error(), with the component it concerns where
  /// that is not the path itself.
  const std::string& errorText() const { return failureText; }
  /// Hands the descriptor over to the caller.
  int release();

private:
  void walk(const std::string& path, PathKind kind, bool check);
  void fail(int error, const std::string& where);

  int descriptor = -1;
  struct stat status {};
  std::string unsafe;
  int failure = 0;
  std::string failureText;
};

} // namespace ymr::detail

#endif // YELMORA_HOST_PLUGINLOADERPATHS_H
