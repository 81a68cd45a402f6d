// GraphML parsing with pugixml; positions in messages come from the byte
// offsets pugixml records.
#include <yelmora/io/GraphMLReader.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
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

// Parses one document into a GraphInput. It borrows the input and the options by reference, so
// both have to outlive it.
class Parser {
public:
  Parser(const InputBuffer& input, const ReadOptions& options) : input(input), options(options) {}

  // Adds line and column to the input's name when the offset is known; a negative offset leaves
  // the name alone. It never returns, so the code after a failed check can rely on what was
  // checked.
  [[noreturn]] void fail(std::ptrdiff_t offset, const std::string& what) const {
    std::string where = input.name();
    if (offset >= 0) {
      const auto position = lineAndColumn(input.bytes(), static_cast<std::size_t>(offset));
      where += ":" + std::to_string(position.first) + ":" + std::to_string(position.second);
    }
    throw InputError(where + ": " + what);
  }
  [[noreturn]] void fail(const pugi::xml_node& at, const std::string& what) const {
    // offset_debug() points at the element name; the '<' before it reads better.
    const std::ptrdiff_t offset = at.offset_debug();
    // pugixml gives -1 when it has no offset, and 0 has nothing before it, so neither is moved
    // back.
    fail(offset > 0 ? offset - 1 : offset, what);
  }

  // The view points into the document's memory and is valid only as long as the document lives.
  static std::string_view view(const pugi::xml_attribute& attribute) {
    return std::string_view(attribute.value(), std::strlen(attribute.value()));
  }

  // Looks at direct children only; read() calls it for each <node> and <edge> it meets.
  void rejectNested(const pugi::xml_node& element) const {
    for (const pugi::xml_node& child : element.children())
      if (std::strcmp(child.name(), "graph") == 0)
        fail(child, std::string("nested graphs are not supported (a <graph> inside a <") +
                        element.name() + ">)");
  }

  GraphInput read() {
    // Held by a shared pointer because the result takes over ownership at the end: its labels are
    // views into this document.
    auto document = std::make_shared<pugi::xml_document>();
    const std::string_view bytes = input.bytes();
    const pugi::xml_parse_result parsed =
        document->load_buffer(bytes.data(), bytes.size(), pugi::parse_default);
    if (!parsed)
      fail(parsed.offset, std::string("malformed GraphML: ") + parsed.description());

    const pugi::xml_node root = document->document_element();
    if (std::strcmp(root.name(), "graphml") != 0)
      fail(root, std::string("not a GraphML document (the root element is <") + root.name() +
                     ">, not <graphml>)");
    // Starts as an empty handle, which tests false, so the loop can report the second <graph> at
    // its own position.
    pugi::xml_node graphElement;
    for (const pugi::xml_node& child : root.children("graph")) {
      if (graphElement)
        fail(child, "more than one <graph>; only one graph per file is supported");
      graphElement = child;
    }
    if (!graphElement)
      fail(root, "no <graph> element");

    GraphInput result;
    // A missing edgedefault counts as directed, and so does any value other than exactly
    // "undirected".
    result.directed =
        std::strcmp(graphElement.attribute("edgedefault").as_string("directed"), "undirected") != 0;
    // Maps a node's id to its position in labels. The keys are views into the document, so no id
    // is copied.
    std::unordered_map<std::string_view, std::uint32_t> index;
    // Edges are set aside until all the nodes are known, because an edge may come before the nodes
    // it names.
    std::vector<pugi::xml_node> edgeElements;
    for (const pugi::xml_node& child : graphElement.children()) {
      // Comments and text between elements are skipped here. Elements other than the three kinds
      // below are ignored without a message.
      if (child.type() != pugi::node_element)
        continue;
      const char* kind = child.name();
      if (std::strcmp(kind, "node") == 0) {
        rejectNested(child);
        const pugi::xml_attribute id = child.attribute("id");
        if (!id)
          fail(child, "<node> without an id");
        // Tested before the node is added, so exactly maxElements nodes are accepted and the next
        // one fails.
        if (result.labels.size() == options.maxElements)
          fail(child, "more than " + std::to_string(options.maxElements) + " nodes");
        const auto next = static_cast<std::uint32_t>(result.labels.size());
        // try_emplace leaves an existing entry untouched and reports false, so one lookup both
        // detects a duplicate and inserts a new id.
        if (!index.try_emplace(view(id), next).second)
          fail(child, "duplicate node id \"" + std::string(view(id)) + "\"");
        result.labels.push_back(view(id));
      } else if (std::strcmp(kind, "edge") == 0) {
        rejectNested(child);
        if (edgeElements.size() == options.maxElements)
          fail(child, "more than " + std::to_string(options.maxElements) + " edges");
        edgeElements.push_back(child);
      } else if (std::strcmp(kind, "hyperedge") == 0) {
        fail(child, "hyperedges are not supported");
      }
    }

    std::vector<std::pair<node, node>> ends;
    ends.reserve(edgeElements.size());
    for (const pugi::xml_node& element : edgeElements) {
      node pair[2];
      const char* roles[2] = {"source", "target"};
      // With nodes a and b declared in that order, source="b" target="a" gives the pair (1, 0).
      // Both ends have to be declared nodes; an edge does not create them.
      for (int i = 0; i < 2; ++i) {
        const pugi::xml_attribute attribute = element.attribute(roles[i]);
        if (!attribute)
          fail(element, std::string("<edge> without a ") + roles[i]);
        const auto found = index.find(view(attribute));
        if (found == index.end())
          fail(element, std::string("<edge> ") + roles[i] + " \"" + attribute.value() +
                            "\" is not a declared node");
        pair[i] = node(found->second);
      }
      ends.emplace_back(pair[0], pair[1]);
    }

    result.graph.reset(newGraph());
    // Nodes go in before edges, since the pairs refer to them by number. The positions in labels
    // serve as node ids because a fresh graph numbers its nodes from 0.
    result.graph->addNodes(static_cast<unsigned int>(result.labels.size()));
    result.graph->addEdges(ends);
    // The labels live in the document, which holds its own copy of the bytes.
    result.storage = std::move(document);
    return result;
  }

private:
  const InputBuffer& input;
  const ReadOptions& options;
};

} // namespace

GraphInput readGraphML(std::shared_ptr<const InputBuffer> input, const ReadOptions& options) {
  // The shared pointer parameter keeps the input alive while the parser refers to it. The result's
  // labels depend on the document in its storage, not on this buffer.
  Parser parser(*input, options);
  return parser.read();
}

} // namespace ymr::io
