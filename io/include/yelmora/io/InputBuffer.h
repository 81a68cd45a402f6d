// InputBuffer: the bytes of one graph file, mapped or read in one piece.
#ifndef YELMORA_IO_INPUTBUFFER_H
#define YELMORA_IO_INPUTBUFFER_H

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ymr::io {

/// A failure to read or parse an input, with a message that names the file
/// and, for parse errors, the place ("FILE:LINE: what", "FILE:LINE:COLUMN: what").
class InputError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// The whole content of a file or of standard input, immutable.
///
/// A regular file is mapped read-only (no copy; the pages come in as the
/// parser touches them); standard input, pipes and other non-seekable inputs
/// are read into one growing buffer with large reads. The bytes stay valid
/// for the buffer's life, so readers may keep string_views into them.
/// Not copyable.
class InputBuffer {
public:
  /// Reads `path`, or standard input when `path` is "-". Throws InputError
  /// naming the file when it is missing, unreadable or a directory.
  static InputBuffer open(const std::string& path);
  /// A buffer over a copy of `bytes` (tests, fuzzing).
  static InputBuffer fromString(std::string_view bytes, std::string name = "<string>");

  InputBuffer(InputBuffer&& other) noexcept;
  InputBuffer& operator=(InputBuffer&& other) noexcept;
  InputBuffer(const InputBuffer&) = delete;
  InputBuffer& operator=(const InputBuffer&) = delete;
  ~InputBuffer();

  std::string_view bytes() const { return {data, size}; }
  /// The file name as given, "<stdin>" for standard input; used in messages.
  const std::string& name() const { return fileName; }

private:
  InputBuffer() = default;
  void release();

  const char* data = nullptr;
  std::size_t size = 0;
  void* mapping = nullptr;
  std::size_t mappingSize = 0;
  std::vector<char> owned;
  std::string fileName;
};

} // namespace ymr::io

#endif // YELMORA_IO_INPUTBUFFER_H
