// Fuzzing of the Matrix Market reader: any bytes give either a graph or an InputError,
// never a crash, a leak or a hang. An accepted graph has dense node ids and
// one distinct label per node, survives the round trips through the GraphML
// and the GML writer and readers unchanged, and every other writer either
// writes it or refuses it cleanly.
#include "GmlRoundTrip.h"
#include "ReaderCheck.h"

#include <cstdint>

namespace {
const char* const READER = "Matrix Market reader";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  yelmora_fuzz::fuzzReaderKeptByGml(READER, yelmora_fuzz::readerOf("mtx"), data, size);
  return 0;
}
