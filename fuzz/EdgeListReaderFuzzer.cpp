// Fuzzing of the edge-list reader: any bytes give either a graph or an
// InputError, never a crash, a leak or a hang. An accepted graph has dense
// node ids and one distinct label per node, and survives two round trips
// unchanged: re-written as an edge list (every node declared first, then
// every edge) and read again, and through the GraphML writer and reader.
#include "ReaderCheck.h"

#include <yelmora/io/EdgeListReader.h>

#include <cstdint>
#include <string>

namespace {

const char* const READER = "edge-list reader";

std::shared_ptr<const ymr::io::InputBuffer> buffer(const std::string& text, const char* name) {
  return std::make_shared<const ymr::io::InputBuffer>(ymr::io::InputBuffer::fromString(text, name));
}

// A label can stand first on a line unless it would start a comment.
bool canLeadLine(std::string_view label) {
  return !label.empty() && label[0] != '#' && label[0] != '%';
}

void checkEdgeListRoundTrip(const ymr::io::GraphInput& input) {
  std::string text;
  for (std::string_view label : input.labels) {
    if (!canLeadLine(label))
      return;
    text.append(label).append("\n");
  }
  const ymr::Graph& g = *input.graph;
  for (ymr::edge e : g.edges())
    text.append(input.labels[g.source(e).id])
        .append(" ")
        .append(input.labels[g.target(e).id])
        .append("\n");
  ymr::io::GraphInput back;
  try {
    back = ymr::io::readEdgeList(buffer(text, "rewritten"));
  } catch (const ymr::io::InputError& e) {
    yelmora_fuzz::fail(READER, std::string("a re-written edge list is refused: ") + e.what());
  }
  yelmora_fuzz::checkShape(READER, back);
  if (back.labels != input.labels)
    yelmora_fuzz::fail(READER, "labels differ after the edge-list round trip");
  if (yelmora_fuzz::edgeEnds(*back.graph) != yelmora_fuzz::edgeEnds(g))
    yelmora_fuzz::fail(READER, "edges differ after the edge-list round trip");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ymr::io::ReadOptions options;
  // Some inputs meet a low element limit, so that its error path is fuzzed too.
  if (size % 5 == 0)
    options.maxElements = 3;
  ymr::io::GraphInput input;
  try {
    input = ymr::io::readEdgeList(buffer(text, "fuzzed"), options);
  } catch (const ymr::io::InputError&) {
    return 0;
  }
  yelmora_fuzz::checkShape(READER, input);
  if (input.graph->numberOfNodes() > options.maxElements ||
      input.graph->numberOfEdges() > options.maxElements)
    yelmora_fuzz::fail(READER, "the element limit was passed without an error");
  checkEdgeListRoundTrip(input);
  yelmora_fuzz::checkGraphMLRoundTrip(READER, input);
  yelmora_fuzz::exerciseWriters(input);
  return 0;
}
