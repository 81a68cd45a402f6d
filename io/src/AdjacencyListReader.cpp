// Adjacency-list reading (networkx write_adjlist): one pass over the bytes,
// views for the names.
//
// Each line "NODE NB1 NB2 ..." gives the edges NODE-NBi; a node alone on a
// line is an isolated node. As in networkx's reader, '#' starts a comment
// anywhere on a line (the header networkx writes is three comment lines) and
// names are separated by blanks.
#include "FormatFunctions.h"

#include <yelmora/io/GraphBuilder.h>
#include <yelmora/io/LabelTable.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace ymr::io::detail {

namespace {

inline bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

bool looksLikeAdjacencyList(std::string_view head) {
  // networkx's header: "#PROGRAM", "# GMT DATE", "# GRAPHNAME" at the top.
  std::size_t p = 0;
  int comments = 0;
  bool dated = false;
  while (p < head.size()) {
    std::size_t eol = head.find('\n', p);
    if (eol == std::string_view::npos) {
      if (!dated)
        return false;
      break; // the head ends inside a line
    }
    const std::string_view line = head.substr(p, eol - p);
    p = eol + 1;
    if (line.empty() || line == "\r")
      continue;
    if (line[0] == '#') {
      if (++comments <= 3 && startsWith(line, "# GMT "))
        dated = true;
      continue;
    }
    if (!dated)
      return false;
    // write_multiline_adjlist writes the same header, then "NEIGHBOUR {DATA}"
    // lines: not this format.
    for (std::size_t q = 0; q < line.size(); ++q)
      if (line[q] == '{' && (q == 0 || isBlank(line[q - 1])))
        return false;
  }
  return dated;
}

GraphInput readAdjacencyList(std::shared_ptr<const InputBuffer> input, const ReadOptions& options) {
  std::string_view text = input->bytes();
  if (startsWith(text, "\xEF\xBB\xBF"))
    text.remove_prefix(3);
  const char* const begin = input->bytes().data();
  const char* p = text.data();
  const char* const end = p + text.size();
  const std::string& name = input->name();

  ParsedGraph parsed;
  parsed.source = name;
  LabelTable table;
  table.setInputSize(text.size());
  std::uint64_t line = 0;
  std::size_t nextReport = options.progressStep;
  auto fail = [&](const std::string& what) {
    throw InputError(name + ":" + std::to_string(line) + ": " + what);
  };
  auto nodeOf = [&](std::string_view label) {
    bool isNew = false;
    const std::uint32_t index = table.intern(label, isNew);
    if (isNew && table.size() > options.maxElements)
      fail("more than " + std::to_string(options.maxElements) + " nodes");
    return node(index);
  };

  while (p < end) {
    ++line;
    const char* eol =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (eol == nullptr)
      eol = end;
    const char* stop =
        static_cast<const char*>(std::memchr(p, '#', static_cast<std::size_t>(eol - p)));
    if (stop == nullptr)
      stop = eol;
    const char* q = p;
    p = eol == end ? end : eol + 1;
    node owner;
    while (q < stop) {
      while (q < stop && isBlank(*q))
        ++q;
      if (q == stop)
        break;
      const char* tokenEnd = q;
      while (tokenEnd < stop && !isBlank(*tokenEnd))
        ++tokenEnd;
      const node n = nodeOf(std::string_view(q, static_cast<std::size_t>(tokenEnd - q)));
      q = tokenEnd;
      if (!owner.isValid()) {
        owner = n;
        continue;
      }
      if (parsed.edges.size() == options.maxElements)
        fail("more than " + std::to_string(options.maxElements) + " edges");
      parsed.edges.emplace_back(owner, n);
    }
    if (options.progress && static_cast<std::size_t>(p - begin) >= nextReport) {
      options.progress(static_cast<std::size_t>(p - begin), input->bytes().size());
      nextReport = static_cast<std::size_t>(p - begin) + options.progressStep;
    }
  }
  if (options.progress)
    options.progress(input->bytes().size(), input->bytes().size());

  // The names move into one block of their own, so that the input can go.
  parsed.ids = std::move(table.views());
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

} // namespace ymr::io::detail
