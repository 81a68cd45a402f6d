// XmlParser: the streaming XML parser the XML graph readers share, with the
// limits that make hostile documents harmless.
#ifndef YELMORA_IO_SRC_XMLPARSER_H
#define YELMORA_IO_SRC_XMLPARSER_H

#include <yelmora/io/GraphInput.h>
#include <yelmora/io/InputBuffer.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace ymr::io::detail {

/// A 1-based line and column, counted in the document's characters (not
/// bytes), whatever its encoding.
struct TextPosition {
  std::uint64_t line = 1;
  std::uint64_t column = 1;
};

/// An element or attribute name: its namespace URI (empty for none) and its
/// local name.
struct XmlName {
  std::string_view space;
  std::string_view local;
};

/// What a reader does with the document's events. The views and pointers are
/// valid during the call only. A handler may throw; the parse stops and the
/// exception reaches the caller of XmlParser::parse.
class XmlHandler {
public:
  virtual ~XmlHandler() = default;
  /// `attributes` is expat's null-terminated array of name, value pairs;
  /// XmlParser::attribute finds one.
  virtual void start(const XmlName& name, const char** attributes) = 0;
  virtual void end() = 0;
  /// Character data, in as many pieces as the parser likes.
  virtual void text(std::string_view text) = 0;
};

/// Parses one document with expat, namespaces resolved, in chunks over the
/// input's bytes (UTF-8 or UTF-16 with a byte-order mark, or as the
/// declaration says; a UTF-8 byte-order mark is skipped).
///
/// Refused with InputError "FILE:LINE:COLUMN: malformed FORMAT: ...":
/// anything that is not well-formed XML (forbidden characters, raw or as
/// character references, included), entity declarations (a DOCTYPE's
/// internal subset may not declare any, so no expansion bombs) and references
/// to undeclared entities; elements nested deeper than MAX_DEPTH. External
/// entities and DTDs are never loaded. Memory: expat's buffer of one chunk
/// plus the open elements.
class XmlParser {
public:
  static constexpr std::size_t MAX_DEPTH = 10000;
  /// Bytes handed to expat at a time.
  static constexpr std::size_t CHUNK = std::size_t{1} << 20;

  /// `format` names the format in messages ("GraphML").
  XmlParser(const InputBuffer& input, std::string format);
  ~XmlParser();
  XmlParser(const XmlParser&) = delete;
  XmlParser& operator=(const XmlParser&) = delete;

  /// Parses the whole input, calling `handler`, and `options.progress` every
  /// `options.progressStep` bytes. Callable once.
  void parse(XmlHandler& handler, const ReadOptions& options);

  /// Where the current event (an element's '<') starts.
  TextPosition position() const;
  /// InputError "FILE:LINE:COLUMN: what".
  [[noreturn]] void fail(TextPosition at, const std::string& what) const;
  /// The same at the current event.
  [[noreturn]] void fail(const std::string& what) const { fail(position(), what); }

  /// The value of the attribute without a namespace called `local`, or null.
  static const char* attribute(const char** attributes, std::string_view local);

private:
  struct Callbacks;

  const InputBuffer& input;
  std::string format;
  void* parser;
  XmlHandler* handler = nullptr;
  std::exception_ptr error;
  std::size_t depth = 0;
  bool externalSubset = false;
};

} // namespace ymr::io::detail

#endif // YELMORA_IO_SRC_XMLPARSER_H
