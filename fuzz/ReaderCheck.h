// Checks shared by the reader fuzz targets: the one shape of a target (read
// the bytes; a refusal is fine, an accepted graph has dense ids, distinct
// labels and stays within the element limit), a writer's output read back by
// its reader, and the round trip through the GraphML writer and reader, which
// must give the same graph back (same labels and ids in the same order, same
// edges in the same order, same directions, the same attributes).
#ifndef YELMORA_FUZZ_READERCHECK_H
#define YELMORA_FUZZ_READERCHECK_H

#include <algorithm>

#include <yelmora/io/Formats.h>
#include <yelmora/io/GraphInput.h>
#include <yelmora/io/GraphMLReader.h>
#include <yelmora/io/InputBuffer.h>
#include <yelmora/io/OutputSink.h>
#include <yelmora/io/ResultWriter.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace yelmora_fuzz {

[[noreturn]] inline void fail(const char* reader, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", reader, what.c_str());
  std::abort();
}

/// The same with the text a writer wrote, on the lines after `what`.
[[noreturn]] inline void fail(const char* reader, const std::string& what,
                              const std::string& written) {
  std::fprintf(stderr, "%s: %s\n%s\n", reader, what.c_str(), written.c_str());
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

/// `text` read by `read` as the input `name`; InputError passes through.
inline ymr::io::GraphInput readText(ymr::io::ReadFunction read, const std::string& text,
                                    const char* name, const ymr::io::ReadOptions& options = {}) {
  return read(
      std::make_shared<const ymr::io::InputBuffer>(ymr::io::InputBuffer::fromString(text, name)),
      options);
}

/// The reader of the format table's row `format`, which must exist.
inline ymr::io::ReadFunction readerOf(const char* format) {
  return ymr::io::findInputFormat(format)->read;
}

/// Options under which the inputs of every fifth size meet a limit of 3
/// elements, so that the limit's error path is fuzzed too; `others` is the
/// limit of the rest (formats that declare their sizes keep it low, so that
/// a declared size cannot make a run slow).
inline ymr::io::ReadOptions limitedOptions(std::size_t size,
                                           std::uint64_t others = ymr::io::MAX_GRAPH_ELEMENTS) {
  ymr::io::ReadOptions options;
  options.maxElements = size % 5 == 0 ? 3 : others;
  return options;
}

/// The fuzzed bytes read by `read` as the input "fuzzed": nothing when the
/// reader refuses them with InputError, the one other outcome allowed; else
/// the graph, which has the shape checkShape wants and stays within
/// `options.maxElements`.
inline std::optional<ymr::io::GraphInput> readFuzzed(const char* reader, ymr::io::ReadFunction read,
                                                     const std::uint8_t* data, std::size_t size,
                                                     const ymr::io::ReadOptions& options) {
  std::optional<ymr::io::GraphInput> input;
  try {
    input =
        readText(read, std::string(reinterpret_cast<const char*>(data), size), "fuzzed", options);
  } catch (const ymr::io::InputError&) {
    return std::nullopt;
  }
  checkShape(reader, *input);
  if (input->graph->numberOfNodes() > options.maxElements ||
      input->graph->numberOfEdges() > options.maxElements)
    fail(reader, "the element limit was passed without an error");
  return input;
}

/// What a writer made of an accepted graph, and its reader's reading of it.
struct Rewritten {
  std::string text;
  ymr::io::GraphInput back;
};

/// `input` written as `format` (a row of both format tables, `title` in
/// messages) with `values`, and read back by that format's reader. Nothing
/// when the writer refuses with OutputError (text the format cannot hold);
/// a refusal of what it wrote, or a reading without the shape checkShape
/// wants, fails.
inline std::optional<Rewritten> rewrite(const char* reader, const char* format,
                                        const std::string& title, const ymr::io::GraphInput& input,
                                        const std::vector<double>& values) {
  ymr::io::StringSink sink;
  try {
    ymr::io::writeResult(sink, *ymr::io::findOutputFormat(format), input, values, "Fuzz");
  } catch (const ymr::io::OutputError&) {
    return std::nullopt;
  }
  Rewritten rewritten;
  try {
    rewritten.back = readText(readerOf(format), sink.text, "rewritten");
  } catch (const ymr::io::InputError& e) {
    fail(reader, "the " + title + " written for an accepted graph is refused: " + e.what(),
         sink.text);
  }
  checkShape((title + " reader (re-read)").c_str(), rewritten.back);
  rewritten.text = std::move(sink.text);
  return rewritten;
}

/// The values of `key` (an index) in the CSR rows [begin[i], begin[i + 1]), in
/// order, for the keys below `keys` only.
inline std::vector<std::pair<std::uint32_t, std::string_view>>
rowValues(const std::vector<std::uint64_t>& begin,
          const std::vector<ymr::io::GraphAttributes::Value>& values, std::size_t row,
          std::size_t keys) {
  std::vector<std::pair<std::uint32_t, std::string_view>> found;
  if (begin.empty())
    return found;
  for (std::uint64_t v = begin[row]; v < begin[row + 1]; ++v)
    if (values[v].key < keys)
      found.emplace_back(values[v].key, values[v].value);
  return found;
}

/// `back`, read from what a writer made of `input`, has the keys of `input`
/// first (same names and defaults; the writer adds its own after them) and
/// the same values for each graph, node and edge.
inline void checkAttributesKept(const char* reader, const ymr::io::GraphInput& input,
                                const ymr::io::GraphInput& back, const std::string& text) {
  if (!input.attributes)
    return;
  if (!back.attributes)
    fail(reader, "the attributes are lost\n" + text);
  const ymr::io::GraphAttributes& a = *input.attributes;
  const ymr::io::GraphAttributes& b = *back.attributes;
  const std::size_t keys = a.keys.size();
  if (b.keys.size() < keys)
    fail(reader, "keys are lost\n" + text);
  // A node key "name" that is not the labels is written as "name_1" (or
  // "name_2", ...): the labels take "name".
  auto sameName = [](const std::string& was, const std::string& is) {
    return is == was || (was == "name" && is.compare(0, 5, "name_") == 0);
  };
  for (std::size_t k = 0; k < keys; ++k)
    if (!sameName(a.keys[k].name, b.keys[k].name) || b.keys[k].hasDefault != a.keys[k].hasDefault ||
        b.keys[k].defaultValue != a.keys[k].defaultValue)
      fail(reader, "key " + std::to_string(k) + " differs after the round trip\n" + text);
  for (std::size_t i = 0; i < input.labels.size(); ++i) {
    const auto before = rowValues(a.nodeBegin, a.nodeValues, i, keys);
    auto after = rowValues(b.nodeBegin, b.nodeValues, i, keys);
    // An input key "name" that holds the labels gets the label of a node
    // that had no value of it.
    after.erase(std::remove_if(after.begin(), after.end(),
                               [&](const std::pair<std::uint32_t, std::string_view>& value) {
                                 return a.keys[value.first].name == "name" &&
                                        value.second == input.labels[i] &&
                                        std::none_of(before.begin(), before.end(),
                                                     [&](const auto& was) {
                                                       return was.first == value.first;
                                                     });
                               }),
                after.end());
    if (before != after)
      fail(reader, "the values of node " + std::to_string(i) + " differ\n" + text);
  }
  for (std::size_t i = 0; i < input.graph->numberOfEdges(); ++i)
    if (rowValues(a.edgeBegin, a.edgeValues, i, keys) !=
        rowValues(b.edgeBegin, b.edgeValues, i, keys))
      fail(reader, "the values of edge " + std::to_string(i) + " differ\n" + text);
}

/// Same ids (the labels, where `idsAreLabels`: GraphML output names its
/// nodes by their labels), edges and directions.
inline void checkSameGraph(const char* reader, const ymr::io::GraphInput& input,
                           const ymr::io::GraphInput& back, const std::string& text,
                           bool idsAreLabels = false) {
  if (back.labels.size() != input.labels.size())
    fail(reader, "the node count differs after the round trip\n" + text);
  for (std::size_t i = 0; i < input.labels.size(); ++i)
    if (back.id(i) != (idsAreLabels ? input.labels[i] : input.id(i)))
      fail(reader, "ids differ after the round trip\n" + text);
  if (edgeEnds(*back.graph) != edgeEnds(*input.graph))
    fail(reader, "edges differ after the round trip\n" + text);
  if (back.directed != input.directed)
    fail(reader, "the direction differs after the round trip\n" + text);
  for (std::size_t i = 0; i < input.graph->numberOfEdges(); ++i)
    if (back.isDirected(i) != input.isDirected(i))
      fail(reader, "an edge's direction differs after the round trip\n" + text);
}

/// The values the round trips write: i / 4, exact in binary and in text.
inline std::vector<double> roundTripValues(std::size_t count) {
  std::vector<double> values(count);
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = static_cast<double>(i) / 4;
  return values;
}

/// Writes `input` as GraphML and reads it back; the labels, ids, edges,
/// directions and attributes must survive. Text that GraphML cannot hold is
/// refused by the writer with OutputError, which ends the check. Returns the
/// text written (empty when refused).
inline std::string checkGraphMLRoundTrip(const char* reader, const ymr::io::GraphInput& input) {
  const std::optional<Rewritten> rewritten =
      rewrite(reader, "graphml", "GraphML", input, roundTripValues(input.labels.size()));
  if (!rewritten)
    return std::string();
  const std::string& text = rewritten->text;
  const ymr::io::GraphInput& back = rewritten->back;
  // No relabelling: the labels written are the labels read back.
  if (back.labels != input.labels)
    fail(reader, "labels differ after the GraphML round trip\n" + text);
  checkSameGraph(reader, input, back, text, true);
  checkAttributesKept(reader, input, back, text);
  return text;
}

/// Every other writer must either write or refuse cleanly.
inline void exerciseWriters(const ymr::io::GraphInput& input) {
  std::vector<double> values(input.labels.size(), 1.5);
  for (const char* format : {"tsv", "csv", "json", "gexf"}) {
    ymr::io::StringSink sink;
    try {
      ymr::io::writeResult(sink, *ymr::io::findOutputFormat(format), input, values, "Fuzz");
    } catch (const ymr::io::OutputError&) {
    }
  }
}

/// The whole run of a reader target with no checks of its own: the bytes read
/// under `options` (readFuzzed), an accepted graph through the GraphML round
/// trip and every other writer.
inline void fuzzReader(const char* reader, ymr::io::ReadFunction read, const std::uint8_t* data,
                       std::size_t size, const ymr::io::ReadOptions& options) {
  const std::optional<ymr::io::GraphInput> input = readFuzzed(reader, read, data, size, options);
  if (!input)
    return;
  checkGraphMLRoundTrip(reader, *input);
  exerciseWriters(*input);
}

} // namespace yelmora_fuzz

#endif // YELMORA_FUZZ_READERCHECK_H
