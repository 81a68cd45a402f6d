// GML reading. Not written yet: refuses every input.
#include "FormatFunctions.h"

namespace ymr::io::detail {

bool looksLikeGml(std::string_view) {
  return false;
}

GraphInput readGml(std::shared_ptr<const InputBuffer> input, const ReadOptions&) {
  throw InputError(input->name() + ": GML input is not supported yet");
}

} // namespace ymr::io::detail
