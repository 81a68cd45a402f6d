// Graph building and the choice of labels, shared by every reader.
#include <yelmora/io/detail/GraphBuilder.h>

#include <cassert>
#include <unordered_set>

namespace ymr::io {

namespace {

// The names become the labels when they are wanted, exist, and stay unique
// once the nodes without a name keep their id.
bool useNames(const ParsedGraph& parsed, const ReadOptions& options) {
  if (options.labelAttribute == "id" || parsed.names.empty())
    return false;
  assert(parsed.names.size() == parsed.ids.size() && "one name slot per node");
  bool anyName = false;
  for (const std::string_view name : parsed.names)
    anyName = anyName || !name.empty();
  if (!anyName)
    return false;
  std::unordered_set<std::string_view> seen;
  seen.reserve(parsed.names.size());
  for (std::size_t i = 0; i < parsed.names.size(); ++i) {
    const std::string_view label = parsed.names[i].empty() ? parsed.ids[i] : parsed.names[i];
    if (!seen.insert(label).second) {
      if (options.warning)
        options.warning(std::string(parsed.source) +
                        ": node labels are not unique; writing the node ids instead");
      return false;
    }
  }
  return true;
}

} // namespace

GraphInput buildGraph(ParsedGraph&& parsed, const ReadOptions& options) {
  GraphInput result;
  // The labels take a block of their own first, so that the reader's views
  // and the text they point into go before the graph is built.
  const std::size_t nodeCount = parsed.ids.empty() ? parsed.labels.size() : parsed.ids.size();
  if (parsed.ids.empty()) {
    assert(parsed.names.empty() && "names come with their ids");
    result.labels = std::move(parsed.labels);
  } else if (useNames(parsed, options)) {
    for (std::size_t i = 0; i < parsed.names.size(); ++i)
      if (parsed.names[i].empty())
        parsed.names[i] = parsed.ids[i];
    result.labels = parsed.names;
    result.ids = parsed.ids;
  } else {
    result.labels = parsed.ids;
  }
  std::vector<std::string_view>().swap(parsed.names);
  std::vector<std::string_view>().swap(parsed.ids);
  // The attributes keep what they point into themselves.
  parsed.storage.reset();

  result.graph.reset(newGraph());
  result.graph->addNodes(static_cast<unsigned int>(nodeCount));
  assert((nodeCount == 0 || result.graph->nodes().back().id == nodeCount - 1) &&
         "a fresh graph numbers its nodes from 0");
  result.graph->addEdges(parsed.edges);
  std::vector<std::pair<node, node>>().swap(parsed.edges);
  result.directed = parsed.directed;
  result.edgeDirected = std::move(parsed.edgeDirected);
  result.attributes = std::move(parsed.attributes);
  return result;
}

} // namespace ymr::io
