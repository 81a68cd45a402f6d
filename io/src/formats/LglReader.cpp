// LGL reading: one pass over the bytes, views for the names.
//
// A line "# NAME" starts NAME's block; each following line "NEIGHBOUR
// [WEIGHT]" is an edge NAME-NEIGHBOUR, until the next "# " line. A block
// without lines is an isolated node. This is what igraph's write_lgl writes;
// the weights are checked and dropped.
#include "formats/FormatFunctions.h"
#include "formats/NamedLineReader.h"

#include <yelmora/io/MessageText.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace ymr::io::detail {

namespace {

// The first three tokens of a line at most: a line has two at the most, so a
// third one tells that there were too many.
struct Tokens {
  std::string_view token[3];
  std::size_t count = 0;
};

Tokens tokensOf(std::string_view line) {
  Tokens tokens;
  BlankTokens scan(line);
  std::string_view token;
  while (tokens.count < 3 && scan.next(token))
    tokens.token[tokens.count++] = token;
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
  NamedLineReader reader(std::move(input), options);
  reader.reserveEdgePerLine();
  node owner;
  reader.forEachLine([&reader, &owner](std::string_view content) {
    const Tokens tokens = tokensOf(content);
    if (tokens.count == 0)
      return;
    if (tokens.token[0][0] == '#') {
      std::string_view header;
      if (!headerName(content.substr(content.find('#')), header))
        reader.fail("a '#' line names one node, not " + quotedText(content));
      owner = reader.nodeOf(header);
    } else {
      if (!owner.isValid())
        reader.fail("an edge line before the first '# node' line: " + quotedText(content));
      if (tokens.count > 2)
        reader.fail("an edge line is a neighbour and an optional weight, not " +
                    quotedText(content));
      if (tokens.count == 2 && !isNumber(tokens.token[1]))
        reader.fail("the weight " + quotedText(tokens.token[1]) + " is not a number");
      const node neighbour = reader.nodeOf(tokens.token[0]);
      reader.addEdge(owner, neighbour);
    }
  });
  return reader.finish();
}

} // namespace ymr::io::detail
