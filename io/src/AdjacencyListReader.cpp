// adjacency list reading. Not written yet: refuses every input.
#include "FormatFunctions.h"

namespace ymr::io::detail {

bool looksLikeAdjacencyList(std::string_view) {
  return false;
}

GraphInput readAdjacencyList(std::shared_ptr<const InputBuffer> input, const ReadOptions&) {
  throw InputError(input->name() + ": adjacency list input is not supported yet");
}

} // namespace ymr::io::detail
