// Reading a graph file: mmap for regular files, large reads otherwise.
#include <yelmora/io/InputBuffer.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ymr::io {

namespace {

// Loads a whole input into an InputBuffer whose data and size describe the bytes, whichever way
// they are held. open() maps a regular file when it can and otherwise reads into owned, while
// fromString() copies bytes already in memory. A non-null mapping marks the mapped case, and
// release() and the move assignment both depend on that. Failures to open, inspect or read are
// thrown as InputError with the input's name in front.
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

} // namespace

InputBuffer InputBuffer::open(const std::string& path) {
  InputBuffer buffer;
  const bool standardInput = path == "-";
  buffer.fileName = standardInput ? "<stdin>" : path;
  Descriptor in{standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC),
                !standardInput};
  if (in.fd < 0)
    fail(buffer.fileName, std::strerror(errno));

  struct stat info;
  if (::fstat(in.fd, &info) != 0)
    fail(buffer.fileName, std::strerror(errno));
  if (S_ISDIR(info.st_mode))
    fail(buffer.fileName, "is a directory, not a graph file");

  // A size of 0 goes to the read loop, because mmap rejects a length of 0 and some special files
  // report 0 although they have content.
  if (S_ISREG(info.st_mode) && info.st_size > 0) {
    const auto length = static_cast<std::size_t>(info.st_size);
    void* map = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, in.fd, 0);
    if (map != MAP_FAILED) {
      // The parser reads the file front to back once.
      ::madvise(map, length, MADV_SEQUENTIAL);
      buffer.mapping = map;
      buffer.mappingSize = length;
      buffer.data = static_cast<const char*>(map);
      buffer.size = length;
      // The descriptor closes on this return, but a mapping outlives the descriptor it was made
      // from.
      return buffer;
    }
    // Some files cannot be mapped (special file systems): read them instead.
    buffer.owned.reserve(length + 1);
  }

  // Pipes and terminals: grow the buffer geometrically, reading big chunks.
  std::size_t used = 0;
  // A regular file that could not be mapped arrives with length + 1 bytes reserved. The spare byte
  // leaves room for the read that returns 0, so the buffer need not double just to find the end.
  if (buffer.owned.capacity() < (std::size_t{1} << 20))
    buffer.owned.reserve(std::size_t{1} << 20);
  buffer.owned.resize(buffer.owned.capacity());
  for (;;) {
    // A read into zero remaining bytes would return 0 and pass for the end of input, so a full
    // buffer must grow first.
    if (used == buffer.owned.size())
      buffer.owned.resize(buffer.owned.size() * 2);
    const ssize_t got = ::read(in.fd, buffer.owned.data() + used, buffer.owned.size() - used);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      fail(buffer.fileName, std::strerror(errno));
    }
    if (got == 0)
      break;
    used += static_cast<std::size_t>(got);
  }
  buffer.owned.resize(used);
  buffer.owned.shrink_to_fit();
  // Taken only after shrink_to_fit, which may move the bytes to another address.
  buffer.data = buffer.owned.data();
  buffer.size = used;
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
    // Owned bytes are addressed through the storage just moved in, mapped ones through the old
    // pointer.
    data = mapping != nullptr ? other.data : owned.data();
    fileName = std::move(other.fileName);
    // Clearing the source's mapping keeps its destructor from unmapping memory that now belongs to
    // this object.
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

void InputBuffer::release() {
  if (mapping != nullptr)
    ::munmap(mapping, mappingSize);
  mapping = nullptr;
  mappingSize = 0;
  data = nullptr;
  size = 0;
}

} // namespace ymr::io
