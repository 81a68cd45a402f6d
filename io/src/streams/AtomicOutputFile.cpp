// Temporary file, fsync, rename; and the signal handlers that clean up.
#include <yelmora/io/AtomicOutputFile.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ymr::io {

namespace {

// The temporary file the handlers remove. A fixed array because a handler
// may not allocate; `pendingSet` is raised only once the path is complete.
char pendingPath[PATH_MAX + 1];
volatile std::sig_atomic_t pendingSet = 0;

extern "C" void removePendingAndExit(int signo) {
  if (pendingSet != 0)
    ::unlink(pendingPath);
  ::_exit(128 + signo);
}

// A plug-in may call exit() in the middle of a run: the temporary file goes
// then too.
extern "C" void removePendingAtExit() {
  if (pendingSet != 0)
    ::unlink(pendingPath);
  pendingSet = 0;
}

void setPending(const std::string& path) {
  static const bool removedAtExit = std::atexit(removePendingAtExit) == 0;
  (void)removedAtExit;
  pendingSet = 0;
  if (path.size() > PATH_MAX)
    return;
  std::memcpy(pendingPath, path.c_str(), path.size() + 1);
  pendingSet = 1;
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

} // namespace

void AtomicOutputFile::discardPendingFromSignalHandler() noexcept {
  if (pendingSet != 0)
    ::unlink(pendingPath);
  pendingSet = 0;
}

void AtomicOutputFile::installSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = removePendingAndExit;
  sigemptyset(&action.sa_mask);
  for (const int signo : {SIGINT, SIGTERM, SIGHUP})
    ::sigaction(signo, &action, nullptr);
  std::signal(SIGXFSZ, SIG_IGN);
}

namespace {

std::string readLink(const std::string& path) {
  std::vector<char> text(PATH_MAX + 1);
  const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
  if (length < 0 || static_cast<std::size_t>(length) >= text.size())
    return std::string();
  return std::string(text.data(), static_cast<std::size_t>(length));
}

// The kernel's rule for protected symbolic links: a link in a sticky,
// world-writable folder is followed only when its owner is the follower or
// the folder's owner.
bool followedByTheKernelsRule(const std::string& link, const struct stat& linkInfo) {
  struct stat folder;
  if (::stat(directoryOf(link).c_str(), &folder) != 0)
    return false;
  const bool stickyAndOpen = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !stickyAndOpen || linkInfo.st_uid == ::geteuid() || linkInfo.st_uid == folder.st_uid;
}

} // namespace

// Such a name means "this process's descriptor N": writing to the descriptor
// is what the user asked for, while following the link to the file behind it
// and renaming over it would lose an append or replace /dev's own link.
int AtomicOutputFile::descriptorNamed(const std::string& path) {
  if (path == "-" || path == "/dev/stdout")
    return STDOUT_FILENO;
  if (path == "/dev/stderr")
    return STDERR_FILENO;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const std::size_t length = std::strlen(prefix);
    if (path.compare(0, length, prefix) != 0 || path.size() == length || path.size() > length + 9)
      continue;
    int number = 0;
    for (std::size_t i = length; i < path.size(); ++i) {
      if (path[i] < '0' || path[i] > '9')
        return -1;
      number = number * 10 + (path[i] - '0');
    }
    return number;
  }
  return -1;
}

AtomicOutputFile::AtomicOutputFile(const std::string& requested)
    : target(requested), shownName(requested == "-" ? "<stdout>" : requested) {
  if (target == "-") {
    fd = STDOUT_FILENO;
    return;
  }

  // Follow a chain of symbolic links to the file it names, so that the result
  // replaces that file and every link stays a link.
  for (int hops = 0;; ++hops) {
    const int named = descriptorNamed(target);
    if (named >= 0) {
      if (::fcntl(named, F_GETFD) < 0)
        fail(std::string("cannot write: ") + std::strerror(errno));
      fd = named;
      return;
    }
    struct stat linkInfo;
    if (::lstat(target.c_str(), &linkInfo) != 0 || !S_ISLNK(linkInfo.st_mode))
      break;
    if (hops == 40)
      fail("too many levels of symbolic links");
    if (!followedByTheKernelsRule(target, linkInfo))
      fail("is a symbolic link in a shared sticky folder, owned by another user; refusing to "
           "write through it");
    std::string next = readLink(target);
    if (next.empty())
      fail(std::string("cannot read the symbolic link: ") + std::strerror(errno));
    if (next[0] != '/')
      next = directoryOf(target) + "/" + next;
    target = next;
  }

  struct stat info;
  if (::stat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode))
      fail("is a directory");
    if (!S_ISREG(info.st_mode)) {
      fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0)
        fail(std::strerror(errno));
      ownsDescriptor = true;
      return;
    }
  }

  // "." + name + ".XXXXXX" must stay within NAME_MAX: a long name is cut.
  const std::string directory = directoryOf(target);
  std::string base = target.substr(target.find_last_of('/') + 1);
  constexpr std::size_t ADDED = 8;
  if (base.size() + ADDED > NAME_MAX)
    base.resize(NAME_MAX - ADDED);
  std::string pattern = directory + "/." + base + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd = ::mkstemp(name.data());
  if (fd < 0)
    fail("cannot create a file in " + directory + ": " + std::strerror(errno));
  ownsDescriptor = true;
  tempPath = name.data();
  setPending(tempPath);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);

  mode_t mode;
  if (::stat(target.c_str(), &info) == 0) {
    mode = info.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
}

AtomicOutputFile::~AtomicOutputFile() {
  if (ownsDescriptor && fd >= 0)
    ::close(fd);
  if (!committed && !tempPath.empty()) {
    ::unlink(tempPath.c_str());
    pendingSet = 0;
  }
}

void AtomicOutputFile::fail(const std::string& what) const {
  throw OutputError(shownName + ": " + what);
}

void AtomicOutputFile::write(std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t done = ::write(fd, p, left);
    if (done < 0) {
      if (errno == EINTR)
        continue;
      fail(std::string("write failed: ") + std::strerror(errno));
    }
    p += done;
    left -= static_cast<std::size_t>(done);
  }
  written += bytes.size();
#ifdef __linux__
  // A temporary file is synced before it replaces the target; its pages are
  // sent on their way as they come, so that the sync waits only for the
  // last ones. A hint: its failure is the sync's to report.
  constexpr std::uint64_t WRITEBACK_STEP = std::uint64_t{8} << 20;
  if (!tempPath.empty() && written - sentBack >= WRITEBACK_STEP) {
    ::sync_file_range(fd, static_cast<off_t>(sentBack), static_cast<off_t>(written - sentBack),
                      SYNC_FILE_RANGE_WRITE);
    sentBack = written;
  }
#endif
}

void AtomicOutputFile::commit() {
  if (tempPath.empty()) {
    if (ownsDescriptor) {
      const int descriptor = fd;
      fd = -1;
      if (::close(descriptor) != 0)
        fail(std::string("close failed: ") + std::strerror(errno));
    }
    committed = true;
    return;
  }
  if (::fsync(fd) != 0)
    fail(std::string("write failed: ") + std::strerror(errno));
  const int descriptor = fd;
  fd = -1;
  if (::close(descriptor) != 0)
    fail(std::string("write failed: ") + std::strerror(errno));
  if (::rename(tempPath.c_str(), target.c_str()) != 0)
    fail(std::string("cannot replace: ") + std::strerror(errno));
  committed = true;
  pendingSet = 0;
}

} // namespace ymr::io
