// Fuzzing of the edge-list reader: any bytes give either a graph or an
// InputError, never a crash, a leak or a hang, whatever the header and column
// options. An accepted graph has dense node ids and one distinct label per
// node, and survives two round trips unchanged: re-written as a
// comma-separated table with every label quoted (every node declared first,
// then every edge) and read again, and through the GraphML writer and reader.
#include "ReaderCheck.h"

#include <yelmora/io/EdgeListReader.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

const char* const READER = "edge-list reader";

// RFC 4180 quoting holds every label a table can give: blanks, commas,
// quotes, '#' and '<' at the start.
std::string quoted(std::string_view label) {
  std::string text = "\"";
  for (const char c : label)
    text += c == '"' ? std::string("\"\"") : std::string(1, c);
  return text + "\"";
}

void checkTableRoundTrip(const ymr::io::GraphInput& input) {
  std::string text;
  for (std::string_view label : input.labels)
    text.append(quoted(label)).append(",\n");
  const ymr::Graph& g = *input.graph;
  for (ymr::edge e : g.edges())
    text.append(quoted(input.labels[g.source(e).id]))
        .append(",")
        .append(quoted(input.labels[g.target(e).id]))
        .append("\n");
  ymr::io::ReadOptions options;
  options.header = ymr::io::HeaderRow::NO;
  ymr::io::GraphInput back;
  try {
    back = yelmora_fuzz::readText(ymr::io::readEdgeList, text, "rewritten", options);
  } catch (const ymr::io::InputError& e) {
    yelmora_fuzz::fail(READER, std::string("a re-written table is refused: ") + e.what());
  }
  yelmora_fuzz::checkShape(READER, back);
  if (back.labels != input.labels)
    yelmora_fuzz::fail(READER, "labels differ after the table round trip");
  if (yelmora_fuzz::edgeEnds(*back.graph) != yelmora_fuzz::edgeEnds(g))
    yelmora_fuzz::fail(READER, "edges differ after the table round trip");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The header options and columns by number and by name are fuzzed too.
  ymr::io::ReadOptions options = yelmora_fuzz::limitedOptions(size);
  options.header = size % 3 == 0   ? ymr::io::HeaderRow::YES
                   : size % 3 == 1 ? ymr::io::HeaderRow::NO
                                   : ymr::io::HeaderRow::AUTO;
  if (size % 7 == 0)
    options.columns = {"3", "2"};
  else if (size % 7 == 1)
    options.columns = {"target", "Source"};
  std::size_t notices = 0;
  options.notice = [&notices](const std::string&) { ++notices; };
  std::optional<ymr::io::GraphInput> input =
      yelmora_fuzz::readFuzzed(READER, ymr::io::readEdgeList, data, size, options);
  if (!input)
    return 0;
  if (notices > 1)
    yelmora_fuzz::fail(READER, "more than one notice");
  checkTableRoundTrip(*input);
  yelmora_fuzz::checkGraphMLRoundTrip(READER, *input);
  yelmora_fuzz::exerciseWriters(*input);
  return 0;
}
