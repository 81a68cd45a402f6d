// Escapes and refusals shared by the result writers.
#include "TextOutput.h"

#include <yelmora/io/MessageText.h>
#include <yelmora/io/ResultWriter.h>

#include <cmath>
#include <cstdio>

namespace ymr::io {

// Escapes text for JSON and XML, spells doubles for XML, and throws OutputError for text a format
// cannot hold. The escapers append to the caller's ChunkWriter and refuse nothing themselves, so
// the checks have to run first. Both XML checks test for UTF-8 before looking for forbidden
// characters; checkXmlLabel reports through refuseLabel, while checkXmlText words its own message.
OutputSink::~OutputSink() = default;

} // namespace ymr::io

namespace ymr::io::detail {

void refuseLabel(std::string_view label, const char* why) {
  std::string shown;
  for (const char c : label.substr(0, 40)) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and would be
    // escaped as if they were control characters.
    if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
      shown += escaped;
    } else {
      shown += c;
    }
  }
  throw OutputError("node label \"" + shown + (label.size() > 40 ? "...\"" : "\"") + " " + why);
}

void jsonString(ChunkWriter& out, std::string_view text) {
  out.put('"');
  for (const char c : text) {
    switch (c) {
    case '"':
      out.put("\\\"");
      break;
    case '\\':
      out.put("\\\\");
      break;
    case '\n':
      out.put("\\n");
      break;
    case '\r':
      out.put("\\r");
      break;
    case '\t':
      out.put("\\t");
      break;
    default:
      if (static_cast<unsigned char>(c) < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
        out.put(escaped);
      } else {
        out.put(c);
      }
    }
  }
  out.put('"');
}

// Apostrophes pass through unescaped, so an attribute value written with this must be delimited by
// double quotes.
void xmlText(ChunkWriter& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
    case '&':
      out.put("&amp;");
      break;
    case '<':
      out.put("&lt;");
      break;
    case '>':
      out.put("&gt;");
      break;
    case '"':
      out.put("&quot;");
      break;
    case '\t':
      out.put("&#9;");
      break;
    case '\n':
      out.put("&#10;");
      break;
    case '\r':
      out.put("&#13;");
      break;
    default:
      out.put(c);
    }
  }
}

void xmlDouble(ChunkWriter& out, double v) {
  if (std::isnan(v))
    out.put("NaN");
  else if (std::isinf(v))
    out.put(v > 0 ? "INF" : "-INF");
  else
    out.value(v);
}

void checkXmlLabel(std::string_view label, const char* format) {
  if (!isValidUtf8(label))
    refuseLabel(label,
                (std::string("is not valid UTF-8, which ") + format + " output needs").c_str());
  // The scan goes byte by byte, which works because bytes below 0x20 never occur inside a
  // multi-byte UTF-8 sequence.
  for (std::size_t i = 0; i < label.size(); ++i) {
    const auto c = static_cast<unsigned char>(label[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
      refuseLabel(label, "holds a control character, which XML cannot hold");
    // U+FFFE and U+FFFF: EF BF BE, EF BF BF.
    if (c == 0xEF && i + 2 < label.size() && static_cast<unsigned char>(label[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(label[i + 2]) & 0xFE) == 0xBE)
      refuseLabel(label, "holds U+FFFE or U+FFFF, which XML cannot hold");
  }
}

void checkXmlText(std::string_view text, const std::string& what, const char* format) {
  const char* why = nullptr;
  if (!isValidUtf8(text))
    why = "is not valid UTF-8, which the output needs";
  // The loop stops at the first reason found, and does not run at all when the text already failed
  // the UTF-8 test, so the message gives the earliest problem.
  for (std::size_t i = 0; i < text.size() && why == nullptr; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
      why = "holds a control character, which XML cannot hold";
    else if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
             (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE)
      why = "holds U+FFFE or U+FFFF, which XML cannot hold";
  }
  if (why != nullptr)
    throw OutputError(what + " " + quotedText(text) + " " + why + " (" + format + " output)");
}

} // namespace ymr::io::detail
