// DOT reading. Not written yet: refuses every input.
#include "FormatFunctions.h"

namespace ymr::io::detail {

bool looksLikeDot(std::string_view) {
  return false;
}

GraphInput readDot(std::shared_ptr<const InputBuffer> input, const ReadOptions&) {
  throw InputError(input->name() + ": DOT input is not supported yet");
}

} // namespace ymr::io::detail
