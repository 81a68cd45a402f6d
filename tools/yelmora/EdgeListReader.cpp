// Edge-list parsing: one pass over the mapped bytes, views for the labels.
#include "EdgeListReader.h"

#include "LabelTable.h"

#include <cassert>
#include <cstring>
#include <utility>

namespace ymr {

namespace {

// Turns edge-list text into a graph in one pass: readEdgeList cuts the buffer into lines, takes up
// to two labels from each and interns them, so that a label's index in the table is its node's id.
// Edges wait in a vector until all nodes have been added. The labels stay views into the input,
// which the result therefore takes over.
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
  std::uint64_t line = 0;
  // An offset, not a pointer: begin + step would point past the end of a
  // smaller input (and offset a null pointer for an empty one).
  std::size_t nextReport = options.progressStep;

  // Only a new label can exceed the limit: with maxElements 3, the fourth distinct label throws,
  // while repeats of the first three still pass.
  auto nodeOf = [&](std::string_view label) {
    bool isNew = false;
    const std::uint32_t index = table.intern(label, isNew);
    if (isNew && table.size() > options.maxElements)
      throw InputError(name + ":" + std::to_string(line) + ": more than " +
                       std::to_string(options.maxElements) + " nodes");
    return node(index);
  };

  for (const char* p = begin; p < end;) {
    ++line;
    const char* eol =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (eol == nullptr)
      eol = end;
    const char* q = skipSeparators(p, eol);
    // Moved on before the line is parsed, so that the continue below cannot read the same line
    // again.
    p = eol == end ? end : eol + 1;
    if (q == eol || *q == '#' || *q == '%')
      continue;
    const char* firstEnd = skipToken(q, eol);
    const node u = nodeOf(std::string_view(q, static_cast<std::size_t>(firstEnd - q)));
    q = skipSeparators(firstEnd, eol);
    // A line with one label adds a node without an edge; text after the second label is ignored,
    // so "3, 7 0.5" gives the edge 3-7.
    if (q != eol) {
      const char* secondEnd = skipToken(q, eol);
      const node v = nodeOf(std::string_view(q, static_cast<std::size_t>(secondEnd - q)));
      if (edges.size() == options.maxElements)
        throw InputError(name + ":" + std::to_string(line) + ": more than " +
                         std::to_string(options.maxElements) + " edges");
      edges.emplace_back(u, v);
    }
    if (options.progress && static_cast<std::size_t>(p - begin) >= nextReport) {
      options.progress(static_cast<std::size_t>(p - begin), text.size());
      nextReport = static_cast<std::size_t>(p - begin) + options.progressStep;
    }
  }

  GraphInput result;
  result.graph.reset(newGraph());
  result.graph->addNodes(static_cast<unsigned int>(table.size()));
  assert((table.size() == 0 || result.graph->nodes().back().id == table.size() - 1) &&
         "a fresh graph numbers its nodes from 0");
  result.graph->addEdges(edges);
  // Swapping with an empty vector frees the memory, which clear() would keep.
  std::vector<std::pair<node, node>>().swap(edges);
  result.labels = std::move(table.views());
  result.storage = std::move(input);
  return result;
}

} // namespace ymr
