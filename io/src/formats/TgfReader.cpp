// Trivial Graph Format (graph editors such as yEd): "ID [LABEL]" node lines,
// a line holding only '#', then "ID ID [LABEL]" edge lines. The ids name the
// nodes; their labels, where every node has a distinct one, are the labels
// written.
#include "formats/FormatFunctions.h"
#include "formats/LineFields.h"

#include <unordered_set>

namespace ymr::io::detail {

bool looksLikeTgf(std::string_view head) {
  // Node lines, the '#' line, and edges whose ends are among the node ids.
  std::unordered_set<std::string_view> ids;
  bool edges = false;
  std::size_t checked = 0;
  for (const std::string_view line : headLines(head)) {
    const std::string_view text = trimmed(line);
    if (text.empty())
      continue;
    if (!edges) {
      if (text == "#") {
        edges = true;
        continue;
      }
      if (text[0] == '#')
        return false;
      ids.insert(wordsOfLine(text).front());
      continue;
    }
    const auto words = wordsOfLine(text);
    if (words.size() < 2 || ids.count(words[0]) == 0 || ids.count(words[1]) == 0)
      return false;
    ++checked;
  }
  return edges && !ids.empty() && (checked > 0 || head.find('\n') != std::string_view::npos);
}

GraphInput readTgf(std::shared_ptr<const InputBuffer> input, const ReadOptions& options) {
  NamedLineReader reader(std::move(input), options);
  bool edges = false;
  std::vector<std::string_view> names;
  bool named = false;
  reader.forEachLine([&](std::string_view line) {
    const std::string_view text = trimmed(line);
    if (text.empty())
      return;
    if (!edges && text == "#") {
      edges = true;
      return;
    }
    BlankTokens tokens(text);
    std::string_view first, second;
    tokens.next(first);
    if (!edges) {
      const std::size_t before = reader.nodeCount();
      reader.nodeOf(first);
      if (reader.nodeCount() == before)
        reader.fail("node " + std::string(first) + " is declared twice");
      const std::string_view label = trimmed(text.substr(first.size()));
      names.push_back(label);
      named = named || !label.empty();
      return;
    }
    if (!tokens.next(second))
      reader.fail("an edge line with one end: " + std::string(text));
    const std::size_t before = reader.nodeCount();
    const node u = reader.nodeOf(first);
    const node v = reader.nodeOf(second);
    if (reader.nodeCount() != before)
      reader.fail("an edge to a node that no node line declares: " + std::string(text));
    reader.addEdge(u, v);
  });
  if (named)
    reader.setNames(std::move(names));
  return reader.finish();
}

} // namespace ymr::io::detail
