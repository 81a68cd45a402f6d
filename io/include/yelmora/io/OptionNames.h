// OptionNames: how the running program spells the options that a message of
// the readers suggests, so that each front end names only options it has.
#ifndef YELMORA_IO_OPTIONNAMES_H
#define YELMORA_IO_OPTIONNAMES_H

#include <functional>
#include <string>
#include <string_view>

namespace ymr::io {

/// Given an option of the `yelmora` command that a message suggests
/// ("--input-format") and the value it suggests for it (empty for none),
/// gives the running program's own spelling of it (`input_format="gml"` for
/// the Python module), or an empty string when the program has no such
/// option: the message then leaves that hint out.
using OptionNaming = std::function<std::string(std::string_view option, std::string_view value)>;

/// Sets the naming for the rest of the process. A program has one set of
/// options, so this is called once, at its start, before any message is
/// made; an empty naming restores the command's own names.
void setOptionNaming(OptionNaming naming);

/// The running program's spelling of the command's `option` with `value`:
/// "--input-format gml" unless setOptionNaming() said otherwise; empty when
/// the program has no such option.
std::string optionName(std::string_view option, std::string_view value = {});

} // namespace ymr::io

#endif // YELMORA_IO_OPTIONNAMES_H
