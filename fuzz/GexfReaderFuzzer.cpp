// Fuzzing of the GEXF reader: any bytes give either a graph or an InputError,
// never a crash, a leak or a hang. An accepted graph has dense node ids and
// one distinct label per node; written as GEXF and read back it is the same
// graph with the same attributes, and libxml2 reads the same nodes and edges
// from the GEXF written; it survives the GraphML round trip too, and every
// other writer either writes it or refuses it cleanly.
#include "IndependentXmlCheck.h"
#include "ReaderCheck.h"

#include <yelmora/io/Formats.h>

#include <cstdint>
#include <string>

namespace {

const char* const READER = "GEXF reader";

ymr::io::GraphInput readGexf(const std::string& text, const char* name,
                             const ymr::io::ReadOptions& options = {}) {
  return ymr::io::findInputFormat("gexf")->read(
      std::make_shared<const ymr::io::InputBuffer>(ymr::io::InputBuffer::fromString(text, name)),
      options);
}

void checkGexfRoundTrip(const ymr::io::GraphInput& input) {
  const std::vector<double> values = yelmora_fuzz::roundTripValues(input.labels.size());
  ymr::io::StringSink sink;
  try {
    ymr::io::writeResult(sink, *ymr::io::findOutputFormat("gexf"), input, values, "Fuzz");
  } catch (const ymr::io::OutputError&) {
    return;
  }
  yelmora_fuzz::checkGexfWithLibxml2(READER, input, sink.text);
  ymr::io::GraphInput back;
  try {
    back = readGexf(sink.text, "rewritten");
  } catch (const ymr::io::InputError& e) {
    yelmora_fuzz::fail(READER, std::string("the GEXF written for an accepted graph is refused: ") +
                                   e.what() + "\n" + sink.text);
  }
  yelmora_fuzz::checkShape("GEXF reader (re-read)", back);
  if (back.labels != input.labels)
    yelmora_fuzz::fail(READER, "labels differ after the GEXF round trip\n" + sink.text);
  yelmora_fuzz::checkSameGraph(READER, input, back, sink.text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ymr::io::ReadOptions options;
  if (size % 5 == 0)
    options.maxElements = 3;
  ymr::io::GraphInput input;
  try {
    input = readGexf(text, "fuzzed", options);
  } catch (const ymr::io::InputError&) {
    return 0;
  }
  yelmora_fuzz::checkShape(READER, input);
  if (input.graph->numberOfNodes() > options.maxElements ||
      input.graph->numberOfEdges() > options.maxElements)
    yelmora_fuzz::fail(READER, "the element limit was passed without an error");
  checkGexfRoundTrip(input);
  const std::string written = yelmora_fuzz::checkGraphMLRoundTrip(READER, input);
  if (!written.empty())
    yelmora_fuzz::checkGraphMLWithLibxml2(
        READER, input, yelmora_fuzz::roundTripValues(input.labels.size()), written);
  yelmora_fuzz::exerciseWriters(input);
  return 0;
}
