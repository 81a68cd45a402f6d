// METIS graph files (the partitioning tools' input, ".graph"): '%' comment
// lines, a head "NODES EDGES [FMT [NCON]]", then one line per node, blank for
// a node without neighbours: [SIZE] [WEIGHT x NCON] then NEIGHBOUR [WEIGHT]
// pairs, nodes numbered from 1. Each edge is listed at both ends and read
// once; the head's edge count is checked.
#include "formats/FormatFunctions.h"
#include "formats/LineFields.h"

#include <algorithm>

namespace ymr::io::detail {

namespace {

// Recognises and reads METIS graphs in one pass over the lines. parseHead turns the head into a
// MetisHead, and both looksLikeMetis and readMetis need it before they can judge a node line. The
// reader makes its nodes from the head's count, then takes edges from the neighbour fields,
// stepping over sizes and weights without using their values. Totals kept along the way are
// compared with the head once the lines run out.
struct MetisHead {
  std::uint64_t nodes = 0, edges = 0;
  bool sizes = false, weights = false, edgeWeights = false;
  std::uint64_t ncon = 0;
};

bool parseHead(std::string_view line, MetisHead& head) {
  const auto words = wordsOfLine(line);
  if (words.size() < 2 || words.size() > 4 || !wholeNumber(words[0], head.nodes) ||
      !wholeNumber(words[1], head.edges))
    return false;
  std::uint64_t fmt = 0;
  if (words.size() >= 3) {
    // Digits are taken by decimal place, so missing leading ones count as 0: "11" means weights
    // and edge weights without sizes, the same as "011".
    if (words[2].size() > 3 || !wholeNumber(words[2], fmt) ||
        words[2].find_first_not_of("01") != std::string_view::npos)
      return false;
  }
  head.sizes = fmt / 100 % 10 == 1;
  head.weights = fmt / 10 % 10 == 1;
  head.edgeWeights = fmt % 10 == 1;
  // Weights without an NCON field mean one weight per node; a fourth word overrides this and is
  // refused when the weights digit is 0.
  head.ncon = head.weights ? 1 : 0;
  if (words.size() == 4 && (!wholeNumber(words[3], head.ncon) || !head.weights))
    return false;
  return true;
}

} // namespace

bool looksLikeMetis(std::string_view head) {
  // The head, then rows of numbers no larger than the node count; not all of
  // two fields (which an edge list is).
  MetisHead metis;
  bool started = false, ragged = false;
  std::size_t rows = 0;
  for (const std::string_view line : headLines(head)) {
    const std::string_view text = trimmed(line);
    if (!text.empty() && text[0] == '%')
      continue;
    if (!started) {
      if (text.empty())
        continue;
      if (!parseHead(text, metis) || metis.nodes == 0)
        return false;
      started = true;
      continue;
    }
    const auto words = wordsOfLine(text);
    ragged = ragged || words.size() != 2;
    for (const std::string_view word : words) {
      std::uint64_t value = 0;
      // The range test applies only to a plain format, since sizes and weights may exceed the node
      // count.
      if (!wholeNumber(word, value) || (!metis.weights && !metis.edgeWeights && !metis.sizes &&
                                        (value == 0 || value > metis.nodes)))
        return false;
    }
    if (++rows > metis.nodes)
      return false;
  }
  return started && rows > 0 && ragged;
}

GraphInput readMetis(std::shared_ptr<const InputBuffer> input, const ReadOptions& options) {
  NamedLineReader reader(std::move(input), options);
  MetisHead metis;
  bool started = false;
  std::uint64_t row = 0, ends = 0;
  reader.forEachLine([&](std::string_view line) {
    const std::string_view text = trimmed(line);
    if (!text.empty() && text[0] == '%')
      return;
    if (!started) {
      if (text.empty())
        return;
      if (!parseHead(text, metis))
        reader.fail("the head is not \"NODES EDGES [FMT [NCON]]\"");
      if (metis.nodes > options.maxElements)
        reader.fail("more than " + std::to_string(options.maxElements) + " nodes");
      // Making every node up front keeps the graph's node order equal to the file's numbering and
      // gives nodes without neighbours a place.
      for (std::uint64_t i = 1; i <= metis.nodes; ++i)
        reader.numbered(i);
      started = true;
      return;
    }
    // Blank lines count as nodes up to the declared number; beyond it they are ignored.
    if (++row > metis.nodes) {
      if (text.empty())
        return;
      reader.fail("more node lines than the " + std::to_string(metis.nodes) + " the head declares");
    }
    const auto words = wordsOfLine(text);
    // Index of the first neighbour: with FMT 111 and NCON 2 it is 3, so "5 1 2 3 7" lists
    // neighbour 3 with weight 7.
    std::size_t at = (metis.sizes ? 1 : 0) + metis.ncon;
    // The size test comes first because the unsigned subtraction would wrap on a short line.
    if (words.size() < at || (words.size() - at) % (metis.edgeWeights ? 2 : 1) != 0)
      reader.fail("a node line whose fields do not match the head's format");
    for (; at < words.size(); at += metis.edgeWeights ? 2 : 1) {
      std::uint64_t v = 0;
      if (!wholeNumber(words[at], v) || v == 0 || v > metis.nodes)
        reader.fail("a neighbour outside 1.." + std::to_string(metis.nodes) + ": " +
                    std::string(words[at]));
      ++ends;
      // Edge 2-5 is added at row 2; at row 5 it only raises the count of ends.
      if (v > row)
        reader.addEdge(reader.numbered(row), reader.numbered(v));
      else if (v == row)
        reader.fail("a node listed as its own neighbour");
    }
  });
  // Without this test an input lacking a head would pass the checks below, all counts being 0.
  if (!started)
    reader.fail("no head \"NODES EDGES [FMT [NCON]]\"");
  if (row < metis.nodes)
    reader.fail("the file ends after " + std::to_string(row) + " of its " +
                std::to_string(metis.nodes) + " node lines");
  if (ends != 2 * metis.edges)
    reader.fail("the node lines list " + std::to_string(ends) + " edge ends where the head's " +
                std::to_string(metis.edges) + " edges have " + std::to_string(2 * metis.edges));
  return reader.finish();
}

} // namespace ymr::io::detail
