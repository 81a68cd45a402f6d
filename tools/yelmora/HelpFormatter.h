// HelpFormatter: the commands' help texts without the option library's own
// notation.
#ifndef YELMORA_TOOLS_HELPFORMATTER_H
#define YELMORA_TOOLS_HELPFORMATTER_H

#include <CLI/CLI.hpp>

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
    return withoutChecks(opts);
  }

private:
  // The checks' and conversions' own names after the value's (N:POSITIVE,
  // TEXT:{a,b}, SIZE [b, kb(=1024b), ...]) go: the description says what is
  // allowed. Removed: ":{...}", ":" and a run of capitals and blanks that
  // ends in a capital (two at least), and " [" not followed by "=" up to "]".
  static std::string withoutChecks(const std::string& opts) {
    const auto capital = [](char c) { return c >= 'A' && c <= 'Z'; };
    std::string kept;
    for (std::size_t i = 0; i < opts.size();) {
      std::size_t skipTo = i;
      if (opts[i] == ':' && i + 1 < opts.size() && opts[i + 1] == '{') {
        const std::size_t close = opts.find('}', i + 2);
        skipTo = close == std::string::npos ? i : close + 1;
      } else if (opts[i] == ':' && i + 1 < opts.size() && capital(opts[i + 1])) {
        std::size_t end = i + 1;
        while (end < opts.size() && (capital(opts[end]) || opts[end] == ' '))
          ++end;
        while (opts[end - 1] == ' ')
          --end;
        skipTo = end - (i + 1) >= 2 ? end : i;
      } else if (opts.compare(i, 2, " [") == 0 && i + 2 < opts.size() && opts[i + 2] != '=') {
        const std::size_t close = opts.find(']', i + 3);
        skipTo = close == std::string::npos ? i : close + 1;
      }
      if (skipTo > i)
        i = skipTo;
      else
        kept += opts[i++];
    }
    return kept;
  }
};

} // namespace ymr::cli

#endif // YELMORA_TOOLS_HELPFORMATTER_H
