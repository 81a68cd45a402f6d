// Adjacency-list reading (networkx write_adjlist): one pass over the bytes,
// views for the names.
//
// Each line "NODE NB1 NB2 ..." gives the edges NODE-NBi; a node alone on a
// line is an isolated node. As in networkx's reader, '#' starts a comment
// anywhere on a line (the header networkx writes is three comment lines) and
// names are separated by blanks.
#include "formats/FormatFunctions.h"
#include "formats/NamedLineReader.h"

#include <string>
#include <string_view>
#include <utility>

namespace ymr::io::detail {

namespace {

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
  NamedLineReader reader(std::move(input), options);
  reader.forEachLine([&reader](std::string_view line) {
    BlankTokens tokens(line.substr(0, line.find('#')));
    std::string_view token;
    if (!tokens.next(token))
      return;
    const node owner = reader.nodeOf(token);
    while (tokens.next(token)) {
      const node neighbour = reader.nodeOf(token);
      reader.addEdge(owner, neighbour);
    }
  });
  return reader.finish();
}

} // namespace ymr::io::detail
