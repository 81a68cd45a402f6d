// Fuzzing of the LGL reader: any bytes give either a graph or an InputError, never a
// crash, a leak or a hang. An accepted graph has dense node ids and one
// distinct label per node, stays within the element limit, survives the round
// trip through the GraphML writer and reader unchanged, and every other writer
// either writes it or refuses it cleanly.
#include "ReaderCheck.h"

#include <yelmora/io/Formats.h>

#include <cstdint>
#include <string>

namespace {
const char* const READER = "LGL reader";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ymr::io::ReadOptions options;
  // Some inputs meet a low element limit, so that its error path is fuzzed too.
  if (size % 5 == 0)
    options.maxElements = 3;
  ymr::io::GraphInput input;
  try {
    input =
        ymr::io::findInputFormat("lgl")->read(std::make_shared<const ymr::io::InputBuffer>(
                                                  ymr::io::InputBuffer::fromString(text, "fuzzed")),
                                              options);
  } catch (const ymr::io::InputError&) {
    return 0;
  }
  yelmora_fuzz::checkShape(READER, input);
  if (input.graph->numberOfNodes() > options.maxElements ||
      input.graph->numberOfEdges() > options.maxElements)
    yelmora_fuzz::fail(READER, "the element limit was passed without an error");
  yelmora_fuzz::checkGraphMLRoundTrip(READER, input);
  yelmora_fuzz::exerciseWriters(input);
  return 0;
}
