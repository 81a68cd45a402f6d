// AtomicOutputFile: a result file that appears whole or not at all.
#ifndef YELMORA_IO_ATOMICOUTPUTFILE_H
#define YELMORA_IO_ATOMICOUTPUTFILE_H

#include <yelmora/io/OutputSink.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace ymr::io {

/// Writes to a temporary file beside `target` (made with mkstemp in the same
/// directory, so the final rename stays within one file system) and renames
/// it onto `target` in commit(), after fsync and a checked close. Until then
/// an existing `target` is untouched; destroying the object without commit()
/// removes the temporary file. The new file gets the mode of the file it
/// replaces, or 0666 less the umask.
///
/// "-" means standard output, and so do /dev/stdout, /dev/stderr, /dev/fd/N
/// and /proc/self/fd/N, which name a descriptor of this process: that
/// descriptor is written in place. A target that exists but is not a regular
/// file (a terminal, /dev/null, a pipe) is written in place too: neither can
/// be replaced by a rename. A symbolic link is followed, link by link, to the
/// file it names, which is then replaced (its mode kept) while the links stay;
/// a link the kernel's protected-links rule would not follow (in a sticky
/// world-writable folder such as /tmp, owned by neither the caller nor the
/// folder's owner) is refused. A name so long that the temporary name would
/// pass NAME_MAX gets a shortened temporary name. Every write is checked, so a
/// full device is an error.
///
/// Errors (the directory is missing or not writable, the target is a
/// directory, a write or the close fails) throw OutputError naming the target
/// and the system's reason. At most one object should have a temporary file
/// at a time: the signal handlers remove that one.
class AtomicOutputFile : public OutputSink {
public:
  explicit AtomicOutputFile(const std::string& requested);
  ~AtomicOutputFile() override;
  AtomicOutputFile(const AtomicOutputFile&) = delete;
  AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

  void write(std::string_view bytes) override;
  /// Makes the written bytes the content of the target.
  void commit();

  /// The temporary file's path, empty when writing in place.
  const std::string& temporaryPath() const { return tempPath; }

  /// The descriptor a name of this process's own descriptors means:
  /// /dev/stdout and /dev/stderr, /dev/fd/N and /proc/self/fd/N give N, "-"
  /// gives 1; -1 for any other name. Output to such a name is written to the
  /// descriptor, never renamed over what it links to.
  static int descriptorNamed(const std::string& path);

  /// SIGINT, SIGTERM and SIGHUP remove the pending temporary file and end the
  /// process with 128 + the signal number; SIGXFSZ is ignored so that a file
  /// size limit shows as a failed write rather than a kill.
  static void installSignalHandlers();
  /// Removes the pending temporary file, if any; async-signal-safe, for a
  /// fatal-signal handler of the program's own.
  static void discardPendingFromSignalHandler() noexcept;

private:
  [[noreturn]] void fail(const std::string& what) const;

  /// The file written: the requested name with its symbolic links followed.
  std::string target;
  std::string shownName;
  std::string tempPath;
  int fd = -1;
  /// Bytes written, and how many of them were handed to writeback.
  std::uint64_t written = 0;
  std::uint64_t sentBack = 0;
  bool ownsDescriptor = false;
  bool committed = false;
};

} // namespace ymr::io

#endif // YELMORA_IO_ATOMICOUTPUTFILE_H
