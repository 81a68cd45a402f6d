// Temporary file, fsync, rename; and the signal handlers that clean up.
#include <yelmora/io/AtomicOutputFile.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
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

// Calls only unlink and _exit, which POSIX allows inside a signal handler. The exit status follows
// the shell convention: SIGINT, signal 2, gives 130.
extern "C" void removePendingAndExit(int signo) {
  if (pendingSet != 0)
    ::unlink(pendingPath);
  ::_exit(128 + signo);
}

void setPending(const std::string& path) {
  // Lowered before the copy, so a signal that arrives halfway through never unlinks a half-written
  // path. A path too long for the array leaves it lowered, and the handlers then remove nothing.
  pendingSet = 0;
  if (path.size() > PATH_MAX)
    return;
  std::memcpy(pendingPath, path.c_str(), path.size() + 1);
  pendingSet = 1;
}

// "out/a.txt" gives "out", "a.txt" gives "." and "/a.txt" gives "/".
std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

} // namespace

void AtomicOutputFile::installSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = removePendingAndExit;
  sigemptyset(&action.sa_mask);
  for (const int signo : {SIGINT, SIGTERM, SIGHUP})
    ::sigaction(signo, &action, nullptr);
  // With the signal ignored, a write past the file size limit fails with EFBIG and reaches fail()
  // instead of killing the process.
  std::signal(SIGXFSZ, SIG_IGN);
}

AtomicOutputFile::AtomicOutputFile(const std::string& target)
    : target(target), shownName(target == "-" ? "<stdout>" : target) {
  if (target == "-") {
    fd = STDOUT_FILENO;
    return;
  }
  struct stat info;
  if (::stat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode))
      fail("is a directory");
    // A device or pipe is written in place, since a rename would put a regular file where it
    // stood. tempPath stays empty, which tells commit() and the destructor that there is nothing
    // to rename or remove.
    if (!S_ISREG(info.st_mode)) {
      fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0)
        fail(std::strerror(errno));
      ownsDescriptor = true;
      return;
    }
  }

  const std::string directory = directoryOf(target);
  const std::string base = target.substr(target.find_last_of('/') + 1);
  // Same directory as the target, because rename cannot cross file systems.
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

  // mkstemp creates the file with mode 0600, so the target's own mode is carried over; a new
  // target gets what the umask leaves, e.g. 0644 under 022.
  mode_t mode;
  if (::stat(target.c_str(), &info) == 0) {
    mode = info.st_mode & 07777;
  } else {
    // The umask can only be read by setting it, hence the second call to restore it.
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
  // write may take only part of the bytes, so the loop goes on from where it stopped.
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
  // Data must reach the disk before the rename, or a crash could leave the target name on an
  // incomplete file.
  if (::fsync(fd) != 0)
    fail(std::string("write failed: ") + std::strerror(errno));
  const int descriptor = fd;
  // Cleared before close, so that the destructor does not close the descriptor again when fail()
  // throws.
  fd = -1;
  if (::close(descriptor) != 0)
    fail(std::string("write failed: ") + std::strerror(errno));
  if (::rename(tempPath.c_str(), target.c_str()) != 0)
    fail(std::string("cannot replace: ") + std::strerror(errno));
  committed = true;
  pendingSet = 0;
}

} // namespace ymr::io
