// Matrix Market reading: one pass over the lines of a coordinate matrix; the
// entries are numbers, so no label lookup is needed.
#include "formats/FormatFunctions.h"

#include <yelmora/io/detail/LineScanner.h>

#include <yelmora/io/MessageText.h>
#include <yelmora/io/detail/GraphBuilder.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace ymr::io::detail {

namespace {

// Reads a square coordinate matrix as a graph: each row number becomes a node, each entry an edge
// from its row to its column, and the values are checked but not kept. Reader does this in one
// forward pass with a shared cursor and line counter, so its steps have a fixed order. readBanner
// sets how many values an entry has, readSize sets the node and entry counts and makes the ids,
// and readEntries relies on all of these. Errors carry the line number reached.
constexpr std::string_view BANNER = "%%MatrixMarket";

// Nodes a size line may declare beyond the input's size in bytes: a matrix
// may have empty rows, but a few bytes of text must not make billions of
// nodes.
constexpr std::uint64_t SPARE_NODES = std::uint64_t{1} << 22;

bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
  // lower must already be in lower case, as only text is folded. The equal sizes make lower[i]
  // valid in the loop.
  if (text.size() != lower.size())
    return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))) != lower[i])
      return false;
  return true;
}

// The blank-separated words of a line.
std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t p = 0;
  while (p < line.size()) {
    while (p < line.size() && isBlank(line[p]))
      ++p;
    const std::size_t start = p;
    while (p < line.size() && !isBlank(line[p]))
      ++p;
    // Blanks at the end of the line leave an empty run here, which must not become a word.
    if (p > start)
      words.push_back(line.substr(start, p - start));
  }
  return words;
}

// A real number as the format writes it: [+-]digits[.digits][e[+-]digits],
// or inf / nan in any case.
bool isReal(const char* p, const char* end) {
  if (p < end && (*p == '+' || *p == '-'))
    ++p;
  const std::string_view rest(p, static_cast<std::size_t>(end - p));
  if (equalsIgnoringCase(rest, "inf") || equalsIgnoringCase(rest, "infinity") ||
      equalsIgnoringCase(rest, "nan"))
    return true;
  // Set by digits on either side of the point, so "5." and ".5" pass while "." and an empty text
  // do not.
  bool digits = false;
  while (p < end && *p >= '0' && *p <= '9')
    ++p, digits = true;
  if (p < end && *p == '.') {
    ++p;
    while (p < end && *p >= '0' && *p <= '9')
      ++p, digits = true;
  }
  if (!digits)
    return false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-'))
      ++p;
    // An exponent mark needs at least one digit: "1e+5" passes, "1e" and "1e+" are refused.
    if (p == end || *p < '0' || *p > '9')
      return false;
    while (p < end && *p >= '0' && *p <= '9')
      ++p;
  }
  return p == end;
}

// Serves one read: the cursor only moves forward and the result is moved out at the end. The input
// and options are held by reference and must outlive it.
class Reader {
public:
  Reader(const InputBuffer& input, const ReadOptions& options)
      : input(input), options(options), name(input.name()) {}

  GraphInput read() {
    // UTF-16 and CR line ends are read from a converted copy.
    const std::string_view text = readableText(input.bytes(), name, converted);
    // The text is either the input's own bytes or the member converted, and both stay in place
    // while these pointers are in use.
    begin = text.data();
    end = begin + text.size();
    p = begin;
    parsed.source = name;
    std::string_view line;
    // Only a prefix test, which gives foreign files a plain message; a longer first word gets
    // through and is refused by readBanner.
    if (!nextLine(line) || line.substr(0, BANNER.size()) != BANNER)
      fail(1, "not a Matrix Market file (the first line does not start with " +
                  std::string(BANNER) + ")");
    readBanner(line);
    readSize();
    readEntries();
    if (options.progress)
      options.progress(input.bytes().size(), input.bytes().size());
    return buildGraph(std::move(parsed), options);
  }

private:
  [[noreturn]] void fail(std::uint64_t at, const std::string& what) const {
    throw InputError(name + ":" + std::to_string(at) + ": " + what);
  }

  // The next line without its end; false at the end of the input.
  bool nextLine(std::string_view& line) {
    // A line end at the very end of the text does not produce another empty line, and a last line
    // without one is still returned.
    if (p >= end)
      return false;
    const char* eol =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (eol == nullptr)
      eol = end;
    line = std::string_view(p, static_cast<std::size_t>(eol - p));
    p = eol == end ? end : eol + 1;
    ++lineNumber;
    return true;
  }

  // A line holding something other than a comment; false at the end.
  bool nextContentLine(std::string_view& line) {
    while (nextLine(line)) {
      std::size_t q = 0;
      while (q < line.size() && isBlank(line[q]))
        ++q;
      // A '%' after leading blanks also starts a comment, and readEntries follows the same rule.
      if (q < line.size() && line[q] != '%')
        return true;
    }
    return false;
  }

  void readBanner(std::string_view line) {
    const std::vector<std::string_view> words = wordsOf(line);
    // The banner word must match exactly, while the four words after it are compared without
    // regard to case.
    if (words.size() != 5 || words[0] != BANNER)
      fail(1, "the header must read \"%%MatrixMarket matrix coordinate FIELD SYMMETRY\", not " +
                  quotedText(line));
    if (!equalsIgnoringCase(words[1], "matrix"))
      fail(1, "a Matrix Market " + quotedText(words[1]) + " is not a graph (only matrix is)");
    if (equalsIgnoringCase(words[2], "array"))
      fail(1, "a dense (array) matrix is not supported; only coordinate matrices are");
    if (!equalsIgnoringCase(words[2], "coordinate"))
      fail(1, "unknown matrix format " + quotedText(words[2]) + " (expected coordinate)");
    // valueColumns is the number of values after the two indices, so entries have 2, 3 or 4
    // columns.
    if (equalsIgnoringCase(words[3], "pattern"))
      valueColumns = 0;
    else if (equalsIgnoringCase(words[3], "real") || equalsIgnoringCase(words[3], "integer") ||
             equalsIgnoringCase(words[3], "double"))
      valueColumns = 1;
    else if (equalsIgnoringCase(words[3], "complex"))
      valueColumns = 2;
    else
      fail(1, "unknown field " + quotedText(words[3]) +
                  " (expected pattern, real, integer or complex)");
    // In a general matrix (i,j) and (j,i) are separate entries, hence directed edges. The other
    // symmetries leave directed at its default.
    if (equalsIgnoringCase(words[4], "general"))
      parsed.directed = true;
    else if (!equalsIgnoringCase(words[4], "symmetric") &&
             !equalsIgnoringCase(words[4], "skew-symmetric") &&
             !equalsIgnoringCase(words[4], "hermitian"))
      fail(1, "unknown symmetry " + quotedText(words[4]) +
                  " (expected general, symmetric, skew-symmetric or hermitian)");
  }

  static bool parseCount(std::string_view word, std::uint64_t& value) {
    // The whole word must be digits: "12x" stops early, a sign is not accepted, and a number too
    // large for 64 bits sets ec.
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    return result.ec == std::errc() && result.ptr == word.data() + word.size();
  }

  void readSize() {
    std::string_view line;
    if (!nextContentLine(line))
      fail(lineNumber, "the size line \"ROWS COLUMNS ENTRIES\" is missing");
    const std::vector<std::string_view> words = wordsOf(line);
    std::uint64_t rows = 0, columns = 0;
    if (words.size() != 3 || !parseCount(words[0], rows) || !parseCount(words[1], columns) ||
        !parseCount(words[2], declared))
      fail(lineNumber,
           "the size line must be \"ROWS COLUMNS ENTRIES\" (three whole numbers), not " +
               quotedText(line));
    if (rows != columns)
      fail(lineNumber, "the matrix is " + std::to_string(rows) + " x " + std::to_string(columns) +
                           "; only a square matrix is a graph");
    const std::uint64_t limit = std::min<std::uint64_t>(options.maxElements, MAX_GRAPH_ELEMENTS);
    if (rows > limit)
      fail(lineNumber, "more than " + std::to_string(limit) + " nodes");
    // A file of 100 bytes may declare up to 4194304 + 100 = 4194404 nodes. This is tested before
    // makeIds allocates memory in proportion to the row count.
    const std::uint64_t plausible = input.bytes().size() + SPARE_NODES;
    if (rows > plausible)
      fail(lineNumber, std::to_string(rows) + " nodes is more than a file of " +
                           std::to_string(input.bytes().size()) + " bytes may declare (at most " +
                           std::to_string(plausible) + ")");
    if (declared > limit)
      fail(lineNumber, "more than " + std::to_string(limit) + " edges");
    // An entry takes at least four bytes ("1 1\n").
    const auto remaining = static_cast<std::uint64_t>(end - p);
    // The added 1 allows for a last entry without a line end: "1 1\n2 2" has 7 bytes, and 7 / 4 +
    // 1 = 2 entries.
    if (declared > remaining / 4 + 1)
      fail(lineNumber, "the size line declares " + std::to_string(declared) +
                           " entries, more than the " + std::to_string(remaining) +
                           " bytes after it can hold");
    order = rows;
    makeIds();
    // The reservation only saves regrowth, so running out of memory here is not an error; the
    // vector can still grow as entries arrive.
    try {
      parsed.edges.reserve(static_cast<std::size_t>(declared));
    } catch (const std::bad_alloc&) {
    }
  }

  // The ids "1".."n" in one block.
  void makeIds() {
    std::size_t total = 0;
    // Sums the ids by their number of digits. For order 120 that is 9 * 1 + 90 * 2 + 21 * 3 = 252
    // characters; for order 0 the loop does not run.
    for (std::uint64_t digits = 1, first = 1; first <= order; ++digits, first *= 10)
      total += static_cast<std::size_t>((std::min(order, first * 10 - 1) - first + 1) * digits);
    auto block = std::make_shared<std::vector<char>>(total);
    parsed.ids.reserve(static_cast<std::size_t>(order));
    char* next = block->data();
    for (std::uint64_t i = 1; i <= order; ++i) {
      char* const start = next;
      // total is exact, so to_chars has room for each id. The block is never resized, which keeps
      // the start pointers valid.
      next = std::to_chars(next, block->data() + total, i).ptr;
      parsed.ids.emplace_back(start, static_cast<std::size_t>(next - start));
    }
    parsed.storage = std::move(block);
  }

  // A 1-based index at q; returns the node and moves q past it.
  node index(const char*& q, const char* eol, const char* what) const {
    std::uint64_t value = 0;
    const auto result = std::from_chars(q, eol, value);
    // Zero, a value above order and one too large for 64 bits are all reported as out of range;
    // text that is no number falls through to the next test. With order 3, "5x" ends here, but
    // with order 9 it is refused below.
    if (result.ec == std::errc::result_out_of_range || (result.ec == std::errc() && value == 0) ||
        (result.ec == std::errc() && value > order)) {
      const char* stop = result.ptr;
      while (stop < eol && !isBlank(*stop))
        ++stop;
      fail(lineNumber, std::string(what) + " " +
                           quotedText(std::string_view(q, static_cast<std::size_t>(stop - q))) +
                           " is out of range 1.." + std::to_string(order));
    }
    if (result.ec != std::errc() || (result.ptr < eol && !isBlank(*result.ptr))) {
      const char* stop = q;
      while (stop < eol && !isBlank(*stop))
        ++stop;
      fail(lineNumber, std::string("expected a ") + what + " number, found " +
                           quotedText(std::string_view(q, static_cast<std::size_t>(stop - q))));
    }
    q = result.ptr;
    // Index 1 becomes node 0, whose id is "1". The range test above guarantees that the
    // subtraction does not wrap.
    return node(static_cast<unsigned int>(value - 1));
  }

  void readEntries() {
    std::size_t nextReport = options.progressStep;
    const std::size_t columns = 2 + valueColumns;
    while (p < end) {
      const char* q = p;
      const char* eol =
          static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (eol == nullptr)
        eol = end;
      // p moves to the next line before this one is parsed, so the progress report below counts
      // the current line as read.
      p = eol == end ? end : eol + 1;
      ++lineNumber;
      q = skipBlanks(q, eol);
      if (q == eol || *q == '%')
        continue;
      // Tested before the entry is parsed, so with 0 declared entries the first line with content
      // is refused.
      if (parsed.edges.size() == declared)
        fail(lineNumber,
             "more entries than the " + std::to_string(declared) + " the size line declares");
      const node row = index(q, eol, "row");
      q = skipBlanks(q, eol);
      if (q == eol)
        fail(lineNumber, "an entry needs " + std::to_string(columns) + " columns, found 1");
      const node column = index(q, eol, "column");
      for (std::size_t i = 0; i < valueColumns; ++i) {
        q = skipBlanks(q, eol);
        const char* stop = q;
        while (stop < eol && !isBlank(*stop))
          ++stop;
        // For a complex matrix, "1 2 3.5" fails at i = 1 with 4 columns needed and 3 found.
        if (q == eol)
          fail(lineNumber, "an entry needs " + std::to_string(columns) + " columns, found " +
                               std::to_string(2 + i));
        if (!isReal(q, stop))
          fail(lineNumber, "expected a number, found " +
                               quotedText(std::string_view(q, static_cast<std::size_t>(stop - q))));
        q = stop;
      }
      q = skipBlanks(q, eol);
      if (q != eol)
        fail(lineNumber, "an entry has " + std::to_string(columns) + " columns here, not more");
      parsed.edges.emplace_back(row, column);
      if (options.progress && static_cast<std::size_t>(p - begin) >= nextReport) {
        options.progress(static_cast<std::size_t>(p - begin), input.bytes().size());
        // Counted from the current position, so a line longer than several steps causes one report
        // and not a burst.
        nextReport = static_cast<std::size_t>(p - begin) + options.progressStep;
      }
    }
    // A surplus was refused inside the loop, so past this test the edge count equals the declared
    // one.
    if (parsed.edges.size() < declared)
      fail(lineNumber, "the file ends after " + std::to_string(parsed.edges.size()) + " of the " +
                           std::to_string(declared) + " entries the size line declares");
  }

  const InputBuffer& input;
  const ReadOptions& options;
  const std::string& name;
  std::string converted; // the text, where it is not the input's bytes
  const char* begin = nullptr;
  const char* end = nullptr;
  const char* p = nullptr;
  // Raised as each line is taken, comments and blank lines included, so the first line is 1.
  std::uint64_t lineNumber = 0;
  std::size_t valueColumns = 0;
  std::uint64_t order = 0;
  std::uint64_t declared = 0;
  ParsedGraph parsed;
};

} // namespace

// A head shorter than the banner does not match, since substr then yields less text.
bool looksLikeMatrixMarket(std::string_view head) {
  return head.substr(0, BANNER.size()) == BANNER;
}

GraphInput readMatrixMarket(std::shared_ptr<const InputBuffer> input, const ReadOptions& options) {
  // The reader refers to the buffer, which the input parameter keeps alive until read returns. The
  // ids lie in a block of their own and do not need it afterwards.
  Reader reader(*input, options);
  return reader.read();
}

} // namespace ymr::io::detail
