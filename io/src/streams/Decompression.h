// Decompression: a growing buffer for bytes of unknown length, and the
// decoders that fill it from a compressed stream.
#ifndef YELMORA_IO_SRC_DECOMPRESSION_H
#define YELMORA_IO_SRC_DECOMPRESSION_H

#include <yelmora/io/Compression.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace ymr::io::detail {

/// Bytes of a length found only by reading them, in an anonymous mapping that
/// grows by mremap, so growing copies nothing and untouched room costs no
/// memory. Holds at most `limit` bytes: a commit() past it throws InputError
/// "NAME: more than LIMIT bytes (...)". Not copyable.
class StreamBuffer {
public:
  StreamBuffer(std::string name, std::uint64_t limit, std::size_t firstCapacity);
  ~StreamBuffer();
  StreamBuffer(const StreamBuffer&) = delete;
  StreamBuffer& operator=(const StreamBuffer&) = delete;

  /// Free room after the bytes held, at least one byte, growing the mapping
  /// when it is full; throws InputError when memory runs out.
  std::pair<char*, std::size_t> room();
  /// Counts `count` more bytes written into room() as held.
  void commit(std::size_t count);
  std::size_t size() const { return used; }
  std::uint64_t limitBytes() const { return limit; }
  const char* data() const { return base; }
  void clear() { used = 0; }

  /// The mapping, handed over to the caller, who unmaps `mappingSize` bytes
  /// at `mapping` (null for an empty stream); the buffer is empty afterwards.
  struct Released {
    void* mapping;
    std::size_t mappingSize;
    std::size_t size;
  };
  Released release();

private:
  std::string name;
  std::uint64_t limit;
  std::size_t hardCapacity;
  std::size_t firstCapacity;
  char* base = nullptr;
  std::size_t capacity = 0;
  std::size_t used = 0;
};

/// Supplies a compressed stream in chunks.
class ChunkSource {
public:
  virtual ~ChunkSource();
  /// The next bytes, valid until the next call; empty at the end only.
  virtual std::string_view next() = 0;
};

/// Decodes the `compression` stream of `source` into `out`, every member or
/// frame of it, to the end of the source. Throws InputError "NAME: truncated
/// gzip stream" when the source ends inside a stream and "NAME: corrupt xz
/// data: why" on data the library refuses, bytes after the last stream
/// included.
void decompress(Compression compression, ChunkSource& source, StreamBuffer& out,
                const std::string& name);

} // namespace ymr::io::detail

#endif // YELMORA_IO_SRC_DECOMPRESSION_H
