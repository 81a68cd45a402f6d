// Edges read in place from NumPy columns, networkx adjacencies and igraph
// edge lists.
#include "EdgeSources.h"

#include "ModuleErrors.h"

#include <yelmora/BulkThreads.h>
#include <yelmora/io/GraphInput.h>
#include <yelmora/io/MessageText.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

namespace py = pybind11;

namespace ymr::python {

namespace {

// The largest node number a graph holds: one below the most nodes.
constexpr std::uint64_t LARGEST_NODE = io::MAX_GRAPH_ELEMENTS - 1;

template <typename T>
T at(const IndexColumn& column, std::size_t i) {
  T value;
  std::memcpy(&value, column.data + static_cast<std::ptrdiff_t>(i) * column.stride, sizeof value);
  return value;
}

template <typename T>
std::string numberText(T value) {
  return std::to_string(value);
}

// The message for the first edge with a negative number or one not below
// `bound`; only called once such an edge is known to exist.
template <typename T>
std::string firstBadEdge(const IndexColumn& sources, const IndexColumn& targets,
                         std::uint64_t bound, std::optional<std::uint64_t> nodes) {
  for (std::size_t i = 0; i < sources.count; ++i) {
    const T ends[2] = {at<T>(sources, i), at<T>(targets, i)};
    for (const T end : ends) {
      std::string problem;
      if constexpr (std::is_signed_v<T>)
        if (end < 0)
          problem = "node numbers start at 0";
      if (problem.empty() && static_cast<std::uint64_t>(end) >= bound)
        problem = nodes ? "node " + numberText(end) + " is not below n=" + std::to_string(*nodes)
                        : "node " + numberText(end) + " is above the largest node number, " +
                              std::to_string(LARGEST_NODE);
      if (!problem.empty())
        return "edge " + std::to_string(i) + " (" + numberText(ends[0]) + ", " +
               numberText(ends[1]) + "): " + problem;
    }
  }
  return "an edge names a node out of range";
}

template <typename T>
NumberedGraph readColumns(const IndexColumn& sources, const IndexColumn& targets,
                          std::optional<std::uint64_t> nodes) {
  NumberedGraph graph;
  const std::size_t count = sources.count;
  graph.ends.resize(count);
  // Range checks are folded into the copy (largest number and, for signed
  // columns, the OR of all numbers, negative when any is); the first bad
  // edge is looked up only when there is one. In parts over the bulk
  // threads, each with its own largest number and signs.
  using Unsigned = std::make_unsigned_t<T>;
  const unsigned int parts = bulkParts(count);
  std::vector<Unsigned> largestIn(parts, 0);
  std::vector<T> signsIn(parts, 0);
  runParts(parts, [&](unsigned int part) {
    const auto [begin, end] = shareOf(part, parts, count);
    Unsigned largest = 0;
    T signs = 0;
    const char* s = sources.data + static_cast<std::ptrdiff_t>(begin) * sources.stride;
    const char* t = targets.data + static_cast<std::ptrdiff_t>(begin) * targets.stride;
    for (std::size_t i = begin; i < end; ++i, s += sources.stride, t += targets.stride) {
      T a;
      T b;
      std::memcpy(&a, s, sizeof a);
      std::memcpy(&b, t, sizeof b);
      if constexpr (std::is_signed_v<T>)
        signs |= static_cast<T>(a | b);
      largest = std::max({largest, static_cast<Unsigned>(a), static_cast<Unsigned>(b)});
      graph.ends[i] = {node(static_cast<unsigned int>(a)), node(static_cast<unsigned int>(b))};
    }
    largestIn[part] = largest;
    signsIn[part] = signs;
  });
  const Unsigned largest = *std::max_element(largestIn.begin(), largestIn.end());
  const std::uint64_t bound = nodes ? *nodes : LARGEST_NODE + 1;
  bool negative = false;
  if constexpr (std::is_signed_v<T>)
    negative = std::any_of(signsIn.begin(), signsIn.end(), [](T signs) { return signs < 0; });
  if (count != 0 && (negative || static_cast<std::uint64_t>(largest) >= bound))
    throw BadInput(firstBadEdge<T>(sources, targets, bound, nodes));
  graph.nodes = nodes ? *nodes : (count == 0 ? 0 : static_cast<std::uint64_t>(largest) + 1);
  return graph;
}

// Calls f(key, value) for each item of `mapping`, holding both.
template <typename F>
void forEachItem(py::handle mapping, F&& f) {
  if (PyDict_CheckExact(mapping.ptr())) {
    Py_ssize_t position = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(mapping.ptr(), &position, &key, &value)) {
      // A node type's own __eq__ may run below and change the graph; the
      // references keep these two alive whatever it does.
      const auto heldKey = py::reinterpret_borrow<py::object>(key);
      const auto heldValue = py::reinterpret_borrow<py::object>(value);
      f(heldKey, heldValue);
    }
    return;
  }
  for (const py::handle item : mapping.attr("items")()) {
    const auto pair = py::reinterpret_borrow<py::tuple>(item);
    f(pair[0], pair[1]);
  }
}

std::size_t sizeOf(py::handle mapping) {
  if (PyDict_CheckExact(mapping.ptr()))
    return static_cast<std::size_t>(PyDict_GET_SIZE(mapping.ptr()));
  return py::len(mapping);
}

std::string shownRepr(py::handle object) {
  return io::shownText(py::repr(object).cast<std::string>());
}

void checkCounts(std::uint64_t nodes, std::uint64_t edges) {
  if (nodes > io::MAX_GRAPH_ELEMENTS || edges > io::MAX_GRAPH_ELEMENTS)
    throw BadInput("the graph has " + std::to_string(nodes) + " nodes and " +
                   std::to_string(edges) + " edges; a graph holds at most " +
                   std::to_string(io::MAX_GRAPH_ELEMENTS) + " of each");
}

// Node numbers of a networkx graph's adjacency keys.
class NodeNumbers {
public:
  explicit NodeNumbers(py::handle nodes) : nodes(nodes) {
    // In parts, as exactNumber() only reads memory (see
    // readAdjacency()).
    const auto count = static_cast<std::size_t>(PyList_GET_SIZE(nodes.ptr()));
    PyObject* const* const keys = PySequence_Fast_ITEMS(nodes.ptr());
    const unsigned int parts = bulkParts(count);
    std::vector<char> numbered(parts, 0);
    runParts(parts, [&](unsigned int part) {
      auto [i, end] = shareOf(part, parts, count);
      while (i < end && exactNumber(keys[i]) == i)
        ++i;
      numbered[part] = i == end;
    });
    identity = std::all_of(numbered.begin(), numbered.end(), [](char yes) { return yes != 0; });
  }

  /// The number of the node `key`, or `NOT_A_NODE`.
  std::size_t operator()(PyObject* key) {
    const auto count = static_cast<std::size_t>(PyList_GET_SIZE(nodes.ptr()));
    if (identity) {
      // Node k is the integer k, so an integer below the node count is
      // itself; another object equal to one (True, 2.0) needs the table.
      const std::size_t number = exactNumber(key);
      if (number < count)
        return number;
      if (PyLong_CheckExact(key))
        return NOT_A_NODE;
    }
    if (!index)
      buildIndex();
    PyObject* const found = PyDict_GetItemWithError(index.ptr(), key);
    if (found == nullptr) {
      if (PyErr_Occurred() != nullptr)
        throw py::error_already_set();
      return NOT_A_NODE;
    }
    return PyLong_AsSize_t(found);
  }

  /// Whether node k is the integer k, for every node.
  bool isIdentity() const { return identity; }

  static constexpr std::size_t NOT_A_NODE = static_cast<std::size_t>(-1);

  /// The value of an exact int from 0 up, else NOT_A_NODE; runs no Python
  /// code and sets no error.
  static std::size_t exactNumber(PyObject* key) {
    if (!PyLong_CheckExact(key))
      return NOT_A_NODE;
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(key, &overflow);
    return overflow != 0 || value < 0 ? NOT_A_NODE : static_cast<std::size_t>(value);
  }

private:
  void buildIndex() {
    index = py::dict();
    const Py_ssize_t count = PyList_GET_SIZE(nodes.ptr());
    for (Py_ssize_t i = 0; i < count; ++i) {
      const py::object number = py::int_(i);
      if (PyDict_SetItem(index.ptr(), PyList_GET_ITEM(nodes.ptr(), i), number.ptr()) != 0)
        throw py::error_already_set();
    }
  }

  py::handle nodes; // a list, kept alive by the caller
  bool identity = false;
  py::object index; // node -> number, built when first needed
};

// Node numbers by value for nodes that are all exact strs or exact ints,
// found without running Python code: a str by its cached hash and its
// characters, an int by its value. Equal keys of these two types are equal
// in Python and the other way round (True or 1.0 for 1 are other types), so
// this finds what the graph's own dict would. A key of another type, or a
// str whose hash was never taken, is NOT_A_NODE here: the caller asks Python.
class ValueNumbers {
public:
  /// Numbers keys[0, count); false when one is neither an exact str nor an
  /// exact int. Needs the GIL.
  bool build(PyObject* const* keys, std::size_t count) {
    std::size_t size = 16;
    while (size < 2 * count)
      size *= 2;
    slots.assign(size, Slot{});
    mask = size - 1;
    for (std::size_t i = 0; i < count; ++i) {
      std::uint64_t hash = 0;
      if (!hashOf(keys[i], hash))
        return false;
      std::size_t at = hash & mask;
      while (slots[at].key != nullptr)
        at = (at + 1) & mask;
      slots[at] = Slot{keys[i], hash, i};
    }
    return true;
  }

  /// The number of node `key`, or NodeNumbers::NOT_A_NODE. Only reads
  /// memory, as readAdjacency() needs.
  std::size_t operator()(PyObject* key) const {
    std::uint64_t hash = 0;
    if (!hashOf(key, hash))
      return NodeNumbers::NOT_A_NODE;
    for (std::size_t at = hash & mask; slots[at].key != nullptr; at = (at + 1) & mask)
      if (slots[at].hash == hash && same(slots[at].key, key))
        return slots[at].number;
    return NodeNumbers::NOT_A_NODE;
  }

private:
  struct Slot {
    PyObject* key = nullptr;
    std::uint64_t hash = 0;
    std::size_t number = 0;
  };

  static std::uint64_t mix(std::uint64_t x) {
    // The finaliser of MurmurHash3: Python's hashes of small ints and of
    // similar strs are close together, which linear probing dislikes.
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    return x ^ (x >> 33);
  }

  static bool isReadyStr(PyObject* key) {
    if (!PyUnicode_CheckExact(key))
      return false;
#if PY_VERSION_HEX < 0x030C0000
    if (!PyUnicode_IS_READY(key))
      return false;
#endif
    return true;
  }

  static bool hashOf(PyObject* key, std::uint64_t& hash) {
    if (isReadyStr(key)) {
      const Py_hash_t cached = reinterpret_cast<PyASCIIObject*>(key)->hash;
      if (cached == -1)
        return false;
      hash = mix(static_cast<std::uint64_t>(cached));
      return true;
    }
    if (PyLong_CheckExact(key)) {
      int overflow = 0;
      const long long value = PyLong_AsLongLongAndOverflow(key, &overflow);
      if (overflow != 0)
        return false;
      hash = mix(static_cast<std::uint64_t>(value) ^ 0x9e3779b97f4a7c15ULL);
      return true;
    }
    return false;
  }

  static bool same(PyObject* a, PyObject* b) {
    if (a == b)
      return true;
    if (PyLong_CheckExact(a) && PyLong_CheckExact(b)) {
      int overflow = 0;
      return PyLong_AsLongLongAndOverflow(a, &overflow) ==
             PyLong_AsLongLongAndOverflow(b, &overflow);
    }
    if (!PyUnicode_CheckExact(a) || !PyUnicode_CheckExact(b))
      return false;
    const Py_ssize_t length = PyUnicode_GET_LENGTH(a);
    const int kind = PyUnicode_KIND(a);
    return length == PyUnicode_GET_LENGTH(b) && kind == static_cast<int>(PyUnicode_KIND(b)) &&
           std::memcmp(PyUnicode_DATA(a), PyUnicode_DATA(b),
                       static_cast<std::size_t>(length) * static_cast<std::size_t>(kind)) == 0;
  }

  std::vector<Slot> slots;
  std::size_t mask = 0;
};

// The edges of nodes first .. first + count - 1 of a graph of `nodes` nodes,
// `dicts` holding those nodes' neighbour dictionaries, for as long as
// `numberOf` numbers every neighbour (a number below `nodes`; anything else
// means "not here") in a plain dict and, for a multigraph, every edge taken
// from it holds its keys in a plain dict.
// Returns how many of the nodes were read; the edges of a batch with any
// other entry are not appended, and that batch's first node is where the
// count stops.
//
// The graph's objects lie scattered in memory, so reading them one after
// another waits on each. A batch of nodes is read in stages, each stage
// requesting ahead the objects the next one reads: the neighbour
// dictionaries, their tables, the neighbour keys, and only for the edges
// that are taken (an undirected edge from its first end) the edge-key
// dictionaries.
//
// Only reads memory: on plain dicts PyDict_Next neither runs Python code
// nor sets errors, and `numberOf` must not either, so other threads may run
// this while the thread that holds the GIL waits for them, which keeps every
// object in place and the borrowed pointers valid.
template <typename Numbering>
std::size_t readAdjacency(PyObject* const* dicts, std::size_t first, std::size_t count,
                          std::size_t nodes, const Numbering& numberOf, bool directed,
                          bool multigraph, EdgeEnds& ends) {
  // Nodes per batch: the lines requested for a batch at a typical degree
  // stay within the first-level cache until they are read; larger batches
  // measured slower.
  constexpr std::size_t BATCH_NODES = 32;
  // A small dictionary's table (its header, index and first entries) spans
  // its first three cache lines.
  constexpr std::size_t TABLE_LINES = 3;
  constexpr std::size_t LINE = 64;
  struct Entry {
    PyObject* target;
    PyObject* data;
  };
  struct Taken {
    std::size_t from;
    std::size_t to;
    PyObject* keys; // a multigraph edge's key dictionary
  };
  std::vector<std::size_t> entryEnds; // the end of each node's entries
  std::vector<Entry> entries;
  std::vector<Taken> taken;
  entryEnds.reserve(BATCH_NODES);
  std::size_t done = 0;
  while (done < count) {
    PyObject* const* const batch = dicts + done;
    const std::size_t batchNodes = std::min(BATCH_NODES, count - done);
    for (std::size_t i = 0; i < batchNodes; ++i)
      __builtin_prefetch(batch[i]);
    for (std::size_t i = 0; i < batchNodes; ++i) {
      if (!PyDict_CheckExact(batch[i]))
        return done;
      const char* const table =
          reinterpret_cast<const char*>(reinterpret_cast<PyDictObject*>(batch[i])->ma_keys);
      for (std::size_t line = 0; line < TABLE_LINES; ++line)
        __builtin_prefetch(table + line * LINE);
    }
    entries.clear();
    entryEnds.clear();
    for (std::size_t i = 0; i < batchNodes; ++i) {
      Py_ssize_t at = 0;
      PyObject* target = nullptr;
      PyObject* data = nullptr;
      while (PyDict_Next(batch[i], &at, &target, &data) != 0) {
        __builtin_prefetch(target);
        entries.push_back({target, data});
      }
      entryEnds.push_back(entries.size());
    }
    const std::size_t mark = ends.size();
    taken.clear();
    std::size_t firstEntry = 0;
    for (std::size_t i = 0; i < batchNodes; ++i) {
      const std::size_t from = first + done + i;
      for (std::size_t e = firstEntry; e < entryEnds[i]; ++e) {
        const std::size_t to = numberOf(entries[e].target);
        if (to >= nodes) {
          ends.resize(mark);
          return done;
        }
        if (!directed && to < from)
          continue;
        if (multigraph) {
          __builtin_prefetch(entries[e].data);
          taken.push_back({from, to, entries[e].data});
        } else {
          ends.emplace_back(node(static_cast<unsigned int>(from)),
                            node(static_cast<unsigned int>(to)));
        }
      }
      firstEntry = entryEnds[i];
    }
    for (const Taken& edge : taken) {
      if (!PyDict_CheckExact(edge.keys)) {
        ends.resize(mark);
        return done;
      }
      const auto copies = static_cast<std::size_t>(PyDict_GET_SIZE(edge.keys));
      for (std::size_t c = 0; c < copies; ++c)
        ends.emplace_back(node(static_cast<unsigned int>(edge.from)),
                          node(static_cast<unsigned int>(edge.to)));
    }
    done += batchNodes;
  }
  return done;
}

// readAdjacency() over all `dicts.size()` nodes, in parts over the bulk
// threads; the edges come out in the order one part would give. The parts
// wait on memory rather than compute, so more of them in flight read more
// lines at once. Needs the GIL, held by the calling thread throughout.
template <typename Numbering>
std::size_t readAdjacency(const std::vector<PyObject*>& dicts, const Numbering& numberOf,
                          bool directed, bool multigraph, EdgeEnds& ends) {
  const std::size_t nodes = dicts.size();
  // A node costs a few scattered reads, some eight times a step of the
  // bulk work the part count is tuned for.
  constexpr std::size_t STEPS_PER_NODE = 8;
  const unsigned int parts = bulkParts(nodes * STEPS_PER_NODE);
  std::vector<EdgeEnds> partEnds(parts);
  std::vector<std::size_t> partRead(parts, 0);
  runParts(parts, [&](unsigned int part) {
    const auto [begin, end] = shareOf(part, parts, nodes);
    EdgeEnds& mine = part == 0 ? ends : partEnds[part];
    partRead[part] = readAdjacency(dicts.data() + begin, begin, end - begin, nodes, numberOf,
                                   directed, multigraph, mine);
  });
  // The parts up to the first that stopped short, and what that one read.
  std::size_t read = partRead[0];
  for (unsigned int part = 1; part < parts && read == shareOf(part, parts, nodes).first; ++part) {
    ends.insert(ends.end(), partEnds[part].begin(), partEnds[part].end());
    EdgeEnds().swap(partEnds[part]);
    read += partRead[part];
  }
  return read;
}
} // namespace

NumberedGraph numberedEdges(const IndexColumn& sources, const IndexColumn& targets,
                            std::optional<std::uint64_t> nodes) {
  checkCounts(nodes.value_or(0), sources.count);
  if (sources.itemSize != targets.itemSize || sources.isSigned != targets.isSigned ||
      sources.count != targets.count)
    throw BadInput("the two columns of edge ends differ in type or length");
  switch (sources.itemSize | (sources.isSigned ? 0x100 : 0)) {
  case 1:
    return readColumns<std::uint8_t>(sources, targets, nodes);
  case 2:
    return readColumns<std::uint16_t>(sources, targets, nodes);
  case 4:
    return readColumns<std::uint32_t>(sources, targets, nodes);
  case 8:
    return readColumns<std::uint64_t>(sources, targets, nodes);
  case 0x101:
    return readColumns<std::int8_t>(sources, targets, nodes);
  case 0x102:
    return readColumns<std::int16_t>(sources, targets, nodes);
  case 0x104:
    return readColumns<std::int32_t>(sources, targets, nodes);
  case 0x108:
    return readColumns<std::int64_t>(sources, targets, nodes);
  default:
    throw BadInput("node numbers must be integers of 1, 2, 4 or 8 bytes");
  }
}

NetworkxGraph networkxEdges(py::handle graph, bool directed, bool multigraph) {
  const py::object adjacency = graph.attr("_adj");
  NetworkxGraph result;
  py::list& nodes = result.nodes;
  // The values of a plain dict, borrowed: nothing below runs Python code
  // before they are read.
  std::vector<PyObject*> neighbourDicts;
  if (PyDict_CheckExact(adjacency.ptr())) {
    // A plain dict's walk runs no Python code, so it needs no references to
    // its values.
    nodes = py::reinterpret_steal<py::list>(PyList_New(PyDict_GET_SIZE(adjacency.ptr())));
    if (!nodes)
      throw py::error_already_set();
    neighbourDicts.reserve(static_cast<std::size_t>(PyDict_GET_SIZE(adjacency.ptr())));
    Py_ssize_t position = 0;
    Py_ssize_t i = 0;
    PyObject* key = nullptr;
    PyObject* neighbours = nullptr;
    while (PyDict_Next(adjacency.ptr(), &position, &key, &neighbours) != 0) {
      Py_INCREF(key);
      PyList_SET_ITEM(nodes.ptr(), i++, key);
      neighbourDicts.push_back(neighbours);
    }
  } else {
    forEachItem(adjacency, [&](py::handle key, py::handle) {
      if (PyList_Append(nodes.ptr(), key.ptr()) != 0)
        throw py::error_already_set();
    });
  }
  NodeNumbers numberOf(nodes);
  NumberedGraph& numbered = result.graph;
  numbered.nodes = static_cast<std::uint64_t>(PyList_GET_SIZE(nodes.ptr()));
  EdgeEnds& ends = numbered.ends;

  // The nodes read in batches while their neighbours are numbered without
  // Python, then the rest entry by entry.
  std::size_t read = 0;
  if (PyDict_CheckExact(adjacency.ptr())) {
    if (numberOf.isIdentity()) {
      read = readAdjacency(
          neighbourDicts, [](PyObject* key) { return NodeNumbers::exactNumber(key); }, directed,
          multigraph, ends);
    } else {
      ValueNumbers byValue;
      if (byValue.build(PySequence_Fast_ITEMS(nodes.ptr()), numbered.nodes))
        read = readAdjacency(neighbourDicts, byValue, directed, multigraph, ends);
    }
  }
  std::vector<PyObject*>().swap(neighbourDicts);
  std::size_t from = 0;
  if (read < numbered.nodes)
    forEachItem(adjacency, [&](py::handle source, py::handle neighbours) {
      if (from < read) {
        ++from;
        return;
      }
      const node u(static_cast<unsigned int>(from));
      forEachItem(neighbours, [&](py::handle target, py::handle data) {
        const std::size_t to = numberOf(target.ptr());
        if (to == NodeNumbers::NOT_A_NODE)
          throw BadInput("networkx graph: node " + shownRepr(source) + " has the neighbour " +
                         shownRepr(target) + ", which is not a node of the graph");
        // An undirected edge is in the adjacency of both its ends: it is taken
        // from the first in node order, a loop from its one entry.
        if (!directed && to < from)
          return;
        const std::size_t copies = multigraph ? sizeOf(data) : 1;
        for (std::size_t c = 0; c < copies; ++c)
          ends.emplace_back(u, node(static_cast<unsigned int>(to)));
      });
      ++from;
    });
  checkCounts(numbered.nodes, ends.size());
  return result;
}

NumberedGraph pairEdges(py::handle pairs, std::uint64_t nodes) {
  checkCounts(nodes, 0);
  const auto sequence = py::reinterpret_steal<py::object>(
      PySequence_Fast(pairs.ptr(), "the edge list must be a sequence of pairs"));
  if (!sequence)
    throw py::error_already_set();
  const auto count = static_cast<std::size_t>(PySequence_Fast_GET_SIZE(sequence.ptr()));
  checkCounts(nodes, count);
  PyObject** const items = PySequence_Fast_ITEMS(sequence.ptr());
  NumberedGraph graph;
  graph.nodes = nodes;
  graph.ends.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    PyObject* const item = items[i];
    long long ends[2] = {-1, -1};
    if (PyTuple_CheckExact(item) && PyTuple_GET_SIZE(item) == 2) {
      ends[0] = PyLong_AsLongLong(PyTuple_GET_ITEM(item, 0));
      ends[1] = PyLong_AsLongLong(PyTuple_GET_ITEM(item, 1));
    } else if (PySequence_Check(item) && PySequence_Size(item) == 2) {
      const auto pair = py::reinterpret_borrow<py::sequence>(item);
      ends[0] = PyLong_AsLongLong(py::object(pair[0]).ptr());
      ends[1] = PyLong_AsLongLong(py::object(pair[1]).ptr());
    } else {
      PyErr_Clear();
      throw BadInput("edge " + std::to_string(i) + " is " + shownRepr(py::handle(item)) +
                     ", not a pair of node numbers");
    }
    if (PyErr_Occurred() != nullptr) {
      PyErr_Clear();
      throw BadInput("edge " + std::to_string(i) + " " + shownRepr(py::handle(item)) +
                     ": node numbers must be integers");
    }
    for (const long long end : ends)
      if (end < 0 || static_cast<unsigned long long>(end) >= nodes)
        throw BadInput("edge " + std::to_string(i) + " (" + std::to_string(ends[0]) + ", " +
                       std::to_string(ends[1]) + "): node " + std::to_string(end) +
                       " is not from 0 to " + std::to_string(nodes) + " - 1");
    graph.ends[i] = {node(static_cast<unsigned int>(ends[0])),
                     node(static_cast<unsigned int>(ends[1]))};
  }
  return graph;
}

std::optional<NumberedGraph> igraphEdges(py::handle capsule, std::uint64_t nodes,
                                         std::uint64_t edges) {
  // The start of igraph_t in the 0.10 series: the node count, the direction
  // flag, then the two vectors of edge ends by edge id.
  struct Vector {
    const std::int64_t* begin;
    const std::int64_t* capacityEnd;
    const std::int64_t* end;
  };
  struct Record {
    std::int64_t nodes;
    bool directed;
    Vector from;
    Vector to;
  };
  if (!PyCapsule_CheckExact(capsule.ptr()))
    return std::nullopt;
  const auto* record = static_cast<const Record*>(
      PyCapsule_GetPointer(capsule.ptr(), PyCapsule_GetName(capsule.ptr())));
  if (record == nullptr) {
    PyErr_Clear();
    return std::nullopt;
  }
  const auto length = [](const Vector& vector) {
    return vector.begin == nullptr || vector.end < vector.begin
               ? std::uint64_t{0}
               : static_cast<std::uint64_t>(vector.end - vector.begin);
  };
  if (record->nodes < 0 || static_cast<std::uint64_t>(record->nodes) != nodes ||
      (edges != 0 && (length(record->from) != edges || length(record->to) != edges)))
    return std::nullopt;
  checkCounts(nodes, edges);
  if (edges == 0)
    return NumberedGraph{nodes, {}};
  IndexColumn from;
  from.data = reinterpret_cast<const char*>(record->from.begin);
  from.stride = sizeof(std::int64_t);
  from.count = static_cast<std::size_t>(edges);
  IndexColumn to = from;
  to.data = reinterpret_cast<const char*>(record->to.begin);
  return numberedEdges(from, to, nodes);
}

} // namespace ymr::python
