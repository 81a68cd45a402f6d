// GML reading: one pass of a hand-written tokenizer over the bytes. Lists
// other than the graph, its nodes and its edges are skipped by counting
// brackets, so nesting costs a counter, never the stack.
#include "formats/FormatFunctions.h"

#include <yelmora/io/detail/LineScanner.h>

#include <yelmora/io/MessageText.h>
#include <yelmora/io/detail/GraphBuilder.h>
#include <yelmora/io/detail/LabelTable.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace ymr::io::detail {

namespace {

/// The deepest nesting of lists accepted; the graph list is depth 1.
constexpr std::size_t MAX_DEPTH = 1000;

enum class Kind { END, KEY, INTEGER, REAL, WORD, STRING, OPEN, CLOSE, BAD };

struct Token {
  Kind kind = Kind::END;
  /// The token's text; for a string, what stands between the quotes, not
  /// yet decoded.
  std::string_view text;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  /// A string holding '&' or '\\', which may start a character reference
  /// or an escaped quote.
  bool hasReference = false;
  /// What is wrong with a BAD token.
  const char* problem = nullptr;
};

inline bool isKeyStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

inline bool isKeyChar(char c) {
  return isKeyStart(c) || (c >= '0' && c <= '9');
}

inline bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

inline bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// Splits GML text into tokens and knows the line and column of each; never
// throws, so that the content test can use it on a cut head.
class Lexer {
public:
  Lexer(const char* begin, const char* end) : p(begin), end(end), lineStart(begin) {}

  Token next() {
    skipSpaceAndComments();
    Token token;
    token.line = line;
    token.column = static_cast<std::uint64_t>(p - lineStart) + 1;
    if (p == end)
      return token;
    const char* const start = p;
    const char c = *p;
    if (c == '[' || c == ']') {
      ++p;
      token.kind = c == '[' ? Kind::OPEN : Kind::CLOSE;
    } else if (c == '"') {
      const char* close = closingQuote(p + 1);
      if (close == nullptr) {
        token.kind = Kind::BAD;
        token.problem = "the string starting here is not closed";
        return token;
      }
      token.kind = Kind::STRING;
      token.text = std::string_view(p + 1, static_cast<std::size_t>(close - p - 1));
      token.hasReference = token.text.find_first_of("&\\") != std::string_view::npos;
      for (const char* q = p + 1; q < close; ++q) {
        q = static_cast<const char*>(std::memchr(q, '\n', static_cast<std::size_t>(close - q)));
        if (q == nullptr)
          break;
        ++line;
        lineStart = q + 1;
      }
      p = close + 1;
      return token;
    } else if (isKeyStart(c)) {
      while (p < end && isKeyChar(*p))
        ++p;
      token.kind = Kind::KEY;
    } else if (isDigit(c) || c == '+' || c == '-' || c == '.') {
      number(token);
    } else {
      ++p;
      token.kind = Kind::BAD;
      token.problem = "unexpected character";
    }
    token.text = std::string_view(start, static_cast<std::size_t>(p - start));
    if (token.kind != Kind::BAD && token.kind != Kind::OPEN && token.kind != Kind::CLOSE &&
        p < end && !isDelimiter(*p)) {
      while (p < end && !isDelimiter(*p))
        ++p;
      token.text = std::string_view(start, static_cast<std::size_t>(p - start));
      token.kind = Kind::BAD;
      token.problem = "malformed token";
    }
    return token;
  }

private:
  // The quote that ends the string starting at `q`, or null. graph-tool
  // writes a quote inside a string as \" (and a backslash as itself), where
  // networkx and igraph write references, so a quote after a backslash ends
  // the string only where these tools end a value: before a line end or the
  // end of the input.
  const char* closingQuote(const char* q) const {
    for (;;) {
      q = static_cast<const char*>(std::memchr(q, '"', static_cast<std::size_t>(end - q)));
      if (q == nullptr || q[-1] != '\\')
        return q;
      const char* after = q + 1;
      while (after < end && isSpace(*after))
        ++after;
      if (after == end || *after == '\n')
        return q;
      ++q;
    }
  }

  static bool isDelimiter(char c) {
    return isSpace(c) || c == '\n' || c == '[' || c == ']' || c == '"' || c == '#';
  }

  void skipSpaceAndComments() {
    while (p < end) {
      if (*p == '\n') {
        ++p;
        ++line;
        lineStart = p;
      } else if (isSpace(*p)) {
        ++p;
      } else if (*p == '#') {
        const char* eol =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        p = eol == nullptr ? end : eol;
      } else {
        return;
      }
    }
  }

  // [+-]digits[.digits][(e|E)[+-]digits], or a sign before a word (+INF).
  void number(Token& token) {
    if (*p == '+' || *p == '-') {
      ++p;
      if (p < end && isKeyStart(*p)) {
        while (p < end && isKeyChar(*p))
          ++p;
        token.kind = Kind::WORD;
        return;
      }
    }
    bool digits = false;
    bool real = false;
    while (p < end && isDigit(*p))
      ++p, digits = true;
    if (p < end && *p == '.') {
      ++p;
      real = true;
      while (p < end && isDigit(*p))
        ++p, digits = true;
    }
    if (digits && p < end && (*p == 'e' || *p == 'E')) {
      const char* q = p + 1;
      if (q < end && (*q == '+' || *q == '-'))
        ++q;
      if (q < end && isDigit(*q)) {
        while (q < end && isDigit(*q))
          ++q;
        p = q;
        real = true;
      }
    }
    if (!digits) {
      token.kind = Kind::BAD;
      token.problem = "malformed number";
      return;
    }
    token.kind = real ? Kind::REAL : Kind::INTEGER;
  }

  const char* p;
  const char* end;
  const char* lineStart;
  std::uint64_t line = 1;
};

bool isScalar(Kind kind) {
  return kind == Kind::KEY || kind == Kind::INTEGER || kind == Kind::REAL || kind == Kind::WORD ||
         kind == Kind::STRING;
}

void appendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The character a reference at the start of `text` ("&#233;", "&#xE9;",
// "&amp;") stands for, with its length; false when it is none, which leaves
// the text as it is.
bool reference(std::string_view text, std::uint32_t& code, std::size_t& length) {
  const std::size_t semicolon = text.find(';', 1);
  if (semicolon == std::string_view::npos || semicolon > 12)
    return false;
  const std::string_view body = text.substr(1, semicolon - 1);
  length = semicolon + 1;
  if (body.size() >= 2 && body[0] == '#') {
    const bool hex = body[1] == 'x' || body[1] == 'X';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty())
      return false;
    std::uint32_t value = 0;
    for (const char c : digits) {
      std::uint32_t digit;
      if (isDigit(c))
        digit = static_cast<std::uint32_t>(c - '0');
      else if (hex && c >= 'a' && c <= 'f')
        digit = static_cast<std::uint32_t>(c - 'a' + 10);
      else if (hex && c >= 'A' && c <= 'F')
        digit = static_cast<std::uint32_t>(c - 'A' + 10);
      else
        return false;
      value = value * (hex ? 16 : 10) + digit;
      if (value > 0x10FFFF)
        return false;
    }
    if (value >= 0xD800 && value <= 0xDFFF)
      return false;
    code = value;
    return true;
  }
  static const struct {
    std::string_view name;
    std::uint32_t code;
  } named[] = {{"amp", '&'}, {"quot", '"'}, {"lt", '<'}, {"gt", '>'}, {"apos", '\''}};
  for (const auto& entity : named) {
    if (body == entity.name) {
      code = entity.code;
      return true;
    }
  }
  return false;
}

// The text of a string: references decoded, and the \" of graph-tool.
std::string decodeReferences(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::uint32_t code;
    std::size_t length;
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
      out += '"';
      i += 2;
    } else if (text[i] == '&' && reference(text.substr(i), code, length)) {
      appendUtf8(out, code);
      i += length;
    } else {
      out += text[i++];
    }
  }
  return out;
}

class Reader {
public:
  Reader(const InputBuffer& input, const ReadOptions& options)
      : input(input), options(options), name(input.name()),
        labelKey(options.labelAttribute.empty()   ? std::string("label")
                 : options.labelAttribute == "id" ? std::string()
                                                  : options.labelAttribute),
        text(withoutBom(input.bytes())), lexer(text.data(), text.data() + text.size()) {}

  GraphInput read() {
    parsed.source = name;
    table.setInputSize(text.size());
    bool sawGraph = false;
    for (Token key = next(); key.kind != Kind::END; key = next()) {
      if (key.kind != Kind::KEY)
        fail(key, "expected a key, found " + quotedText(key.text));
      const Token value = next();
      if (key.text == "graph") {
        if (value.kind != Kind::OPEN)
          fail(value, "graph must be a list: graph [ ... ]");
        if (sawGraph)
          fail(key, "a second graph; only one graph per file is supported");
        sawGraph = true;
        readGraph(value);
      } else {
        skipValue(key, value, 0);
      }
    }
    if (!sawGraph)
      throw InputError(name + ": no graph [ ... ] in the file");
    resolveLaterEnds();
    if (options.progress)
      options.progress(input.bytes().size(), input.bytes().size());
    compactLabels();
    return buildGraph(std::move(parsed), options);
  }

private:
  static std::string_view withoutBom(std::string_view bytes) { return withoutByteOrderMark(bytes); }

  [[noreturn]] void fail(std::uint64_t line, std::uint64_t column, const std::string& what) const {
    throw InputError(name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                     what);
  }
  [[noreturn]] void fail(const Token& at, const std::string& what) const {
    fail(at.line, at.column, what);
  }

  Token next() {
    Token token = lexer.next();
    if (token.kind == Kind::BAD)
      fail(token, token.text.empty() ? std::string(token.problem)
                                     : std::string(token.problem) + ": " + quotedText(token.text));
    return token;
  }

  [[noreturn]] void unclosed(const Token& open) const {
    fail(open, "the list opened here is not closed");
  }

  // Skips the value of `key`; a list is skipped to its closing bracket.
  // `depth` is the nesting of the list that holds the key.
  void skipValue(const Token& key, const Token& value, std::size_t depth) {
    if (isScalar(value.kind))
      return;
    if (value.kind != Kind::OPEN)
      fail(value, "expected a value for " + quotedText(key.text) +
                      " (a number, a string or a list), found " +
                      (value.kind == Kind::END ? std::string("the end of the file")
                                               : quotedText(value.text)));
    std::vector<Token>& open = openLists;
    open.assign(1, value);
    checkDepth(value, depth + 1);
    while (!open.empty()) {
      const Token token = next();
      if (token.kind == Kind::CLOSE) {
        open.pop_back();
        continue;
      }
      if (token.kind == Kind::END)
        unclosed(open.back());
      if (token.kind != Kind::KEY)
        fail(token, "expected a key or ], found " + quotedText(token.text));
      const Token inner = next();
      if (inner.kind == Kind::OPEN) {
        checkDepth(inner, depth + open.size() + 1);
        open.push_back(inner);
      } else if (!isScalar(inner.kind)) {
        fail(inner, "expected a value for " + quotedText(token.text) +
                        " (a number, a string or a list), found " +
                        (inner.kind == Kind::END ? std::string("the end of the file")
                                                 : quotedText(inner.text)));
      }
    }
  }

  void checkDepth(const Token& at, std::size_t depth) const {
    if (depth > MAX_DEPTH)
      fail(at, "lists nested more than " + std::to_string(MAX_DEPTH) + " deep");
  }

  // The value of a key inside a node or an edge list: a scalar, else the
  // list is skipped and the value is empty.
  bool scalarOrSkip(const Token& key, Token& value, std::size_t depth) {
    value = next();
    if (isScalar(value.kind))
      return true;
    skipValue(key, value, depth);
    return false;
  }

  // The text of a scalar: strings decoded, numbers as written; integers in
  // their plain decimal form so that "+1" and "01" name node 1.
  std::string_view textOf(const Token& value) {
    if (value.kind == Kind::STRING) {
      if (!value.hasReference)
        return value.text;
      decoded.push_back(decodeReferences(value.text));
      return decoded.back();
    }
    if (value.kind == Kind::INTEGER && LabelTable::canonicalNumber(value.text) < 0) {
      std::string_view digits = value.text;
      const bool negative = digits[0] == '-';
      if (digits[0] == '+' || digits[0] == '-')
        digits.remove_prefix(1);
      while (digits.size() > 1 && digits[0] == '0')
        digits.remove_prefix(1);
      if (!negative || digits == "0")
        return digits;
      if (digits.size() + 1 == value.text.size())
        return value.text;
      decoded.push_back("-" + std::string(digits));
      return decoded.back();
    }
    return value.text;
  }

  void readGraph(const Token& open) {
    for (;;) {
      const Token key = next();
      if (key.kind == Kind::CLOSE)
        return;
      if (key.kind == Kind::END)
        unclosed(open);
      if (key.kind != Kind::KEY)
        fail(key, "expected a key or ], found " + quotedText(key.text));
      const Token value = next();
      if (key.text == "node" && value.kind == Kind::OPEN) {
        readNode(key, value);
      } else if (key.text == "edge" && value.kind == Kind::OPEN) {
        readEdge(key, value);
      } else if (key.text == "directed" && value.kind == Kind::INTEGER) {
        parsed.directed = value.text != "0";
      } else {
        skipValue(key, value, 1);
      }
      if (options.progress && lexerOffset(key) >= nextReport) {
        options.progress(lexerOffset(key), input.bytes().size());
        nextReport = lexerOffset(key) + options.progressStep;
      }
    }
  }

  std::size_t lexerOffset(const Token& token) const {
    return static_cast<std::size_t>(token.text.data() - input.bytes().data());
  }

  void readNode(const Token& start, const Token& open) {
    Token id, label, name;
    for (;;) {
      const Token key = next();
      if (key.kind == Kind::CLOSE)
        break;
      if (key.kind == Kind::END)
        unclosed(open);
      if (key.kind != Kind::KEY)
        fail(key, "expected a key or ], found " + quotedText(key.text));
      Token value;
      const bool scalar = scalarOrSkip(key, value, 2);
      if (key.text == "id") {
        if (!scalar)
          fail(value, "a node id must be a number or a string");
        if (id.kind != Kind::END)
          fail(key, "a node with a second id");
        id = value;
      } else if (scalar && !labelKey.empty() && key.text == labelKey && label.kind == Kind::END) {
        label = value;
      } else if (scalar && nameIsFallback && key.text == "name" && name.kind == Kind::END) {
        name = value;
      }
    }
    if (id.kind == Kind::END)
      fail(start, "a node without an id");
    const std::string_view idText = textOf(id);
    bool isNew = false;
    table.intern(idText, isNew);
    if (!isNew)
      fail(id, "duplicate node id " + quotedText(idText));
    if (table.size() > options.maxElements)
      fail(start, "more than " + std::to_string(options.maxElements) + " nodes");
    if (!labelKey.empty()) {
      names.push_back(label.kind == Kind::END ? std::string_view() : textOf(label));
      anyName = anyName || label.kind != Kind::END;
    }
    if (nameIsFallback) {
      fallbackNames.push_back(name.kind == Kind::END ? std::string_view() : textOf(name));
      anyFallback = anyFallback || name.kind != Kind::END;
    }
  }

  void readEdge(const Token& start, const Token& open) {
    Token ends[2];
    for (;;) {
      const Token key = next();
      if (key.kind == Kind::CLOSE)
        break;
      if (key.kind == Kind::END)
        unclosed(open);
      if (key.kind != Kind::KEY)
        fail(key, "expected a key or ], found " + quotedText(key.text));
      Token value;
      const bool scalar = scalarOrSkip(key, value, 2);
      const int side = key.text == "source" ? 0 : key.text == "target" ? 1 : -1;
      if (side < 0)
        continue;
      if (!scalar)
        fail(value, "an edge " + std::string(key.text) + " must be a number or a string");
      if (ends[side].kind != Kind::END)
        fail(key, "an edge with a second " + std::string(key.text));
      ends[side] = value;
    }
    for (int side = 0; side < 2; ++side)
      if (ends[side].kind == Kind::END)
        fail(start, std::string("an edge without a ") + (side == 0 ? "source" : "target"));
    if (parsed.edges.size() == options.maxElements)
      fail(start, "more than " + std::to_string(options.maxElements) + " edges");
    node pair[2];
    for (int side = 0; side < 2; ++side) {
      const std::string_view reference = textOf(ends[side]);
      const std::uint32_t index = table.find(reference);
      if (index == LabelTable::NONE)
        later.push_back({parsed.edges.size(), side, reference, ends[side].line, ends[side].column});
      pair[side] = node(index);
    }
    parsed.edges.emplace_back(pair[0], pair[1]);
  }

  // Edge ends that named a node declared after the edge.
  void resolveLaterEnds() {
    for (const LaterEnd& end : later) {
      const std::uint32_t index = table.find(end.reference);
      if (index == LabelTable::NONE)
        fail(end.line, end.column,
             std::string("edge ") + (end.side == 0 ? "source " : "target ") +
                 quotedText(end.reference) + " is not a declared node id");
      auto& pair = parsed.edges[end.edge];
      (end.side == 0 ? pair.first : pair.second) = node(index);
    }
    std::vector<LaterEnd>().swap(later);
  }

  // The ids and names move into one block of their own, so that the caller
  // can drop the input once the graph is built.
  void compactLabels() {
    parsed.ids = std::move(table.views());
    // Without any `label`, the `name` key igraph and gv2gml write names the
    // nodes.
    if (!anyName && anyFallback) {
      names = std::move(fallbackNames);
      anyName = true;
    }
    if (anyName)
      parsed.names = std::move(names);
    std::size_t total = 0;
    for (const std::string_view id : parsed.ids)
      total += id.size();
    for (const std::string_view label : parsed.names)
      total += label.size();
    auto block = std::make_shared<std::vector<char>>(total);
    char* next = block->data();
    auto move = [&next](std::string_view& view) {
      if (!view.empty())
        std::memcpy(next, view.data(), view.size());
      view = std::string_view(next, view.size());
      next += view.size();
    };
    for (std::string_view& id : parsed.ids)
      move(id);
    for (std::string_view& label : parsed.names)
      if (!label.empty())
        move(label);
    std::deque<std::string>().swap(decoded);
    parsed.storage = std::move(block);
  }

  struct LaterEnd {
    std::size_t edge;
    int side;
    std::string_view reference;
    std::uint64_t line;
    std::uint64_t column;
  };

  const InputBuffer& input;
  const ReadOptions& options;
  const std::string& name;
  // The key whose value names a node; empty when the ids are the labels.
  const std::string labelKey;
  const std::string_view text;
  Lexer lexer;
  LabelTable table;
  std::vector<std::string_view> names;
  bool anyName = false;
  // With no label attribute asked for: the `name` values, taken when no node
  // has a `label`.
  const bool nameIsFallback = options.labelAttribute.empty();
  std::vector<std::string_view> fallbackNames;
  bool anyFallback = false;
  std::vector<LaterEnd> later;
  // The open brackets of a skipped value still to be closed, for the message
  // on a missing one; kept to reuse its room.
  std::vector<Token> openLists;
  // Strings that needed decoding; their views stay valid as the deque grows.
  std::deque<std::string> decoded;
  std::size_t nextReport = options.progressStep;
  ParsedGraph parsed;
};

} // namespace

bool looksLikeGml(std::string_view head) {
  Lexer lexer(head.data(), head.data() + head.size());
  for (;;) {
    const Token key = lexer.next();
    if (key.kind != Kind::KEY)
      return false;
    const Token value = lexer.next();
    if (key.text == "graph")
      return value.kind == Kind::OPEN;
    if (!isScalar(value.kind))
      return false;
  }
}

GraphInput readGml(std::shared_ptr<const InputBuffer> input, const ReadOptions& options) {
  Reader reader(*input, options);
  return reader.read();
}

} // namespace ymr::io::detail
