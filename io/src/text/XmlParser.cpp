// The expat wrapper: handlers that turn expat's callbacks into XmlHandler
// calls, stop the parse on the first fault and rethrow it outside expat, so
// that no exception ever crosses expat's C frames.
#include "text/XmlParser.h"

#include <yelmora/io/MessageText.h>

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace ymr::io::detail {

namespace {

// Splits expat's names: "URI\x01local" with a namespace, "local" without. The
// separator is a character XML forbids, so no URI holds it.
constexpr char SEPARATOR = '\x01';

XmlName splitName(const char* name) {
  const std::string_view whole(name);
  const std::size_t cut = whole.find(SEPARATOR);
  if (cut == std::string_view::npos)
    return {std::string_view(), whole};
  return {whole.substr(0, cut), whole.substr(cut + 1)};
}

XML_Parser handle(void* parser) {
  return static_cast<XML_Parser>(parser);
}

} // namespace

struct XmlParser::Callbacks {
  // Runs `work`, parking any exception and stopping the parser.
  template <typename Work>
  static void guarded(void* data, Work&& work) {
    auto* self = static_cast<XmlParser*>(data);
    if (self->error)
      return; // expat may still report an event or two after a stop
    try {
      work(*self);
    } catch (...) {
      self->error = std::current_exception();
      XML_StopParser(handle(self->parser), XML_FALSE);
    }
  }

  static void XMLCALL start(void* data, const XML_Char* name, const XML_Char** attributes) {
    guarded(data, [&](XmlParser& self) {
      if (self.externalSubset)
        XML_DefaultCurrent(handle(self.parser)); // the raw tag, to rawMarkup
      if (++self.depth > MAX_DEPTH)
        self.fail("elements nested more than " + std::to_string(MAX_DEPTH) + " deep");
      self.handler->start(splitName(name), attributes);
    });
  }

  static void XMLCALL end(void* data, const XML_Char*) {
    guarded(data, [&](XmlParser& self) {
      --self.depth;
      self.handler->end();
    });
  }

  static void XMLCALL text(void* data, const XML_Char* text, int length) {
    guarded(data, [&](XmlParser& self) {
      self.handler->text(std::string_view(text, static_cast<std::size_t>(length)));
    });
  }

  static void XMLCALL entity(void* data, const XML_Char* name, int, const XML_Char*, int,
                             const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    guarded(data, [&](XmlParser& self) {
      self.fail("malformed " + self.format + ": entity declarations are not supported (<!ENTITY " +
                shownText(name) + ">)");
    });
  }

  // A document with an external subset (never read) may name entities that
  // subset would declare; expat drops such a reference in an attribute value
  // without a word, so the raw start tags are searched for one.
  static void XMLCALL doctype(void* data, const XML_Char*, const XML_Char* systemId,
                              const XML_Char* publicId, int) {
    guarded(data, [&](XmlParser& self) {
      if (systemId != nullptr || publicId != nullptr) {
        self.externalSubset = true;
        XML_SetDefaultHandlerExpand(handle(self.parser), rawMarkup);
      }
    });
  }

  static void XMLCALL rawMarkup(void* data, const XML_Char* text, int length) {
    auto* self = static_cast<XmlParser*>(data);
    if (self->error || self->depth == 0 || length == 0 || text[0] != '<')
      return;
    const std::string_view tag(text, static_cast<std::size_t>(length));
    for (std::size_t at = tag.find('&'); at != std::string_view::npos; at = tag.find('&', at + 1)) {
      const std::size_t end = tag.find(';', at);
      const std::string_view name =
          tag.substr(at + 1, end == std::string_view::npos ? 0 : end - at - 1);
      if (name.empty() || name[0] == '#' || name == "amp" || name == "lt" || name == "gt" ||
          name == "quot" || name == "apos")
        continue;
      guarded(data, [&](XmlParser& parser) {
        parser.fail("malformed " + parser.format + ": reference to the undeclared entity &" +
                    shownText(name) + ";");
      });
      return;
    }
  }

  static void XMLCALL skippedEntity(void* data, const XML_Char* name, int) {
    guarded(data, [&](XmlParser& self) {
      self.fail("malformed " + self.format + ": reference to the undeclared entity &" +
                shownText(name) + ";");
    });
  }
};

XmlParser::XmlParser(const InputBuffer& input, std::string format)
    : input(input), format(std::move(format)), parser(XML_ParserCreateNS(nullptr, SEPARATOR)) {
  if (parser == nullptr)
    throw std::bad_alloc();
  XML_Parser p = handle(parser);
  XML_SetUserData(p, this);
  XML_SetElementHandler(p, Callbacks::start, Callbacks::end);
  XML_SetCharacterDataHandler(p, Callbacks::text);
  XML_SetEntityDeclHandler(p, Callbacks::entity);
  XML_SetSkippedEntityHandler(p, Callbacks::skippedEntity);
  XML_SetStartDoctypeDeclHandler(p, Callbacks::doctype);
  // The default, said out loud: parameter entities and external subsets are
  // never read, and no external entity handler is installed.
  XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlParser::~XmlParser() {
  XML_ParserFree(handle(parser));
}

void XmlParser::parse(XmlHandler& eventHandler, const ReadOptions& options) {
  handler = &eventHandler;
  XML_Parser p = handle(parser);
  std::string_view bytes = input.bytes();
  const std::size_t total = bytes.size();
  // Expat would count a byte-order mark as the first line's first
  // character; without it, the encoding it marks is said outright.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bytes.remove_prefix(3);
  } else if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    XML_SetEncoding(p, bytes[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE");
    bytes.remove_prefix(2);
  }
  std::size_t nextReport = options.progressStep;
  std::size_t done = 0;
  do {
    const std::size_t length = std::min(CHUNK, bytes.size() - done);
    const bool last = done + length == bytes.size();
    const XML_Status status =
        XML_Parse(p, bytes.data() + done, static_cast<int>(length), last ? XML_TRUE : XML_FALSE);
    if (error)
      std::rethrow_exception(error);
    if (status != XML_STATUS_OK) {
      const XML_Error code = XML_GetErrorCode(p);
      if (code == XML_ERROR_NO_MEMORY)
        throw std::bad_alloc();
      fail(position(), "malformed " + format + ": " + XML_ErrorString(code));
    }
    done += length;
    if (options.progress && done >= nextReport && !last) {
      options.progress(total - bytes.size() + done, total);
      nextReport = done + options.progressStep;
    }
  } while (done < bytes.size());
}

TextPosition XmlParser::position() const {
  XML_Parser p = handle(parser);
  return {static_cast<std::uint64_t>(XML_GetCurrentLineNumber(p)),
          static_cast<std::uint64_t>(XML_GetCurrentColumnNumber(p)) + 1};
}

void XmlParser::fail(TextPosition at, const std::string& what) const {
  throw InputError(input.name() + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
                   ": " + what);
}

const char* XmlParser::attribute(const char** attributes, std::string_view local) {
  // Compared in place: a strlen per attribute per lookup shows in profiles.
  for (; *attributes != nullptr; attributes += 2)
    if (std::strncmp(attributes[0], local.data(), local.size()) == 0 &&
        attributes[0][local.size()] == '\0')
      return attributes[1];
  return nullptr;
}

} // namespace ymr::io::detail
