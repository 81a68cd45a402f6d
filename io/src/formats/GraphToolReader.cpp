// graph-tool's binary format (.gt), read in one bounds-checked pass.
//
// Layout, every integer in the byte order the header names:
//   magic "\xE2\x9B\xBE gt", version (u8, 1), big-endian flag (u8),
//   comment (u64 length + bytes), directed flag (u8), vertex count N (u64),
//   for each vertex its out-neighbours: a u64 count, then that many indices
//   of 1 byte when N < 2^8, 2 when N < 2^16, 4 when N < 2^32, else 8 (each
//   undirected edge once),
//   then a u64 count of property maps, each: kind (u8: 0 graph, 1 vertex,
//   2 edge), name (u64 length + bytes), value type (u8), and one value for
//   the graph, per vertex, or per edge in adjacency order.
// Node ids are the vertex indices "0" .. "N-1"; a vertex property of string
// type named `name` (else `label`, or the one ReadOptions names) gives the
// labels; every other property map is skipped by its type's size.
#include "formats/FormatFunctions.h"

#include <yelmora/io/MessageText.h>
#include <yelmora/io/detail/GraphBuilder.h>

#include <cstring>
#include <string>
#include <vector>

namespace ymr::io::detail {

namespace {

constexpr std::string_view MAGIC = "\xE2\x9B\xBE gt";

enum ValueType : std::uint8_t {
  BOOL,
  INT16,
  INT32,
  INT64,
  DOUBLE,
  LONG_DOUBLE,
  STRING,
  VECTOR_BOOL,
  VECTOR_INT16,
  VECTOR_INT32,
  VECTOR_INT64,
  VECTOR_DOUBLE,
  VECTOR_LONG_DOUBLE,
  VECTOR_STRING,
  PYTHON_OBJECT, // a pickled object, stored as a string
  TYPE_COUNT
};

// The size of one element of a scalar or vector type; 0 for the string types.
std::size_t elementSize(std::uint8_t type) {
  switch (type) {
  case BOOL:
  case VECTOR_BOOL:
    return 1;
  case INT16:
  case VECTOR_INT16:
    return 2;
  case INT32:
  case VECTOR_INT32:
    return 4;
  case INT64:
  case DOUBLE:
  case VECTOR_INT64:
  case VECTOR_DOUBLE:
    return 8;
  case LONG_DOUBLE:
  case VECTOR_LONG_DOUBLE:
    return 16;
  default:
    return 0;
  }
}

// Reads the bytes front to back; every read checks what is left first.
// Messages name the offset where the value in question starts.
class Cursor {
public:
  Cursor(const InputBuffer& input, std::string_view bytes) : input(input), bytes(bytes) {}

  [[noreturn]] void fail(const std::string& what) const {
    throw InputError(input.name() + ": at byte " + std::to_string(start) + ": " + what);
  }
  std::size_t left() const { return bytes.size() - at; }
  std::size_t offset() const { return at; }
  void setBigEndian(bool big) { bigEndian = big; }

  // The next value starts here.
  void mark() { start = at; }

  std::string_view take(std::uint64_t count, const char* what) {
    start = at;
    if (count > left())
      fail(std::string("the file ends inside ") + what);
    const std::string_view part = bytes.substr(at, static_cast<std::size_t>(count));
    at += static_cast<std::size_t>(count);
    return part;
  }
  std::uint64_t unsignedOf(std::size_t width, const char* what) {
    const std::string_view part = take(width, what);
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      const auto byte = static_cast<unsigned char>(part[bigEndian ? i : width - 1 - i]);
      value = (value << 8) | byte;
    }
    return value;
  }
  std::uint8_t byte(const char* what) { return static_cast<std::uint8_t>(unsignedOf(1, what)); }
  std::uint64_t u64(const char* what) { return unsignedOf(8, what); }
  // A u64 length, then that many bytes.
  std::string_view text(const char* what) {
    const std::size_t begin = at;
    const std::uint64_t length = u64(what);
    if (length > left()) {
      start = begin;
      fail(std::string("the file ends inside ") + what);
    }
    return take(length, what);
  }
  // Skips `count` values of `type`.
  void skip(std::uint8_t type, std::uint64_t count, const char* what) {
    start = at;
    if (const std::size_t size = elementSize(type); size != 0 && type < STRING) {
      if (count > left() / size)
        fail(std::string("the file ends inside ") + what);
      at += static_cast<std::size_t>(count * size);
      return;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
      if (type == STRING || type == PYTHON_OBJECT) {
        text(what);
      } else if (type == VECTOR_STRING) {
        const std::uint64_t length = u64(what);
        for (std::uint64_t j = 0; j < length; ++j)
          text(what);
      } else {
        const std::uint64_t length = u64(what);
        const std::size_t size = elementSize(type);
        if (length > left() / size)
          fail(std::string("the file ends inside ") + what);
        at += static_cast<std::size_t>(length * size);
      }
    }
  }

private:
  const InputBuffer& input;
  std::string_view bytes;
  std::size_t at = 0;
  std::size_t start = 0;
  bool bigEndian = false;
};

struct Storage {
  std::string ids;
  std::vector<char> names;
};

} // namespace

bool looksLikeGraphTool(std::string_view head) {
  return head.substr(0, MAGIC.size()) == MAGIC;
}

GraphInput readGraphTool(std::shared_ptr<const InputBuffer> input, const ReadOptions& options) {
  Cursor in(*input, input->bytes());
  if (in.take(std::min(MAGIC.size(), in.left()), "the magic") != MAGIC)
    in.fail("not a graph-tool binary file (no \"\\xE2\\x9B\\xBE gt\" at the start)");
  const std::uint8_t version = in.byte("the header");
  if (version != 1)
    in.fail("graph-tool binary format version " + std::to_string(version) +
            " is not read (only version 1)");
  const std::uint8_t endian = in.byte("the header");
  if (endian > 1)
    in.fail("the byte-order flag is " + std::to_string(endian) + ", not 0 or 1");
  in.setBigEndian(endian == 1);
  in.text("the comment");
  const std::uint8_t directed = in.byte("the header");
  if (directed > 1)
    in.fail("the directed flag is " + std::to_string(directed) + ", not 0 or 1");
  const std::uint64_t vertices = in.u64("the vertex count");
  // Every vertex takes at least its 8-byte neighbour count.
  if (vertices > in.left() / 8)
    in.fail("the file declares " + std::to_string(vertices) + " vertices but has room for " +
            std::to_string(in.left() / 8));
  if (vertices > options.maxElements)
    in.fail("more than " + std::to_string(options.maxElements) + " nodes");
  const std::size_t width = vertices < (std::uint64_t{1} << 8)    ? 1
                            : vertices < (std::uint64_t{1} << 16) ? 2
                            : vertices < (std::uint64_t{1} << 32) ? 4
                                                                  : 8;

  ParsedGraph parsed;
  parsed.source = input->name();
  parsed.directed = directed == 1;
  const std::size_t total = input->bytes().size();
  std::size_t nextReport = options.progressStep;
  for (std::uint64_t v = 0; v < vertices; ++v) {
    const std::uint64_t count = in.u64("the adjacency");
    if (count > in.left() / width)
      in.fail("vertex " + std::to_string(v) + " declares " + std::to_string(count) +
              " neighbours, more than the file holds");
    if (count > options.maxElements - parsed.edges.size())
      in.fail("more than " + std::to_string(options.maxElements) + " edges");
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint64_t neighbour = in.unsignedOf(width, "the adjacency");
      if (neighbour >= vertices)
        in.fail("vertex " + std::to_string(v) + " names neighbour " + std::to_string(neighbour) +
                " of " + std::to_string(vertices) + " vertices");
      parsed.edges.emplace_back(node(static_cast<unsigned int>(v)),
                                node(static_cast<unsigned int>(neighbour)));
    }
    if (options.progress && in.offset() >= nextReport) {
      options.progress(in.offset(), total);
      nextReport = in.offset() + options.progressStep;
    }
  }

  auto storage = std::make_shared<Storage>();
  const std::string wanted = options.labelAttribute;
  std::string_view nameMap;
  std::vector<std::pair<std::size_t, std::size_t>> nameAt; // offset, length in names
  const std::uint64_t maps = in.u64("the property map count");
  for (std::uint64_t m = 0; m < maps; ++m) {
    const std::uint8_t kind = in.byte("a property map");
    if (kind > 2)
      in.fail("property map kind " + std::to_string(kind) + " is not 0, 1 or 2");
    const std::string_view name = in.text("a property map name");
    const std::uint8_t type = in.byte("a property map");
    if (type >= TYPE_COUNT)
      in.fail("property map " + quotedText(name) + " has the unknown value type " +
              std::to_string(type));
    const std::uint64_t count = kind == 0 ? 1 : kind == 1 ? vertices : parsed.edges.size();
    const bool isLabel =
        kind == 1 && type == STRING && wanted != "id" &&
        (wanted.empty() ? (name == "name" || (name == "label" && nameMap != "name"))
                        : name == wanted);
    if (!isLabel) {
      in.skip(type, count, "a property map");
      continue;
    }
    nameMap = name;
    nameAt.clear();
    storage->names.clear();
    for (std::uint64_t v = 0; v < vertices; ++v) {
      const std::string_view value = in.text("a name");
      nameAt.emplace_back(storage->names.size(), value.size());
      storage->names.insert(storage->names.end(), value.begin(), value.end());
    }
  }
  in.mark();
  if (in.left() != 0)
    in.fail(std::to_string(in.left()) + " bytes after the last property map");
  if (options.progress)
    options.progress(total, total);

  // The ids are the vertex indices, as text.
  std::vector<std::size_t> idEnd;
  idEnd.reserve(static_cast<std::size_t>(vertices));
  for (std::uint64_t v = 0; v < vertices; ++v) {
    storage->ids += std::to_string(v);
    idEnd.push_back(storage->ids.size());
  }
  parsed.ids.reserve(static_cast<std::size_t>(vertices));
  std::size_t start = 0;
  for (const std::size_t stop : idEnd) {
    parsed.ids.emplace_back(storage->ids.data() + start, stop - start);
    start = stop;
  }
  if (!nameAt.empty()) {
    parsed.names.reserve(nameAt.size());
    for (const auto& [offset, length] : nameAt)
      parsed.names.emplace_back(storage->names.data() + offset, length);
  }
  parsed.storage = std::move(storage);
  return buildGraph(std::move(parsed), options);
}

} // namespace ymr::io::detail
