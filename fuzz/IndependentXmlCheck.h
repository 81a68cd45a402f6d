// A second opinion on the XML the writers produce: libxml2, which shares no
// code with the reader, parses it, and what it sees must be the graph that
// was written, so that a writer fault cannot hide behind the reader that
// matches it. Only the targets that link libxml2 include this.
#ifndef YELMORA_FUZZ_INDEPENDENTXMLCHECK_H
#define YELMORA_FUZZ_INDEPENDENTXMLCHECK_H

#include "ReaderCheck.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace yelmora_fuzz {

namespace libxml2 {

struct DocumentFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Document = std::unique_ptr<xmlDoc, DocumentFree>;

inline std::string_view name(const xmlNode* element) {
  return reinterpret_cast<const char*>(element->name);
}

struct XmlFree {
  void operator()(xmlChar* text) const { xmlFree(text); }
};

inline std::string text(const xmlChar* value) {
  return value == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(value));
}

/// The attribute without a namespace, empty when absent.
inline std::string attribute(const xmlNode* element, const char* local) {
  const std::unique_ptr<xmlChar, XmlFree> value(
      xmlGetNoNsProp(element, reinterpret_cast<const xmlChar*>(local)));
  return text(value.get());
}

inline std::string content(const xmlNode* element) {
  const std::unique_ptr<xmlChar, XmlFree> value(xmlNodeGetContent(element));
  return text(value.get());
}

inline std::vector<const xmlNode*> children(const xmlNode* element, std::string_view local) {
  std::vector<const xmlNode*> found;
  for (const xmlNode* child = element->children; child != nullptr; child = child->next)
    if (child->type == XML_ELEMENT_NODE && name(child) == local)
      found.push_back(child);
  return found;
}

/// The document parsed by libxml2 without network, entities or DTD loading.
inline Document parse(const char* writer, const std::string& written) {
  Document doc(xmlReadMemory(written.data(), static_cast<int>(written.size()), "written", nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR));
  if (!doc)
    fail(writer, "libxml2 finds the written document malformed\n" + written);
  return doc;
}

} // namespace libxml2

/// `written` is what writeResult made of `input` as GraphML with `values` and
/// the measure "Fuzz"; libxml2 must find the ids, the edges, the directions,
/// every value of the input's keys and the measure's value of every node.
inline void checkGraphMLWithLibxml2(const char* reader, const ymr::io::GraphInput& input,
                                    const std::vector<double>& values, const std::string& written) {
  using namespace libxml2;
  const Document doc = parse(reader, written);
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root == nullptr || name(root) != "graphml" || root->ns == nullptr ||
      text(root->ns->href) != "http://graphml.graphdrawing.org/xmlns")
    fail(reader, "libxml2 finds no <graphml> root in the GraphML namespace\n" + written);

  // Key elements: the input's in order, then the writer's own; the one
  // named after the measure holds the values.
  const ymr::io::GraphAttributes* attributes = input.attributes.get();
  const std::size_t inputKeys = attributes == nullptr ? 0 : attributes->keys.size();
  std::unordered_map<std::string, std::size_t> keyIndex;
  std::string valueKey;
  const std::vector<const xmlNode*> keys = children(root, "key");
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const std::string id = attribute(keys[k], "id");
    if (!keyIndex.emplace(id, k).second)
      fail(reader, "two <key>s share the id " + id, written);
    const std::string keyName = attribute(keys[k], "attr.name");
    // A node key "name" that is not the labels is written as "name_N".
    const std::string& was = k < inputKeys ? attributes->keys[k].name : keyName;
    if (k < inputKeys && keyName != was && !(was == "name" && keyName.compare(0, 5, "name_") == 0))
      fail(reader, "libxml2 reads another key name\n" + written);
    if (k >= inputKeys && keyName == "Fuzz")
      valueKey = id;
  }
  if (valueKey.empty() || keys.size() < inputKeys + 1)
    fail(reader, "libxml2 finds no key for the values\n" + written);

  const std::vector<const xmlNode*> graphs = children(root, "graph");
  if (graphs.size() != 1)
    fail(reader, "libxml2 finds no single <graph>\n" + written);
  const std::string edgedefault = attribute(graphs[0], "edgedefault");
  if (edgedefault != (input.directed ? "directed" : "undirected"))
    fail(reader, "libxml2 reads another edgedefault\n" + written);

  // The data of an element: the input's keys' values in order, and the
  // measure's value, if `value` is set.
  // `label`: a node's label, which an input key "name" that holds the
  // labels gets for a node that had no value of it.
  auto checkData = [&](const xmlNode* element,
                       const std::vector<std::pair<std::uint32_t, std::string_view>>& expected,
                       const double* value, const std::string& what,
                       std::string_view label = std::string_view()) {
    std::size_t next = 0;
    bool sawValue = false;
    for (const xmlNode* data : children(element, "data")) {
      const std::string key = attribute(data, "key");
      const auto found = keyIndex.find(key);
      if (found == keyIndex.end())
        fail(reader, what + " has data for an undeclared key", written);
      const std::string got = content(data);
      const bool addedLabel = found->second < inputKeys && !label.empty() && got == label &&
                              attributes->keys[found->second].name == "name" &&
                              (next == expected.size() || expected[next].first != found->second);
      if (addedLabel)
        continue;
      if (found->second < inputKeys) {
        if (next == expected.size() || expected[next].first != found->second ||
            expected[next].second != got)
          fail(reader, "libxml2 reads other data in " + what, written);
        ++next;
      } else if (key == valueKey) {
        if (value == nullptr || std::strtod(got.c_str(), nullptr) != *value)
          fail(reader, ("libxml2 reads another value in " + what).append(": ").append(got),
               written);
        sawValue = true;
      }
    }
    if (next != expected.size() || (value != nullptr && !sawValue))
      fail(reader, "libxml2 misses data in " + what + "\n" + written);
  };

  const std::vector<const xmlNode*> nodes = children(graphs[0], "node");
  if (nodes.size() != input.labels.size())
    fail(reader, "libxml2 counts another number of nodes\n" + written);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (attribute(nodes[i], "id") != input.labels[i])
      fail(reader, "libxml2 reads another id for node " + std::to_string(i) + "\n" + written);
    const auto expected =
        attributes == nullptr
            ? std::vector<std::pair<std::uint32_t, std::string_view>>()
            : rowValues(attributes->nodeBegin, attributes->nodeValues, i, inputKeys);
    checkData(nodes[i], expected, &values[i], "node " + std::to_string(i), input.labels[i]);
  }
  const std::vector<const xmlNode*> edges = children(graphs[0], "edge");
  const auto ends = edgeEnds(*input.graph);
  if (edges.size() != ends.size())
    fail(reader, "libxml2 counts another number of edges\n" + written);
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (attribute(edges[i], "source") != input.labels[ends[i].first] ||
        attribute(edges[i], "target") != input.labels[ends[i].second])
      fail(reader, "libxml2 reads other ends for edge " + std::to_string(i) + "\n" + written);
    const std::string directed = attribute(edges[i], "directed");
    if ((directed.empty() ? input.directed : directed == "true") != input.isDirected(i))
      fail(reader,
           "libxml2 reads another direction for edge " + std::to_string(i) + "\n" + written);
    const auto expected =
        attributes == nullptr
            ? std::vector<std::pair<std::uint32_t, std::string_view>>()
            : rowValues(attributes->edgeBegin, attributes->edgeValues, i, inputKeys);
    checkData(edges[i], expected, nullptr, "edge " + std::to_string(i));
  }
}

/// `written` is GEXF that writeResult made of `input`: libxml2 must find it
/// well-formed, with every node's id and label and every edge's ends.
inline void checkGexfWithLibxml2(const char* reader, const ymr::io::GraphInput& input,
                                 const std::string& written) {
  using namespace libxml2;
  const Document doc = parse(reader, written);
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root == nullptr || name(root) != "gexf")
    fail(reader, "libxml2 finds no <gexf> root\n" + written);
  const std::vector<const xmlNode*> graphs = children(root, "graph");
  if (graphs.size() != 1)
    fail(reader, "libxml2 finds no single <graph>\n" + written);
  std::vector<const xmlNode*> nodes;
  for (const xmlNode* list : children(graphs[0], "nodes"))
    for (const xmlNode* n : children(list, "node"))
      nodes.push_back(n);
  if (nodes.size() != input.labels.size())
    fail(reader, "libxml2 counts another number of GEXF nodes\n" + written);
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (attribute(nodes[i], "id") != input.id(i) || attribute(nodes[i], "label") != input.labels[i])
      fail(reader,
           "libxml2 reads another GEXF id or label for node " + std::to_string(i) + "\n" + written);
  std::vector<const xmlNode*> edges;
  for (const xmlNode* list : children(graphs[0], "edges"))
    for (const xmlNode* e : children(list, "edge"))
      edges.push_back(e);
  const auto ends = edgeEnds(*input.graph);
  if (edges.size() != ends.size())
    fail(reader, "libxml2 counts another number of GEXF edges\n" + written);
  for (std::size_t i = 0; i < edges.size(); ++i)
    if (attribute(edges[i], "source") != input.id(ends[i].first) ||
        attribute(edges[i], "target") != input.id(ends[i].second))
      fail(reader, "libxml2 reads other GEXF ends for edge " + std::to_string(i) + "\n" + written);
}

/// The GraphML round trip (checkGraphMLRoundTrip), and libxml2's reading of
/// what the writer wrote where it wrote anything.
inline void checkGraphMLRoundTripWithLibxml2(const char* reader, const ymr::io::GraphInput& input) {
  const std::string written = checkGraphMLRoundTrip(reader, input);
  if (!written.empty())
    checkGraphMLWithLibxml2(reader, input, roundTripValues(input.labels.size()), written);
}

} // namespace yelmora_fuzz

#endif // YELMORA_FUZZ_INDEPENDENTXMLCHECK_H
