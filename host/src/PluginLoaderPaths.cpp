// Walking a plug-in path from / down, checking each step on its descriptor.
#include "PluginLoaderPaths.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

namespace ymr::detail {

namespace {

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

std::string groupName(gid_t gid) {
  struct group entry;
  struct group* found = nullptr;
  std::vector<char> buffer(65536);
  if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
    return std::string(found->gr_name) + " (gid " + std::to_string(gid) + ")";
  return "gid " + std::to_string(gid);
}

std::string octalMode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned int>(mode & 07777));
  return text;
}

bool trustedOwner(uid_t uid) {
  return uid == 0 || uid == ::geteuid();
}

// Whether the file's group has no member but its owner: the owner's primary
// group, listing nobody else as a member. A group with no member at all is
// typically one of a setgid program, and not the owner's to trust.
bool groupIsOwnerAlone(const struct stat& info) {
  struct passwd owner;
  struct passwd* foundOwner = nullptr;
  std::vector<char> ownerBuffer(16384);
  if (::getpwuid_r(info.st_uid, &owner, ownerBuffer.data(), ownerBuffer.size(), &foundOwner) != 0 ||
      foundOwner == nullptr)
    return false;
  struct group entry;
  struct group* found = nullptr;
  std::vector<char> buffer(65536);
  if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr)
    return false;
  bool ownerIsMember = owner.pw_gid == info.st_gid;
  for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member) {
    if (std::strcmp(*member, owner.pw_name) != 0)
      return false;
    ownerIsMember = true;
  }
  return ownerIsMember;
}

// What a step of the walk is, for the rules and for the message.
enum class Role { ABOVE, PLUGIN_FOLDER, LIBRARY };

// Why `info` cannot be trusted in its `role`, empty when it can; `where`
// names it for a folder above the plug-in folder or library.
std::string unsafeReason(const struct stat& info, Role role, const std::string& where) {
  const std::string what = role == Role::ABOVE           ? "the folder " + where + " on its path"
                           : role == Role::PLUGIN_FOLDER ? std::string("the plug-in folder")
                                                         : std::string("the library");
  const std::string danger = role == Role::ABOVE           ? "could replace what lies below it"
                             : role == Role::PLUGIN_FOLDER ? "could put a library in it"
                                                           : "could change it";
  if (!trustedOwner(info.st_uid))
    return what + " is owned by " + userName(info.st_uid) +
           ", who is neither root nor the user running this";
  // In a sticky folder only a name's owner may rename or remove it, so what
  // lies below stays; but anyone may still add a library to it.
  const bool sticky = role == Role::ABOVE && (info.st_mode & S_ISVTX) != 0;
  if ((info.st_mode & S_IWOTH) != 0 && !sticky)
    return what + " is writable by every user (mode " + octalMode(info.st_mode) + "), so anyone " +
           danger;
  if ((info.st_mode & S_IWGRP) != 0 && !sticky && !groupIsOwnerAlone(info))
    return what + " is writable by the group " + groupName(info.st_gid) + " (mode " +
           octalMode(info.st_mode) + "), which has members besides its owner, who " + danger;
  return std::string();
}

// A descriptor closed when it goes.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int fd) : fd(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd(other.fd) { other.fd = -1; }
  Descriptor& operator=(Descriptor&&) = delete;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0)
      ::close(fd);
  }
};

void appendComponents(const std::string& path, std::deque<std::string>& to, bool atFront) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos)
      slash = path.size();
    if (slash > start)
      parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  if (atFront)
    to.insert(to.begin(), parts.begin(), parts.end());
  else
    to.insert(to.end(), parts.begin(), parts.end());
}

std::string joinedPath(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names)
    text += "/" + name;
  return text.empty() ? "/" : text;
}

} // namespace

CheckedPath::CheckedPath(const std::string& path, PathKind kind, bool check) {
  walk(path, kind, check);
}

CheckedPath::~CheckedPath() {
  if (descriptor >= 0)
    ::close(descriptor);
}

CheckedPath::CheckedPath(CheckedPath&& other) noexcept
    : descriptor(other.descriptor), status(other.status), unsafe(std::move(other.unsafe)),
      failure(other.failure), failureText(std::move(other.failureText)) {
  other.descriptor = -1;
}

int CheckedPath::release() {
  const int fd = descriptor;
  descriptor = -1;
  return fd;
}

void CheckedPath::fail(int error, const std::string& where) {
  failure = error;
  failureText =
      where.empty() ? std::string(std::strerror(error)) : where + ": " + std::strerror(error);
}

void CheckedPath::walk(const std::string& path, PathKind kind, bool check) {
  if (!check) {
    // Still the descriptor that is loaded, so at least its kind is sure.
    const int flags = kind == PathKind::FOLDER ? O_PATH | O_DIRECTORY | O_CLOEXEC
                                               : O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    Descriptor opened(::open(path.c_str(), flags));
    if (opened.fd < 0)
      return fail(errno, "");
    if (::fstat(opened.fd, &status) != 0)
      return fail(errno, "");
    if (kind == PathKind::LIBRARY && !S_ISREG(status.st_mode))
      return fail(S_ISDIR(status.st_mode) ? EISDIR : EINVAL, "");
    descriptor = opened.fd;
    opened.fd = -1;
    return;
  }

  std::deque<std::string> rest;
  if (path.empty() || path[0] != '/') {
    std::vector<char> cwd(PATH_MAX + 1);
    if (::getcwd(cwd.data(), cwd.size()) == nullptr)
      return fail(errno, "the working folder");
    appendComponents(cwd.data(), rest, false);
  }
  appendComponents(path, rest, false);

  // The folders from / to where the walk is, each checked; `names` their
  // names, for messages.
  std::vector<Descriptor> chain;
  std::vector<std::string> names;
  chain.emplace_back(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat info;
  if (chain.back().fd < 0 || ::fstat(chain.back().fd, &info) != 0)
    return fail(errno, "/");
  unsafe = unsafeReason(info, Role::ABOVE, "/");
  if (!unsafe.empty())
    return;

  int links = 0;
  while (!rest.empty()) {
    const std::string name = rest.front();
    rest.pop_front();
    if (name == ".")
      continue;
    if (name == "..") {
      // The parent of a folder opened from / down is the folder opened
      // before it: checked already.
      if (chain.size() > 1) {
        chain.pop_back();
        names.pop_back();
      }
      continue;
    }
    const std::string here = joinedPath(names);
    const std::string next = (names.empty() ? "" : here) + "/" + name;
    const bool last = rest.empty();
    if (::fstatat(chain.back().fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
      return fail(errno, last ? "" : next);
    if (S_ISLNK(info.st_mode)) {
      if (++links > 40)
        return fail(ELOOP, "");
      // A link in a sticky folder may be anyone's; in another checked
      // folder only root or the user could have made it.
      if (!trustedOwner(info.st_uid)) {
        unsafe = "the symbolic link " + next + " is owned by " + userName(info.st_uid) +
                 ", who is neither root nor the user running this";
        return;
      }
      std::vector<char> target(PATH_MAX + 1);
      const ssize_t length =
          ::readlinkat(chain.back().fd, name.c_str(), target.data(), target.size() - 1);
      if (length < 0)
        return fail(errno, next);
      const std::string to(target.data(), static_cast<std::size_t>(length));
      if (!to.empty() && to[0] == '/') {
        while (chain.size() > 1)
          chain.pop_back();
        names.clear();
      }
      appendComponents(to, rest, true);
      continue;
    }
    const bool folder = !last || kind == PathKind::FOLDER;
    const int flags = folder ? O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC
                             : O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    Descriptor opened(::openat(chain.back().fd, name.c_str(), flags));
    if (opened.fd < 0) {
      if (errno == ELOOP && ++links <= 40) {
        // Made a link since fstatat(): follow it by the rules above.
        rest.push_front(name);
        continue;
      }
      return fail(errno, last ? "" : next);
    }
    if (::fstat(opened.fd, &info) != 0)
      return fail(errno, next);
    if (!folder) {
      if (!S_ISREG(info.st_mode))
        return fail(S_ISDIR(info.st_mode) ? EISDIR : EINVAL, "");
      unsafe = unsafeReason(info, Role::LIBRARY, next);
      if (!unsafe.empty())
        return;
      status = info;
      descriptor = opened.fd;
      opened.fd = -1;
      return;
    }
    // The plug-in folder itself gets the stricter rule once the walk ends.
    if (!last || kind != PathKind::FOLDER)
      unsafe = unsafeReason(info, Role::ABOVE, next);
    if (!unsafe.empty())
      return;
    chain.push_back(std::move(opened));
    names.push_back(name);
  }
  // Ended on a folder: "/", "x/..", or a link to a folder.
  if (::fstat(chain.back().fd, &info) != 0)
    return fail(errno, "");
  if (kind == PathKind::LIBRARY)
    return fail(EISDIR, "");
  unsafe = unsafeReason(info, Role::PLUGIN_FOLDER, joinedPath(names));
  if (!unsafe.empty())
    return;
  status = info;
  descriptor = chain.back().fd;
  chain.back().fd = -1;
}

} // namespace ymr::detail
