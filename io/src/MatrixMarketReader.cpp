// Matrix Market reading. Not written yet: refuses every input.
#include "FormatFunctions.h"

namespace ymr::io::detail {

bool looksLikeMatrixMarket(std::string_view) {
  return false;
}

GraphInput readMatrixMarket(std::shared_ptr<const InputBuffer> input, const ReadOptions&) {
  throw InputError(input->name() + ": Matrix Market input is not supported yet");
}

} // namespace ymr::io::detail
