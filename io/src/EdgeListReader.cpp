// Edge-list parsing: one pass over the mapped bytes, views for the labels.
#include <yelmora/io/EdgeListReader.h>

#include "EdgeListRows.h"

#include <yelmora/io/EdgeListLines.h>
#include <yelmora/io/GraphBuilder.h>
#include <yelmora/io/LabelTable.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ymr::io {

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

} // namespace

GraphInput readEdgeList(std::shared_ptr<const InputBuffer> input, const ReadOptions& options) {
  if (!options.columns.empty() && options.columns.size() != 2)
    throw std::invalid_argument("readEdgeList: columns must hold two entries or none");
  std::string_view text = input->bytes();
  const char* const whole = text.data();
  const std::size_t total = text.size();
  if (text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK)
    text.remove_prefix(BYTE_ORDER_MARK.size());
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
  const EdgeListShape shape = edgeListShape(text, name, options);
  auto onRow = [&](std::string_view first, std::string_view second, std::uint64_t line,
                   const char* next) {
    Pending& record = batch[pending];
    record.line = line;
    record.first = first;
    record.second = second;
    record.isEdge = !second.empty();
    record.firstNumber = LabelTable::canonicalNumber(first);
    table.prefetch(record.firstNumber);
    record.secondNumber = -1;
    if (record.isEdge) {
      record.secondNumber = LabelTable::canonicalNumber(second);
      table.prefetch(record.secondNumber);
    }
    if (++pending == BATCH) {
      resolve();
      // Once a batch is enough: a batch is a few KiB, a step some MiB. The
      // reports keep to multiples of the step, however far a batch reaches.
      const auto done = static_cast<std::size_t>(next - whole);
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

  ParsedGraph parsed;
  parsed.source = name;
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
  return buildGraph(std::move(parsed), options);
}

} // namespace ymr::io
