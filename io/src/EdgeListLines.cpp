// The row rules of an edge list for readers of byte ranges. They are the ones
// readEdgeList applies in its single pass; the two must stay in step, which
// the distributed command's tests check by comparing outputs.
#include <yelmora/io/EdgeListLines.h>

#include <yelmora/io/MessageText.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ymr::io {

namespace {

// The largest size_t, so it cannot equal a real index into a row's names. It marks both a
// --columns entry still to be found by name and a search that found nothing.
constexpr std::size_t NO_COLUMN = static_cast<std::size_t>(-1);

// What a character is to the scanner: a separator of a whitespace list, or
// one that, first or last on a line, calls for a closer look before the line
// is read as an edge. One table lookup each on the fast path.
constexpr unsigned char SEPARATOR = 1, SUSPECT_FIRST = 2, SUSPECT_LAST = 4;
struct CharacterTable {
  unsigned char of[256] = {};
  constexpr CharacterTable() {
    for (const char c : {' ', '\t', ',', '\r'})
      of[static_cast<unsigned char>(c)] = SEPARATOR;
    for (const char c : {'<', '*'})
      of[static_cast<unsigned char>(c)] = SUSPECT_FIRST;
    for (const char c : {'[', ']', '{', '}'})
      of[static_cast<unsigned char>(c)] = SUSPECT_FIRST | SUSPECT_LAST;
  }
};
constexpr CharacterTable CHARACTERS;

// Separators of a whitespace-separated list; they also frame blank and
// comment lines in both layouts.
inline bool isSeparator(char c) {
  return (CHARACTERS.of[static_cast<unsigned char>(c)] & SEPARATOR) != 0;
}

// What is dropped around a field of a comma-separated table.
inline bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

inline const char* skipSeparators(const char* p, const char* end) {
  while (p < end && isSeparator(*p))
    ++p;
  return p;
}

inline const char* skipToken(const char* p, const char* end) {
  while (p < end && !isSeparator(*p))
    ++p;
  return p;
}

enum class Layout { BLANKS, COMMAS };

// Tried in this order, and the first pair with both names present wins: a header u,v,source,target
// picks source and target, not the first two columns.
constexpr std::pair<std::string_view, std::string_view> KNOWN_PAIRS[] = {
    {"source", "target"}, {"from", "to"}, {"src", "dst"}, {"u", "v"}, {"node1", "node2"}};
// The same pairs as text for the error message; nothing ties the two together, so change them
// together.
constexpr const char* KNOWN_PAIR_NAMES = "source/target, from/to, src/dst, u/v, node1/node2";

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // Folds ASCII letters only, without the locale: 'S' (83) becomes 's' (115), while bytes of
    // multi-byte characters must match exactly.
    const auto lowerX = x >= 'A' && x <= 'Z' ? x + 32 : x;
    const auto lowerY = y >= 'A' && y <= 'Z' ? y + 32 : y;
    if (lowerX != lowerY)
      return false;
  }
  return true;
}

// Where a message points: the input's name and the line being read.
struct Place {
  const std::string& name;
  std::uint64_t line = 0;
  const char* lineBegin = nullptr;

  std::string prefix() const { return name + ":" + std::to_string(line) + ": "; }
  [[noreturn]] void fail(const std::string& what) const { throw InputError(prefix() + what); }
  // Columns count characters, not bytes.
  [[noreturn]] void fail(const char* at, const std::string& what) const {
    std::size_t column = 1;
    for (const char* c = lineBegin; c < at; ++c)
      column += (static_cast<unsigned char>(*c) & 0xC0) != 0x80;
    throw InputError(name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                     what);
  }
};

struct Field {
  /// Without its quotes; a quote inside is still doubled when `escaped`.
  std::string_view text;
  bool escaped = false;
};

// The fields of one line, left to right; `end` is the line end, without a CR
// before it in a comma-separated table.
class FieldCursor {
public:
  FieldCursor(const char* begin, const char* end, Layout layout)
      : p(begin), end(end), layout(layout) {}

  /// The next field into `field`; false when the line has no more.
  bool next(Field& field, const Place& place) {
    field.escaped = false;
    if (layout == Layout::BLANKS) {
      p = skipSeparators(p, end);
      if (p == end)
        return false;
      const char* tokenEnd = skipToken(p, end);
      field.text = std::string_view(p, static_cast<std::size_t>(tokenEnd - p));
      p = tokenEnd;
      return true;
    }
    if (done)
      return false;
    while (p < end && isBlank(*p))
      ++p;
    if (p < end && *p == '"') {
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
    } else {
      const auto* comma =
          static_cast<const char*>(std::memchr(p, ',', static_cast<std::size_t>(end - p)));
      if (comma == nullptr)
        comma = end;
      const char* last = comma;
      while (last > p && isBlank(last[-1]))
        --last;
      field.text = std::string_view(p, static_cast<std::size_t>(last - p));
      p = comma;
    }
    if (p == end)
      done = true;
    else
      ++p; // past the comma
    return true;
  }

private:
  const char* p;
  const char* end;
  Layout layout;
  bool done = false;
};

// A comma-separated line ends before a CR; a whitespace list takes the CR as
// a separator.
inline const char* fieldsEnd(const char* begin, const char* eol, Layout layout) {
  if (layout == Layout::COMMAS && eol > begin && eol[-1] == '\r')
    --eol;
  return eol;
}

inline bool mayBeForeign(char first, char last) {
  return ((CHARACTERS.of[static_cast<unsigned char>(first)] & SUSPECT_FIRST) |
          (CHARACTERS.of[static_cast<unsigned char>(last)] & SUSPECT_LAST)) != 0;
}

struct Foreign {
  const char* what = nullptr;   ///< null: the line may be an edge list's
  const char* format = nullptr; ///< the --input-format to suggest
};

// Only what no edge list holds: an XML tag, a lone bracket or brace at either
// end of the line, a Pajek section. `q` is the first character that is not a
// separator, `last` one past the last one.
Foreign foreignLine(const char* q, const char* last) {
  const char first = *q;
  if (first == '<' && q + 1 < last) {
    const char c = q[1];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '?' || c == '!' ||
        c == '/')
      return {"an XML tag", "graphml"};
  }
  // True for a character that is a whole token, so "node [" is caught but a label such as [1] is
  // not. The edge tests come first and keep at[-1] and at[1] inside the line.
  auto alone = [&](const char* at) {
    return (at == q || isSeparator(at[-1])) && (at + 1 == last || isSeparator(at[1]));
  };
  // Looks at the two ends of the line only, so the cost does not grow with its length.
  for (const char* at : {q, last - 1}) {
    if ((*at == '[' || *at == ']') && alone(at))
      return {"a GML bracket", "gml"};
    if ((*at == '{' || *at == '}') && alone(at))
      return {"a DOT brace", "dot"};
  }
  if (first == '*') {
    // The whole first token has to match, so a label that merely starts with an asterisk is still
    // a label.
    const std::string_view token(q, static_cast<std::size_t>(skipToken(q, last) - q));
    for (const std::string_view section :
         {"*network", "*vertices", "*arcs", "*edges", "*arcslist", "*edgeslist", "*matrix"})
      if (equalsIgnoringCase(token, section))
        return {"a Pajek section", "pajek"};
  }
  return {};
}

// `place` must already stand on the line, because the message takes its number from there, and
// `foreign` must be a match, because both its strings go into the text.
[[noreturn]] void refuseLine(const Place& place, const Foreign& foreign, const char* q,
                             const char* last) {
  place.fail(std::string("this line is not an edge list's (") + foreign.what + ": " +
             quotedText(std::string_view(q, static_cast<std::size_t>(last - q))) +
             "); if the file is in another format, name it with --input-format, e.g. "
             "--input-format " +
             foreign.format);
}

// A DOT edge statement: "a -- b" or "a -> b".
inline bool isDotEdgeOperator(std::string_view token) {
  return token.size() == 2 && token[0] == '-' && (token[1] == '-' || token[1] == '>');
}

// The two end columns and how the first row is read.
struct Shape {
  // Column indices count from 0. These defaults hold when the first row is an edge and no columns
  // were asked for.
  Layout layout = Layout::BLANKS;
  std::size_t first = 0, second = 1;
  bool headerRow = false;
};

std::string unescaped(const Field& field) {
  if (!field.escaped)
    return std::string(field.text);
  std::string text;
  text.reserve(field.text.size());
  // nextQuoted lets quotes into the text only in pairs, so each quote met here is the first of two
  // and skipping the next character loses nothing: a""b becomes a"b.
  for (std::size_t i = 0; i < field.text.size(); ++i) {
    text += field.text[i];
    if (field.text[i] == '"')
      ++i; // the second quote of a pair
  }
  return text;
}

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
    // Blank lines and comments say nothing about indentation, so the first real row decides, by
    // its raw first byte rather than by its first field.
    if (q != eol && *q != '#' && *q != '%')
      return isBlank(*p);
    p = eol == end ? end : eol + 1;
  }
  // With no row below there is no evidence of an index column, so the caller adds no unnamed one.
  return true;
}

// Decides the layout, the end columns and whether the first row (from
// `lineBegin` to `eol`) is a header; `rest` is where the next line starts.
Shape shapeOf(const Place& place, const char* lineBegin, const char* eol, const char* rest,
              const char* end, const ReadOptions& options) {
  Shape shape;
  // One comma anywhere in the first row, even inside quotes, settles the layout for the whole
  // input.
  shape.layout = std::memchr(lineBegin, ',', static_cast<std::size_t>(eol - lineBegin)) != nullptr
                     ? Layout::COMMAS
                     : Layout::BLANKS;
  std::vector<std::string> names;
  // The empty name keeps names[i] in line with column i of the rows: a header of tab, source, tab,
  // target over rows "0 a b" puts source at index 1, not 0.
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
    // At most nine digits, so stoul cannot overflow; a longer run of digits is looked up as a
    // name.
    const bool isNumber =
        !column.empty() && column.size() <= 9 &&
        std::all_of(column.begin(), column.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!isNumber) {
      byName = true;
      continue;
    }
    wanted[i] = std::stoul(column);
    // Must come before the decrement, which would wrap 0 round to NO_COLUMN and make it look like
    // a name to find.
    if (wanted[i] == 0)
      place.fail("--columns counts columns from 1; 0 names none");
    --wanted[i];
  }
  if (byName && options.header == HeaderRow::NO)
    place.fail("--columns names a column, but with --no-header no row names the columns; give "
               "the columns by number");

  const bool emptyFirst = !names.empty() && names[0].empty();
  // Returns the leftmost match, so of two columns with the same name the first is used.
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
    // Drops a half match, such as source without target; knownPair below tests pair[0] alone.
    pair[0] = pair[1] = NO_COLUMN;
  }
  const bool knownPair = pair[0] != NO_COLUMN;

  // Without --header, a row counts as a header only on evidence: a column asked for by name, a
  // known pair or an empty first name. Otherwise a row such as "a,b" is read as an edge.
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
        // An exact match goes first, so that with a header ID,id the entry "id" picks the second
        // column, while "Id" falls back to the first.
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
      // Two named columns leave no choice: ",a,b" joins columns 1 and 2, and "a,b" joins 0 and 1.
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
  // A number and a name can meet in one column, for instance 1 and source where source comes
  // first.
  if (shape.first == shape.second)
    place.fail("--columns picks the same column twice (column " + std::to_string(shape.first + 1) +
               ")");
  const std::size_t widest = std::max(shape.first, shape.second);
  // Also protects the notice below, which indexes names by both columns. Without --columns a short
  // first row passes, since a row may declare a node alone.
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
    const char* last = eol;
    while (isSeparator(last[-1]))
      --last;
    place.line = line;
    place.lineBegin = lineBegin;
    if (mayBeForeign(*q, last[-1])) {
      const Foreign foreign = foreignLine(q, last);
      if (foreign.what != nullptr)
        refuseLine(place, foreign, q, last);
    }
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
                      std::uint64_t firstLine, const EdgeListShape& result, const std::string& name,
                      std::deque<std::string>& unquoted, EdgeListRowSink& sink) {
  if (to <= result.rowsOffset)
    return;
  std::uint64_t line = firstLine - 1;
  if (from < result.rowsOffset) {
    from = result.rowsOffset;
    line = result.linesBefore;
  }
  Shape shape;
  shape.layout = result.commas ? Layout::COMMAS : Layout::BLANKS;
  shape.first = result.first;
  shape.second = result.second;
  const char* const end = text.data() + to;
  Place place{name};
  auto labelOf = [&](const Field& field) -> std::string_view {
    if (!field.escaped)
      return field.text;
    return unquoted.emplace_back(unescaped(field));
  };
  auto checkLine = [&](const char* lineBegin, const char* q, const char* eol) {
    const char* last = eol;
    while (isSeparator(last[-1]))
      --last;
    if (mayBeForeign(*q, last[-1])) {
      const Foreign foreign = foreignLine(q, last);
      if (foreign.what != nullptr) {
        place.line = line;
        place.lineBegin = lineBegin;
        refuseLine(place, foreign, q, last);
      }
    }
    return last;
  };
  const bool fast = shape.layout == Layout::BLANKS && shape.first == 0 && shape.second == 1;
  for (const char* p = text.data() + from; p < end;) {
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
    const char* const last = checkLine(lineBegin, q, eol);
    std::string_view first, second;
    if (fast) {
      const char* firstEnd = skipToken(q, eol);
      first = std::string_view(q, static_cast<std::size_t>(firstEnd - q));
      q = skipSeparators(firstEnd, eol);
      if (q != eol) {
        const char* secondEnd = skipToken(q, eol);
        second = std::string_view(q, static_cast<std::size_t>(secondEnd - q));
        if (isDotEdgeOperator(second) && skipSeparators(secondEnd, eol) != eol) {
          place.line = line;
          place.lineBegin = lineBegin;
          refuseLine(place, {"a DOT edge", "dot"}, first.data(), last);
        }
      }
    } else {
      place.line = line;
      place.lineBegin = lineBegin;
      FieldCursor cursor(lineBegin, fieldsEnd(lineBegin, eol, shape.layout), shape.layout);
      const std::size_t widest = std::max(shape.first, shape.second);
      std::string_view ends[2];
      Field field;
      for (std::size_t column = 0; column <= widest && cursor.next(field, place); ++column) {
        if (column == shape.first)
          ends[0] = labelOf(field);
        else if (column == shape.second)
          ends[1] = labelOf(field);
        if (column > 0 && shape.layout == Layout::BLANKS && isDotEdgeOperator(field.text) &&
            skipSeparators(field.text.data() + field.text.size(), eol) != eol)
          refuseLine(place, {"a DOT edge", "dot"}, q, last);
      }
      if (ends[0].empty())
        std::swap(ends[0], ends[1]);
      if (ends[0].empty())
        continue;
      first = ends[0];
      second = ends[1];
    }
    sink.row(first, second, line);
  }
}

} // namespace ymr::io
