// Edge-list parsing: one pass over the mapped bytes, views for the labels.
#include <yelmora/io/EdgeListReader.h>

#include "formats/EdgeListRows.h"

#include <yelmora/io/EdgeListLines.h>
#include <yelmora/io/detail/GraphBuilder.h>
#include <yelmora/io/detail/LabelTable.h>
#include <yelmora/io/detail/TextEncoding.h>
#include <yelmora/io/detail/TextIndex.h>

#include <yelmora/BulkThreads.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace ymr::io {

namespace {

// The rows in one pass on the calling thread, into `parsed`. `whole` is the
// input with its byte-order mark, for progress.
void readInOnePass(std::string_view whole, std::string_view text, const EdgeListShape& shape,
                   const std::string& name, const ReadOptions& options, ParsedGraph& parsed) {
  const std::size_t total = whole.size();
  const char* const begin = text.data();
  const char* const end = begin + text.size();

  LabelTable table;
  table.setInputSize(text.size());
  std::vector<std::pair<node, node>> edges;
  // One pass over the bytes to count the lines spares the growth copies of
  // the two big arrays (and their doubled peak); unused capacity is never
  // touched, so it costs address space only. Best effort: an address space
  // too small for the guess only loses the head start.
  const auto lines = static_cast<std::size_t>(std::count(begin, end, '\n')) + 1;
  try {
    edges.reserve(std::min<std::size_t>(lines, options.maxElements));
    table.reserve(std::min<std::size_t>(lines, options.maxElements));
  } catch (const std::bad_alloc&) {
  }
  // Quoted labels holding "" are the only ones that are not views of the
  // input; a deque keeps their text in place while the table views it.
  std::deque<std::string> unquoted;
  // An offset, not a pointer: begin + step would point past the end of a
  // smaller input (and offset a null pointer for an empty one).
  const std::size_t step = std::max<std::size_t>(options.progressStep, 1);
  std::size_t nextReport = step;

  // Lines are parsed in batches: each label's table slot is prefetched as the
  // label is parsed and looked up only when the batch is full, so that the
  // cache misses of a random label order overlap instead of stalling one by one.
  struct Pending {
    std::string_view first, second;
    std::int64_t firstNumber, secondNumber;
    std::size_t firstHash, secondHash; // of a label that is not a number
    std::uint64_t line;
    bool isEdge;
  };
  constexpr std::size_t BATCH = 64;
  Pending batch[BATCH];
  std::size_t pending = 0;
  bool textsPending = false; // a label of the batch is not a number

  auto nodeOf = [&](std::string_view label, std::int64_t number, std::size_t hash,
                    std::uint64_t at) {
    bool isNew = false;
    const std::uint32_t index = table.intern(label, number, hash, isNew);
    if (isNew && table.size() > options.maxElements)
      throw InputError(name + ":" + std::to_string(at) + ": more than " +
                       std::to_string(options.maxElements) + " nodes");
    return node(index);
  };
  // Empties the batch before a limit may throw, so that the rows are never
  // taken twice.
  auto resolve = [&] {
    const std::size_t count = pending;
    pending = 0;
    // Text labels: the likely entry, then its text, before comparing.
    if (textsPending) {
      textsPending = false;
      std::uint32_t guesses[2 * BATCH];
      for (std::size_t i = 0; i < count; ++i) {
        const Pending& record = batch[i];
        guesses[2 * i] =
            record.firstNumber < 0 ? table.prefetchTextLabel(record.firstHash) : LabelTable::NONE;
        guesses[2 * i + 1] = record.secondNumber < 0 && record.isEdge
                                 ? table.prefetchTextLabel(record.secondHash)
                                 : LabelTable::NONE;
      }
      for (std::size_t i = 0; i < 2 * count; ++i)
        table.prefetchTextOf(guesses[i]);
    }
    for (std::size_t i = 0; i < count; ++i) {
      const Pending& record = batch[i];
      const node u = nodeOf(record.first, record.firstNumber, record.firstHash, record.line);
      if (!record.isEdge)
        continue;
      const node v = nodeOf(record.second, record.secondNumber, record.secondHash, record.line);
      if (edges.size() == options.maxElements)
        throw InputError(name + ":" + std::to_string(record.line) + ": more than " +
                         std::to_string(options.maxElements) + " edges");
      edges.emplace_back(u, v);
    }
  };
  auto onRow = [&](std::string_view first, std::string_view second, std::uint64_t line,
                   const char* next) {
    Pending& record = batch[pending];
    record.line = line;
    record.first = first;
    record.second = second;
    record.isEdge = !second.empty();
    auto look = [&table, &textsPending](std::string_view label, std::int64_t& number,
                                        std::size_t& hash) {
      number = LabelTable::canonicalNumber(label);
      hash = 0;
      if (number >= 0) {
        table.prefetch(number);
      } else {
        hash = LabelTable::textHash(label);
        table.prefetchText(hash);
        textsPending = true;
      }
    };
    look(first, record.firstNumber, record.firstHash);
    record.secondNumber = -1;
    if (record.isEdge)
      look(second, record.secondNumber, record.secondHash);
    if (++pending == BATCH) {
      resolve();
      // Once a batch is enough: a batch is a few KiB, a step some MiB. The
      // reports keep to multiples of the step, however far a batch reaches.
      const auto done = static_cast<std::size_t>(next - whole.data());
      if (options.progress && done >= nextReport) {
        options.progress(done, total);
        nextReport = (done / step + 1) * step;
      }
    }
  };
  try {
    edgelist::scanRows(text, shape.rowsOffset, text.size(), shape.linesBefore, shape, name,
                       unquoted, onRow);
  } catch (const InputError&) {
    // The rows before a refused one come first: one of them may pass a limit.
    resolve();
    throw;
  }
  resolve();
  if (options.progress)
    options.progress(total, total);

  parsed.edges = std::move(edges);
  parsed.ids = std::move(table.views());
  // The labels move into one block of their own, so that the caller can drop
  // the input (a mapped file is several times the size of its labels) while
  // the measure runs.
  std::size_t size = 0;
  for (const std::string_view label : parsed.ids)
    size += label.size();
  auto arena = std::make_shared<std::vector<char>>(size);
  char* next = arena->data();
  for (std::string_view& label : parsed.ids) {
    std::memcpy(next, label.data(), label.size());
    label = std::string_view(next, label.size());
    next += label.size();
  }
  parsed.storage = std::move(arena);
}

// A label as the parts hold it: a canonical number below the dense bound by
// its value, any other label by TEXT and its index in the part's own table.
constexpr std::uint32_t TEXT = 0x80000000u;
// The second end of a row that declares a node alone.
constexpr std::uint32_t NO_END = 0xFFFFFFFFu;
// The key of an appearance: its part in the high bits, then twice its row
// in the part plus its end, which orders appearances as the file does.
constexpr unsigned int PART_KEY_BITS = 27;
constexpr unsigned int MOST_PARTS = 31; // keys plus one stay below 2^32

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

// The length mapArea() maps for `bytes`: from half a huge page on, whole
// huge pages.
std::size_t areaLength(std::size_t bytes) {
  return bytes < HUGE_PAGE / 2 ? bytes : (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
}

// Anonymous memory for `bytes`, untouched, advised for huge pages, and from
// half a huge page on starting at a huge-page boundary, so that huge pages
// back all of it: the threads that fill their areas at once then take a few
// faults each, where 4 KiB pages made them queue on the page-table locks
// that neighbouring areas share. Given back with ::munmap(area,
// areaLength(bytes)).
void* mapArea(std::size_t bytes) {
  const std::size_t length = areaLength(bytes);
  const std::size_t slack = length == bytes ? 0 : HUGE_PAGE;
  void* map = ::mmap(nullptr, length + slack, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (map == MAP_FAILED)
    throw std::bad_alloc();
  char* start = static_cast<char*>(map);
  if (slack != 0) {
    const auto address = reinterpret_cast<std::uintptr_t>(map);
    start += (HUGE_PAGE - address % HUGE_PAGE) % HUGE_PAGE;
    if (start != map)
      ::munmap(map, static_cast<std::size_t>(start - static_cast<char*>(map)));
    char* const end = static_cast<char*>(map) + length + slack;
    if (end != start + length)
      ::munmap(start + length, static_cast<std::size_t>(end - (start + length)));
  }
  ::madvise(start, length, MADV_HUGEPAGE);
  return start;
}

// One slot per canonical number below a bound, zero until first touched, so
// that only the pages of values that occur are ever backed. Values are
// reached through atomics while the parts read.
class ValueSlots {
public:
  explicit ValueSlots(std::size_t count)
      : bytes(count * sizeof(std::uint32_t)), slots(static_cast<std::uint32_t*>(mapArea(bytes))) {}
  ValueSlots(const ValueSlots&) = delete;
  ValueSlots& operator=(const ValueSlots&) = delete;
  ~ValueSlots() { ::munmap(slots, areaLength(bytes)); }

  std::uint32_t* data() const { return slots; }

private:
  std::size_t bytes;
  std::uint32_t* slots = nullptr;
};

// Lowers *slot to `value`, 0 standing for none yet.
inline void lowerTo(std::uint32_t* slot, std::uint32_t value) {
  std::uint32_t seen = __atomic_load_n(slot, __ATOMIC_RELAXED);
  while (
      (seen == 0 || value < seen) &&
      !__atomic_compare_exchange_n(slot, &seen, value, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
  }
}

// The slot updates of one part, held back a few labels each: every slot is
// asked for as its label is parsed and lowered only some labels later, so
// that the cache misses of a random label order overlap instead of stalling
// the parse one by one. Lowering is a minimum, so its order does not matter;
// nothing reads the slots before every part has drained its updates.
class SlotUpdates {
public:
  explicit SlotUpdates(std::uint32_t* slots) : slots(slots) {}
  SlotUpdates(const SlotUpdates&) = delete;
  SlotUpdates& operator=(const SlotUpdates&) = delete;
  ~SlotUpdates() { drain(); }

  void lower(std::uint32_t number, std::uint32_t value) {
    Pending& entry = pending[next];
    if (entry.slot != nullptr)
      lowerTo(entry.slot, entry.value);
    entry.slot = slots + number;
    entry.value = value;
    __builtin_prefetch(entry.slot, 1);
    next = (next + 1) % DEPTH;
  }
  void drain() {
    for (Pending& entry : pending)
      if (entry.slot != nullptr) {
        lowerTo(entry.slot, entry.value);
        entry.slot = nullptr;
      }
  }

private:
  static constexpr unsigned int DEPTH = 16;
  struct Pending {
    std::uint32_t* slot = nullptr;
    std::uint32_t value = 0;
  };
  std::uint32_t* slots;
  Pending pending[DEPTH];
  unsigned int next = 0;
};

inline std::size_t digitsOf(std::uint32_t value) {
  std::size_t digits = 1;
  for (; value >= 10; value /= 10)
    ++digits;
  return digits;
}

// A growing array of plain values in pages of its own, asked for as huge
// pages: the parts fill theirs at once, and page faults of many threads in
// one process wait for each other (on some kernels for one lock), so that
// a fault per 4 KiB costs the parts more than their parsing does.
template <typename T>
class PagedArray {
  static_assert(std::is_trivially_destructible<T>::value, "pages are given back unvisited");

public:
  PagedArray() = default;
  PagedArray(const PagedArray&) = delete;
  PagedArray& operator=(const PagedArray&) = delete;
  ~PagedArray() { release(); }

  std::size_t size() const { return count; }
  const T& operator[](std::size_t i) const { return data[i]; }
  void reserve(std::size_t n) {
    if (n > capacity)
      grow(n);
  }
  void push_back(const T& value) {
    if (count == capacity)
      grow(std::max<std::size_t>(2 * capacity, 4096 / sizeof(T)));
    ::new (static_cast<void*>(data + count)) T(value);
    ++count;
  }
  /// Gives the pages back.
  void release() {
    if (data != nullptr)
      ::munmap(data, areaLength(capacity * sizeof(T)));
    data = nullptr;
    count = capacity = 0;
  }

private:
  void grow(std::size_t n) {
    void* map = mapArea(n * sizeof(T));
    std::uninitialized_copy(data, data + count, static_cast<T*>(map));
    if (data != nullptr)
      ::munmap(data, areaLength(capacity * sizeof(T)));
    data = static_cast<T*>(map);
    capacity = n;
  }

  T* data = nullptr;
  std::size_t count = 0;
  std::size_t capacity = 0;
};

// What one thread reads of its byte range, and what the merge makes of it.
struct Part {
  std::size_t from = 0, to = 0;
  std::uint64_t lineBefore = 0; ///< the number of the line before `from`
  std::uint64_t lines = 0;      ///< line ends in the range
  /// Both ends of each row as labels; NO_END second for a node alone.
  PagedArray<std::pair<std::uint32_t, std::uint32_t>> rows;
  /// The part's other labels, in the order of their first appearance in it,
  /// with the key of that appearance.
  TextIndex textIndex;
  std::vector<std::string_view> texts;
  std::vector<std::uint32_t> textFirstKey;
  std::vector<std::uint32_t> textGlobal;           ///< per text, its slot among all parts' texts
  std::vector<std::vector<std::uint32_t>> byShard; ///< the texts of each shard
  std::deque<std::string> unquoted;
  /// The labels whose first appearance in the file is in this part, in order.
  std::vector<std::uint32_t> fresh;
  std::size_t edges = 0;
  std::size_t firstNode = 0, firstEdge = 0, labelBytes = 0, firstByte = 0;
  bool failed = false;
  bool nulInLabel = false; ///< a label of the part holds a NUL byte
};

// Cuts the rows of `text` into parts.size() parts at line starts and counts
// the lines of each; false when a part has more lines than its keys can
// order.
bool cutIntoParts(std::string_view text, const EdgeListShape& shape, std::size_t rowsBytes,
                  std::vector<Part>& parts) {
  const auto count = static_cast<unsigned int>(parts.size());
  for (unsigned int k = 0; k < count; ++k) {
    Part& part = parts[k];
    part.from = k == 0 ? shape.rowsOffset : parts[k - 1].to;
    if (k + 1 == count) {
      part.to = text.size();
      break;
    }
    std::size_t cut = std::max(part.from, shape.rowsOffset + rowsBytes * (k + 1) / count);
    const auto* eol =
        cut < text.size()
            ? static_cast<const char*>(std::memchr(text.data() + cut, '\n', text.size() - cut))
            : nullptr;
    part.to = eol == nullptr ? text.size() : static_cast<std::size_t>(eol - text.data()) + 1;
  }
  ymr::runParts(count, [&](unsigned int k) {
    Part& part = parts[k];
    part.lines = static_cast<std::uint64_t>(
        std::count(text.data() + part.from, text.data() + part.to, '\n'));
  });
  std::uint64_t lines = shape.linesBefore;
  for (Part& part : parts) {
    part.lineBefore = lines;
    lines += part.lines;
    if (2 * (part.lines + 2) >= (std::uint64_t{1} << PART_KEY_BITS))
      return false;
  }
  return true;
}

// Reads the rows of each part on its thread: a label that is a canonical
// number below `bound` by its value, keeping in its slot the least key of
// its appearances; any other label into the part's own texts. Tells the
// progress of part 0, the last in `told`. False when a part breaks a rule,
// for one pass to find it again.
bool readParts(std::vector<Part>& parts, std::string_view whole, std::string_view text,
               const EdgeListShape& shape, const std::string& name, const ReadOptions& options,
               std::uint32_t* slot, std::size_t bound, std::size_t& told) {
  const auto count = static_cast<unsigned int>(parts.size());
  std::atomic<std::size_t> readBytes{0};
  const std::size_t step = std::max<std::size_t>(options.progressStep, 1);
  std::size_t nextReport = step;
  const auto bom = static_cast<std::size_t>(text.data() - whole.data());
  // How much a part reads before it adds to the bytes read.
  const std::size_t share = std::min<std::size_t>(step, std::size_t{1} << 20);
  ymr::runParts(count, [&](unsigned int k) {
    Part& part = parts[k];
    try {
      part.rows.reserve(part.lines + 1);
    } catch (const std::bad_alloc&) {
    }
    SlotUpdates updates(slot);
    auto labelOf = [&](std::string_view label, std::uint32_t key) -> std::uint32_t {
      const std::int64_t number = LabelTable::canonicalNumber(label);
      if (number >= 0 && static_cast<std::uint64_t>(number) < bound) {
        updates.lower(static_cast<std::uint32_t>(number), key + 1);
        return static_cast<std::uint32_t>(number);
      }
      const auto next = static_cast<std::uint32_t>(part.texts.size());
      std::uint32_t index =
          part.textIndex.findOrAdd(label, next, [&part](std::uint32_t i) { return part.texts[i]; });
      if (index == TextIndex::NONE) {
        index = next;
        part.texts.push_back(label);
        part.textFirstKey.push_back(key);
      }
      return TEXT | index;
    };
    const char* reported = text.data() + part.from;
    std::uint32_t key = k << PART_KEY_BITS;
    auto onRow = [&](std::string_view first, std::string_view second, std::uint64_t,
                     const char* next) {
      const std::uint32_t u = labelOf(first, key);
      const std::uint32_t v = second.empty() ? NO_END : labelOf(second, key + 1);
      part.rows.push_back({u, v});
      key += 2;
      if (static_cast<std::size_t>(next - reported) >= share) {
        readBytes += static_cast<std::size_t>(next - reported);
        reported = next;
        // Progress is told on the calling thread only, which reads part 0.
        const std::size_t done = bom + shape.rowsOffset + readBytes;
        if (k == 0 && options.progress && done >= nextReport) {
          options.progress(done, whole.size());
          told = done;
          nextReport = (done / step + 1) * step;
        }
      }
    };
    try {
      edgelist::scanRows(text, part.from, part.to, part.lineBefore, shape, name, part.unquoted,
                         onRow);
    } catch (const InputError&) {
      part.failed = true; // one pass finds it again, after every earlier place
    }
  });
  for (const Part& part : parts)
    if (part.failed)
      return false;
  return true;
}

// Gives the parts' texts their slots among all texts, and returns per slot
// the key of the text's first appearance.
std::vector<std::uint32_t> numberTexts(std::vector<Part>& parts) {
  const auto count = static_cast<unsigned int>(parts.size());
  // The other labels, in shards by hash, one thread each; within a shard
  // part by part, so that the first part that holds a label holds its first
  // appearance. A label's slot is its shard's base plus its place there.
  const unsigned int shards = count;
  auto shardOf = [shards](std::string_view label) {
    return static_cast<unsigned int>(std::hash<std::string_view>{}(label) % shards);
  };
  ymr::runParts(count, [&](unsigned int k) {
    Part& part = parts[k];
    part.textIndex = TextIndex();
    part.textGlobal.resize(part.texts.size());
    part.byShard.resize(shards);
    for (std::size_t i = 0; i < part.texts.size(); ++i)
      part.byShard[shardOf(part.texts[i])].push_back(static_cast<std::uint32_t>(i));
  });
  std::vector<std::vector<std::uint32_t>> shardFirstKey(shards);
  ymr::runParts(shards, [&](unsigned int s) {
    TextIndex slotOf;
    std::vector<std::string_view> texts;
    std::vector<std::uint32_t>& firstKey = shardFirstKey[s];
    for (Part& part : parts)
      for (const std::uint32_t i : part.byShard[s]) {
        const auto next = static_cast<std::uint32_t>(texts.size());
        std::uint32_t slot =
            slotOf.findOrAdd(part.texts[i], next, [&texts](std::uint32_t t) { return texts[t]; });
        if (slot == TextIndex::NONE) {
          slot = next;
          texts.push_back(part.texts[i]);
          firstKey.push_back(part.textFirstKey[i]);
        }
        part.textGlobal[i] = slot;
      }
  });
  std::vector<std::uint32_t> shardBase(shards);
  std::vector<std::uint32_t> textFirstKey;
  for (unsigned int s = 0; s < shards; ++s) {
    shardBase[s] = static_cast<std::uint32_t>(textFirstKey.size());
    textFirstKey.insert(textFirstKey.end(), shardFirstKey[s].begin(), shardFirstKey[s].end());
    std::vector<std::uint32_t>().swap(shardFirstKey[s]);
  }
  ymr::runParts(count, [&](unsigned int k) {
    Part& part = parts[k];
    for (unsigned int s = 0; s < shards; ++s)
      for (const std::uint32_t i : part.byShard[s])
        part.textGlobal[i] += shardBase[s];
    std::vector<std::vector<std::uint32_t>>().swap(part.byShard);
  });
  return textFirstKey;
}

// Gives `edges` room for `count` pairs, asked for as huge pages (see
// PagedArray), and has the bulk threads touch its pages first, so that its
// growth to `count` by the calling thread finds them in place rather than
// faulting them in one by one.
void prefaultInParts(std::vector<std::pair<node, node>>& edges, std::size_t count) {
  edges.reserve(count);
  auto* const bytes = reinterpret_cast<unsigned char*>(edges.data());
  const std::size_t size = count * sizeof(edges[0]);
  constexpr std::size_t PAGE = 4096;
  // The whole pages inside the block, which is the vector's own.
  const auto first = (reinterpret_cast<std::uintptr_t>(bytes) + PAGE - 1) / PAGE * PAGE;
  const auto last = (reinterpret_cast<std::uintptr_t>(bytes) + size) / PAGE * PAGE;
  if (last > first)
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  const unsigned int parts = ymr::bulkParts(size / 64);
  ymr::runParts(parts, [&](unsigned int part) {
    const auto [begin, end] = ymr::shareOf(part, parts, size / PAGE);
    for (std::size_t page = begin; page < end; ++page)
      bytes[page * PAGE] = 0;
  });
}

// Rows between a slot's prefetch and its read, when a part walks its rows
// reading the slots of their numbers (a random order of slots, one miss
// each).
constexpr std::size_t PREFETCH_ROWS = 16;

void prefetchSlots(const std::uint32_t* slot, const std::pair<std::uint32_t, std::uint32_t>& row) {
  if ((row.first & TEXT) == 0)
    __builtin_prefetch(slot + row.first);
  if (row.second != NO_END && (row.second & TEXT) == 0)
    __builtin_prefetch(slot + row.second);
}

// Each part's new labels, in its order: those whose appearance has the least
// key of their label.
void findFresh(std::vector<Part>& parts, const std::uint32_t* slot,
               const std::vector<std::uint32_t>& textFirstKey) {
  const auto count = static_cast<unsigned int>(parts.size());
  ymr::runParts(count, [&](unsigned int k) {
    Part& part = parts[k];
    auto isFirst = [&](std::uint32_t label, std::uint32_t key) {
      if ((label & TEXT) == 0)
        return slot[label] == key + 1;
      return textFirstKey[part.textGlobal[label & ~TEXT]] == key;
    };
    std::uint32_t key = k << PART_KEY_BITS;
    const auto& rows = part.rows;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (r + PREFETCH_ROWS < rows.size())
        prefetchSlots(slot, rows[r + PREFETCH_ROWS]);
      const auto [u, v] = rows[r];
      if (isFirst(u, key))
        part.fresh.push_back(u);
      if (v != NO_END) {
        ++part.edges;
        if (isFirst(v, key + 1))
          part.fresh.push_back(v);
      }
      key += 2;
    }
  });
}

// The `nodes` labels and `edges` edges of the parts into `parsed`; the slots
// of numbers are reused for their nodes.
void fillParsed(std::vector<Part>& parts, std::uint32_t* slot,
                const std::vector<std::uint32_t>& textFirstKey, std::size_t nodes,
                std::size_t edges, bool numericLabels, ParsedGraph& parsed) {
  // With no label but numbers, the labels may stay numbers.
  const bool asNumbers = numericLabels && textFirstKey.empty() && nodes != 0;
  const auto count = static_cast<unsigned int>(parts.size());
  // The node of each label; a slot's key is no longer needed once its
  // label's part is known.
  std::vector<std::uint32_t> textNode(textFirstKey.size());
  ymr::runParts(count, [&](unsigned int k) {
    Part& part = parts[k];
    auto index = static_cast<std::uint32_t>(part.firstNode);
    for (const std::uint32_t label : part.fresh) {
      if ((label & TEXT) == 0) {
        slot[label] = index;
        part.labelBytes += digitsOf(label);
      } else {
        textNode[part.textGlobal[label & ~TEXT]] = index;
        part.labelBytes += part.texts[label & ~TEXT].size();
      }
      ++index;
    }
  });
  std::size_t labelBytes = 0;
  for (Part& part : parts) {
    part.firstByte = labelBytes;
    labelBytes += part.labelBytes;
  }

  // The edges and the labels, each part into its own stretch of both. The
  // labels go straight into their list, in node order; its memory is first
  // touched by the parts that fill it.
  prefaultInParts(parsed.edges, edges);
  parsed.edges.resize(edges);
  if (asNumbers)
    parsed.labels.resizeNumbers(nodes);
  else
    parsed.labels.resizeUnwritten(nodes, labelBytes);
  ymr::runParts(count, [&](unsigned int k) {
    Part& part = parts[k];
    auto nodeOf = [&](std::uint32_t label) {
      return node((label & TEXT) == 0 ? slot[label] : textNode[part.textGlobal[label & ~TEXT]]);
    };
    std::pair<node, node>* edge = parsed.edges.data() + part.firstEdge;
    const auto& rows = part.rows;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (r + PREFETCH_ROWS < rows.size())
        prefetchSlots(slot, rows[r + PREFETCH_ROWS]);
      const auto [u, v] = rows[r];
      if (v != NO_END)
        *edge++ = {nodeOf(u), nodeOf(v)};
    }
    part.rows.release();
    std::uint64_t end = part.firstByte;
    std::size_t id = part.firstNode;
    if (asNumbers) {
      for (const std::uint32_t label : part.fresh)
        parsed.labels.setNumber(id++, label);
      return;
    }
    for (const std::uint32_t label : part.fresh) {
      char* next = parsed.labels.textAt(end);
      std::size_t size = 0;
      if ((label & TEXT) == 0) {
        size = digitsOf(label);
        for (std::uint32_t value = label, at = static_cast<std::uint32_t>(size); at > 0;
             value /= 10)
          next[--at] = static_cast<char>('0' + value % 10);
      } else {
        const std::string_view text = part.texts[label & ~TEXT];
        size = text.size();
        std::memcpy(next, text.data(), size);
        part.nulInLabel = part.nulInLabel || std::memchr(next, 0, size) != nullptr;
      }
      end += size;
      parsed.labels.setEnd(id++, end);
    }
  });
}

// The rows in parts on the bulk threads, into `parsed`, numbering the nodes
// exactly as one pass does: by the first appearance of their label in the
// file. Each appearance has a key that orders appearances as the file does (see PART_KEY_BITS); a
// shared slot per number keeps the smallest key, and a label is new where its key is its slot's.
// Returns false, having read nothing into `parsed`, where one pass is to read the input instead:
// small inputs, and every input that breaks a rule or a limit, so that the
// message is the one pass's, at the first place in the file; `told` is the
// last progress it told then.
bool readInParts(std::string_view whole, std::string_view text, const EdgeListShape& shape,
                 const std::string& name, const ReadOptions& options, ParsedGraph& parsed,
                 std::size_t& told) {
  const std::size_t rowsBytes = text.size() - std::min(shape.rowsOffset, text.size());
  const unsigned int threads = bulkThreads();
  const std::size_t fit = rowsBytes / std::max<std::size_t>(options.partBytes, 1);
  if (threads < 2 || fit < 2)
    return false;
  const auto count =
      static_cast<unsigned int>(std::min<std::size_t>({fit, threads, std::size_t{MOST_PARTS}}));

  std::vector<Part> parts(count);
  if (!cutIntoParts(text, shape, rowsBytes, parts))
    return false;
  const std::size_t bound =
      std::min<std::size_t>(std::max<std::size_t>(text.size() / 8, 1u << 16), TEXT - 1);
  ValueSlots slots(bound);
  std::uint32_t* const slot = slots.data();
  if (!readParts(parts, whole, text, shape, name, options, slot, bound, told))
    return false;
  const std::vector<std::uint32_t> textFirstKey = numberTexts(parts);
  findFresh(parts, slot, textFirstKey);
  std::size_t nodes = 0, edges = 0;
  for (Part& part : parts) {
    part.firstNode = nodes;
    part.firstEdge = edges;
    nodes += part.fresh.size();
    edges += part.edges;
  }
  if (nodes > options.maxElements || edges > options.maxElements)
    return false;
  fillParsed(parts, slot, textFirstKey, nodes, edges, options.numericLabels, parsed);
  for (const Part& part : parts)
    if (part.nulInLabel)
      detail::refuseNulInLabel(text, name);
  if (options.progress)
    options.progress(whole.size(), whole.size());
  return true;
}

} // namespace

GraphInput readEdgeList(std::shared_ptr<const InputBuffer> input, const ReadOptions& options) {
  if (!options.columns.empty() && options.columns.size() != 2)
    throw std::invalid_argument("readEdgeList: columns must hold two entries or none");
  // A copy: the input goes before the graph is built, and messages name it.
  const std::string name = input->name();
  std::string_view whole = input->bytes();
  // UTF-16 text and CR line ends are read from a UTF-8 copy with LF ends.
  std::string converted;
  const std::string_view text = detail::readableText(whole, name, converted);
  if (!converted.empty())
    whole = text;
  const EdgeListShape shape = edgeListShape(text, name, options);
  ParsedGraph parsed;
  parsed.source = name;
  std::size_t reported = 0;
  if (!readInParts(whole, text, shape, name, options, parsed, reported)) {
    if (reported == 0) {
      readInOnePass(whole, text, shape, name, options, parsed);
    } else {
      // Read again after parts that told their progress: it does not go back.
      ReadOptions again = options;
      again.progress = [&options, reported](std::size_t done, std::size_t total) {
        if (done >= reported)
          options.progress(done, total);
      };
      readInOnePass(whole, text, shape, name, again, parsed);
    }
  }
  detail::refuseNulInLabels(parsed.ids, text, name);
  // The labels and the edges are out of the input now; a mapped file of
  // several times their size goes before the graph is built, if this was its
  // last holder.
  input.reset();
  return buildGraph(std::move(parsed), options);
}

} // namespace ymr::io
