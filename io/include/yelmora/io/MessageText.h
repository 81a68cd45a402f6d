// MessageText: input text quoted in a message, made safe for a terminal.
#ifndef YELMORA_IO_MESSAGETEXT_H
#define YELMORA_IO_MESSAGETEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace ymr::io {

/// The most characters of input a message quotes.
constexpr std::size_t MESSAGE_QUOTE_LIMIT = 60;

/// `text` for a message: control characters (C0, DEL, C1) and bytes that are
/// not UTF-8 as \xNN, a backslash as \\, cut after MESSAGE_QUOTE_LIMIT
/// characters with "..." so that a file can neither drive the terminal nor
/// flood it. Every message that quotes input goes through this.
std::string shownText(std::string_view text);

/// shownText(text) between double quotes.
inline std::string quotedText(std::string_view text) {
  return "\"" + shownText(text) + "\"";
}

/// A whole message line made safe for a terminal, as shownText() makes input
/// text, but neither cut nor with backslashes doubled, so that parts already
/// shown by shownText() read the same: control characters (line breaks too)
/// and bytes that are not UTF-8 as \xNN. For file names and the messages of
/// plug-ins and libraries, which reach a message without being quoted.
std::string safeLine(std::string_view text);

} // namespace ymr::io

#endif // YELMORA_IO_MESSAGETEXT_H
