// EdgeListRows: the row rules of an edge list, written once for the readers
// that take a file whole and those that take it in byte ranges. The scanner
// is a template so that the single-pass reader keeps its row handling inline.
#ifndef YELMORA_IO_EDGELISTROWS_H
#define YELMORA_IO_EDGELISTROWS_H

#include <yelmora/io/EdgeListLines.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

namespace ymr::io::edgelist {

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
inline constexpr CharacterTable CHARACTERS;

// Separators of a whitespace-separated list; they also frame blank and
// comment lines in both layouts.
inline bool isSeparator(char c) {
  return (CHARACTERS.of[static_cast<unsigned char>(c)] & SEPARATOR) != 0;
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

/// BLANKS: runs of separators end fields; QUOTED_BLANKS: the same, and a
/// field may be quoted as R's write.table quotes it; DELIMITED: each
/// delimiter ends a field, RFC 4180 quoting.
enum class Layout { BLANKS, QUOTED_BLANKS, DELIMITED };

/// Where a message points: the input's name and the line being read.
struct Place {
  const std::string& name;
  std::uint64_t line = 0;
  const char* lineBegin = nullptr;

  std::string prefix() const;
  [[noreturn]] void fail(const std::string& what) const;
  /// "NAME:LINE:COL: what", the column of `at` counted in characters.
  [[noreturn]] void fail(const char* at, const std::string& what) const;
};

struct Field {
  /// Without its quotes; a quote inside is still escaped when `escaped`.
  std::string_view text;
  bool escaped = false;
  /// Written in quotes: its text is a label whatever it holds.
  bool quoted = false;
};

/// The field's text with each escaped quote ("" and, in a blank-separated
/// table, \") made one.
std::string unescaped(const Field& field, Layout layout);

/// The fields of one line, left to right; `end` is the line end, without a CR
/// before it in a delimited table. A field that starts with '#' (a '#' after
/// a separator) starts a comment that ends the line's fields; in a blank-
/// separated table, a field from the third on that starts with '{' (the data
/// dict networkx writes) is one field to the line end.
class FieldCursor {
public:
  FieldCursor(const char* begin, const char* end, Layout layout, char delimiter = ',')
      : p(begin), end(end), layout(layout), delimiter(delimiter) {}

  /// The next field into `field`; false when the line has no more.
  bool next(Field& field, const Place& place) {
    field.escaped = false;
    field.quoted = false;
    if (done)
      return false;
    if (layout != Layout::DELIMITED) {
      p = skipSeparators(p, end);
      if (p == end || *p == '#')
        return false;
      ++column;
      if (*p == '{' && column > 2) {
        field.text = std::string_view(p, static_cast<std::size_t>(end - p));
        done = true;
        return true;
      }
      if (layout == Layout::QUOTED_BLANKS && *p == '"')
        return nextQuoted(field, place), true;
      const char* tokenEnd = skipToken(p, end);
      field.text = std::string_view(p, static_cast<std::size_t>(tokenEnd - p));
      p = tokenEnd;
      return true;
    }
    while (p < end && isBlank(*p))
      ++p;
    if (p < end && *p == '#') {
      done = true;
      return false;
    }
    ++column;
    if (p < end && *p == '"')
      nextQuoted(field, place);
    else
      nextPlain(field);
    if (p == end)
      done = true;
    else
      ++p; // past the delimiter
    return true;
  }

private:
  // What is dropped around a field of a delimited table.
  bool isBlank(char c) const { return c == ' ' || (c == '\t' && delimiter != '\t'); }
  void nextQuoted(Field& field, const Place& place);
  void nextPlain(Field& field) {
    const char* stop = p;
    while (stop < end && *stop != delimiter &&
           !(*stop == '#' && stop > p && (stop[-1] == ' ' || stop[-1] == '\t')))
      ++stop;
    const char* last = stop;
    while (last > p && isBlank(last[-1]))
      --last;
    field.text = std::string_view(p, static_cast<std::size_t>(last - p));
    if (stop < end && *stop == '#') {
      p = end; // a comment to the line end
      return;
    }
    p = stop;
  }

  const char* p;
  const char* end;
  Layout layout;
  char delimiter;
  std::size_t column = 0;
  bool done = false;
};

/// The layout `shape` describes.
inline Layout layoutOf(const EdgeListShape& shape) {
  return shape.delimiter != 0 ? Layout::DELIMITED
                              : (shape.quotes ? Layout::QUOTED_BLANKS : Layout::BLANKS);
}

/// A delimited line ends before a CR; a blank-separated one takes the CR as
/// a separator.
inline const char* fieldsEnd(const char* begin, const char* eol, Layout layout) {
  if (layout == Layout::DELIMITED && eol > begin && eol[-1] == '\r')
    --eol;
  return eol;
}

/// Refuses a row of one field that holds another table's delimiter.
[[noreturn]] void refuseMixedRow(const Place& place, std::string_view field, char delimiter);

/// Refuses a row of `count` fields in a table whose rows have `expected`.
[[noreturn]] void refuseFieldCount(const Place& place, std::size_t count, std::size_t expected);

inline bool mayBeForeign(char first, char last) {
  return ((CHARACTERS.of[static_cast<unsigned char>(first)] & SUSPECT_FIRST) |
          (CHARACTERS.of[static_cast<unsigned char>(last)] & SUSPECT_LAST)) != 0;
}

struct Foreign {
  const char* what = nullptr;   ///< null: the line may be an edge list's
  const char* format = nullptr; ///< the --input-format to suggest
};

/// Only what no edge list holds: an XML tag, a lone bracket or brace at either
/// end of the line, a Pajek section. `q` is the first character that is not a
/// separator, `last` one past the last one.
Foreign foreignLine(const char* q, const char* last, char delimiter = 0);

[[noreturn]] void refuseLine(const Place& place, const Foreign& foreign, const char* q,
                             const char* last);

/// Refuses the line from `lineBegin` to `eol` when it is another format's;
/// `q` is its first character that is not a separator. Returns one past its
/// last such character.
inline const char* checkLine(Place& place, const char* lineBegin, const char* q, const char* eol,
                             std::uint64_t line, char delimiter = 0) {
  const char* last = eol;
  while (isSeparator(last[-1]))
    --last;
  if (mayBeForeign(*q, last[-1])) {
    const Foreign foreign = foreignLine(q, last, delimiter);
    if (foreign.what != nullptr) {
      place.line = line;
      place.lineBegin = lineBegin;
      refuseLine(place, foreign, q, last);
    }
  }
  return last;
}

/// A DOT edge statement: "a -- b" or "a -> b".
inline bool isDotEdgeOperator(std::string_view token) {
  return token.size() == 2 && token[0] == '-' && (token[1] == '-' || token[1] == '>');
}

/// A field of a delimited table that is a DOT edge statement ("a -> b").
inline bool holdsDotEdge(std::string_view text) {
  return text.find(" -> ") != std::string_view::npos || text.find(" -- ") != std::string_view::npos;
}

/// Reads the rows of `text` from byte `from` to byte `to` (line starts or the
/// end, at or after `shape.rowsOffset`); `line` is the number of the line
/// before `from`. Calls onRow(first, second, line, next) for each row: an
/// edge, or the node `first` alone when `second` is empty; `next` is where
/// the following line starts. Quoted labels holding "" are kept in
/// `unquoted`. Throws InputError at the first row that is refused.
template <typename OnRow>
void scanRows(std::string_view text, std::size_t from, std::size_t to, std::uint64_t line,
              const EdgeListShape& shape, const std::string& name,
              std::deque<std::string>& unquoted, OnRow&& onRow) {
  const Layout layout = layoutOf(shape);
  const char* const end = text.data() + to;
  Place place{name};
  // A whitespace list whose ends are its first two fields.
  const bool fast = layout == Layout::BLANKS && shape.first == 0 && shape.second == 1;
  const std::size_t widest = std::max(shape.first, shape.second);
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
    const char* const last = checkLine(place, lineBegin, q, eol, line, shape.delimiter);
    std::string_view first, second;
    std::size_t count = 1;
    if (fast) {
      const char* firstEnd = skipToken(q, eol);
      first = std::string_view(q, static_cast<std::size_t>(firstEnd - q));
      q = skipSeparators(firstEnd, eol);
      if (q != eol && *q != '#') {
        const char* secondEnd = skipToken(q, eol);
        second = std::string_view(q, static_cast<std::size_t>(secondEnd - q));
        count = 2;
        q = skipSeparators(secondEnd, eol);
        if (isDotEdgeOperator(second) && q != eol) {
          place.line = line;
          place.lineBegin = lineBegin;
          refuseLine(place, {"a DOT edge", "dot"}, first.data(), last);
        }
        // The fields after the ends, up to a comment or a data dict.
        for (; q != eol && *q != '#'; q = skipSeparators(skipToken(q, eol), eol))
          if (++count > 2 && *q == '{')
            break;
      }
    } else {
      place.line = line;
      place.lineBegin = lineBegin;
      FieldCursor cursor(lineBegin, fieldsEnd(lineBegin, eol, layout), layout, shape.delimiter);
      std::string_view ends[2];
      Field field;
      count = 0;
      for (std::size_t column = 0; cursor.next(field, place); ++column) {
        ++count;
        if (column > widest)
          continue;
        const std::string_view label =
            field.escaped && (column == shape.first || column == shape.second)
                ? std::string_view(unquoted.emplace_back(unescaped(field, layout)))
                : field.text;
        if (column == shape.first)
          ends[0] = label;
        else if (column == shape.second)
          ends[1] = label;
        if (layout != Layout::DELIMITED
                ? column > 0 && !field.quoted && isDotEdgeOperator(field.text) &&
                      skipSeparators(field.text.data() + field.text.size(), eol) != eol
                : !field.quoted && holdsDotEdge(field.text))
          refuseLine(place, {"a DOT edge", "dot"}, q, last);
      }
      if (ends[0].empty())
        std::swap(ends[0], ends[1]);
      if (ends[0].empty())
        continue; // no end at all: a row of empty fields
      first = ends[0];
      second = ends[1];
    }
    if (count == 1 && layout == Layout::DELIMITED && shape.fields != 0 &&
        first.find_first_of(shape.delimiter == '\t' ? ",;" : "\t") != std::string_view::npos) {
      place.line = line;
      place.lineBegin = lineBegin;
      refuseMixedRow(place, first, shape.delimiter);
    }
    if (count != shape.fields && count > 1 && shape.fields != 0) {
      place.line = line;
      place.lineBegin = lineBegin;
      refuseFieldCount(place, count, shape.fields);
    }
    onRow(first, second, line, p);
  }
}

} // namespace ymr::io::edgelist

#endif // YELMORA_IO_EDGELISTROWS_H
