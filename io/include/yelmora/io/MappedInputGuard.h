// MappedInputGuard: reading a mapped input that is cut short becomes an
// input error instead of the end of the process.
#ifndef YELMORA_IO_MAPPEDINPUTGUARD_H
#define YELMORA_IO_MAPPEDINPUTGUARD_H

#include <string>

namespace ymr::io {

/// While a guard lives, a read past the new end of a file that an
/// InputBuffer maps and that was cut short meanwhile (SIGBUS in the mapping)
/// does not end the process: the mapping's pages from the faulting one on
/// read as zeros from then on, and throwIfChanged() tells. A program that
/// must not die of its input, such as an interpreter that loaded us, keeps a
/// guard around every read of a mapped file and calls throwIfChanged() both
/// when the read returns and when it throws, since what the zeros made the
/// reader say is not the cause.
///
/// The guard handles SIGBUS for the whole process while any guard lives
/// (guards on several threads share it); a bus error elsewhere goes to the
/// handler that was there before, as if no guard were there. That handler
/// is back when the last guard goes.
class MappedInputGuard {
public:
  MappedInputGuard();
  ~MappedInputGuard();
  MappedInputGuard(const MappedInputGuard&) = delete;
  MappedInputGuard& operator=(const MappedInputGuard&) = delete;

  /// "FILE: the file changed while it was read" for the first mapped file
  /// cut short while this guard lived (in any read of the process), or
  /// empty.
  std::string changedFile() const;
  /// Throws InputError with changedFile() unless it is empty.
  void throwIfChanged() const;

private:
  unsigned long cutsBefore;
};

} // namespace ymr::io

#endif // YELMORA_IO_MAPPEDINPUTGUARD_H
