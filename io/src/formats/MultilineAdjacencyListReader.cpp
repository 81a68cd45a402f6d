// networkx multiline adjacency lists (write_multiline_adjlist): a line
// "NODE DEGREE" is followed by DEGREE lines "NEIGHBOUR [{DATA}]", one per
// edge; '#' starts a comment anywhere on a line, as networkx reads it.
#include "formats/FormatFunctions.h"
#include "formats/LineFields.h"

namespace ymr::io::detail {

namespace {

std::string_view beforeComment(std::string_view line) {
  return line.substr(0, line.find('#'));
}

} // namespace

bool looksLikeMultilineAdjacencyList(std::string_view head) {
  // Whole blocks of a node and its count of neighbour lines, with a data
  // dict on a neighbour line, or under networkx's dated header.
  bool dated = false, dicts = false;
  std::uint64_t pending = 0;
  std::size_t blocks = 0;
  for (const std::string_view line : headLines(head)) {
    if (line.substr(0, 6) == "# GMT ")
      dated = true;
    const auto words = wordsOfLine(beforeComment(line));
    if (words.empty())
      continue;
    if (pending > 0) {
      if (words.size() > 1 && words[1][0] != '{')
        return false;
      dicts = dicts || words.size() > 1;
      --pending;
      continue;
    }
    if (words.size() != 2 || !wholeNumber(words[1], pending))
      return false;
    ++blocks;
  }
  return blocks > 0 && (dicts || dated);
}

GraphInput readMultilineAdjacencyList(std::shared_ptr<const InputBuffer> input,
                                      const ReadOptions& options) {
  NamedLineReader reader(std::move(input), options);
  std::uint64_t pending = 0;
  node owner;
  reader.forEachLine([&](std::string_view line) {
    BlankTokens tokens(beforeComment(line));
    std::string_view first, second;
    if (!tokens.next(first))
      return;
    if (pending > 0) {
      reader.addEdge(owner, reader.nodeOf(first));
      --pending;
      return;
    }
    if (!tokens.next(second) || !wholeNumber(second, pending))
      reader.fail("a node line that is not \"NODE DEGREE\"");
    owner = reader.nodeOf(first);
  });
  if (pending > 0)
    reader.fail("the file ends " + std::to_string(pending) + " neighbour lines short");
  return reader.finish();
}

} // namespace ymr::io::detail
