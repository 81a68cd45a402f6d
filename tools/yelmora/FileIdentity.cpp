// Comparing files by device and inode, or by resolved path before they exist.
#include "FileIdentity.h"

#include <climits>
#include <filesystem>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace ymr {

namespace {

// What `name` is: found (and its status), or its resolved path.
struct Identity {
  bool exists = false;
  struct stat info {};
  std::string path;
};

// `name` with its last component's symbolic links followed, as the output
// file follows them, then made absolute and normal.
std::string resolvedPath(std::string name) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (::lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
      break;
    std::vector<char> text(PATH_MAX + 1);
    const ssize_t length = ::readlink(name.c_str(), text.data(), text.size() - 1);
    if (length <= 0)
      break;
    std::string next(text.data(), static_cast<std::size_t>(length));
    if (next[0] != '/') {
      const std::size_t slash = name.find_last_of('/');
      next.insert(0, slash == std::string::npos ? std::string() : name.substr(0, slash + 1));
    }
    name = next;
  }
  std::error_code failure;
  const std::filesystem::path absolute = std::filesystem::absolute(name, failure);
  if (failure)
    return name;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, failure);
  return (failure ? absolute : resolved).lexically_normal().string();
}

Identity identify(const std::string& name, int standard) {
  Identity identity;
  identity.exists = name == "-" ? ::fstat(standard, &identity.info) == 0
                                : ::stat(name.c_str(), &identity.info) == 0;
  if (!identity.exists && name != "-")
    identity.path = resolvedPath(name);
  return identity;
}

} // namespace

bool sameFile(const std::string& a, int standardA, const std::string& b, int standardB) {
  const Identity first = identify(a, standardA);
  const Identity second = identify(b, standardB);
  if (first.exists && second.exists)
    return S_ISREG(first.info.st_mode) && first.info.st_dev == second.info.st_dev &&
           first.info.st_ino == second.info.st_ino;
  return !first.exists && !second.exists && !first.path.empty() && first.path == second.path;
}

} // namespace ymr
