// Fuzzing of the Matrix Market reader: any bytes give either a graph or an InputError,
// never a crash, a leak or a hang. An accepted graph has dense node ids and
// one distinct label per node, survives the round trips through the GraphML
// and the GML writer and readers unchanged, and every other writer either
// writes it or refuses it cleanly.
#include "GmlRoundTrip.h"
#include "ReaderCheck.h"

#include <yelmora/io/Formats.h>

#include <cstdint>
#include <string>

namespace {
const char* const READER = "Matrix Market reader";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ymr::io::ReadOptions options;
  // Declared sizes stay small enough for fast runs; some inputs meet a low
  // limit, so that its error path is fuzzed too.
  options.maxElements = size % 5 == 0 ? 3 : 1000;
  if (size % 7 == 0)
    options.labelAttribute = "id";
  ymr::io::GraphInput input;
  try {
    input =
        ymr::io::findInputFormat("mtx")->read(std::make_shared<const ymr::io::InputBuffer>(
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
  yelmora_fuzz::checkGmlRoundTrip(READER, input);
  yelmora_fuzz::exerciseWriters(input);
  return 0;
}
