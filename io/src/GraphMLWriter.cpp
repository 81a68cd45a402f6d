// GraphML result: the graph with the values as a node attribute.
#include <yelmora/io/ResultWriter.h>

#include "TextOutput.h"

#include <cassert>

namespace ymr::io {

using detail::ChunkWriter;

// Streams the graph as one GraphML document: a header declaring key v0, a node element per label
// with its value, then the edges in graph.edges() order. All labels are checked before the
// ChunkWriter is created, so a refused label throws before a byte reaches the sink. Edges name
// their ends through input.id, so a node's id must be its position in labels and values.
void writeGraphML(OutputSink& sink, const GraphInput& input, const std::vector<double>& values,
                  const WriteOptions& options) {
  const std::size_t count = input.labels.size();
  assert(values.size() == count && "one value per node");
  for (std::size_t i = 0; i < count; ++i)
    detail::checkXmlLabel(input.id(i), "graphml");
  ChunkWriter out(sink, options.style);
  out.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n"
          "  <key id=\"v0\" for=\"node\" attr.name=\"");
  detail::xmlText(out, options.algorithm);
  out.put("\" attr.type=\"double\"/>\n  <graph id=\"G\" edgedefault=\"");
  out.put(input.directed ? "directed" : "undirected");
  out.put("\">\n");
  for (std::size_t i = 0; i < count; ++i) {
    out.put("    <node id=\"");
    detail::xmlText(out, input.id(i));
    out.put("\"><data key=\"v0\">");
    detail::xmlDouble(out, values[i]);
    out.put("</data></node>\n");
    out.endRecord();
    detail::reportProgress(options, i, count);
  }
  const Graph& graph = *input.graph;
  std::size_t index = 0;
  for (const edge e : graph.edges()) {
    const std::pair<node, node>& ends = graph.ends(e);
    out.put("    <edge source=\"");
    detail::xmlText(out, input.id(ends.first.id));
    out.put("\" target=\"");
    detail::xmlText(out, input.id(ends.second.id));
    out.put("\"");
    // Only an edge that departs from edgedefault gets the attribute: in an undirected graph a
    // directed edge is written with directed="true". isDirected takes the edge's position in
    // graph.edges(), which is why index advances once per edge.
    if (input.isDirected(index) != input.directed)
      out.put(input.isDirected(index) ? " directed=\"true\"" : " directed=\"false\"");
    out.put("/>\n");
    out.endRecord();
    ++index;
  }
  out.put("  </graph>\n</graphml>\n");
  out.flush();
  if (options.progress)
    options.progress(count, count);
}

} // namespace ymr::io
