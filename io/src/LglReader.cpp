// LGL reading: one pass over the bytes, views for the names.
//
// A line "# NAME" starts NAME's block; each following line "NEIGHBOUR
// [WEIGHT]" is an edge NAME-NEIGHBOUR, until the next "# " line. A block
// without lines is an isolated node. This is what igraph's write_lgl writes;
// the weights are checked and dropped.
#include "FormatFunctions.h"

#include <yelmora/io/GraphBuilder.h>
#include <yelmora/io/LabelTable.h>
#include <yelmora/io/MessageText.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace ymr::io::detail {

namespace {

inline bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// The tokens of one line, at most `limit`; `count` says how many there were
// (limit + 1 when there were more).
struct Tokens {
  std::string_view token[3];
  std::size_t count = 0;
};

Tokens tokensOf(std::string_view line) {
  Tokens tokens;
  std::size_t p = 0;
  while (tokens.count < 3) {
    while (p < line.size() && isBlank(line[p]))
      ++p;
    if (p == line.size())
      break;
    const std::size_t start = p;
    while (p < line.size() && !isBlank(line[p]))
      ++p;
    tokens.token[tokens.count++] = line.substr(start, p - start);
  }
  return tokens;
}

bool isNumber(std::string_view text) {
  if (text.empty() || text.size() > 64)
    return false;
  char copy[65];
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  char* end = nullptr;
  std::strtod(copy, &end);
  return end == copy + text.size();
}

// A block header: "#" then exactly one name (blanks between them optional).
bool headerName(std::string_view line, std::string_view& name) {
  const Tokens tokens = tokensOf(line.substr(1));
  if (tokens.count != 1)
    return false;
  name = tokens.token[0];
  return true;
}

} // namespace

bool looksLikeLgl(std::string_view head) {
  // Whole lines only: the head may end inside one.
  const std::size_t lastEnd = head.rfind('\n');
  if (lastEnd == std::string_view::npos)
    return false;
  head = head.substr(0, lastEnd);
  bool first = true;
  std::size_t headers = 0;
  for (std::size_t p = 0; p <= head.size();) {
    std::size_t eol = head.find('\n', p);
    if (eol == std::string_view::npos)
      eol = head.size();
    const std::string_view line = head.substr(p, eol - p);
    p = eol + 1;
    const Tokens tokens = tokensOf(line);
    if (tokens.count == 0)
      continue;
    if (tokens.token[0][0] == '#') {
      // igraph writes "# NAME"; anything else after '#' is a comment of
      // another format.
      if (tokens.count != 2 || tokens.token[0] != "#")
        return false;
      ++headers;
    } else if (first || tokens.count > 2 || (tokens.count == 2 && !isNumber(tokens.token[1]))) {
      return false;
    }
    first = false;
  }
  return headers >= 2;
}

GraphInput readLgl(std::shared_ptr<const InputBuffer> input, const ReadOptions& options) {
  std::string_view text = input->bytes();
  if (text.substr(0, 3) == "\xEF\xBB\xBF")
    text.remove_prefix(3);
  const char* const begin = input->bytes().data();
  const char* p = text.data();
  const char* const end = p + text.size();
  const std::string& name = input->name();

  ParsedGraph parsed;
  parsed.source = name;
  LabelTable table;
  table.setInputSize(text.size());
  const auto lines = static_cast<std::size_t>(std::count(p, end, '\n')) + 1;
  try {
    parsed.edges.reserve(std::min<std::size_t>(lines, options.maxElements));
  } catch (const std::bad_alloc&) {
  }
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

  node owner;
  while (p < end) {
    ++line;
    const char* eol =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (eol == nullptr)
      eol = end;
    const std::string_view content(p, static_cast<std::size_t>(eol - p));
    p = eol == end ? end : eol + 1;
    const Tokens tokens = tokensOf(content);
    if (tokens.count == 0)
      continue;
    if (tokens.token[0][0] == '#') {
      std::string_view header;
      if (!headerName(content.substr(content.find('#')), header))
        fail("a '#' line names one node, not " + quotedText(content));
      owner = nodeOf(header);
    } else {
      if (!owner.isValid())
        fail("an edge line before the first '# node' line: " + quotedText(content));
      if (tokens.count > 2)
        fail("an edge line is a neighbour and an optional weight, not " + quotedText(content));
      if (tokens.count == 2 && !isNumber(tokens.token[1]))
        fail("the weight " + quotedText(tokens.token[1]) + " is not a number");
      const node neighbour = nodeOf(tokens.token[0]);
      if (parsed.edges.size() == options.maxElements)
        fail("more than " + std::to_string(options.maxElements) + " edges");
      parsed.edges.emplace_back(owner, neighbour);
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
