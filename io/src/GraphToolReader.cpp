// graph-tool binary reading. Not written yet: refuses every input.
#include "FormatFunctions.h"

namespace ymr::io::detail {

bool looksLikeGraphTool(std::string_view) {
  return false;
}

GraphInput readGraphTool(std::shared_ptr<const InputBuffer> input, const ReadOptions&) {
  throw InputError(input->name() + ": graph-tool binary input is not supported yet");
}

} // namespace ymr::io::detail
