// Graphs in JSON: node-link data (networkx node_link_data, d3) with "nodes"
// and "links" or "edges", whose ends are node ids or, where the nodes have
// no ids, indices into "nodes"; and Cytoscape JSON (networkx cytoscape_data,
// Cytoscape, Cytoscape.js) with "elements" holding "nodes" and "edges" (or
// one array of elements with their "group"), each with its "data". A node
// id that is a number is labelled by its decimal text; Cytoscape's "name"
// is the label where every node has a distinct one. An edge end that no
// node declares is a new node, as networkx makes it.
#include "formats/FormatFunctions.h"

#include <yelmora/io/MessageText.h>
#include <yelmora/io/detail/GraphBuilder.h>
#include <yelmora/io/detail/TextEncoding.h>

#include <nlohmann/json.hpp>

#include <deque>
#include <unordered_map>

namespace ymr::io::detail {

using Json = nlohmann::json;

// Recognizes JSON graphs by the keys in a head of text, and turns a whole document into a
// GraphInput. readJsonGraph parses the text through DocumentBuilder, which notes where a refusal
// happened, then hands the tree to readCytoscape if it has "elements" and to readNodeLink
// otherwise. Both feed one JsonGraph, declaring all nodes before the first edge: an edge end still
// unknown is created as a node, and declaring it afterwards would be refused as a duplicate.
// finish moves the collected strings away, so it must be the last call on a JsonGraph.
bool looksLikeJsonGraph(std::string_view head) {
  std::size_t p = head.find_first_not_of(" \t\r\n");
  if (p == std::string_view::npos || head[p] != '{')
    return false;
  // Graphviz's own JSON output uses these keys and can hold "nodes" and "edges" as well, so it has
  // to be turned away before the test below.
  if (head.find("\"_subgraph_cnt\"") != std::string_view::npos ||
      head.find("\"_draw_\"") != std::string_view::npos)
    return false;
  // A plain text search, so it works on a head cut off anywhere and also finds nested keys.
  // "nodes" counts only with a second key beside it, while "elements" is enough alone.
  const bool nodeLink = head.find("\"nodes\"") != std::string_view::npos &&
                        (head.find("\"links\"") != std::string_view::npos ||
                         head.find("\"edges\"") != std::string_view::npos ||
                         head.find("\"directed\"") != std::string_view::npos);
  return nodeLink || head.find("\"elements\"") != std::string_view::npos;
}

namespace {

// A node's number is its position in parsed.ids. texts and labels grow in the same step, so index
// i means the same node in all three.
class JsonGraph {
public:
  JsonGraph(const std::string& name, const ReadOptions& options) : name(name), options(options) {}

  [[noreturn]] void fail(const std::string& what) const { throw InputError(name + ": " + what); }

  // The text of an id: a string as it is, a whole number in decimal.
  std::string idText(const Json& id, const char* what) const {
    if (id.is_string())
      return id.get<std::string>();
    // Numbers and strings share one space of ids: 7 and "7" name the same node. 7.0 is a
    // floating-point value to the parser and is refused.
    if (id.is_number_integer())
      return id.dump();
    fail(std::string(what) +
         " is neither a string nor a whole number: " + shownText(id.dump().substr(0, 60)));
  }

  node declare(const std::string& id, std::string label = std::string()) {
    if (byId.count(id) != 0)
      fail("node " + quotedText(id) + " is declared twice");
    return add(id, std::move(label));
  }

  // Unlike declare, accepts a known id. An unknown one is added without a label on first use and
  // found in byId from then on.
  node endOf(const std::string& id) {
    const auto found = byId.find(id);
    return found != byId.end() ? found->second : add(id, std::string());
  }

  void edge(node u, node v) {
    if (parsed.edges.size() == options.maxElements)
      fail("more than " + std::to_string(options.maxElements) + " edges");
    parsed.edges.emplace_back(u, v);
  }

  std::size_t nodeCount() const { return parsed.ids.size(); }

  GraphInput finish(bool directed) {
    parsed.source = name;
    parsed.directed = directed;
    // One non-empty label is enough to give names an entry for every id, empty ones included,
    // which keeps the two lists parallel.
    if (named) {
      for (std::size_t i = 0; i < parsed.ids.size(); ++i)
        parsed.names.push_back(labels[i]);
    }
    // Moving a deque hands over its blocks without relocating the strings, so views of them stay
    // valid, even of short strings stored inside the string object. storage keeps them alive along
    // with the graph.
    auto keep = std::make_shared<std::pair<std::deque<std::string>, std::deque<std::string>>>(
        std::move(texts), std::move(labels));
    parsed.storage = keep;
    return buildGraph(std::move(parsed), options);
  }

private:
  node add(const std::string& id, std::string label) {
    if (parsed.ids.size() == options.maxElements)
      fail("more than " + std::to_string(options.maxElements) + " nodes");
    const node made(static_cast<unsigned int>(parsed.ids.size()));
    // The entry in ids is made from the deque's copy, because the caller's string may be a
    // temporary. Growing a deque at its end does not move earlier elements, as growing a vector
    // would.
    parsed.ids.emplace_back(texts.emplace_back(id));
    named = named || !label.empty();
    labels.emplace_back(std::move(label));
    byId.emplace(id, made);
    return made;
  }

  const std::string& name;
  const ReadOptions& options;
  ParsedGraph parsed;
  std::deque<std::string> texts, labels;
  std::unordered_map<std::string, node> byId;
  bool named = false;
};

// Null both for a missing key and for a value that is no object, so lookups can be chained through
// malformed input. The pointer leads into the document, which must stay alive and unchanged.
const Json* member(const Json& object, const char* key) {
  if (!object.is_object())
    return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

void readNodeLink(const Json& document, JsonGraph& graph) {
  const Json* nodes = member(document, "nodes");
  const Json* links = member(document, "links");
  if (links == nullptr)
    links = member(document, "edges");
  if (nodes == nullptr || !nodes->is_array())
    graph.fail("node-link JSON without a \"nodes\" array");
  // d3's form: nodes without ids, edge ends as indices into "nodes".
  bool indices = !nodes->empty();
  // A single "id" switches the whole document to ids. Nodes without one then go by their position:
  // {"id":"a"}, {} gives "a" and "1". An empty "nodes" also means ids, so the edges create the
  // nodes.
  for (const Json& n : *nodes)
    indices = indices && member(n, "id") == nullptr;
  for (std::size_t i = 0; i < nodes->size(); ++i) {
    const Json& n = (*nodes)[i];
    if (!n.is_object())
      graph.fail("node " + std::to_string(i) + " of \"nodes\" is not an object");
    const Json* id = member(n, "id");
    const Json* label = member(n, "name");
    std::string labelText = label != nullptr && label->is_string() ? label->get<std::string>() : "";
    graph.declare(id != nullptr ? graph.idText(*id, "a node's \"id\"") : std::to_string(i),
                  id != nullptr ? std::string() : std::move(labelText));
  }
  if (links == nullptr)
    return;
  if (!links->is_array())
    graph.fail("\"links\" (or \"edges\") is not an array");
  for (std::size_t i = 0; i < links->size(); ++i) {
    const Json& link = (*links)[i];
    const Json* source = member(link, "source");
    const Json* target = member(link, "target");
    if (source == nullptr || target == nullptr)
      graph.fail("link " + std::to_string(i) + " lacks its \"source\" or \"target\"");
    auto end = [&](const Json& at) {
      if (indices) {
        // With 3 nodes, ends 0 to 2 pass and 3 is refused. Negative numbers and strings fail the
        // type test before get is reached. This branch adds no nodes, so nodeCount stays fixed.
        if (!at.is_number_unsigned() || at.get<std::uint64_t>() >= graph.nodeCount())
          graph.fail("link " + std::to_string(i) + " has an end that is no index into \"nodes\": " +
                     shownText(at.dump().substr(0, 60)));
        return node(static_cast<unsigned int>(at.get<std::uint64_t>()));
      }
      return graph.endOf(graph.idText(at, "a link's end"));
    };
    // The source is resolved in its own statement because both ends may be new and numbers are
    // given in order of creation.
    const node u = end(*source);
    graph.edge(u, end(*target));
  }
}

void readCytoscape(const Json& elements, JsonGraph& graph) {
  // Collected before anything is built, since in the array form an edge may stand before the nodes
  // it joins.
  std::vector<const Json*> nodes, edges;
  if (elements.is_object()) {
    for (const char* key : {"nodes", "edges"}) {
      const Json* list = member(elements, key);
      if (list == nullptr)
        continue;
      if (!list->is_array())
        graph.fail(std::string("\"elements\".\"") + key + "\" is not an array");
      for (const Json& e : *list)
        (key[0] == 'n' ? nodes : edges).push_back(&e);
    }
  } else if (elements.is_array()) {
    for (const Json& e : elements) {
      const Json* group = member(e, "group");
      const Json* data = member(e, "data");
      // An explicit group decides, and any value but "edges" makes a node. Without a group, a
      // "source" in the data marks an edge.
      const bool isEdge =
          (group != nullptr && *group == "edges") ||
          (group == nullptr && data != nullptr && member(*data, "source") != nullptr);
      (isEdge ? edges : nodes).push_back(&e);
    }
  } else {
    graph.fail("\"elements\" is neither an object nor an array");
  }
  for (const Json* n : nodes) {
    const Json* data = member(*n, "data");
    const Json* id = data != nullptr ? member(*data, "id") : nullptr;
    if (id == nullptr)
      graph.fail("a Cytoscape node without \"data\".\"id\"");
    const Json* label = member(*data, "name");
    graph.declare(graph.idText(*id, "a node's \"id\""),
                  label != nullptr && label->is_string() ? label->get<std::string>() : "");
  }
  for (const Json* e : edges) {
    const Json* data = member(*e, "data");
    const Json* source = data != nullptr ? member(*data, "source") : nullptr;
    const Json* target = data != nullptr ? member(*data, "target") : nullptr;
    if (source == nullptr || target == nullptr)
      graph.fail("a Cytoscape edge without \"data\".\"source\" and \"target\"");
    const node u = graph.endOf(graph.idText(*source, "an edge's source"));
    graph.edge(u, graph.endOf(graph.idText(*target, "an edge's target")));
  }
}

/// Builds the document as Json::parse does, but every refusal of the text
/// comes back here with its place: Json::parse throws a number too large for
/// a double (out_of_range) without one, and that escaped the reader's errors.
class DocumentBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
  explicit DocumentBuilder(Json& document) : json_sax_dom_parser(document, false) {}

  template <class Exception>
  bool parse_error(std::size_t position, const std::string& /*token*/, const Exception& error) {
    // Hides the base class's handler of the same name; sax_parse calls it through the handler's
    // static type. Returning false stops the parse, and id 406 is the library's number overflow
    // error.
    failedAt = position;
    failure = error.id == 406 ? "a number too large for a double" : "not valid JSON";
    return false;
  }

  std::size_t failedAt = 0; ///< bytes read when the text was refused
  std::string failure;
};

} // namespace

GraphInput readJsonGraph(std::shared_ptr<const InputBuffer> input, const ReadOptions& options) {
  const std::string name = input->name();
  std::string converted;
  const std::string_view text = readableText(input->bytes(), name, converted);
  Json document;
  DocumentBuilder builder(document);
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
    const auto at =
        std::min<std::size_t>(builder.failedAt > 0 ? builder.failedAt - 1 : 0, text.size());
    const auto line =
        1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    throw InputError(name + ":" + std::to_string(line) + ": " + builder.failure);
  }
  // The document owns copies of its strings, so the input can go before the graph is built. text
  // may view the released bytes, so only its size is used below.
  input.reset();
  JsonGraph graph(name, options);
  const Json* directed = member(document, "directed");
  const Json* elements = member(document, "elements");
  if (elements != nullptr)
    readCytoscape(*elements, graph);
  else
    readNodeLink(document, graph);
  if (options.progress)
    options.progress(text.size(), text.size());
  // A missing or non-boolean "directed" gives an undirected graph.
  return graph.finish(directed != nullptr && directed->is_boolean() && directed->get<bool>());
}

} // namespace ymr::io::detail
