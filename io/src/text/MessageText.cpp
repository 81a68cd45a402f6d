// Escaping input for messages.
#include <yelmora/io/MessageText.h>

#include <cstdio>

namespace ymr::io {

namespace {

// The length of the UTF-8 character at the start of `text`, 0 when it is not one.
std::size_t utf8Length(std::string_view text) {
  // The caller passes at least one byte; text[0] is read unchecked.
  const auto c = static_cast<unsigned char>(text[0]);
  std::size_t length;
  unsigned code;
  unsigned minimum;
  if (c < 0x80)
    return 1;
  if ((c & 0xE0) == 0xC0)
    length = 2, code = c & 0x1F, minimum = 0x80;
  else if ((c & 0xF0) == 0xE0)
    length = 3, code = c & 0x0F, minimum = 0x800;
  else if ((c & 0xF8) == 0xF0)
    length = 4, code = c & 0x07, minimum = 0x10000;
  else
    return 0;
  if (text.size() < length)
    return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80)
      return 0;
    code = (code << 6) | (next & 0x3F);
  }
  // `minimum` turns away overlong forms: C0 AF decodes to 0x2F, below 0x80. Surrogate halves and
  // values past U+10FFFF are no characters either.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  // C1 controls (U+0080..U+009F) act on terminals too.
  if (code < 0xA0)
    return 0;
  return length;
}

void escapeByte(std::string& out, unsigned char c) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
  out += escaped;
}

} // namespace

// Quotes at most MESSAGE_QUOTE_LIMIT characters of input, with control bytes and malformed UTF-8
// spelled as \xNN.
std::string shownText(std::string_view text) {
  std::string out;
  std::size_t characters = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    // Tested only while input remains, so a text of exactly the limit gets no dots.
    if (characters == MESSAGE_QUOTE_LIMIT) {
      out += "...";
      break;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    // Doubled, so that a backslash in the input cannot be mistaken for the start of an escape.
    if (c == '\\') {
      out += "\\\\";
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      escapeByte(out, c);
      ++i;
    } else {
      const std::size_t length = utf8Length(text.substr(i));
      // Only one byte is given up and decoding resumes at the next: C3 41 becomes \xc3 followed by
      // A.
      if (length == 0) {
        escapeByte(out, c);
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
    }
    // An escape counts as one character, though it adds up to four to the output.
    ++characters;
  }
  return out;
}

// Unlike shownText, this neither cuts the text nor doubles backslashes, so an escape here looks
// the same as one typed in the input.
std::string safeLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x20 || c == 0x7F ? 0 : utf8Length(text.substr(i));
    if (length == 0) {
      escapeByte(out, c);
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

} // namespace ymr::io
