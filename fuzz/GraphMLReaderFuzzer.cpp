// Fuzzing of the GraphML reader: any bytes give either a graph or an
// InputError, never a crash, a leak or a hang. An accepted graph has dense
// node ids and one distinct label per node, survives the round trip through
// the GraphML writer and reader unchanged (ids, edges, directions,
// attributes), libxml2 reads the same graph from what the writer wrote, and
// every other writer either writes it or refuses it cleanly.
#include "IndependentXmlCheck.h"
#include "ReaderCheck.h"

#include <yelmora/io/GraphMLReader.h>

#include <cstdint>
#include <string>

namespace {
const char* const READER = "GraphML reader";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ymr::io::ReadOptions options;
  // Some inputs meet a low element limit, so that its error path is fuzzed too.
  if (size % 5 == 0)
    options.maxElements = 3;
  // And some name a label attribute, which may be unknown.
  if (size % 7 == 0)
    options.labelAttribute = "label";
  ymr::io::GraphInput input;
  try {
    input = ymr::io::readGraphML(std::make_shared<const ymr::io::InputBuffer>(
                                     ymr::io::InputBuffer::fromString(text, "fuzzed")),
                                 options);
  } catch (const ymr::io::InputError&) {
    return 0;
  }
  yelmora_fuzz::checkShape(READER, input);
  if (input.graph->numberOfNodes() > options.maxElements ||
      input.graph->numberOfEdges() > options.maxElements)
    yelmora_fuzz::fail(READER, "the element limit was passed without an error");
  if (options.labelAttribute.empty()) {
    const std::string written = yelmora_fuzz::checkGraphMLRoundTrip(READER, input);
    if (!written.empty())
      yelmora_fuzz::checkGraphMLWithLibxml2(
          READER, input, yelmora_fuzz::roundTripValues(input.labels.size()), written);
  }
  yelmora_fuzz::exerciseWriters(input);
  return 0;
}
