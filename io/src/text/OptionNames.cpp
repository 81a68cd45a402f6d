// The option naming of the running program, the command's by default.
#include <yelmora/io/OptionNames.h>

#include <utility>

namespace ymr::io {

namespace {

OptionNaming& naming() {
  static OptionNaming installed;
  return installed;
}

} // namespace

void setOptionNaming(OptionNaming given) {
  naming() = std::move(given);
}

std::string optionName(std::string_view option, std::string_view value) {
  if (naming())
    return naming()(option, value);
  std::string text(option);
  if (!value.empty())
    text.append(" ").append(value);
  return text;
}

} // namespace ymr::io
