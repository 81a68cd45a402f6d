// Edge-list parsing: one pass over the mapped bytes, views for the labels.
#include <yelmora/io/EdgeListReader.h>

#include <yelmora/io/LabelTable.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <utility>

namespace ymr::io {

namespace {

inline bool isSeparator(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == '\r';
}

inline const char* skipSeparators(const char* p, const char* end) {
  while (p < end && isSeparator(*p))
    ++p;
  return p;
}

inline const char* skipToken(const char* p, const char* end) {
  while (p < end && !isSeparator(*p))
    ++p;
  return p;
}

} // namespace

GraphInput readEdgeList(std::shared_ptr<const InputBuffer> input, const ReadOptions& options) {
  const std::string_view text = input->bytes();
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const std::string& name = input->name();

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
  std::uint64_t line = 0;
  // An offset, not a pointer: begin + step would point past the end of a
  // smaller input (and offset a null pointer for an empty one).
  std::size_t nextReport = options.progressStep;

  // Lines are parsed in batches: each label's table slot is prefetched as the
  // label is parsed and looked up only when the batch is full, so that the
  // cache misses of a random label order overlap instead of stalling one by one.
  struct Pending {
    std::string_view first, second;
    std::int64_t firstNumber, secondNumber;
    std::uint64_t line;
    bool isEdge;
  };
  constexpr std::size_t BATCH = 64;
  Pending batch[BATCH];
  std::size_t pending = 0;

  auto nodeOf = [&](std::string_view label, std::int64_t number, std::uint64_t at) {
    bool isNew = false;
    const std::uint32_t index = table.intern(label, number, isNew);
    if (isNew && table.size() > options.maxElements)
      throw InputError(name + ":" + std::to_string(at) + ": more than " +
                       std::to_string(options.maxElements) + " nodes");
    return node(index);
  };
  auto resolve = [&] {
    for (std::size_t i = 0; i < pending; ++i) {
      const Pending& record = batch[i];
      const node u = nodeOf(record.first, record.firstNumber, record.line);
      if (!record.isEdge)
        continue;
      const node v = nodeOf(record.second, record.secondNumber, record.line);
      if (edges.size() == options.maxElements)
        throw InputError(name + ":" + std::to_string(record.line) + ": more than " +
                         std::to_string(options.maxElements) + " edges");
      edges.emplace_back(u, v);
    }
    pending = 0;
  };

  for (const char* p = begin; p < end;) {
    ++line;
    const char* eol =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (eol == nullptr)
      eol = end;
    const char* q = skipSeparators(p, eol);
    p = eol == end ? end : eol + 1;
    if (q == eol || *q == '#' || *q == '%')
      continue;
    Pending& record = batch[pending++];
    record.line = line;
    const char* firstEnd = skipToken(q, eol);
    record.first = std::string_view(q, static_cast<std::size_t>(firstEnd - q));
    record.firstNumber = LabelTable::canonicalNumber(record.first);
    table.prefetch(record.firstNumber);
    q = skipSeparators(firstEnd, eol);
    record.isEdge = q != eol;
    record.secondNumber = -1;
    if (record.isEdge) {
      const char* secondEnd = skipToken(q, eol);
      record.second = std::string_view(q, static_cast<std::size_t>(secondEnd - q));
      record.secondNumber = LabelTable::canonicalNumber(record.second);
      table.prefetch(record.secondNumber);
    }
    if (pending == BATCH)
      resolve();
    if (options.progress && static_cast<std::size_t>(p - begin) >= nextReport) {
      options.progress(static_cast<std::size_t>(p - begin), text.size());
      nextReport = static_cast<std::size_t>(p - begin) + options.progressStep;
    }
  }
  resolve();
  if (options.progress)
    options.progress(text.size(), text.size());

  GraphInput result;
  result.graph.reset(newGraph());
  result.graph->addNodes(static_cast<unsigned int>(table.size()));
  assert((table.size() == 0 || result.graph->nodes().back().id == table.size() - 1) &&
         "a fresh graph numbers its nodes from 0");
  result.graph->addEdges(edges);
  std::vector<std::pair<node, node>>().swap(edges);
  result.labels = std::move(table.views());
  // The labels move into one block of their own, so that the caller can drop
  // the input (a mapped file is several times the size of its labels) while
  // the measure runs.
  std::size_t total = 0;
  for (const std::string_view label : result.labels)
    total += label.size();
  auto arena = std::make_shared<std::vector<char>>(total);
  char* next = arena->data();
  for (std::string_view& label : result.labels) {
    if (!label.empty())
      std::memcpy(next, label.data(), label.size());
    label = std::string_view(next, label.size());
    next += label.size();
  }
  result.storage = std::move(arena);
  return result;
}

} // namespace ymr::io
