// LEDA native graphs (igraph write_leda, LEDA's GraphWin, ".gw"): the line
// "LEDA.GRAPH", the node and edge types, the direction (-1 directed, -2
// undirected), the node count and one "|{LABEL}|" line per node, the edge
// count and one "SOURCE TARGET REVERSAL |{LABEL}|" line per edge; '#' lines
// are comments. Nodes are numbered from 1; a node's label, when not empty,
// names it.
#include "formats/FormatFunctions.h"
#include "formats/LineFields.h"

namespace ymr::io::detail {

bool looksLikeLeda(std::string_view head) {
  for (const std::string_view line : headLines(head)) {
    const std::string_view text = trimmed(line);
    if (text.empty() || text[0] == '#')
      continue;
    return text == "LEDA.GRAPH";
  }
  return false;
}

namespace {

// The text between "|{" and "}|" of a LEDA item.
std::string_view itemText(std::string_view line) {
  const std::size_t open = line.find("|{");
  const std::size_t close = line.rfind("}|");
  if (open == std::string_view::npos || close == std::string_view::npos || close < open + 2)
    return std::string_view();
  return line.substr(open + 2, close - open - 2);
}

} // namespace

GraphInput readLeda(std::shared_ptr<const InputBuffer> input, const ReadOptions& options) {
  NamedLineReader reader(std::move(input), options);
  // What the next line that is not a comment holds.
  enum class Next { MAGIC, NODE_TYPE, EDGE_TYPE, DIRECTION, NODE_COUNT, NODES, EDGE_COUNT, EDGES };
  Next next = Next::MAGIC;
  std::uint64_t count = 0, seen = 0, edges = 0;
  std::vector<std::string_view> names;
  bool named = false;
  reader.forEachLine([&](std::string_view line) {
    const std::string_view text = trimmed(line);
    if (text.empty() || text[0] == '#')
      return;
    switch (next) {
    case Next::MAGIC:
      if (text != "LEDA.GRAPH")
        reader.fail("not a LEDA graph: the first line is not LEDA.GRAPH");
      next = Next::NODE_TYPE;
      return;
    case Next::NODE_TYPE:
      next = Next::EDGE_TYPE;
      return;
    case Next::EDGE_TYPE:
      next = Next::DIRECTION;
      return;
    case Next::DIRECTION:
      if (text == "-1" || text == "-2") {
        reader.setDirected(text == "-1");
        next = Next::NODE_COUNT;
        return;
      }
      [[fallthrough]]; // older files have no direction line
    case Next::NODE_COUNT:
      if (!wholeNumber(text, count))
        reader.fail("the node count is not a number: " + std::string(text));
      if (count > options.maxElements)
        reader.fail("more than " + std::to_string(options.maxElements) + " nodes");
      next = count == 0 ? Next::EDGE_COUNT : Next::NODES;
      return;
    case Next::NODES:
      names.push_back(itemText(text));
      named = named || !names.back().empty();
      if (++seen == count)
        next = Next::EDGE_COUNT;
      return;
    case Next::EDGE_COUNT:
      if (!wholeNumber(text, edges))
        reader.fail("the edge count is not a number: " + std::string(text));
      for (std::uint64_t i = 1; i <= count; ++i)
        reader.numbered(i);
      next = Next::EDGES;
      seen = 0;
      return;
    case Next::EDGES: {
      const auto words = wordsOfLine(text);
      std::uint64_t u = 0, v = 0;
      if (words.size() < 2 || !wholeNumber(words[0], u) || !wholeNumber(words[1], v))
        reader.fail("an edge line that is not \"SOURCE TARGET REVERSAL |{LABEL}|\"");
      if (u == 0 || v == 0 || u > count || v > count)
        reader.fail("a node number outside 1.." + std::to_string(count));
      if (++seen > edges)
        reader.fail("more edges than the " + std::to_string(edges) + " the file declares");
      reader.addEdge(reader.numbered(u), reader.numbered(v));
      return;
    }
    }
  });
  if (next != Next::EDGES || seen != edges)
    reader.fail("the file ends before its " + std::string(next == Next::EDGES ? "edges" : "nodes") +
                " do");
  if (named)
    reader.setNames(std::move(names));
  return reader.finish();
}

} // namespace ymr::io::detail
