// HelpFormatter: the commands' help texts without the option library's own
// notation.
#ifndef YELMORA_TOOLS_HELPFORMATTER_H
#define YELMORA_TOOLS_HELPFORMATTER_H

#include <CLI/CLI.hpp>

#include <regex>
#include <string>

namespace ymr::cli {

/// Shows options as they are typed: a flag that may also take a value as
/// --summary[=json], not the library's --summary{table} [=json], and a value
/// as N, not N:POSITIVE. Set on an app before its subcommands are added,
/// which take it over.
class HelpFormatter : public CLI::Formatter {
public:
  std::string make_option_name(const CLI::Option* option, bool positional) const override {
    std::string name = CLI::Formatter::make_option_name(option, positional);
    for (std::size_t open = name.find('{'); open != std::string::npos; open = name.find('{')) {
      const std::size_t close = name.find('}', open);
      name.erase(open, close == std::string::npos ? std::string::npos : close - open + 1);
    }
    return name;
  }
  std::string make_option_opts(const CLI::Option* option) const override {
    std::string opts = CLI::Formatter::make_option_opts(option);
    if (opts.rfind(" [=", 0) == 0)
      opts.erase(0, 1);
    // The checks' and conversions' own names after the value's (N:POSITIVE,
    // TEXT:{a,b}, SIZE [b, kb(=1024b), ...]): the description says what is
    // allowed.
    static const std::regex check(":(\\{[^}]*\\}|[A-Z][A-Z ]*[A-Z])| \\[[^=][^\\]]*\\]");
    return std::regex_replace(opts, check, "");
  }
};

} // namespace ymr::cli

#endif // YELMORA_TOOLS_HELPFORMATTER_H
