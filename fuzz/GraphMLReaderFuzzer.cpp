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
#include <optional>
#include <string>

namespace {
const char* const READER = "GraphML reader";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ymr::io::ReadOptions options = yelmora_fuzz::limitedOptions(size);
  // Some inputs name a label attribute, which may be unknown.
  if (size % 7 == 0)
    options.labelAttribute = "label";
  std::optional<ymr::io::GraphInput> input =
      yelmora_fuzz::readFuzzed(READER, ymr::io::readGraphML, data, size, options);
  if (!input)
    return 0;
  if (options.labelAttribute.empty())
    yelmora_fuzz::checkGraphMLRoundTripWithLibxml2(READER, *input);
  yelmora_fuzz::exerciseWriters(*input);
  return 0;
}
