// Adjacency matrices (igraph write_adjacency, numpy savetxt): n rows of n
// numbers separated by blanks, tabs, commas or ';'; '#' and '%' lines are
// comments. Nodes are 0 .. n-1; as networkx from_numpy_array makes a simple
// graph, nodes i and j share one edge when entry (i, j) or (j, i) is not
// zero, and a diagonal entry that is not zero is a loop.
#include "formats/FormatFunctions.h"
#include "formats/LineFields.h"

#include <charconv>

namespace ymr::io::detail {

namespace {

std::vector<std::string_view> cellsOf(std::string_view line) {
  std::vector<std::string_view> cells;
  std::size_t p = 0;
  for (;;) {
    p = line.find_first_not_of(" \t\r,;", p);
    if (p == std::string_view::npos)
      return cells;
    const std::size_t e = std::min(line.find_first_of(" \t\r,;", p), line.size());
    cells.push_back(line.substr(p, e - p));
    p = e;
  }
}

} // namespace

GraphInput readAdjacencyMatrix(std::shared_ptr<const InputBuffer> input,
                               const ReadOptions& options) {
  NamedLineReader reader(std::move(input), options);
  std::vector<std::vector<bool>> rows;
  std::size_t n = 0;
  reader.forEachLine([&](std::string_view line) {
    const std::string_view text = trimmed(line);
    if (text.empty() || text[0] == '#' || text[0] == '%')
      return;
    const auto cells = cellsOf(text);
    if (n == 0) {
      n = cells.size();
      if (n > options.maxElements || n > 65536)
        reader.fail("a matrix of " + std::to_string(n) +
                    " columns is larger than this reader takes");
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
  for (std::size_t i = 0; i < n; ++i)
    reader.numbered(i);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i; j < n; ++j)
      if (rows[i][j] || rows[j][i])
        reader.addEdge(reader.numbered(i), reader.numbered(j));
  return reader.finish();
}

} // namespace ymr::io::detail
