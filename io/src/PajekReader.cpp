// Pajek reading. Not written yet: refuses every input.
#include "FormatFunctions.h"

namespace ymr::io::detail {

bool looksLikePajek(std::string_view) {
  return false;
}

GraphInput readPajek(std::shared_ptr<const InputBuffer> input, const ReadOptions&) {
  throw InputError(input->name() + ": Pajek input is not supported yet");
}

} // namespace ymr::io::detail
