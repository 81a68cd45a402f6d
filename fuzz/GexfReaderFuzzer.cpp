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
#include <optional>
#include <string>

namespace {

const char* const READER = "GEXF reader";

void checkGexfRoundTrip(const ymr::io::GraphInput& input) {
  const std::optional<yelmora_fuzz::Rewritten> rewritten = yelmora_fuzz::rewrite(
      READER, "gexf", "GEXF", input, yelmora_fuzz::roundTripValues(input.labels.size()));
  if (!rewritten)
    return;
  yelmora_fuzz::checkGexfWithLibxml2(READER, input, rewritten->text);
  if (rewritten->back.labels != input.labels)
    yelmora_fuzz::fail(READER, "labels differ after the GEXF round trip\n" + rewritten->text);
  yelmora_fuzz::checkSameGraph(READER, input, rewritten->back, rewritten->text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ymr::io::ReadOptions options = yelmora_fuzz::limitedOptions(size);
  std::optional<ymr::io::GraphInput> input =
      yelmora_fuzz::readFuzzed(READER, yelmora_fuzz::readerOf("gexf"), data, size, options);
  if (!input)
    return 0;
  checkGexfRoundTrip(*input);
  yelmora_fuzz::checkGraphMLRoundTripWithLibxml2(READER, *input);
  yelmora_fuzz::exerciseWriters(*input);
  return 0;
}
