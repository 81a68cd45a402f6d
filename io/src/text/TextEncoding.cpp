// Text encodings and line ends that readers convert before reading lines.
#include <yelmora/io/detail/TextEncoding.h>

#include <yelmora/io/InputBuffer.h>

#include <algorithm>
#include <cstdint>

namespace ymr::io::detail {

namespace {

// How far hasCrLineEnds looks for an LF.
constexpr std::size_t CR_LOOK = std::size_t{1} << 16;

} // namespace

bool hasUtf16Mark(std::string_view bytes) {
  return bytes.size() >= 2 &&
         ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

namespace {

// Expects a code point up to U+10FFFF that is no surrogate; utf16ToUtf8 sees to that before
// calling. U+20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

} // namespace

// Call only when hasUtf16Mark holds: the first byte picks the byte order and two bytes are dropped
// unchecked.
std::string utf16ToUtf8(std::string_view bytes, const std::string& name) {
  const bool little = bytes[0] == '\xFF';
  bytes.remove_prefix(2);
  if (bytes.size() % 2 != 0)
    throw InputError(name + ": UTF-16 text with an odd number of bytes");
  std::string out;
  // One byte per unit is exact for ASCII; other text makes the string grow.
  out.reserve(bytes.size() / 2);
  auto unit = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]),
               b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<std::uint32_t>(little ? a | (b << 8) : (a << 8) | b);
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    std::uint32_t c = unit(i);
    // The bound asks for a whole second unit, so a high surrogate at the very end falls through to
    // the refusal below.
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
      const std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    // A joined pair is at least 0x10000 by now, so a value still in this range had no partner. The
    // reported offset adds back the two bytes of the mark.
    if (c >= 0xD800 && c < 0xE000)
      throw InputError(name + ": UTF-16 text with a lone surrogate at byte " +
                       std::to_string(i + 2));
    appendUtf8(out, c);
  }
  return out;
}

bool hasCrLineEnds(std::string_view text) {
  // No LF at all as far as a line can reasonably go, and a CR: a CR alone
  // in a quoted label of a text with LF line ends does not make the text one
  // of CR line ends.
  const std::string_view start = text.substr(0, CR_LOOK);
  return start.find('\n') == std::string_view::npos && start.find('\r') != std::string_view::npos;
}

// Replaces in place, so the length stays the same. A CR before an LF is kept: "a\rb\r\n" becomes
// "a\nb\r\n".
std::string withLfLineEnds(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i)
    if (out[i] == '\r' && (i + 1 == out.size() || out[i + 1] != '\n'))
      out[i] = '\n';
  return out;
}

// The result views either `bytes` or `converted`, so both must outlive it and `converted` must not
// change meanwhile. It is written only when a conversion is needed.
std::string_view readableText(std::string_view bytes, const std::string& name,
                              std::string& converted) {
  std::string_view text = bytes;
  if (hasUtf16Mark(text)) {
    converted = utf16ToUtf8(text, name);
    text = converted;
  } else if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    text.remove_prefix(3);
  }
  if (hasCrLineEnds(text)) {
    // `text` may already view `converted`; the new string is built in full before the assignment
    // replaces the old one.
    converted = withLfLineEnds(text);
    text = converted;
  }
  return text;
}

void refuseNulInLabels(const std::vector<std::string_view>& labels, std::string_view text,
                       const std::string& name) {
  for (const std::string_view label : labels)
    if (label.find('\0') != std::string_view::npos)
      refuseNulInLabel(text, name);
}

void refuseNulInLabel(std::string_view text, const std::string& name) {
  // Without a NUL, find() gives npos; the minimum keeps the count within the text.
  const std::size_t at = std::min(text.find('\0'), text.size());
  const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n');
  throw InputError(name + ":" + std::to_string(line) +
                   ": a NUL byte in a label; a text file holds none (binary data?)");
}

} // namespace ymr::io::detail
