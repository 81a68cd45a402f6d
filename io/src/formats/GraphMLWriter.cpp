// GraphML result: the graph with the input's keys and data, and the values
// as one more node key.
#include <yelmora/io/ResultWriter.h>

#include "text/TextOutput.h"

#include <cassert>
#include <string>
#include <unordered_set>
#include <vector>

namespace ymr::io {

using detail::ChunkWriter;

namespace {

bool isNodeDomain(const std::string& domain) {
  return domain == "node" || domain == "all";
}

// GraphML's attr.type for a type another format wrote (GEXF's "integer",
// "liststring", ...); empty stays empty (GraphML's default, string).
std::string_view graphmlType(std::string_view type) {
  static constexpr std::string_view same[] = {"boolean", "int",    "long",
                                              "float",   "double", "string"};
  for (const std::string_view known : same)
    if (type == known)
      return known;
  if (type.empty())
    return {};
  return type == "integer" ? "int" : "string";
}

// Every text the document will hold, checked before the first byte is
// written, so that a refusal leaves no half-written file.
void checkTexts(const GraphInput& input, const std::string& algorithm) {
  detail::checkXmlText(algorithm, "the measure name", "graphml");
  detail::checkXmlLabels(input, "graphml");
  if (!input.attributes)
    return;
  const GraphAttributes& attributes = *input.attributes;
  for (const GraphAttributes::Key& key : attributes.keys) {
    detail::checkXmlText(key.id, "the key id", "graphml");
    detail::checkXmlText(key.domain, "the domain of key " + key.id, "graphml");
    detail::checkXmlText(key.name, "the name of key " + key.id, "graphml");
    detail::checkXmlText(key.defaultValue, "the default of key " + key.id, "graphml");
  }
  for (const auto* values :
       {&attributes.graphValues, &attributes.nodeValues, &attributes.edgeValues})
    for (const GraphAttributes::Value& value : *values)
      detail::checkXmlText(value.value, "a value of key " + attributes.keys[value.key].id,
                           "graphml");
}

// Key ids for the document: the input's own where they are unique and not
// empty, fresh ones ("k0", ...) for the rest, one for the labels' key and
// one for the values, clashing with none of them. Node keys of the input
// named "name" are written under another name ("name_1", ...): the labels
// are the "name" key, which this command, networkx-style readers and
// igraph all name the nodes by.
struct KeyIds {
  std::vector<std::string> input;
  std::vector<std::string> inputNames;
  std::string label;
  std::string value;
  std::string id; ///< for the file's ids where they are not the labels; may be empty

  /// The input's node key that already holds the labels, or -1.
  long reused = -1;

  KeyIds(const GraphAttributes* attributes, bool keepIds, long labelsKey) : reused(labelsKey) {
    std::unordered_set<std::string> used, names;
    if (attributes != nullptr)
      for (const GraphAttributes::Key& key : attributes->keys) {
        used.insert(key.id);
        if (isNodeDomain(key.domain))
          names.insert(key.name);
      }
    std::unordered_set<std::string> taken;
    auto fresh = [&](const std::string& prefix) {
      for (std::size_t n = 0;; ++n) {
        std::string id = prefix + std::to_string(n);
        if (used.count(id) == 0 && taken.insert(id).second)
          return id;
      }
    };
    if (attributes != nullptr)
      for (const GraphAttributes::Key& key : attributes->keys) {
        input.push_back(!key.id.empty() && taken.insert(key.id).second ? key.id : fresh("k"));
        std::string name = key.name;
        if (isNodeDomain(key.domain) && name == "name" &&
            static_cast<long>(inputNames.size()) != reused) {
          for (std::size_t n = 1; names.count(name) != 0; ++n)
            name = key.name + "_" + std::to_string(n);
          names.insert(name);
        }
        inputNames.push_back(std::move(name));
      }
    label = reused >= 0 ? input[static_cast<std::size_t>(reused)] : fresh("name");
    value = fresh("v");
    if (keepIds && names.count("input_id") == 0)
      id = fresh("id");
  }
};

// The input's node key named "name" when every value it has is its node's
// label, so that it can hold the labels; else -1.
long labelsKeyOf(const GraphInput& input) {
  const GraphAttributes* attributes = input.attributes.get();
  if (attributes == nullptr)
    return -1;
  long key = -1;
  for (std::size_t k = 0; k < attributes->keys.size() && key < 0; ++k)
    if (isNodeDomain(attributes->keys[k].domain) && attributes->keys[k].name == "name")
      key = static_cast<long>(k);
  if (key < 0 || attributes->nodeBegin.empty())
    return key;
  for (std::size_t i = 0; i < input.labels.size(); ++i)
    for (std::uint64_t v = attributes->nodeBegin[i]; v < attributes->nodeBegin[i + 1]; ++v)
      if (static_cast<long>(attributes->nodeValues[v].key) == key &&
          attributes->nodeValues[v].value != input.labels[i])
        return -1;
  return key;
}

// Whether node i has a value of input key `key`.
bool hasValue(const GraphAttributes* attributes, std::size_t i, long key) {
  if (attributes == nullptr || attributes->nodeBegin.empty())
    return false;
  for (std::uint64_t v = attributes->nodeBegin[i]; v < attributes->nodeBegin[i + 1]; ++v)
    if (static_cast<long>(attributes->nodeValues[v].key) == key)
      return true;
  return false;
}

void putData(ChunkWriter& out, const std::string& key, std::string_view text) {
  out.put("<data key=\"");
  detail::xmlText(out, key);
  out.put("\">");
  detail::xmlText(out, text);
  out.put("</data>");
}

void putValues(ChunkWriter& out, const KeyIds& ids,
               const std::vector<GraphAttributes::Value>& values, std::uint64_t begin,
               std::uint64_t end) {
  for (std::uint64_t v = begin; v < end; ++v)
    putData(out, ids.input[values[v].key], values[v].value);
}

} // namespace

void writeGraphML(OutputSink& sink, const GraphInput& input, const std::vector<double>& values,
                  const WriteOptions& options) {
  const std::size_t count = input.labels.size();
  assert(values.size() == count && "one value per node");
  checkTexts(input, options.algorithm);
  const GraphAttributes* attributes = input.attributes.get();
  // The nodes' ids are their labels, which the "name" key holds too; the
  // file's own ids, where they are something else, are kept in an
  // "input_id" key (igraph keeps the node ids in an "id" attribute of its own).
  const KeyIds ids(attributes, !input.ids.empty(), labelsKeyOf(input));

  ChunkWriter out(sink, options.style);
  out.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n");
  if (attributes != nullptr) {
    for (std::size_t k = 0; k < attributes->keys.size(); ++k) {
      const GraphAttributes::Key& key = attributes->keys[k];
      out.put("  <key id=\"");
      detail::xmlText(out, ids.input[k]);
      out.put("\" for=\"");
      detail::xmlText(out, key.domain.empty() ? std::string_view("all") : key.domain);
      out.put('"');
      if (!ids.inputNames[k].empty()) {
        out.put(" attr.name=\"");
        detail::xmlText(out, ids.inputNames[k]);
        out.put('"');
      }
      const std::string_view type = graphmlType(key.type);
      if (!type.empty()) {
        out.put(" attr.type=\"");
        out.put(type);
        out.put('"');
      }
      if (key.hasDefault) {
        out.put("><default>");
        detail::xmlText(out, key.defaultValue);
        out.put("</default></key>\n");
      } else {
        out.put("/>\n");
      }
    }
  }
  if (ids.reused < 0) {
    out.put("  <key id=\"");
    detail::xmlText(out, ids.label);
    out.put("\" for=\"node\" attr.name=\"name\" attr.type=\"string\"/>\n");
  }
  if (!ids.id.empty()) {
    out.put("  <key id=\"");
    detail::xmlText(out, ids.id);
    out.put("\" for=\"node\" attr.name=\"input_id\" attr.type=\"string\"/>\n");
  }
  out.put("  <key id=\"");
  detail::xmlText(out, ids.value);
  out.put("\" for=\"node\" attr.name=\"");
  detail::xmlText(out, options.algorithm);
  out.put("\" attr.type=\"double\"/>\n  <graph id=\"G\" edgedefault=\"");
  out.put(input.directed ? "directed" : "undirected");
  out.put("\">\n");
  if (attributes != nullptr && !attributes->graphValues.empty()) {
    out.put("    ");
    putValues(out, ids, attributes->graphValues, 0, attributes->graphValues.size());
    out.put('\n');
  }

  const bool nodeValues = attributes != nullptr && !attributes->nodeBegin.empty();
  const auto nodeRecord = [&](ChunkWriter& piece, std::size_t i) {
    piece.put("    <node id=\"");
    detail::xmlText(piece, input.labels[i]);
    piece.put("\">");
    if (nodeValues)
      putValues(piece, ids, attributes->nodeValues, attributes->nodeBegin[i],
                attributes->nodeBegin[i + 1]);
    if (ids.reused < 0 || !hasValue(attributes, i, ids.reused))
      putData(piece, ids.label, input.labels[i]);
    if (!ids.id.empty())
      putData(piece, ids.id, input.id(i));
    piece.put("<data key=\"");
    detail::xmlText(piece, ids.value);
    piece.put("\">");
    detail::xmlDouble(piece, values[i]);
    piece.put("</data></node>\n");
  };
  detail::writeEach(out, count, &options.progress, nodeRecord);
  const Graph& graph = *input.graph;
  const std::vector<edge>& edges = graph.edges();
  const bool edgeValues = attributes != nullptr && !attributes->edgeBegin.empty();
  const auto edgeRecord = [&](ChunkWriter& piece, std::size_t index) {
    detail::prefetchEdgeIds(input, edges, index);
    const std::pair<node, node>& ends = graph.ends(edges[index]);
    piece.put("    <edge source=\"");
    detail::xmlText(piece, input.labels[ends.first.id]);
    piece.put("\" target=\"");
    detail::xmlText(piece, input.labels[ends.second.id]);
    piece.put("\"");
    if (input.isDirected(index) != input.directed)
      piece.put(input.isDirected(index) ? " directed=\"true\"" : " directed=\"false\"");
    if (edgeValues && attributes->edgeBegin[index] != attributes->edgeBegin[index + 1]) {
      piece.put('>');
      putValues(piece, ids, attributes->edgeValues, attributes->edgeBegin[index],
                attributes->edgeBegin[index + 1]);
      piece.put("</edge>\n");
    } else {
      piece.put("/>\n");
    }
  };
  detail::writeEach(out, edges.size(), nullptr, edgeRecord);
  out.put("  </graph>\n</graphml>\n");
  out.flush();
  if (options.progress)
    options.progress(count, count);
}

} // namespace ymr::io
