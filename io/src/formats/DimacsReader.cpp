// DIMACS graph files (igraph write_dimacs, the DIMACS challenges): "c"
// comment lines, one problem line "p TYPE NODES EDGES", then "e U V" edges or
// "a U V [CAPACITY]" arcs; "n ID ..." node designators carry no edges. Nodes
// are numbered from 1 and all of them exist, isolated or not.
#include "formats/FormatFunctions.h"
#include "formats/LineFields.h"

namespace ymr::io::detail {

bool looksLikeDimacs(std::string_view head) {
  for (const std::string_view line : headLines(head)) {
    const auto words = wordsOfLine(line);
    if (words.empty() || words[0] == "c")
      continue;
    std::uint64_t nodes = 0, edges = 0;
    return words.size() >= 4 && words[0] == "p" && wholeNumber(words[2], nodes) &&
           wholeNumber(words[3], edges);
  }
  return false;
}

GraphInput readDimacs(std::shared_ptr<const InputBuffer> input, const ReadOptions& options) {
  NamedLineReader reader(std::move(input), options);
  std::uint64_t nodes = 0;
  bool problem = false;
  reader.forEachLine([&](std::string_view line) {
    const auto words = wordsOfLine(line);
    if (words.empty() || words[0] == "c")
      return;
    if (words[0] == "p") {
      std::uint64_t edges = 0;
      if (problem)
        reader.fail("a second problem line");
      if (words.size() < 4 || !wholeNumber(words[2], nodes) || !wholeNumber(words[3], edges))
        reader.fail("the problem line is not \"p TYPE NODES EDGES\"");
      if (nodes > options.maxElements)
        reader.fail("more than " + std::to_string(options.maxElements) + " nodes");
      for (std::uint64_t i = 1; i <= nodes; ++i)
        reader.numbered(i);
      problem = true;
      return;
    }
    if (!problem)
      reader.fail("a " + std::string(words[0]) + " line before the problem line \"p ...\"");
    if (words[0] == "n")
      return;
    if (words[0] != "e" && words[0] != "a")
      reader.fail("a line that is not a DIMACS line (c, p, n, e or a): " + std::string(words[0]));
    std::uint64_t u = 0, v = 0;
    if (words.size() < 3 || !wholeNumber(words[1], u) || !wholeNumber(words[2], v))
      reader.fail("an edge line that is not \"e U V\"");
    if (u == 0 || v == 0 || u > nodes || v > nodes)
      reader.fail("a node number outside 1.." + std::to_string(nodes));
    reader.addEdge(reader.numbered(u), reader.numbered(v));
  });
  if (!problem)
    reader.fail("no problem line \"p TYPE NODES EDGES\"");
  return reader.finish();
}

} // namespace ymr::io::detail
