// InputBuffer: the bytes of one graph file, mapped, read or decompressed in one piece.
#ifndef YELMORA_IO_INPUTBUFFER_H
#define YELMORA_IO_INPUTBUFFER_H

#include <yelmora/io/Compression.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ymr::io {

namespace detail {
class ChunkSource;
class StreamBuffer;
} // namespace detail

/// A failure to read or parse an input, with a message that names the file
/// and, for parse errors, the place ("FILE:LINE: what", "FILE:LINE:COLUMN: what").
class InputError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// How InputBuffer::open reads an input.
struct InputOptions {
  /// The most bytes taken from a stream whose length is not known before it
  /// is read: standard input, a pipe, a device, and the decompressed content
  /// of every compressed input. 0 means InputBuffer::defaultStreamLimit().
  /// A regular file that is not compressed is mapped whole, whatever its size.
  std::uint64_t maxStreamBytes = 0;
  /// Called now and then while a stream is read or an input decompressed,
  /// with the bytes taken from the file so far (compressed bytes for a
  /// compressed input) and the file's size, 0 when unknown (a pipe); may be
  /// empty. Not called for a mapped file, which is read by its parser.
  std::function<void(std::size_t done, std::size_t total)> progress;
  /// Bytes taken between two progress calls, at least.
  std::size_t progressStep = std::size_t{8} << 20;
};

/// The whole content of a file or of standard input, immutable.
///
/// A regular file is mapped read-only (no copy; the pages come in as the
/// parser touches them); standard input, pipes and other non-seekable inputs
/// are read with large reads into one buffer that grows without copying.
/// An input that starts with the magic bytes of gzip (all members of a
/// multi-member file), bzip2, xz or zstd is decompressed into such a buffer,
/// whatever its name. The bytes stay valid for the buffer's life, so readers
/// may keep string_views into them. Not copyable.
class InputBuffer {
public:
  /// Reads `path`, or standard input when `path` is "-". Throws InputError
  /// "FILE: why" when it is missing, unreadable or a directory, when a stream
  /// passes options.maxStreamBytes, and when compressed data is truncated
  /// ("FILE: truncated gzip stream") or corrupt ("FILE: corrupt xz data: why").
  static InputBuffer open(const std::string& path, const InputOptions& options = {});
  /// A buffer over a copy of `bytes` (tests, fuzzing).
  static InputBuffer fromString(std::string_view bytes, std::string name = "<string>");
  /// What open() gives for a file that holds `bytes`: decompressed when they
  /// start with a compression's magic bytes (then limited by
  /// options.maxStreamBytes), a copy otherwise. Throws as open() does.
  static InputBuffer fromFileBytes(std::string_view bytes, std::string name,
                                   const InputOptions& options = {});

  /// The limit on streams when none is given: a quarter of the memory
  /// available now, that is MemAvailable of /proc/meminfo or, when smaller,
  /// what the process's cgroup v2 memory.max leaves beyond memory.current; at
  /// least 64 MiB, and 4 GiB when neither can be read. A graph takes several
  /// times the memory of its text, so a longer stream could not be read
  /// anyway. Reads those files on every call.
  static std::uint64_t defaultStreamLimit();

  /// "FILE: the file changed while it was read" when `address` lies in the
  /// mapping of a file that a buffer of this process holds, else null. A
  /// file cut short while mapped makes reading past its new end raise
  /// SIGBUS: a handler can then name the file. Async-signal-safe.
  static const char* changedFileMessage(const void* address) noexcept;

  /// The mapping of a file that holds `address`: its first byte, its length
  /// and the message of changedFileMessage(); all null (0) when none does.
  /// Async-signal-safe.
  struct MappedRange {
    const char* begin = nullptr;
    std::size_t length = 0;
    const char* message = nullptr;
  };
  static MappedRange mappingAt(const void* address) noexcept;

  InputBuffer(InputBuffer&& other) noexcept;
  InputBuffer& operator=(InputBuffer&& other) noexcept;
  InputBuffer(const InputBuffer&) = delete;
  InputBuffer& operator=(const InputBuffer&) = delete;
  ~InputBuffer();

  /// The content, decompressed.
  std::string_view bytes() const { return {data, size}; }
  /// The file name as given, "<stdin>" for standard input; used in messages.
  const std::string& name() const { return fileName; }
  /// The compression the content was stored in, NONE for plain bytes.
  Compression compression() const { return storedAs; }

private:
  InputBuffer() = default;
  void release();
  /// Takes over the mapping of `buffer`.
  void adopt(detail::StreamBuffer& buffer);
  static InputBuffer decompressed(Compression compression, detail::ChunkSource& source,
                                  std::string name, std::uint64_t limit, std::size_t firstCapacity);

  const char* data = nullptr;
  std::size_t size = 0;
  void* mapping = nullptr;
  std::size_t mappingSize = 0;
  std::vector<char> owned;
  std::string fileName;
  Compression storedAs = Compression::NONE;
};

} // namespace ymr::io

#endif // YELMORA_IO_INPUTBUFFER_H
