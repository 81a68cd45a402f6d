// The row rules of an edge list: how its first row decides the layout and the
// end columns, and the parts of the row scanner that are not on its hot path.
// Both the single-pass reader and the readers of byte ranges use them.
#include <yelmora/io/EdgeListLines.h>

#include "formats/EdgeListRows.h"

#include <yelmora/io/MessageText.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ymr::io {

namespace edgelist {

namespace {

constexpr std::size_t NO_COLUMN = static_cast<std::size_t>(-1);

constexpr std::pair<std::string_view, std::string_view> KNOWN_PAIRS[] = {
    {"source", "target"}, {"from", "to"}, {"src", "dst"}, {"u", "v"}, {"node1", "node2"}};
constexpr const char* KNOWN_PAIR_NAMES = "source/target, from/to, src/dst, u/v, node1/node2";

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    const auto lowerX = x >= 'A' && x <= 'Z' ? x + 32 : x;
    const auto lowerY = y >= 'A' && y <= 'Z' ? y + 32 : y;
    if (lowerX != lowerY)
      return false;
  }
  return true;
}

} // namespace

std::string Place::prefix() const {
  return name + ":" + std::to_string(line) + ": ";
}

void Place::fail(const std::string& what) const {
  throw InputError(prefix() + what);
}

// Columns count characters, not bytes.
void Place::fail(const char* at, const std::string& what) const {
  std::size_t column = 1;
  for (const char* c = lineBegin; c < at; ++c)
    column += (static_cast<unsigned char>(*c) & 0xC0) != 0x80;
  throw InputError(name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what);
}

void FieldCursor::nextQuoted(Field& field, const Place& place) {
  const char* open = p++;
  for (const char* from = p;;) {
    const auto* quote =
        static_cast<const char*>(std::memchr(from, '"', static_cast<std::size_t>(end - from)));
    if (quote == nullptr)
      place.fail(open, "a quoted field is not closed on its line");
    if (quote + 1 < end && quote[1] == '"') {
      field.escaped = true;
      from = quote + 2;
      continue;
    }
    field.text = std::string_view(p, static_cast<std::size_t>(quote - p));
    p = quote + 1;
    break;
  }
  while (p < end && isBlank(*p))
    ++p;
  if (p < end && *p != ',')
    place.fail(p, "text after the closing quote of a field: " +
                      quotedText(std::string_view(p, static_cast<std::size_t>(end - p))));
}

std::string unescaped(const Field& field) {
  if (!field.escaped)
    return std::string(field.text);
  std::string text;
  text.reserve(field.text.size());
  for (std::size_t i = 0; i < field.text.size(); ++i) {
    text += field.text[i];
    if (field.text[i] == '"')
      ++i; // the second quote of a pair
  }
  return text;
}

Foreign foreignLine(const char* q, const char* last) {
  const char first = *q;
  if (first == '<' && q + 1 < last) {
    const char c = q[1];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '?' || c == '!' ||
        c == '/')
      return {"an XML tag", "graphml"};
  }
  auto alone = [&](const char* at) {
    return (at == q || isSeparator(at[-1])) && (at + 1 == last || isSeparator(at[1]));
  };
  for (const char* at : {q, last - 1}) {
    if ((*at == '[' || *at == ']') && alone(at))
      return {"a GML bracket", "gml"};
    if ((*at == '{' || *at == '}') && alone(at))
      return {"a DOT brace", "dot"};
  }
  if (first == '*') {
    const std::string_view token(q, static_cast<std::size_t>(skipToken(q, last) - q));
    for (const std::string_view section :
         {"*network", "*vertices", "*arcs", "*edges", "*arcslist", "*edgeslist", "*matrix"})
      if (equalsIgnoringCase(token, section))
        return {"a Pajek section", "pajek"};
  }
  return {};
}

[[noreturn]] void refuseLine(const Place& place, const Foreign& foreign, const char* q,
                             const char* last) {
  place.fail(std::string("this line is not an edge list's (") + foreign.what + ": " +
             quotedText(std::string_view(q, static_cast<std::size_t>(last - q))) +
             "); if the file is in another format, name it with --input-format, e.g. "
             "--input-format " +
             foreign.format);
}

namespace {

// The two end columns and how the first row is read.
struct Shape {
  Layout layout = Layout::BLANKS;
  std::size_t first = 0, second = 1;
  bool headerRow = false;
};

std::string listOf(const std::vector<std::string>& names) {
  constexpr std::size_t SHOWN = 12;
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < SHOWN; ++i)
    text += (i == 0 ? "" : ", ") + (names[i].empty() ? std::string("\"\"") : shownText(names[i]));
  if (names.size() > SHOWN)
    text += ", ... (" + std::to_string(names.size()) + " in all)";
  return text;
}

// In a whitespace-separated table a row cannot begin with an empty field,
// except that a first row starting with a tab over rows that do not is the
// header of an unnamed index column (pandas to_csv with sep="\t").
bool nextRowIsIndented(const char* p, const char* end) {
  while (p < end) {
    const auto* eol =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (eol == nullptr)
      eol = end;
    const char* q = skipSeparators(p, eol);
    if (q != eol && *q != '#' && *q != '%')
      return isBlank(*p);
    p = eol == end ? end : eol + 1;
  }
  return true;
}

// Decides the layout, the end columns and whether the first row (from
// `lineBegin` to `eol`) is a header; `rest` is where the next line starts.
Shape shapeOf(const Place& place, const char* lineBegin, const char* eol, const char* rest,
              const char* end, const ReadOptions& options) {
  Shape shape;
  shape.layout = std::memchr(lineBegin, ',', static_cast<std::size_t>(eol - lineBegin)) != nullptr
                     ? Layout::COMMAS
                     : Layout::BLANKS;
  std::vector<std::string> names;
  if (options.header != HeaderRow::NO && shape.layout == Layout::BLANKS && *lineBegin == '\t' &&
      !nextRowIsIndented(rest, end))
    names.emplace_back();
  FieldCursor cursor(lineBegin, fieldsEnd(lineBegin, eol, shape.layout), shape.layout);
  for (Field field; cursor.next(field, place);)
    names.push_back(unescaped(field));

  // Each --columns entry as a position, or NO_COLUMN with its name to find.
  std::size_t wanted[2] = {NO_COLUMN, NO_COLUMN};
  bool byName = false;
  for (std::size_t i = 0; i < options.columns.size(); ++i) {
    const std::string& column = options.columns[i];
    const bool isNumber =
        !column.empty() && column.size() <= 9 &&
        std::all_of(column.begin(), column.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!isNumber) {
      byName = true;
      continue;
    }
    wanted[i] = std::stoul(column);
    if (wanted[i] == 0)
      place.fail("--columns counts columns from 1; 0 names none");
    --wanted[i];
  }
  if (byName && options.header == HeaderRow::NO)
    place.fail("--columns names a column, but with --no-header no row names the columns; give "
               "the columns by number");

  const bool emptyFirst = !names.empty() && names[0].empty();
  auto find = [&](std::string_view name, bool exact) {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (exact ? names[i] == name : equalsIgnoringCase(names[i], name))
        return i;
    return NO_COLUMN;
  };
  std::size_t pair[2] = {NO_COLUMN, NO_COLUMN};
  for (const auto& [a, b] : KNOWN_PAIRS) {
    pair[0] = find(a, false);
    pair[1] = find(b, false);
    if (pair[0] != NO_COLUMN && pair[1] != NO_COLUMN)
      break;
    pair[0] = pair[1] = NO_COLUMN;
  }
  const bool knownPair = pair[0] != NO_COLUMN;

  if (options.header != HeaderRow::NO &&
      (options.header == HeaderRow::YES || byName || knownPair || emptyFirst)) {
    shape.headerRow = true;
    const char* how = options.header == HeaderRow::YES ? "the first row is a header"
                                                       : "the first row looks "
                                                         "like a header";
    if (!options.columns.empty()) {
      for (std::size_t i = 0; i < 2; ++i) {
        if (wanted[i] != NO_COLUMN)
          continue;
        wanted[i] = find(options.columns[i], true);
        if (wanted[i] == NO_COLUMN)
          wanted[i] = find(options.columns[i], false);
        if (wanted[i] == NO_COLUMN)
          place.fail("the first row names no column " + quotedText(options.columns[i]) +
                     " (names: " + listOf(names) + ")");
      }
      shape.first = wanted[0];
      shape.second = wanted[1];
    } else if (knownPair) {
      shape.first = pair[0];
      shape.second = pair[1];
    } else if (names.size() - (emptyFirst ? 1 : 0) == 2) {
      shape.first = emptyFirst ? 1 : 0;
      shape.second = shape.first + 1;
    } else {
      place.fail(std::string(how) + " (names: " + listOf(names) +
                 ") but names no pair of edge columns (" + KNOWN_PAIR_NAMES +
                 "); use --columns A,B or --no-header");
    }
  } else if (!options.columns.empty()) {
    shape.first = wanted[0];
    shape.second = wanted[1];
  }
  if (shape.first == shape.second)
    place.fail("--columns picks the same column twice (column " + std::to_string(shape.first + 1) +
               ")");
  const std::size_t widest = std::max(shape.first, shape.second);
  if (!options.columns.empty() && widest >= names.size())
    place.fail("--columns asks for column " + std::to_string(widest + 1) +
               " but the first row has " + std::to_string(names.size()));
  if (shape.headerRow && options.notice) {
    std::string text = place.prefix() + "the first row was taken as a header; edges join columns " +
                       quotedText(names[shape.first]) + " and " + quotedText(names[shape.second]);
    if (emptyFirst && shape.first != 0 && shape.second != 0)
      text += "; the unnamed first column (an index) is skipped";
    if (options.header == HeaderRow::AUTO)
      text += "; --no-header reads it as an edge";
    options.notice(text);
  }
  return shape;
}

} // namespace

} // namespace edgelist

using namespace edgelist;

EdgeListShape edgeListShape(std::string_view text, const std::string& name,
                            const ReadOptions& options) {
  if (!options.columns.empty() && options.columns.size() != 2)
    throw std::invalid_argument("edgeListShape: columns must hold two entries or none");
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  Place place{name};
  EdgeListShape result;
  result.rowsOffset = text.size();
  std::uint64_t line = 0;
  for (const char* p = begin; p < end;) {
    ++line;
    const char* eol =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (eol == nullptr)
      eol = end;
    const char* const lineBegin = p;
    const char* q = skipSeparators(p, eol);
    p = eol == end ? end : eol + 1;
    if (q == eol || *q == '#' || *q == '%')
      continue;
    checkLine(place, lineBegin, q, eol, line);
    place.line = line;
    place.lineBegin = lineBegin;
    const Shape shape = shapeOf(place, lineBegin, eol, p, end, options);
    result.commas = shape.layout == Layout::COMMAS;
    result.first = shape.first;
    result.second = shape.second;
    if (shape.headerRow) {
      result.rowsOffset = static_cast<std::size_t>(p - begin);
      result.linesBefore = line;
    } else {
      result.rowsOffset = static_cast<std::size_t>(lineBegin - begin);
      result.linesBefore = line - 1;
    }
    break;
  }
  return result;
}

void readEdgeListRows(std::string_view text, std::size_t from, std::size_t to,
                      std::uint64_t firstLine, const EdgeListShape& shape, const std::string& name,
                      std::deque<std::string>& unquoted, EdgeListRowSink& sink) {
  if (to <= shape.rowsOffset)
    return;
  std::uint64_t line = firstLine - 1;
  if (from < shape.rowsOffset) {
    from = shape.rowsOffset;
    line = shape.linesBefore;
  }
  scanRows(text, from, to, line, shape, name, unquoted,
           [&sink](std::string_view first, std::string_view second, std::uint64_t at, const char*) {
             sink.row(first, second, at);
           });
}

} // namespace ymr::io
