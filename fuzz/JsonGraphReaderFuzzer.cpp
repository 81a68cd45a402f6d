// Fuzzing of the JSON graph reader: any bytes give either a graph or an InputError,
// never a crash, a leak or a hang. An accepted graph has dense node ids and one
// distinct label per node, stays within the element limit, survives the round
// trip through the GraphML writer and reader unchanged, and every other writer
// either writes it or refuses it cleanly.
#include "ReaderCheck.h"

#include <cstdint>

namespace {
const char* const READER = "JSON graph reader";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  yelmora_fuzz::fuzzReader(READER, yelmora_fuzz::readerOf("json"), data, size,
                           yelmora_fuzz::limitedOptions(size));
  return 0;
}
