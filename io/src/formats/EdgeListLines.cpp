// The row rules of an edge list: how its first row decides the layout and the
// end columns, and the parts of the row scanner that are not on its hot path.
// Both the single-pass reader and the readers of byte ranges use them.
#include <yelmora/io/EdgeListLines.h>

#include "formats/EdgeListRows.h"

#include <yelmora/io/MessageText.h>
#include <yelmora/io/OptionNames.h>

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
  field.quoted = true;
  const bool backslashes = layout == Layout::QUOTED_BLANKS;
  for (const char* from = p;;) {
    const auto* quote =
        static_cast<const char*>(std::memchr(from, '"', static_cast<std::size_t>(end - from)));
    if (quote == nullptr)
      place.fail(open, "a quoted field is not closed on its line");
    // R escapes a quote in a quoted field with a backslash.
    if (backslashes && quote > p && quote[-1] == '\\') {
      std::size_t slashes = 0;
      for (const char* b = quote - 1; b >= p && *b == '\\'; --b)
        ++slashes;
      if (slashes % 2 == 1) {
        field.escaped = true;
        from = quote + 1;
        continue;
      }
    }
    if (quote + 1 < end && quote[1] == '"') {
      field.escaped = true;
      from = quote + 2;
      continue;
    }
    field.text = std::string_view(p, static_cast<std::size_t>(quote - p));
    p = quote + 1;
    break;
  }
  if (layout != Layout::DELIMITED) {
    if (p < end && !isSeparator(*p))
      place.fail(p, "text after the closing quote of a field: " +
                        quotedText(std::string_view(p, static_cast<std::size_t>(end - p))));
    return;
  }
  const char* const closed = p;
  while (p < end && isBlank(*p))
    ++p;
  if (p < end && *p == '#' && p > closed) {
    p = end; // a comment after the field
    return;
  }
  if (p < end && *p != delimiter)
    place.fail(p, "text after the closing quote of a field: " +
                      quotedText(std::string_view(p, static_cast<std::size_t>(end - p))));
}

std::string unescaped(const Field& field, Layout layout) {
  if (!field.escaped)
    return std::string(field.text);
  std::string text;
  text.reserve(field.text.size());
  const std::string_view in = field.text;
  for (std::size_t i = 0; i < in.size(); ++i) {
    // The second quote of a pair, or the quote after R's backslash.
    if (in[i] == '"' ||
        (layout == Layout::QUOTED_BLANKS && in[i] == '\\' && i + 1 < in.size() && in[i + 1] == '"'))
      ++i;
    text += in[i];
  }
  return text;
}

// " (name the format with --input-format; --input-format edgelist READS)" in
// the running program's own option names, or nothing when it has no format
// option.
std::string formatHint(const char* reads) {
  const std::string option = optionName("--input-format");
  if (option.empty())
    return std::string();
  return " (name the format with " + option + "; " + optionName("--input-format", "edgelist") +
         " " + reads + ")";
}

void refuseMixedRow(const Place& place, std::string_view field, char delimiter) {
  const char* name = delimiter == '\t' ? "tab" : delimiter == ';' ? "semicolon" : "comma";
  place.fail(std::string("is not an edge list: line ") + std::to_string(place.line) +
             " is one field, " + quotedText(field) + ", in a " + name + "-separated table" +
             formatHint("reads it as it is"));
}

void refuseFieldCount(const Place& place, std::size_t count, std::size_t expected) {
  place.fail("is not an edge list: line " + std::to_string(place.line) + " has " +
             std::to_string(count) + " fields where the earlier lines have " +
             std::to_string(expected) + formatHint("reads the first two fields of every row"));
}

Foreign foreignLine(const char* q, const char* last, char delimiter) {
  const char first = *q;
  // A label like "<x>" in a field of a delimited table is no tag.
  const bool delimited =
      delimiter != 0 && std::memchr(q, delimiter, static_cast<std::size_t>(last - q)) != nullptr;
  if (first == '<' && q + 1 < last && !delimited) {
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
  const std::string naming = optionName("--input-format", foreign.format);
  place.fail(std::string("this line is not an edge list's (") + foreign.what + ": " +
             quotedText(std::string_view(q, static_cast<std::size_t>(last - q))) + ")" +
             (naming.empty() ? std::string()
                             : "; if the file is in another format, name it with " +
                                   optionName("--input-format") + ", e.g. " + naming));
}

namespace {

// The two end columns and how the first row is read.
struct Shape {
  Layout layout = Layout::BLANKS;
  char delimiter = 0;
  std::size_t first = 0, second = 1;
  bool headerRow = false;
  bool quoted = false;   ///< a field of the first row is quoted
  std::size_t names = 0; ///< fields of the first row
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

// The next line from `p` that is not blank or a comment: its start and end,
// or {end, end}.
std::pair<const char*, const char*> nextRow(const char* p, const char* end) {
  while (p < end) {
    const auto* eol =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (eol == nullptr)
      eol = end;
    const char* q = skipSeparators(p, eol);
    if (q != eol && *q != '#' && *q != '%')
      return {p, eol};
    p = eol == end ? end : eol + 1;
  }
  return {end, end};
}

// The layout the first row sets, as a sniffer of delimiters decides it: a tab
// makes a tab-separated table (unless every row is indented by one), else the
// more frequent of ';' and ',' outside quotes ends the fields, else runs of
// blanks, with quotes when a field of the row is quoted.
void chooseLayout(Shape& shape, const char* lineBegin, const char* eol, const char* rest,
                  const char* end) {
  std::size_t tabs = 0, commas = 0, semicolons = 0;
  bool quoted = false, inQuotes = false, emptyInside = false;
  for (const char* c = lineBegin; c < eol; ++c) {
    if (*c == '"') {
      quoted = quoted || c == lineBegin || isSeparator(c[-1]) || c[-1] == ';';
      inQuotes = !inQuotes;
    } else if (!inQuotes) {
      tabs += *c == '\t';
      commas += *c == ',';
      semicolons += *c == ';';
      emptyInside = emptyInside || (*c == '\t' && c > lineBegin && c[-1] == '\t');
    }
  }
  const auto next = nextRow(rest, end);
  const bool indented = *lineBegin == '\t' && next.first != end && *next.first == '\t';
  if (tabs > 0 && !emptyInside && !indented) {
    shape.delimiter = '\t';
  } else if (semicolons > commas) {
    shape.delimiter = ';';
  } else if (commas > 0) {
    shape.delimiter = ',';
  }
  shape.quoted = quoted;
  shape.layout =
      shape.delimiter != 0 ? Layout::DELIMITED : (quoted ? Layout::QUOTED_BLANKS : Layout::BLANKS);
}

// The fields of the line from `lineBegin` to `eol` in `shape`'s layout.
std::size_t fieldCount(const Place& place, const char* lineBegin, const char* eol,
                       const Shape& shape) {
  FieldCursor cursor(lineBegin, fieldsEnd(lineBegin, eol, shape.layout), shape.layout,
                     shape.delimiter);
  std::size_t count = 0;
  for (Field field; cursor.next(field, place);)
    ++count;
  return count;
}

// Decides the layout, the end columns and whether the first row (from
// `lineBegin` to `eol`) is a header; `rest` is where the next line starts.
Shape shapeOf(const Place& place, const char* lineBegin, const char* eol, const char* rest,
              const char* end, const ReadOptions& options) {
  Shape shape;
  chooseLayout(shape, lineBegin, eol, rest, end);
  std::vector<std::string> names;
  FieldCursor cursor(lineBegin, fieldsEnd(lineBegin, eol, shape.layout), shape.layout,
                     shape.delimiter);
  for (Field field; cursor.next(field, place);)
    names.push_back(unescaped(field, shape.layout));
  shape.names = names.size();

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

  // A quoted first row one field shorter than the next is the header of a
  // table whose rows start with their names (R's write.table). Unquoted, the
  // extra field could as well be data, and the rows are refused as ragged.
  const auto next = nextRow(rest, end);
  const bool shorter = shape.quoted && next.first != end && names.size() >= 2 && !emptyFirst &&
                       fieldCount(place, next.first, next.second, shape) == names.size() + 1;

  if (options.header != HeaderRow::NO &&
      (options.header == HeaderRow::YES || byName || knownPair || emptyFirst || shorter)) {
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
      const std::string columns = optionName("--columns", "A,B");
      const std::string noHeader = optionName("--no-header");
      place.fail(std::string(how) + " (names: " + listOf(names) +
                 ") but names no pair of edge columns (" + KNOWN_PAIR_NAMES + ")" +
                 (columns.empty() && noHeader.empty() ? std::string() : "; use ") + columns +
                 (columns.empty() || noHeader.empty() ? std::string() : " or ") + noHeader);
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
    if (shorter)
      text += "; the rows start with their names, one field more than the header";
    if (const std::string noHeader = optionName("--no-header");
        options.header == HeaderRow::AUTO && !noHeader.empty())
      text += "; " + noHeader + " reads it as an edge";
    options.notice(text);
  }
  if (shape.headerRow && shorter) {
    ++shape.first;
    ++shape.second;
    ++shape.names;
  }
  return shape;
}

// How far ahead of the first row the field count of the rows is looked for.
constexpr std::size_t LOOK_AHEAD_LINES = 4096;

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
    result.delimiter = shape.delimiter;
    result.quotes = shape.layout == Layout::QUOTED_BLANKS;
    result.first = shape.first;
    result.second = shape.second;
    if (shape.headerRow) {
      result.rowsOffset = static_cast<std::size_t>(p - begin);
      result.linesBefore = line;
    } else {
      result.rowsOffset = static_cast<std::size_t>(lineBegin - begin);
      result.linesBefore = line - 1;
    }
    if (options.anyRowLength)
      break;
    // The rows' field count: the header's, else that of the first row with
    // two or more fields (a row of one is a node alone).
    result.fields = shape.headerRow ? shape.names : 0;
    const char* r = begin + result.rowsOffset;
    std::uint64_t at = result.linesBefore;
    for (std::size_t seen = 0; result.fields == 0 && r < end && seen < LOOK_AHEAD_LINES; ++seen) {
      ++at;
      const char* rowEnd =
          static_cast<const char*>(std::memchr(r, '\n', static_cast<std::size_t>(end - r)));
      if (rowEnd == nullptr)
        rowEnd = end;
      const char* first = skipSeparators(r, rowEnd);
      if (first != rowEnd && *first != '#' && *first != '%') {
        place.line = at;
        place.lineBegin = r;
        const std::size_t count = fieldCount(place, r, rowEnd, shape);
        if (count >= 2)
          result.fields = count;
      }
      r = rowEnd == end ? end : rowEnd + 1;
    }
    if (result.fields == 0)
      result.fields = std::max<std::size_t>(2, std::max(result.first, result.second) + 1);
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
