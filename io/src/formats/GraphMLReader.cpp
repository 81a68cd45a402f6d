// GraphML parsing on the streaming XML parser: one pass, the elements matched
// by namespace and local name, the ids, ends and values copied into the
// collector's arena.
#include <yelmora/io/GraphMLReader.h>

#include "formats/GraphCollector.h"
#include "text/XmlParser.h"

#include <yelmora/io/MessageText.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ymr::io {

std::pair<std::size_t, std::size_t> lineAndColumn(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::size_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return {line, offset - lineStart + 1};
}

namespace {

using detail::GraphCollector;
using detail::TextPosition;
using detail::XmlName;
using detail::XmlParser;

constexpr std::string_view GRAPHML_NAMESPACE = "http://graphml.graphdrawing.org/xmlns";

// What an open element is to the reader. SKIP covers whatever it ignores
// (<desc>, <port>, elements of other namespaces) and everything inside.
enum class Kind : std::uint8_t { ROOT, KEY, DEFAULT, GRAPH, NODE, EDGE, DATA, SKIP, NODE_LABEL };

class Handler final : public detail::XmlHandler {
public:
  Handler(const InputBuffer& input, const ReadOptions& options)
      : parser(input, "GraphML"), collector(input, options) {
    kinds.reserve(64);
  }

  GraphInput read(const ReadOptions& options) {
    parser.parse(*this, options);
    if (!sawGraph)
      parser.fail(rootAt, "no <graph> element");
    return collector.finish({"name", "label"}, graphAt);
  }

  void start(const XmlName& name, const char** attributes) override {
    if (kinds.empty()) {
      startRoot(name);
      return;
    }
    const Kind parent = kinds.back();
    if (parent == Kind::DATA)
      dataIsText = false; // markup inside <data> (yEd graphics): not a simple value
    if (parent == Kind::SKIP || parent == Kind::DATA || parent == Kind::DEFAULT ||
        parent == Kind::NODE_LABEL || !isGraphML(name.space)) {
      // A graph editor's node graphics keep the node's name in a NodeLabel.
      if (name.local == "NodeLabel" && dataOwner == GraphCollector::Owner::NODE &&
          labelledNodes < collector.nodeCount() &&
          std::find(kinds.begin(), kinds.end(), Kind::DATA) != kinds.end()) {
        labelledNodes = collector.nodeCount();
        nodeLabel.clear();
        kinds.push_back(Kind::NODE_LABEL);
        return;
      }
      kinds.push_back(Kind::SKIP);
      return;
    }
    const std::string_view local = name.local;
    // A graph editor's group node holds a graph of its own: its nodes and
    // edges are the file's, as networkx reads them. What the group node
    // holds after that graph is not its own any more, and is skipped.
    if (local == "graph" && parent == Kind::NODE) {
      kinds.push_back(Kind::GRAPH);
      return;
    }
    if (local == "graph" && parent != Kind::ROOT)
      parser.fail("nested graphs are not supported (a <graph> inside a <" + kindName(parent) +
                  ">)");
    switch (parent) {
    case Kind::ROOT:
      if (local == "key")
        return startKey(attributes);
      if (local == "graph")
        return startGraph(attributes);
      if (local == "data")
        return startData(attributes, GraphCollector::Owner::GRAPH);
      break;
    case Kind::KEY:
      if (local == "default") {
        value.clear();
        kinds.push_back(Kind::DEFAULT);
        return;
      }
      break;
    case Kind::GRAPH:
      if (local == "node")
        return startNode(attributes);
      if (local == "edge")
        return startEdge(attributes);
      if (local == "data")
        return startData(attributes, GraphCollector::Owner::GRAPH);
      if (local == "hyperedge")
        parser.fail("hyperedges are not supported");
      break;
    case Kind::NODE:
      if (local == "data")
        return startData(attributes, GraphCollector::Owner::NODE);
      break;
    case Kind::EDGE:
      if (local == "data")
        return startData(attributes, GraphCollector::Owner::EDGE);
      break;
    default:
      break;
    }
    kinds.push_back(Kind::SKIP);
  }

  void end() override {
    const Kind kind = kinds.back();
    kinds.pop_back();
    if (kind == Kind::DATA && dataIsText)
      collector.addValue(dataOwner, dataKey, value);
    else if (kind == Kind::NODE_LABEL)
      addNodeLabel();
    else if (kind == Kind::GRAPH && !kinds.empty() && kinds.back() == Kind::NODE)
      kinds.back() = Kind::SKIP;
    else if (kind == Kind::DEFAULT) {
      GraphAttributes::Key& key = collector.keyAt(currentKey);
      key.hasDefault = true;
      key.defaultValue = value;
    }
  }

  void text(std::string_view text) override {
    if (!kinds.empty() && (kinds.back() == Kind::DATA || kinds.back() == Kind::DEFAULT))
      value.append(text);
    else if (!kinds.empty() && kinds.back() == Kind::NODE_LABEL)
      nodeLabel.append(text);
  }

private:
  static bool isGraphML(std::string_view space) {
    return space.empty() || space == GRAPHML_NAMESPACE;
  }

  static std::string kindName(Kind kind) {
    switch (kind) {
    case Kind::ROOT:
      return "graphml";
    case Kind::KEY:
      return "key";
    case Kind::GRAPH:
      return "graph";
    case Kind::NODE:
      return "node";
    case Kind::EDGE:
      return "edge";
    default:
      return "data";
    }
  }

  void startRoot(const XmlName& name) {
    rootAt = parser.position();
    if (name.local != "graphml")
      parser.fail("not a GraphML document (the root element is <" + shownText(name.local) +
                  ">, not <graphml>)");
    if (!isGraphML(name.space))
      parser.fail("not a GraphML document (the root <graphml> is in the namespace " +
                  quotedText(name.space) + ", not " + std::string(GRAPHML_NAMESPACE) + ")");
    kinds.push_back(Kind::ROOT);
  }

  void startKey(const char** attributes) {
    const char* id = XmlParser::attribute(attributes, "id");
    if (id == nullptr)
      parser.fail("<key> without an id");
    GraphAttributes::Key key;
    key.id = id;
    const char* domain = XmlParser::attribute(attributes, "for");
    key.domain = domain != nullptr ? domain : "all";
    if (const char* name = XmlParser::attribute(attributes, "attr.name"))
      key.name = name;
    if (const char* type = XmlParser::attribute(attributes, "attr.type"))
      key.type = type;
    if (!collector.declareKey("", key))
      parser.fail("duplicate key id " + quotedText(id));
    currentKey = collector.key("", id);
    kinds.push_back(Kind::KEY);
  }

  void startGraph(const char** attributes) {
    if (sawGraph)
      parser.fail("more than one <graph>; only one graph per file is supported");
    sawGraph = true;
    graphAt = parser.position();
    // GraphML's default is directed.
    const char* edgedefault = XmlParser::attribute(attributes, "edgedefault");
    if (edgedefault == nullptr || std::strcmp(edgedefault, "directed") == 0)
      collector.setDirected(true);
    else if (std::strcmp(edgedefault, "undirected") == 0)
      collector.setDirected(false);
    else
      parser.fail("edgedefault " + quotedText(edgedefault) + " is neither directed nor undirected");
    kinds.push_back(Kind::GRAPH);
  }

  void startNode(const char** attributes) {
    const char* id = XmlParser::attribute(attributes, "id");
    if (id == nullptr)
      parser.fail("<node> without an id");
    collector.addNode(id, parser.position());
    kinds.push_back(Kind::NODE);
  }

  void startEdge(const char** attributes) {
    const char* source = XmlParser::attribute(attributes, "source");
    if (source == nullptr)
      parser.fail("<edge> without a source");
    const char* target = XmlParser::attribute(attributes, "target");
    if (target == nullptr)
      parser.fail("<edge> without a target");
    bool directed = collector.directed();
    if (const char* flag = XmlParser::attribute(attributes, "directed")) {
      if (std::strcmp(flag, "true") == 0)
        directed = true;
      else if (std::strcmp(flag, "false") == 0)
        directed = false;
      else
        parser.fail("<edge> directed " + quotedText(flag) + " is neither true nor false");
    }
    // networkx writes a multigraph's edge keys as ids, unique between one
    // pair of nodes only, and reads a repeated key between the same pair as
    // one edge: read as two here, the values would differ. Refused, as a
    // repeated node id is.
    if (const char* id = XmlParser::attribute(attributes, "id")) {
      std::string_view from = source;
      std::string_view to = target;
      if (!directed && to < from)
        std::swap(from, to);
      std::string key(id);
      key.append(1, '\0').append(from).append(1, '\0').append(to);
      if (!edgeIds.insert(std::move(key)).second)
        parser.fail("duplicate edge id " + quotedText(id) + " between " + quotedText(from) +
                    " and " + quotedText(to));
    }
    collector.addEdge(source, target, directed, parser.position());
    kinds.push_back(Kind::EDGE);
  }

  // The text of a node's first NodeLabel, as the value of a node key
  // "label" of its own (declared at the first such label).
  void addNodeLabel() {
    const std::string_view text = nodeLabel;
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
      return;
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    if (nodeLabelKey == GraphCollector::NO_KEY) {
      GraphAttributes::Key key;
      key.id = "y:NodeLabel";
      key.domain = "node";
      key.name = "label";
      key.type = "string";
      collector.declareKey("", key);
      nodeLabelKey = collector.key("", key.id);
    }
    collector.addValue(GraphCollector::Owner::NODE, nodeLabelKey,
                       text.substr(first, last - first + 1));
  }

  void startData(const char** attributes, GraphCollector::Owner owner) {
    const char* key = XmlParser::attribute(attributes, "key");
    if (key == nullptr)
      parser.fail("<data> without a key");
    dataKey = collector.key("", key);
    dataOwner = owner;
    dataIsText = true;
    value.clear();
    kinds.push_back(Kind::DATA);
  }

  XmlParser parser;
  GraphCollector collector;
  std::vector<Kind> kinds;
  // Each edge id with its two ends.
  std::unordered_set<std::string> edgeIds;
  bool sawGraph = false;
  TextPosition rootAt;
  TextPosition graphAt;
  // The <data> or <default> being read; `value` is reused, so that a value
  // costs no allocation once it has grown to the longest one.
  std::string value;
  std::uint32_t dataKey = 0;
  std::uint32_t currentKey = 0;
  GraphCollector::Owner dataOwner = GraphCollector::Owner::GRAPH;
  bool dataIsText = false;
  // Graph editors' NodeLabel text: nodes with a label so far, the text being
  // read, and the key that holds them.
  std::uint64_t labelledNodes = 0;
  std::string nodeLabel;
  std::uint32_t nodeLabelKey = GraphCollector::NO_KEY;
};

} // namespace

GraphInput readGraphML(std::shared_ptr<const InputBuffer> input, const ReadOptions& options) {
  Handler handler(*input, options);
  return handler.read(options);
}

} // namespace ymr::io
