// Reading a graph file: mmap for regular files, large reads otherwise, and
// decompression of any input that starts with a compression's magic bytes.
#include <yelmora/io/InputBuffer.h>

#include "streams/Decompression.h"

#include <yelmora/io/MessageText.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ymr::io {

namespace {

[[noreturn]] void fail(const std::string& name, const std::string& what) {
  throw InputError(name + ": " + what);
}

// Closes the descriptor on every path out of open(); standard input is left
// open for whoever else wants it.
struct Descriptor {
  int fd;
  bool own;
  ~Descriptor() {
    if (own && fd >= 0)
      ::close(fd);
  }
};

// The file mappings alive, each with the message a SIGBUS handler writes
// when an access to it faults: the file was cut short under the mapping.
struct MappedFile {
  std::atomic<const char*> begin{nullptr};
  std::atomic<std::size_t> length{0};
  char message[PATH_MAX + 64];
};
constexpr std::size_t MAPPED_SLOTS = 16;
MappedFile mappedFiles[MAPPED_SLOTS];
std::mutex mappedMutex;

void registerMapping(const void* address, std::size_t length, const std::string& name) {
  const std::string message = safeLine(name) + ": the file changed while it was read";
  const std::lock_guard<std::mutex> lock(mappedMutex);
  for (MappedFile& slot : mappedFiles)
    if (slot.begin.load() == nullptr) {
      const std::size_t size = std::min(message.size(), sizeof slot.message - 1);
      std::memcpy(slot.message, message.data(), size);
      slot.message[size] = '\0';
      slot.length.store(length);
      slot.begin.store(static_cast<const char*>(address));
      return;
    }
}

void unregisterMapping(const void* address) {
  const std::lock_guard<std::mutex> lock(mappedMutex);
  for (MappedFile& slot : mappedFiles)
    if (slot.begin.load() == address)
      slot.begin.store(nullptr);
}

// Unmaps a file mapping unless it was handed over.
struct Mapping {
  void* address;
  std::size_t length;
  ~Mapping() {
    if (address != nullptr) {
      unregisterMapping(address);
      ::munmap(address, length);
    }
  }
};

// Enough bytes to know every compression's magic.
constexpr std::size_t HEAD_BYTES = 16;
// The first room for a stream read as it is.
constexpr std::size_t FIRST_STREAM_CAPACITY = std::size_t{1} << 20;
// Bytes handed to a decoder at once: large, so the libraries run in long
// stretches, yet small enough for the progress display to move.
constexpr std::size_t CHUNK_BYTES = std::size_t{4} << 20;

// Calls the progress callback once per progressStep bytes.
class ProgressMeter {
public:
  ProgressMeter(const InputOptions& options, std::size_t total)
      : callback(options.progress), step(std::max<std::size_t>(options.progressStep, 1)),
        total(total) {}
  // The end of a file of known size is always shown.
  void reached(std::size_t done) {
    if (callback && (done >= nextCall || (done == total && done > shown))) {
      callback(done, total);
      shown = done;
      nextCall = done + step;
    }
  }

private:
  const std::function<void(std::size_t, std::size_t)>& callback;
  std::size_t step;
  std::size_t total;
  std::size_t nextCall = 0;
  std::size_t shown = 0;
};

// A compressed input that is already in memory (a mapped file, a string),
// in chunks no longer than the progress step.
class MemorySource final : public detail::ChunkSource {
public:
  MemorySource(std::string_view bytes, ProgressMeter& meter, std::size_t progressStep)
      : rest(bytes), meter(meter),
        chunkBytes(std::clamp(progressStep, std::size_t{1} << 16, CHUNK_BYTES)) {}
  std::string_view next() override {
    const std::string_view chunk = rest.substr(0, chunkBytes);
    rest.remove_prefix(chunk.size());
    given += chunk.size();
    meter.reached(given);
    return chunk;
  }

private:
  std::string_view rest;
  ProgressMeter& meter;
  std::size_t chunkBytes;
  std::size_t given = 0;
};

// A compressed stream read from a descriptor, after the bytes already read
// to find its compression.
class DescriptorSource final : public detail::ChunkSource {
public:
  DescriptorSource(int fd, std::string_view head, const std::string& name, ProgressMeter& meter)
      : fd(fd), name(name), meter(meter), chunk(std::max(CHUNK_BYTES, head.size())),
        pending(head.size()), given(head.size()) {
    std::memcpy(chunk.data(), head.data(), head.size());
  }
  std::string_view next() override {
    if (pending > 0) {
      const std::size_t count = pending;
      pending = 0;
      return {chunk.data(), count};
    }
    for (;;) {
      const ssize_t got = ::read(fd, chunk.data(), chunk.size());
      if (got < 0 && errno == EINTR)
        continue;
      if (got < 0)
        fail(name, std::strerror(errno));
      given += static_cast<std::size_t>(got);
      meter.reached(given);
      return {chunk.data(), static_cast<std::size_t>(got)};
    }
  }

private:
  int fd;
  const std::string& name;
  ProgressMeter& meter;
  std::vector<char> chunk;
  std::size_t pending;
  std::size_t given;
};

// Reads from `fd` into `buffer` once; false at the end of the input.
bool readMore(int fd, detail::StreamBuffer& buffer, const std::string& name) {
  const auto [room, roomSize] = buffer.room();
  for (;;) {
    const ssize_t got = ::read(fd, room, std::min<std::size_t>(roomSize, std::size_t{1} << 30));
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      fail(name, std::strerror(errno));
    buffer.commit(static_cast<std::size_t>(got));
    return got > 0;
  }
}

std::optional<std::uint64_t> readNumber(const std::string& path) {
  std::ifstream in(path);
  std::uint64_t value = 0;
  if (in >> value)
    return value;
  return std::nullopt;
}

// MemAvailable of /proc/meminfo, in bytes.
std::optional<std::uint64_t> memoryAvailable() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  std::uint64_t kib = 0;
  std::string unit;
  while (in >> key >> kib) {
    std::getline(in, unit);
    if (key == "MemAvailable:")
      return kib * 1024;
  }
  return std::nullopt;
}

// What the cgroup v2 memory.max of this process leaves beyond its current use.
std::optional<std::uint64_t> cgroupRoom() {
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("0::", 0) != 0)
      continue;
    const std::string folder = "/sys/fs/cgroup" + line.substr(3);
    const std::optional<std::uint64_t> max = readNumber(folder + "/memory.max");
    const std::optional<std::uint64_t> current = readNumber(folder + "/memory.current");
    if (!max || !current) // "max": no limit
      return std::nullopt;
    return *max > *current ? *max - *current : 0;
  }
  return std::nullopt;
}

// The decompressed room first given to an input of `compressed` bytes: text
// shrinks to a fifth to a tenth, and room never written costs no memory.
std::size_t firstCapacityFor(std::size_t compressed) {
  constexpr std::size_t ratio = 8;
  return compressed > std::numeric_limits<std::size_t>::max() / ratio
             ? std::numeric_limits<std::size_t>::max()
             : std::max(compressed * ratio, FIRST_STREAM_CAPACITY);
}

// The limit for a compressed file of `compressed` bytes: without a limit of
// the user's, also a thousand times the file (at least 256 MiB). Graph files
// compress by less than that; a small file that expands without end is a
// bomb, refused before it fills the memory.
std::uint64_t compressedLimit(std::uint64_t limit, const InputOptions& options,
                              std::uint64_t compressed) {
  constexpr std::uint64_t RATIO = 1000;
  constexpr std::uint64_t FLOOR = std::uint64_t{256} << 20;
  if (options.maxStreamBytes != 0 || compressed > UINT64_MAX / RATIO)
    return limit;
  return std::min(limit, std::max(FLOOR, compressed * RATIO));
}

} // namespace

std::uint64_t InputBuffer::defaultStreamLimit() {
  std::optional<std::uint64_t> available = memoryAvailable();
  if (const std::optional<std::uint64_t> room = cgroupRoom())
    available = available ? std::min(*available, *room) : *room;
  if (!available)
    return std::uint64_t{4} << 30;
  return std::max(*available / 4, std::uint64_t{64} << 20);
}

void InputBuffer::adopt(detail::StreamBuffer& buffer) {
  const detail::StreamBuffer::Released released = buffer.release();
  mapping = released.mapping;
  mappingSize = released.mappingSize;
  data = static_cast<const char*>(released.mapping);
  size = released.size;
}

InputBuffer InputBuffer::decompressed(Compression compression, detail::ChunkSource& source,
                                      std::string name, std::uint64_t limit,
                                      std::size_t firstCapacity) {
  InputBuffer buffer;
  buffer.fileName = std::move(name);
  buffer.storedAs = compression;
  detail::StreamBuffer out(buffer.fileName, limit, std::min<std::uint64_t>(firstCapacity, limit));
  detail::decompress(compression, source, out, buffer.fileName);
  buffer.adopt(out);
  return buffer;
}

InputBuffer InputBuffer::open(const std::string& path, const InputOptions& options) {
  const bool standardInput = path == "-";
  const std::string name = standardInput ? "<stdin>" : path;
  Descriptor in{standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC),
                !standardInput};
  if (in.fd < 0)
    fail(name, std::strerror(errno));

  struct stat info;
  if (::fstat(in.fd, &info) != 0)
    fail(name, std::strerror(errno));
  if (S_ISDIR(info.st_mode))
    fail(name, "is a directory, not a graph file");
  const std::uint64_t limit =
      options.maxStreamBytes != 0 ? options.maxStreamBytes : defaultStreamLimit();
  const bool regular = S_ISREG(info.st_mode);
  const std::size_t fileSize = regular ? static_cast<std::size_t>(info.st_size) : 0;
  ProgressMeter meter(options, fileSize);

  if (regular && fileSize > 0) {
    void* map = ::mmap(nullptr, fileSize, PROT_READ, MAP_PRIVATE, in.fd, 0);
    if (map != MAP_FAILED) {
      registerMapping(map, fileSize, name);
      Mapping file{map, fileSize};
      // The parser, or the decoder, reads the file front to back once.
      ::madvise(map, fileSize, MADV_SEQUENTIAL);
      const std::string_view whole(static_cast<const char*>(map), fileSize);
      const Compression compression = compressionOfContent(whole.substr(0, HEAD_BYTES));
      if (compression != Compression::NONE) {
        MemorySource source(whole, meter, options.progressStep);
        return decompressed(compression, source, name, compressedLimit(limit, options, fileSize),
                            firstCapacityFor(fileSize));
      }
      if (const Compression cut = truncatedMagic(whole); cut != Compression::NONE)
        fail(name, "truncated " + std::string(compressionName(cut)) + " stream");
      InputBuffer buffer;
      buffer.fileName = name;
      buffer.mapping = map;
      buffer.mappingSize = fileSize;
      buffer.data = static_cast<const char*>(map);
      buffer.size = fileSize;
      file.address = nullptr;
      return buffer;
    }
    // Some files cannot be mapped (special file systems): read them instead.
  }

  // Pipes, terminals and devices: read big chunks into a buffer that grows
  // without copying, up to the limit. A regular file that is not compressed
  // is read whole, whatever its size.
  detail::StreamBuffer plain(name, regular ? std::numeric_limits<std::uint64_t>::max() : limit,
                             regular ? fileSize + 1 : FIRST_STREAM_CAPACITY);
  bool more = true;
  while (more && plain.size() < HEAD_BYTES)
    more = readMore(in.fd, plain, name);
  const Compression compression =
      compressionOfContent(std::string_view(plain.data(), plain.size()));
  if (compression != Compression::NONE) {
    DescriptorSource source(in.fd, std::string_view(plain.data(), plain.size()), name, meter);
    plain.clear();
    return decompressed(compression, source, name,
                        regular ? compressedLimit(limit, options, fileSize) : limit,
                        regular ? firstCapacityFor(fileSize) : 4 * CHUNK_BYTES);
  }
  if (!more)
    if (const Compression cut = truncatedMagic(std::string_view(plain.data(), plain.size()));
        cut != Compression::NONE)
      fail(name, "truncated " + std::string(compressionName(cut)) + " stream");
  meter.reached(plain.size());
  while (more) {
    more = readMore(in.fd, plain, name);
    meter.reached(plain.size());
  }
  InputBuffer buffer;
  buffer.fileName = name;
  buffer.adopt(plain);
  return buffer;
}

InputBuffer InputBuffer::fromString(std::string_view bytes, std::string name) {
  InputBuffer buffer;
  buffer.owned.assign(bytes.begin(), bytes.end());
  buffer.data = buffer.owned.data();
  buffer.size = buffer.owned.size();
  buffer.fileName = std::move(name);
  return buffer;
}

InputBuffer InputBuffer::fromFileBytes(std::string_view bytes, std::string name,
                                       const InputOptions& options) {
  const Compression compression = compressionOfContent(bytes.substr(0, HEAD_BYTES));
  if (const Compression cut = truncatedMagic(bytes); cut != Compression::NONE)
    fail(name, "truncated " + std::string(compressionName(cut)) + " stream");
  if (compression == Compression::NONE)
    return fromString(bytes, std::move(name));
  ProgressMeter meter(options, bytes.size());
  MemorySource source(bytes, meter, options.progressStep);
  const std::uint64_t limit =
      options.maxStreamBytes != 0 ? options.maxStreamBytes : defaultStreamLimit();
  return decompressed(compression, source, std::move(name), limit, firstCapacityFor(bytes.size()));
}

InputBuffer::InputBuffer(InputBuffer&& other) noexcept {
  *this = std::move(other);
}

InputBuffer& InputBuffer::operator=(InputBuffer&& other) noexcept {
  if (this != &other) {
    release();
    owned = std::move(other.owned);
    mapping = other.mapping;
    mappingSize = other.mappingSize;
    size = other.size;
    data = mapping != nullptr ? other.data : owned.data();
    fileName = std::move(other.fileName);
    storedAs = other.storedAs;
    other.mapping = nullptr;
    other.mappingSize = 0;
    other.data = nullptr;
    other.size = 0;
  }
  return *this;
}

InputBuffer::~InputBuffer() {
  release();
}

const char* InputBuffer::changedFileMessage(const void* address) noexcept {
  return mappingAt(address).message;
}

InputBuffer::MappedRange InputBuffer::mappingAt(const void* address) noexcept {
  const char* at = static_cast<const char*>(address);
  for (const MappedFile& slot : mappedFiles) {
    const char* begin = slot.begin.load();
    const std::size_t length = slot.length.load();
    if (begin != nullptr && at >= begin && at < begin + length)
      return MappedRange{begin, length, slot.message};
  }
  return MappedRange{};
}

void InputBuffer::release() {
  if (mapping != nullptr) {
    unregisterMapping(mapping);
    ::munmap(mapping, mappingSize);
  }
  mapping = nullptr;
  mappingSize = 0;
  data = nullptr;
  size = 0;
}

} // namespace ymr::io
