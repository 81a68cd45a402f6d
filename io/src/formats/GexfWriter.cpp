// GEXF result: the graph as Gephi and networkx read_gexf open it, the input's
// node and edge attributes kept, the values as one more node attribute.
//
// Written as GEXF 1.2 (the 1.2draft namespace): Gephi reads it, and so does
// every networkx read_gexf, while networkx before 3.0 cannot find the graph
// in a 1.3 document.
#include <yelmora/io/ResultWriter.h>

#include "text/TextOutput.h"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace ymr::io {

using detail::ChunkWriter;

namespace {

// A key for "all" is in both domains, so it can take a node slot and an edge slot at the same
// time.
bool inDomain(const GraphAttributes::Key& key, const char* domain) {
  return key.domain == domain || key.domain == "all";
}

// GEXF's type for a GraphML attr.type; GEXF's own types pass.
std::string_view gexfType(std::string_view type) {
  // A key without a type becomes a string, "int" becomes "integer", and others such as "double" or
  // "boolean" go out unchanged.
  if (type.empty())
    return "string";
  if (type == "int")
    return "integer";
  return type;
}

bool isNumber(std::string_view text) {
  if (text.empty())
    return false;
  // strtod needs a terminated string, which a view does not promise.
  const std::string copy(text);
  char* end = nullptr;
  std::strtod(copy.c_str(), &end);
  // The whole text must be consumed: "1.5" ends at the terminator, while "1.5kg" stops at the k
  // and is no number. An empty text would end at the terminator too, hence the test at the top.
  return *end == '\0';
}

// Which input keys become what: attvalues with a GEXF attribute id of their
// class, or the native `label` and `weight` of edges; node keys named label
// are left out, the node's label being the label attribute.
struct Plan {
  // `node` takes only NONE or NODE_ATTRIBUTE; the edge uses appear in `edge` alone.
  enum Use : std::uint8_t { NONE, NODE_ATTRIBUTE, EDGE_ATTRIBUTE, EDGE_WEIGHT, EDGE_LABEL };
  // The ids mean something only where the matching use is NODE_ATTRIBUTE or EDGE_ATTRIBUTE;
  // elsewhere they stay 0.
  struct Slot {
    Use node = NONE;
    Use edge = NONE;
    std::size_t nodeId = 0;
    std::size_t edgeId = 0;
  };
  std::vector<Slot> keys;
  // Each count is also the next free id of its class, so ids run from 0 without gaps.
  std::size_t nodeAttributes = 0;
  std::size_t edgeAttributes = 0;

  explicit Plan(const GraphAttributes* attributes) {
    // Without attributes the plan stays empty, and the loops over its keys do nothing.
    if (attributes == nullptr)
      return;
    keys.resize(attributes->keys.size());
    bool weight = false;
    bool label = false;
    // For the keys weight (edge, numeric), colour (all) and label (edge), the first becomes the
    // native weight, colour gets node id 0 and edge id 0, and the last becomes the native label.
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const GraphAttributes::Key& key = attributes->keys[k];
      if (inDomain(key, "node") && key.name != "label") {
        keys[k].node = NODE_ATTRIBUTE;
        keys[k].nodeId = nodeAttributes++;
      }
      if (!inDomain(key, "edge"))
        continue;
      // The first numeric weight key takes the native attribute. A weight with a value that is no
      // number stays an ordinary attribute and leaves the place free for a later key; further
      // numeric ones become ordinary too.
      if (!weight && key.name == "weight" && numericValues(*attributes, k)) {
        keys[k].edge = EDGE_WEIGHT;
        weight = true;
      } else if (!label && key.name == "label") {
        keys[k].edge = EDGE_LABEL;
        label = true;
      } else {
        keys[k].edge = EDGE_ATTRIBUTE;
        keys[k].edgeId = edgeAttributes++;
      }
    }
  }

  // Scans the values of all edges, which the caller's test of the name limits to keys named
  // weight. A key without values counts as numeric.
  static bool numericValues(const GraphAttributes& attributes, std::size_t key) {
    for (const GraphAttributes::Value& value : attributes.edgeValues)
      if (value.key == key && !isNumber(value.value))
        return false;
    return true;
  }
};

void checkTexts(const GraphInput& input, const std::string& algorithm) {
  detail::checkXmlText(algorithm, "the measure name", "gexf");
  detail::checkXmlLabels(input, "gexf");
  if (!input.attributes)
    return;
  const GraphAttributes& attributes = *input.attributes;
  for (const GraphAttributes::Key& key : attributes.keys) {
    detail::checkXmlText(key.name, "the name of attribute " + key.id, "gexf");
    detail::checkXmlText(key.type, "the type of attribute " + key.id, "gexf");
    detail::checkXmlText(key.defaultValue, "the default of attribute " + key.id, "gexf");
  }
  // Goes over pointers, since a list of the vectors themselves would copy them.
  for (const auto* values : {&attributes.nodeValues, &attributes.edgeValues})
    for (const GraphAttributes::Value& value : *values)
      detail::checkXmlText(value.value, "a value of attribute " + attributes.keys[value.key].id,
                           "gexf");
}

// A double as both Java and Python parse it.
void gexfDouble(ChunkWriter& out, double v) {
  // The usual C spellings "inf" and "-inf" are not what Java's parser takes, so infinities are
  // written out as words.
  if (std::isnan(v))
    out.put("NaN");
  else if (std::isinf(v))
    out.put(v > 0 ? "Infinity" : "-Infinity");
  else
    out.value(v);
}

void putDeclaration(ChunkWriter& out, const GraphAttributes::Key& key, std::size_t id) {
  out.put("      <attribute id=\"");
  out.put(std::to_string(id));
  out.put("\" title=\"");
  // A key without a name is shown under its id, so that the title is not empty for want of a name.
  detail::xmlText(out, key.name.empty() ? key.id : key.name);
  out.put("\" type=\"");
  detail::xmlText(out, gexfType(key.type));
  // A default needs a child element, so the start tag is closed differently in the two cases.
  if (key.hasDefault) {
    out.put("\"><default>");
    detail::xmlText(out, key.defaultValue);
    out.put("</default></attribute>\n");
  } else {
    out.put("\"/>\n");
  }
}

// `id` must be the one the plan gave the key in the class of the enclosing element, as node and
// edge ids overlap.
void putAttvalue(ChunkWriter& out, std::size_t id, std::string_view value) {
  out.put("<attvalue for=\"");
  detail::putNumber(out, id);
  out.put("\" value=\"");
  detail::xmlText(out, value);
  out.put("\"/>");
}

} // namespace

void writeGexf(OutputSink& sink, const GraphInput& input, const std::vector<double>& values,
               const WriteOptions& options) {
  const std::size_t count = input.labels.size();
  // nodeRecord indexes `values` by node, so a shorter vector would be read past its end. The
  // assertion checks this only in builds that keep assertions.
  assert(values.size() == count && "one value per node");
  // Comes before any output, so a text that fails the check leaves the sink untouched.
  checkTexts(input, options.algorithm);
  const GraphAttributes* attributes = input.attributes.get();
  // Declarations and records both take their ids from this one plan, which keeps them in step.
  const Plan plan(attributes);

  ChunkWriter out(sink, options.style);
  out.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<gexf xmlns=\"http://www.gexf.net/1.2draft\" "
          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
          "xsi:schemaLocation=\"http://www.gexf.net/1.2draft "
          "http://www.gexf.net/1.2draft/gexf.xsd\" version=\"1.2\">\n"
          "  <meta>\n    <creator>yelmora</creator>\n  </meta>\n"
          "  <graph defaultedgetype=\"");
  out.put(input.directed ? "directed" : "undirected");
  out.put("\" mode=\"static\">\n    <attributes class=\"node\" mode=\"static\">\n");
  for (std::size_t k = 0; k < plan.keys.size(); ++k)
    if (plan.keys[k].node == Plan::NODE_ATTRIBUTE)
      putDeclaration(out, attributes->keys[k], plan.keys[k].nodeId);
  // The computed value takes the first id after the kept attributes: with two of them, ids 0 and
  // 1, it gets 2. It also means the node block has at least one declaration.
  GraphAttributes::Key valueKey;
  valueKey.name = options.algorithm;
  valueKey.type = "double";
  putDeclaration(out, valueKey, plan.nodeAttributes);
  out.put("    </attributes>\n");
  // With weights and labels written natively, there may be no edge attribute left to declare.
  if (plan.edgeAttributes > 0) {
    out.put("    <attributes class=\"edge\" mode=\"static\">\n");
    for (std::size_t k = 0; k < plan.keys.size(); ++k)
      if (plan.keys[k].edge == Plan::EDGE_ATTRIBUTE)
        putDeclaration(out, attributes->keys[k], plan.keys[k].edgeId);
    out.put("    </attributes>\n");
  }

  out.put("    <nodes>\n");
  // nodeBegin holds offsets into nodeValues: those of node i run from nodeBegin[i] up to, but not
  // including, nodeBegin[i + 1]. Unless it is empty, it needs one entry more than there are nodes.
  const bool nodeValues = attributes != nullptr && !attributes->nodeBegin.empty();
  // Writes only to the piece it is handed and changes nothing it captures, so a record does not
  // depend on the ones before it.
  const auto nodeRecord = [&](ChunkWriter& piece, std::size_t i) {
    piece.put("      <node id=\"");
    detail::xmlText(piece, input.id(i));
    piece.put("\" label=\"");
    detail::xmlText(piece, input.labels[i]);
    piece.put("\">\n        <attvalues>");
    if (nodeValues)
      for (std::uint64_t v = attributes->nodeBegin[i]; v < attributes->nodeBegin[i + 1]; ++v) {
        const GraphAttributes::Value& value = attributes->nodeValues[v];
        // Values of node keys named label are passed over here, as the label attribute above
        // already holds the node's label.
        if (plan.keys[value.key].node == Plan::NODE_ATTRIBUTE)
          putAttvalue(piece, plan.keys[value.key].nodeId, value.value);
      }
    // Written for every node, so <attvalues> is never empty. It does not use putAttvalue(), which
    // takes text, because the number goes straight to the output.
    piece.put("<attvalue for=\"");
    detail::putNumber(piece, plan.nodeAttributes);
    piece.put("\" value=\"");
    gexfDouble(piece, values[i]);
    piece.put("\"/></attvalues>\n      </node>\n");
  };
  detail::writeEach(out, count, &options.progress, nodeRecord);
  out.put("    </nodes>\n    <edges>\n");
  const Graph& graph = *input.graph;
  const std::vector<edge>& edges = graph.edges();
  const bool edgeValues = attributes != nullptr && !attributes->edgeBegin.empty();
  const auto edgeRecord = [&](ChunkWriter& piece, std::size_t index) {
    detail::prefetchEdgeIds(input, edges, index);
    const std::pair<node, node>& ends = graph.ends(edges[index]);
    piece.put("      <edge id=\"");
    // The edge's id is its index in the graph, whatever id the input gave it.
    detail::putNumber(piece, index);
    piece.put("\" source=\"");
    detail::xmlText(piece, input.id(ends.first.id));
    piece.put("\" target=\"");
    detail::xmlText(piece, input.id(ends.second.id));
    piece.put('"');
    // Only edges that differ from the default in <graph> state their type. In a directed graph, an
    // undirected edge gets type="undirected" and the others get none.
    if (input.isDirected(index) != input.directed)
      piece.put(input.isDirected(index) ? " type=\"directed\"" : " type=\"undirected\"");
    bool anyAttvalue = false;
    // An XML attribute may appear once: a second weight or label is dropped.
    bool written[2] = {false, false};
    if (edgeValues) {
      // The values are gone through twice because weight and label belong inside the start tag,
      // while attvalues follow it as children. This pass writes the former and finds out whether
      // there are any of the latter.
      for (std::uint64_t v = attributes->edgeBegin[index]; v < attributes->edgeBegin[index + 1];
           ++v) {
        const GraphAttributes::Value& value = attributes->edgeValues[v];
        const Plan::Use use = plan.keys[value.key].edge;
        if ((use == Plan::EDGE_WEIGHT || use == Plan::EDGE_LABEL) &&
            !written[use == Plan::EDGE_LABEL]) {
          // The comparison serves as the index: 0 for the weight, 1 for the label.
          written[use == Plan::EDGE_LABEL] = true;
          piece.put(use == Plan::EDGE_WEIGHT ? " weight=\"" : " label=\"");
          detail::xmlText(piece, value.value);
          piece.put('"');
        }
        anyAttvalue = anyAttvalue || use == Plan::EDGE_ATTRIBUTE;
      }
    }
    // An edge without ordinary attributes closes its own tag and needs no second pass.
    if (anyAttvalue) {
      piece.put(">\n        <attvalues>");
      for (std::uint64_t v = attributes->edgeBegin[index]; v < attributes->edgeBegin[index + 1];
           ++v) {
        const GraphAttributes::Value& value = attributes->edgeValues[v];
        if (plan.keys[value.key].edge == Plan::EDGE_ATTRIBUTE)
          putAttvalue(piece, plan.keys[value.key].edgeId, value.value);
      }
      piece.put("</attvalues>\n      </edge>\n");
    } else {
      piece.put("/>\n");
    }
  };
  detail::writeEach(out, edges.size(), nullptr, edgeRecord);
  out.put("    </edges>\n  </graph>\n</gexf>\n");
  // The buffered rest goes to the sink before the final report, so completion is not announced
  // with output still held back.
  out.flush();
  if (options.progress)
    options.progress(count, count);
}

} // namespace ymr::io
