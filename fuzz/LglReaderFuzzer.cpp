// Fuzzing of the LGL reader: any bytes give either a graph or an InputError, never a
// crash, a leak or a hang. An accepted graph has dense node ids and one
// distinct label per node, stays within the element limit, survives the round
// trip through the GraphML writer and reader unchanged, and every other writer
// either writes it or refuses it cleanly.
#include "ReaderCheck.h"

#include <yelmora/io/Formats.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {
const char* const READER = "LGL reader";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ymr::io::ReadOptions options = yelmora_fuzz::limitedOptions(size);
  std::optional<ymr::io::GraphInput> input =
      yelmora_fuzz::readFuzzed(READER, yelmora_fuzz::readerOf("lgl"), data, size, options);
  if (!input)
    return 0;
  yelmora_fuzz::checkGraphMLRoundTrip(READER, *input);
  yelmora_fuzz::exerciseWriters(*input);
  return 0;
}
