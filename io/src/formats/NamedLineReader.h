// NamedLineReader: the frame of the line-oriented readers whose nodes are
// named by blank-separated tokens (LGL, adjacency lists and the small line
// formats), on a LineScanner, so that line numbers, element limits, progress
// reports and the move of the names off the input are one piece of code: a
// fix to one of them reaches every such reader.
#ifndef YELMORA_IO_SRC_NAMEDLINEREADER_H
#define YELMORA_IO_SRC_NAMEDLINEREADER_H

#include <yelmora/io/GraphInput.h>
#include <yelmora/io/InputBuffer.h>
#include <yelmora/io/detail/GraphBuilder.h>
#include <yelmora/io/detail/LabelTable.h>
#include <yelmora/io/detail/LineScanner.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ymr::io::detail {

/// Hands out the blank-separated tokens of one line in order, as views into
/// it. O(1) per character.
class BlankTokens {
public:
  explicit BlankTokens(std::string_view line) : line(line) {}

  /// The next token into `token`; false, and `token` untouched, at the end.
  bool next(std::string_view& token) {
    while (at < line.size() && isBlank(line[at]))
      ++at;
    if (at == line.size())
      return false;
    const std::size_t start = at;
    while (at < line.size() && !isBlank(line[at]))
      ++at;
    token = line.substr(start, at - start);
    return true;
  }

private:
  std::string_view line;
  std::size_t at = 0;
};

/// One read of one input: numbers its lines, turns names into nodes in order
/// of first appearance, collects edges, and builds the graph at the end.
/// Errors are InputError "FILE:LINE: what", LINE being the line forEachLine
/// is at (0 before it starts). A leading UTF-8 byte-order mark is not part of
/// the text. The names are views into the input until finish() copies them.
/// Not copyable.
class NamedLineReader {
public:
  NamedLineReader(std::shared_ptr<const InputBuffer> input, const ReadOptions& options)
      : input(std::move(input)), options(options), scanner(*this->input, options) {
    body = scanner.text();
    parsed.source = this->input->name();
    table.setInputSize(body.size());
  }
  NamedLineReader(const NamedLineReader&) = delete;
  NamedLineReader& operator=(const NamedLineReader&) = delete;

  /// Room for one edge a line, within the element limit. A hint only: when
  /// memory is short for it the edges grow as they come.
  void reserveEdgePerLine() {
    const auto lines = static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n')) + 1;
    try {
      parsed.edges.reserve(std::min<std::size_t>(lines, options.maxElements));
    } catch (const std::bad_alloc&) {
    }
  }

  /// Calls `onLine(std::string_view)` with each line (LineScanner::forEachLine).
  template <class OnLine>
  void forEachLine(OnLine&& onLine) {
    scanner.forEachLine(std::forward<OnLine>(onLine));
  }

  [[noreturn]] void fail(const std::string& what) const {
    throw InputError(input->name() + ":" + std::to_string(scanner.lineNumber()) + ": " + what);
  }

  /// The node named `label`, a new one the first time; fails past the
  /// element limit. O(1) expected.
  node nodeOf(std::string_view label) {
    bool isNew = false;
    const std::uint32_t index = table.intern(label, isNew);
    if (isNew && table.size() > options.maxElements)
      fail("more than " + std::to_string(options.maxElements) + " nodes");
    return node(index);
  }

  /// Fails past the element limit.
  void addEdge(node from, node to) {
    if (parsed.edges.size() == options.maxElements)
      fail("more than " + std::to_string(options.maxElements) + " edges");
    parsed.edges.emplace_back(from, to);
  }

  /// The node labelled with the decimal number `number`, made the first time.
  node numbered(std::uint64_t number) {
    if (number < numberNodes.size() && numberNodes[number] != NO_NODE)
      return node(numberNodes[number]);
    const node made = nodeOf(generated.emplace_back(std::to_string(number)));
    if (number < (std::uint64_t{1} << 26)) {
      if (number >= numberNodes.size())
        numberNodes.resize(number + 1, NO_NODE);
      numberNodes[number] = made.id;
    }
    return made;
  }

  /// The nodes made so far.
  std::size_t nodeCount() const { return table.size(); }

  /// Whether the graph's edges were declared directed (the measure ignores
  /// it; writers keep it).
  void setDirected(bool directed) { parsed.directed = directed; }

  /// Each node's label attribute, in node order (views that live as long
  /// as the input); see ParsedGraph::names.
  void setNames(std::vector<std::string_view> names) { parsed.names = std::move(names); }

  /// The graph. The names move into one block of their own first, so that
  /// the caller can drop the input (a mapped file is several times the size
  /// of its names) while the graph lives. Call once, last.
  GraphInput finish() {
    parsed.ids = std::move(table.views());
    refuseNulInLabels(parsed.ids, body, input->name());
    refuseNulInLabels(parsed.names, body, input->name());
    std::size_t total = 0;
    for (const std::string_view id : parsed.ids)
      total += id.size();
    auto arena = std::make_shared<std::vector<char>>(total);
    char* next = arena->data();
    for (std::string_view& id : parsed.ids) {
      std::memcpy(next, id.data(), id.size());
      id = std::string_view(next, id.size());
      next += id.size();
    }
    parsed.storage = std::move(arena);
    return buildGraph(std::move(parsed), options);
  }

private:
  std::shared_ptr<const InputBuffer> input;
  const ReadOptions& options;
  LineScanner scanner;
  std::string_view body;
  std::deque<std::string> generated; // labels made of numbers, views kept stable
  static constexpr std::uint32_t NO_NODE = 0xFFFFFFFFu;
  std::vector<std::uint32_t> numberNodes;
  ParsedGraph parsed;
  LabelTable table;
};

} // namespace ymr::io::detail

#endif // YELMORA_IO_SRC_NAMEDLINEREADER_H
