// Checks shared by the reader fuzz targets: the shape of a graph that a reader
// accepted, and the round trip through the GraphML writer and reader, which
// must give the same graph back (same labels in the same order, same edges in
// the same order, same direction).
#ifndef YELMORA_FUZZ_READERCHECK_H
#define YELMORA_FUZZ_READERCHECK_H

#include <yelmora/io/GraphInput.h>
#include <yelmora/io/GraphMLReader.h>
#include <yelmora/io/InputBuffer.h>
#include <yelmora/io/OutputSink.h>
#include <yelmora/io/ResultWriter.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace yelmora_fuzz {

[[noreturn]] inline void fail(const char* reader, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", reader, what.c_str());
  std::abort();
}

/// Edges as pairs of node ids, in the graph's edge order.
inline std::vector<std::pair<unsigned int, unsigned int>> edgeEnds(const ymr::Graph& g) {
  std::vector<std::pair<unsigned int, unsigned int>> ends;
  for (ymr::edge e : g.edges())
    ends.emplace_back(g.source(e).id, g.target(e).id);
  return ends;
}

/// Nodes dense from 0 in creation order, one distinct label each, edges
/// between nodes of the graph.
inline void checkShape(const char* reader, const ymr::io::GraphInput& input) {
  if (!input.graph)
    fail(reader, "accepted input without a graph");
  const ymr::Graph& g = *input.graph;
  if (input.labels.size() != g.numberOfNodes())
    fail(reader, "label count differs from node count");
  unsigned int expected = 0;
  for (ymr::node n : g.nodes())
    if (n.id != expected++)
      fail(reader, "node ids are not dense in creation order");
  std::unordered_set<std::string_view> seen;
  for (std::string_view label : input.labels)
    if (!seen.insert(label).second)
      fail(reader, "two nodes share the label \"" + std::string(label) + "\"");
  for (const auto& [s, t] : edgeEnds(g))
    if (s >= g.numberOfNodes() || t >= g.numberOfNodes())
      fail(reader, "an edge names a node outside the graph");
}

/// Writes `input` as GraphML and reads it back; the labels, the edges and the
/// direction must survive. Labels that GraphML cannot hold are refused by the
/// writer with OutputError, which ends the check.
inline void checkGraphMLRoundTrip(const char* reader, const ymr::io::GraphInput& input) {
  std::vector<double> values(input.labels.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = static_cast<double>(i) / 4;
  ymr::io::StringSink sink;
  try {
    ymr::io::writeResult(sink, *ymr::io::findOutputFormat("graphml"), input, values, "Fuzz");
  } catch (const ymr::io::OutputError&) {
    return;
  }
  ymr::io::GraphInput back;
  try {
    back = ymr::io::readGraphML(std::make_shared<const ymr::io::InputBuffer>(
        ymr::io::InputBuffer::fromString(sink.text, "rewritten")));
  } catch (const ymr::io::InputError& e) {
    fail(reader, std::string("the GraphML written for an accepted graph is refused: ") + e.what() +
                     "\n" + sink.text);
  }
  checkShape("GraphML reader (re-read)", back);
  if (back.labels != input.labels)
    fail(reader, "labels differ after the GraphML round trip\n" + sink.text);
  if (edgeEnds(*back.graph) != edgeEnds(*input.graph))
    fail(reader, "edges differ after the GraphML round trip\n" + sink.text);
  if (back.directed != input.directed)
    fail(reader, "the direction differs after the GraphML round trip");
}

/// Every other writer must either write or refuse cleanly.
inline void exerciseWriters(const ymr::io::GraphInput& input) {
  std::vector<double> values(input.labels.size(), 1.5);
  for (ymr::io::OutputFormat format :
       {*ymr::io::findOutputFormat("tsv"), *ymr::io::findOutputFormat("csv"),
        *ymr::io::findOutputFormat("json")}) {
    ymr::io::StringSink sink;
    try {
      ymr::io::writeResult(sink, format, input, values, "Fuzz");
    } catch (const ymr::io::OutputError&) {
    }
  }
}

} // namespace yelmora_fuzz

#endif // YELMORA_FUZZ_READERCHECK_H
