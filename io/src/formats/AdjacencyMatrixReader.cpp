// Adjacency matrices (igraph write_adjacency, numpy savetxt): n rows of n
// numbers separated by blanks, tabs, commas or ';'; '#' and '%' lines are
// comments. A labelled matrix (pandas to_csv of networkx
// to_pandas_adjacency) has a header of an empty corner and the n names, and
// each row starts with its name; the names label the nodes. Nodes are 0 .. n-1; as networkx
// from_numpy_array makes a simple graph, nodes i and j share one edge when entry (i, j) or (j, i)
// is not zero, and a diagonal entry that is not zero is a loop.
#include "formats/FormatFunctions.h"
#include "formats/LineFields.h"

#include <charconv>

namespace ymr::io::detail {

namespace {

// The delimiter of a matrix's rows: a tab, else ',', else ';', else 0 for
// runs of blanks.
char delimiterOf(std::string_view line) {
  for (const char c : {'\t', ',', ';'})
    if (line.find(c) != std::string_view::npos)
      return c;
  return 0;
}

std::vector<std::string_view> cellsOf(std::string_view line, char delimiter) {
  std::vector<std::string_view> cells;
  if (delimiter != 0) {
    for (std::size_t p = 0;;) {
      const std::size_t end = line.find(delimiter, p);
      cells.push_back(trimmed(line.substr(p, end - p)));
      if (end == std::string_view::npos)
        return cells;
      p = end + 1;
    }
  }
  std::size_t p = 0;
  for (;;) {
    p = line.find_first_not_of(" \t\r", p);
    if (p == std::string_view::npos)
      return cells;
    const std::size_t e = std::min(line.find_first_of(" \t\r", p), line.size());
    cells.push_back(line.substr(p, e - p));
    p = e;
  }
}

bool isNumber(std::string_view cell) {
  double value = 0;
  const auto result = std::from_chars(cell.data(), cell.data() + cell.size(), value);
  return !cell.empty() && result.ec == std::errc() && result.ptr == cell.data() + cell.size();
}

// A labelled matrix's header: an empty corner, then n >= 2 names that are not
// all numbers.
bool isLabelHeader(const std::vector<std::string_view>& cells) {
  if (cells.size() < 3 || !cells[0].empty())
    return false;
  for (std::size_t i = 1; i < cells.size(); ++i)
    if (cells[i].empty() || !isNumber(cells[i]))
      return true;
  return false;
}

} // namespace

bool looksLikeLabelledMatrix(std::string_view head) {
  // pandas to_csv of networkx to_pandas_adjacency: ",a,b,c", then each row
  // named in the header's order, followed by n numbers.
  std::vector<std::string_view> names;
  char delimiter = 0;
  std::size_t rows = 0;
  for (const std::string_view line : headLines(head)) {
    if (isBlankLine(line))
      continue;
    if (names.empty()) {
      delimiter = delimiterOf(line);
      const auto cells = cellsOf(line, delimiter);
      if (delimiter == 0 || !isLabelHeader(cells))
        return false;
      names.assign(cells.begin() + 1, cells.end());
      continue;
    }
    const auto cells = cellsOf(line, delimiter);
    if (rows >= names.size() || cells.size() != names.size() + 1 || cells[0] != names[rows])
      return false;
    for (std::size_t j = 1; j < cells.size(); ++j)
      if (!isNumber(cells[j]))
        return false;
    ++rows;
  }
  return rows >= 2;
}

GraphInput readAdjacencyMatrix(std::shared_ptr<const InputBuffer> input,
                               const ReadOptions& options) {
  NamedLineReader reader(std::move(input), options);
  std::vector<std::vector<bool>> rows;
  std::vector<std::string_view> names; // of a labelled matrix
  std::size_t n = 0;
  char delimiter = 0;
  reader.forEachLine([&](std::string_view line) {
    const std::string_view text = trimmed(line);
    if (text.empty() || text[0] == '#' || text[0] == '%')
      return;
    if (n == 0) {
      delimiter = delimiterOf(text);
      const auto cells = cellsOf(line, delimiter);
      if (delimiter != 0 && isLabelHeader(cells)) {
        names.assign(cells.begin() + 1, cells.end());
        n = names.size();
        return;
      }
      n = cells.size();
      if (n > options.maxElements || n > 65536)
        reader.fail("a matrix of " + std::to_string(n) +
                    " columns is larger than this reader takes");
    }
    auto cells = cellsOf(names.empty() ? text : line, delimiter);
    if (!names.empty()) {
      if (rows.size() < n && (cells.empty() || cells[0] != names[rows.size()]))
        reader.fail("row " + std::to_string(rows.size() + 1) + " is not named " +
                    std::string(names[rows.size()]) + ", as the header's column is");
      cells.erase(cells.begin());
    }
    if (cells.size() != n)
      reader.fail("a row of " + std::to_string(cells.size()) + " entries where the first has " +
                  std::to_string(n));
    if (rows.size() == n)
      reader.fail("more than " + std::to_string(n) + " rows in a matrix of " + std::to_string(n) +
                  " columns");
    std::vector<bool>& row = rows.emplace_back(n);
    for (std::size_t j = 0; j < n; ++j) {
      double value = 0;
      const auto result =
          std::from_chars(cells[j].data(), cells[j].data() + cells[j].size(), value);
      if (result.ec != std::errc() || result.ptr != cells[j].data() + cells[j].size())
        reader.fail("an entry that is not a number: " + std::string(cells[j]));
      row[j] = value != 0;
    }
  });
  if (rows.size() != n)
    reader.fail("a matrix of " + std::to_string(n) + " columns has " + std::to_string(rows.size()) +
                " rows");
  for (std::size_t i = 0; i < n; ++i) {
    if (names.empty())
      reader.numbered(i);
    else if (reader.nodeOf(names[i]).id != i)
      reader.fail("the header names " + std::string(names[i]) + " twice");
  }
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i; j < n; ++j)
      if (rows[i][j] || rows[j][i])
        reader.addEdge(node(static_cast<unsigned int>(i)), node(static_cast<unsigned int>(j)));
  return reader.finish();
}

} // namespace ymr::io::detail
