// GEXF reading. Not written yet: refuses every input.
#include "FormatFunctions.h"

namespace ymr::io::detail {

bool looksLikeGexf(std::string_view) {
  return false;
}

GraphInput readGexf(std::shared_ptr<const InputBuffer> input, const ReadOptions&) {
  throw InputError(input->name() + ": GEXF input is not supported yet");
}

} // namespace ymr::io::detail
