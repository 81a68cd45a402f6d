// LineFields: small helpers of the line readers of numbered formats (DIMACS,
// METIS, LEDA, matrices): blank-separated words and whole decimal numbers.
#ifndef YELMORA_IO_SRC_LINEFIELDS_H
#define YELMORA_IO_SRC_LINEFIELDS_H

#include "formats/NamedLineReader.h"

#include <charconv>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ymr::io::detail {

/// The blank-separated words of `line`.
inline std::vector<std::string_view> wordsOfLine(std::string_view line) {
  std::vector<std::string_view> words;
  BlankTokens tokens(line);
  for (std::string_view word; tokens.next(word);)
    words.push_back(word);
  return words;
}

/// `word` as an unsigned whole number; false when it is not one.
inline bool wholeNumber(std::string_view word, std::uint64_t& value) {
  const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
  return result.ec == std::errc() && result.ptr == word.data() + word.size();
}

/// Whether `line` is blank.
inline bool isBlankLine(std::string_view line) {
  for (const char c : line)
    if (!isBlank(c))
      return false;
  return true;
}

/// `line` without its blanks at both ends.
inline std::string_view trimmed(std::string_view line) {
  while (!line.empty() && isBlank(line.front()))
    line.remove_prefix(1);
  while (!line.empty() && isBlank(line.back()))
    line.remove_suffix(1);
  return line;
}

/// The complete lines of a detection head (the last, cut short, dropped
/// unless the head ends with a line end), without CRs at their ends.
inline std::vector<std::string_view> headLines(std::string_view head) {
  std::vector<std::string_view> lines;
  std::size_t p = 0;
  while (p < head.size()) {
    const std::size_t eol = head.find('\n', p);
    if (eol == std::string_view::npos)
      break;
    std::string_view line = head.substr(p, eol - p);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    lines.push_back(line);
    p = eol + 1;
  }
  return lines;
}

} // namespace ymr::io::detail

#endif // YELMORA_IO_SRC_LINEFIELDS_H
