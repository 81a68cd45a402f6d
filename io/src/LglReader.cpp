// LGL reading. Not written yet: refuses every input.
#include "FormatFunctions.h"

namespace ymr::io::detail {

bool looksLikeLgl(std::string_view) {
  return false;
}

GraphInput readLgl(std::shared_ptr<const InputBuffer> input, const ReadOptions&) {
  throw InputError(input->name() + ": LGL input is not supported yet");
}

} // namespace ymr::io::detail
