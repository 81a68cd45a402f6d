// GEXF parsing (1.1 to 1.3, as Gephi and networkx write it) on the streaming
// XML parser and the attribute collector that GraphML uses.
#include "formats/FormatFunctions.h"
#include "formats/GraphCollector.h"
#include "text/XmlParser.h"

#include <yelmora/io/MessageText.h>

#include <cstring>
#include <string>
#include <vector>

namespace ymr::io::detail {

namespace {

// Every GEXF version's namespace starts so (1.1draft, 1.2draft, 1.3).
bool isGexfNamespace(std::string_view space) {
  // Both prefixes end at the slash after the host, so whatever version follows is accepted. substr
  // clamps to the length of a shorter namespace, which then compares unequal.
  for (const std::string_view prefix : {"http://www.gexf.net/", "http://gexf.net/"})
    if (space.substr(0, prefix.size()) == prefix)
      return true;
  return false;
}

// The native attributes of nodes and edges become keys of their own, in a
// scope no declared attribute shares.
constexpr std::string_view OWN_SCOPE = "";

// What an open element is to the reader. SKIP stands for an element that is ignored, together with
// everything below it.
enum class Kind : std::uint8_t {
  ROOT,
  GRAPH,
  ATTRIBUTES,
  ATTRIBUTE,
  DEFAULT,
  NODES,
  NODE,
  EDGES,
  EDGE,
  ATTVALUES,
  SPELLS,
  SKIP
};

// Turns the parser's callbacks into calls on the collector. The stack `kinds` mirrors the open
// elements: start() decides by the parent on top what a child means, and end() pops it. Nothing
// resets the state after a document, so one handler reads one input.
class Handler final : public XmlHandler {
public:
  Handler(const InputBuffer& input, const ReadOptions& options)
      : parser(input, "GEXF"), collector(input, options) {
    kinds.reserve(64);
  }

  GraphInput read(const ReadOptions& options) {
    parser.parse(*this, options);
    // Only the end of the parse can show that no graph came; the message then points at the root
    // element.
    if (!sawGraph)
      parser.fail(rootAt, "no <graph> element");
    // labelKey is still NO_KEY here when no node carried a label, because that key is declared at
    // its first use.
    return collector.finish({"label"}, graphAt, labelKey);
  }

  // Each path either fails or pushes exactly one kind, directly or in the helper it returns
  // through, since end() pops one for every element. A path that pushed none would make all later
  // elements see the wrong parent.
  void start(const XmlName& name, const char** attributes) override {
    if (kinds.empty()) {
      startRoot(name);
      return;
    }
    const Kind parent = kinds.back();
    // Elements outside the root's namespace, such as extensions for colours and positions, are
    // skipped with their children. Markup inside a default is skipped too, so that its text does
    // not mix into the default value.
    if (parent == Kind::SKIP || parent == Kind::DEFAULT || name.space != space) {
      kinds.push_back(Kind::SKIP);
      return;
    }
    const std::string_view local = name.local;
    switch (parent) {
    case Kind::ROOT:
      if (local == "graph")
        return startGraph(attributes);
      break;
    case Kind::GRAPH:
      if (local == "attributes")
        return startAttributes(attributes);
      if (local == "nodes")
        return push(Kind::NODES);
      if (local == "edges")
        return push(Kind::EDGES);
      break;
    case Kind::ATTRIBUTES:
      if (local == "attribute")
        return startAttribute(attributes);
      break;
    case Kind::ATTRIBUTE:
      if (local == "default") {
        // The buffer is shared by all defaults, so the text of the one before must go first.
        value.clear();
        return push(Kind::DEFAULT);
      }
      break;
    case Kind::NODES:
      if (local == "node")
        return startNode(attributes);
      break;
    case Kind::NODE:
      if (local == "spells")
        return push(Kind::SPELLS);
      // Skipping the inner list would silently lose its nodes, so it is an error.
      if (local == "nodes")
        parser.fail("nested nodes are not supported (a hierarchical graph)");
      if (local == "attvalues") {
        // An attvalue names only an attribute id, so the block it stands in must record whose
        // value it is. The scope strings equal the class names startAttributes() accepts, which is
        // what makes the lookup find the declared key.
        owner = GraphCollector::Owner::NODE;
        ownerScope = "node";
        return push(Kind::ATTVALUES);
      }
      break;
    case Kind::EDGES:
      if (local == "edge")
        return startEdge(attributes);
      break;
    case Kind::EDGE:
      if (local == "spells")
        return push(Kind::SPELLS);
      if (local == "attvalues") {
        owner = GraphCollector::Owner::EDGE;
        ownerScope = "edge";
        return push(Kind::ATTVALUES);
      }
      break;
    case Kind::SPELLS:
      // An empty <spells> passes; the first <spell> in it makes the graph dynamic.
      if (local == "spell")
        refuseDynamic("<spell>");
      break;
    case Kind::ATTVALUES:
      if (local == "attvalue")
        addAttvalue(attributes);
      break;
    default:
      break;
    }
    // An element with no meaning under this parent is ignored, and its children find SKIP on top
    // and follow it.
    kinds.push_back(Kind::SKIP);
  }

  void end() override {
    // The default's text is complete only at its closing tag. currentKey still names the enclosing
    // attribute, since no other can be declared inside a default. An empty default still counts as
    // one, with an empty value.
    if (kinds.back() == Kind::DEFAULT) {
      GraphAttributes::Key& key = collector.keyAt(currentKey);
      key.hasDefault = true;
      key.defaultValue = value;
    }
    kinds.pop_back();
  }

  // Appends, because a streaming parser may deliver one run of text in several pieces. Text
  // outside a default is dropped.
  void text(std::string_view text) override {
    if (!kinds.empty() && kinds.back() == Kind::DEFAULT)
      value.append(text);
  }

private:
  void push(Kind kind) { kinds.push_back(kind); }

  void startRoot(const XmlName& name) {
    rootAt = parser.position();
    if (name.local != "gexf")
      parser.fail("not a GEXF document (the root element is <" + shownText(name.local) +
                  ">, not <gexf>)");
    // A root without a namespace is accepted as well.
    if (!name.space.empty() && !isGexfNamespace(name.space))
      parser.fail("not a GEXF document (the root <gexf> is in the namespace " +
                  quotedText(name.space) + ")");
    // Every later element is compared with this one namespace. In a file that declares none, only
    // elements without a namespace are read.
    space = std::string(name.space);
    push(Kind::ROOT);
  }

  void startGraph(const char** attributes) {
    if (sawGraph)
      parser.fail("more than one <graph>; only one graph per file is supported");
    sawGraph = true;
    graphAt = parser.position();
    // Only the exact word dynamic is refused; a missing or different mode is read as static.
    if (const char* mode = XmlParser::attribute(attributes, "mode"))
      if (std::strcmp(mode, "dynamic") == 0)
        refuseDynamic("<graph mode=\"dynamic\">");
    // GEXF's default is undirected.
    const char* type = XmlParser::attribute(attributes, "defaultedgetype");
    // This must be set before the first edge, because startEdge() takes it for edges without a
    // type of their own.
    collector.setDirected(type != nullptr && edgeType(type, "<graph> defaultedgetype"));
    push(Kind::GRAPH);
  }

  // Whether `type` is directed; mutual edges count as undirected.
  bool edgeType(const char* type, const char* what) {
    // The comparison is exact, so "Directed" is an error. `what` tells the message which attribute
    // held the word.
    if (std::strcmp(type, "directed") == 0)
      return true;
    if (std::strcmp(type, "undirected") == 0 || std::strcmp(type, "mutual") == 0)
      return false;
    parser.fail(std::string(what) + " " + quotedText(type) +
                " is none of directed, undirected, mutual");
  }

  // A dynamic graph's nodes, edges and values hold over spells of time; read
  // at once they would be the union of all times, and a value per attribute
  // could not be kept.
  [[noreturn]] void refuseDynamic(const std::string& what) {
    parser.fail("a dynamic graph (" + what +
                " with times) is not supported: its nodes, edges and values change over "
                "time; export the graph at one time as a static GEXF");
  }

  void refuseTimes(const char** attributes, const char* what) {
    // The mere presence of one of these attributes refuses the file, whatever its value, even an
    // empty one.
    for (const char* name : {"start", "end", "startopen", "endopen", "timestamp", "timestamps"})
      if (XmlParser::attribute(attributes, name) != nullptr)
        refuseDynamic(std::string(what) + " " + name);
  }

  void startAttributes(const char** attributes) {
    // Tested before the class, so a dynamic block is refused even when its class would have been
    // skipped.
    if (const char* mode = XmlParser::attribute(attributes, "mode"))
      if (std::strcmp(mode, "dynamic") == 0)
        refuseDynamic("<attributes mode=\"dynamic\">");
    const char* kind = XmlParser::attribute(attributes, "class");
    // Graph attributes (and a class GEXF does not know) are not kept.
    if (kind == nullptr || (std::strcmp(kind, "node") != 0 && std::strcmp(kind, "edge") != 0))
      return push(Kind::SKIP);
    // Node and edge attributes number their ids independently. With the class as scope, id 0 of
    // the nodes and id 0 of the edges become two keys.
    attributeScope = kind;
    push(Kind::ATTRIBUTES);
  }

  void startAttribute(const char** attributes) {
    const char* id = XmlParser::attribute(attributes, "id");
    if (id == nullptr)
      parser.fail("<attribute> without an id");
    GraphAttributes::Key key;
    key.id = id;
    key.domain = attributeScope;
    // Title and type are optional; a missing one leaves the field of the key as it was
    // constructed.
    if (const char* title = XmlParser::attribute(attributes, "title"))
      key.name = title;
    if (const char* type = XmlParser::attribute(attributes, "type"))
      key.type = type;
    if (!collector.declareKey(attributeScope, key))
      parser.fail("duplicate " + attributeScope + " attribute id " + quotedText(id));
    // Kept so that end() can store a <default> child in this key.
    currentKey = collector.key(attributeScope, id);
    push(Kind::ATTRIBUTE);
  }

  // The key of a native attribute (label, weight), declared at its first use.
  std::uint32_t ownKey(std::uint32_t& slot, const char* id, const char* domain, const char* name,
                       const char* type) {
    // Declaring at first use keeps a file without labels or weights from gaining keys it never
    // had. `slot` is the member that remembers the key's index for all later calls.
    if (slot == GraphCollector::NO_KEY) {
      GraphAttributes::Key key;
      key.id = id;
      key.domain = domain;
      key.name = name;
      key.type = type;
      collector.declareKey(OWN_SCOPE, key);
      slot = collector.key(OWN_SCOPE, id);
    }
    return slot;
  }

  void startNode(const char** attributes) {
    const char* id = XmlParser::attribute(attributes, "id");
    if (id == nullptr)
      parser.fail("<node> without an id");
    // Checked before the node is added, as startEdge() does for edges.
    refuseTimes(attributes, "<node>");
    // addValue() is given no node, only the kind of owner, so the node has to be added before its
    // label and its attvalues.
    collector.addNode(id, parser.position());
    if (const char* label = XmlParser::attribute(attributes, "label"))
      collector.addValue(GraphCollector::Owner::NODE,
                         ownKey(labelKey, "label", "node", "label", "string"), label);
    push(Kind::NODE);
  }

  void startEdge(const char** attributes) {
    const char* source = XmlParser::attribute(attributes, "source");
    if (source == nullptr)
      parser.fail("<edge> without a source");
    const char* target = XmlParser::attribute(attributes, "target");
    if (target == nullptr)
      parser.fail("<edge> without a target");
    refuseTimes(attributes, "<edge>");
    // An edge's own type overrides the graph's default, so directed and undirected edges can stand
    // in one file.
    bool directed = collector.directed();
    if (const char* type = XmlParser::attribute(attributes, "type"))
      directed = edgeType(type, "<edge> type");
    collector.addEdge(source, target, directed, parser.position());
    if (const char* weight = XmlParser::attribute(attributes, "weight"))
      collector.addValue(GraphCollector::Owner::EDGE,
                         ownKey(weightKey, "weight", "edge", "weight", "double"), weight);
    // The id is "edgelabel" because the native keys of nodes and edges share one scope, where
    // "label" belongs to the nodes. The name shown is "label" for both.
    if (const char* label = XmlParser::attribute(attributes, "label"))
      collector.addValue(GraphCollector::Owner::EDGE,
                         ownKey(edgeLabelKey, "edgelabel", "edge", "label", "string"), label);
    push(Kind::EDGE);
  }

  void addAttvalue(const char** attributes) {
    // GEXF 1.0 named the attribute with `id`, later versions with `for`.
    const char* key = XmlParser::attribute(attributes, "for");
    if (key == nullptr)
      key = XmlParser::attribute(attributes, "id");
    if (key == nullptr)
      parser.fail("<attvalue> without a for");
    const char* text = XmlParser::attribute(attributes, "value");
    // An empty value is a value; only a missing one is an error.
    if (text == nullptr)
      parser.fail("<attvalue> without a value");
    refuseTimes(attributes, "<attvalue>");
    collector.addValue(owner, collector.key(ownerScope, key), text);
  }

  XmlParser parser;
  GraphCollector collector;
  // The open elements from the root down, with the innermost last; empty before the root starts.
  std::vector<Kind> kinds;
  std::string space;
  bool sawGraph = false;
  TextPosition rootAt;
  TextPosition graphAt;
  std::string attributeScope;
  // Points only at string literals, so the view stays valid between callbacks.
  std::string_view ownerScope;
  GraphCollector::Owner owner = GraphCollector::Owner::NODE;
  // Meaningful only while an <attribute> is open.
  std::uint32_t currentKey = 0;
  std::uint32_t labelKey = GraphCollector::NO_KEY;
  std::uint32_t weightKey = GraphCollector::NO_KEY;
  std::uint32_t edgeLabelKey = GraphCollector::NO_KEY;
  std::string value;
};

} // namespace

bool looksLikeGexf(std::string_view head) {
  // Looks at the local name alone. A gexf root in an unknown namespace is therefore claimed here
  // and refused in startRoot(), with a message that says why.
  return xmlRootName(head) == "gexf";
}

GraphInput readGexf(std::shared_ptr<const InputBuffer> input, const ReadOptions& options) {
  // The parameter `input` holds the buffer until the read is over. It must not be null, as it is
  // dereferenced at once.
  Handler handler(*input, options);
  return handler.read(options);
}

} // namespace ymr::io::detail
