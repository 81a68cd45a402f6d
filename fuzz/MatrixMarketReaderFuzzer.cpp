// Fuzzing of the Matrix Market reader: any bytes give either a graph or an InputError,
// never a crash, a leak or a hang. An accepted graph has dense node ids and
// one distinct label per node, survives the round trips through the GraphML
// and the GML writer and readers unchanged, and every other writer either
// writes it or refuses it cleanly.
#include "GmlRoundTrip.h"
#include "ReaderCheck.h"

#include <yelmora/io/Formats.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {
const char* const READER = "Matrix Market reader";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Declared sizes stay small enough for fast runs.
  ymr::io::ReadOptions options = yelmora_fuzz::limitedOptions(size, 1000);
  if (size % 7 == 0)
    options.labelAttribute = "id";
  std::optional<ymr::io::GraphInput> input =
      yelmora_fuzz::readFuzzed(READER, yelmora_fuzz::readerOf("mtx"), data, size, options);
  if (!input)
    return 0;
  yelmora_fuzz::checkGraphMLRoundTrip(READER, *input);
  yelmora_fuzz::checkGmlRoundTrip(READER, *input);
  yelmora_fuzz::exerciseWriters(*input);
  return 0;
}
