// TextKinds: texts that look like tables but are not edge lists, told apart
// by their shape so that they are refused by name instead of being read as
// edges: drawings of graphs, layout output, adjacency matrices, archives.
#include "formats/FormatFunctions.h"

#include <yelmora/io/OptionNames.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

namespace ymr::io::detail {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The lines of `head` that are not blank, the last one dropped when the head
// is cut inside it; `whole` says the head is the whole input.
std::vector<std::string_view> linesOf(std::string_view head, bool whole, std::size_t most) {
  std::vector<std::string_view> lines;
  std::size_t p = 0;
  while (p < head.size() && lines.size() < most) {
    std::size_t eol = head.find('\n', p);
    if (eol == std::string_view::npos) {
      if (!whole)
        break;
      eol = head.size();
    }
    std::string_view line = head.substr(p, eol - p);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (line.find_first_not_of(" \t") != std::string_view::npos)
      lines.push_back(line);
    p = eol + 1;
  }
  return lines;
}

std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t p = 0;
  for (;;) {
    p = line.find_first_not_of(" \t,;", p);
    if (p == std::string_view::npos)
      return words;
    const std::size_t e = std::min(line.find_first_of(" \t,;", p), line.size());
    words.push_back(line.substr(p, e - p));
    p = e;
  }
}

bool isNumber(std::string_view word) {
  double value = 0;
  const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
  return result.ec == std::errc() && result.ptr == word.data() + word.size();
}

// networkx write_network_text: a forest drawn with box characters (or their
// ASCII stand-ins), each tree starting with one of these.
bool isNetworkText(const std::vector<std::string_view>& lines) {
  if (lines.empty())
    return false;
  const std::string_view first = lines.front();
  for (const std::string_view start : {"\xE2\x95\x99", "\xE2\x95\x9F", "+-- ", "+-> ", "+"})
    if (startsWith(first, start) && (start != "+" || first == "+"))
      return true;
  return false;
}

// dot -Tplain: "graph SCALE WIDTH HEIGHT", then node, edge and stop lines.
bool isPlainLayout(const std::vector<std::string_view>& lines) {
  if (lines.size() < 2)
    return false;
  const auto words = wordsOf(lines.front());
  if (words.size() != 4 || words[0] != "graph" ||
      !std::all_of(words.begin() + 1, words.end(), isNumber))
    return false;
  return startsWith(lines[1], "node ") || startsWith(lines[1], "edge ") || lines[1] == "stop";
}

} // namespace

std::string describeTextKind(std::string_view head, bool whole) {
  const auto lines = linesOf(head, whole, 200);
  if (isNetworkText(lines))
    return "a drawing of a graph as text (networkx write_network_text), which holds no edge "
           "list to read; write the graph with write_edgelist or write_graphml";
  const std::string dot = optionName("--input-format", "dot");
  const std::string giveDot =
      "give the DOT file itself" + (dot.empty() ? std::string() : " (" + dot + ")");
  if (isPlainLayout(lines))
    return "Graphviz layout output (dot -Tplain); " + giveDot;
  if (head.find("\"_draw_\"") != std::string_view::npos ||
      (head.find("\"_subgraph_cnt\"") != std::string_view::npos))
    return "Graphviz layout output (dot -Tjson); " + giveDot;
  return std::string();
}

std::string describeArchive(std::string_view head) {
  if (startsWith(head, "PK\x03\x04") && head.size() >= 30) {
    const auto nameLength = static_cast<std::size_t>(static_cast<unsigned char>(head[26]) |
                                                     (static_cast<unsigned char>(head[27]) << 8));
    const std::string_view entry = head.substr(30, nameLength);
    if (entry.size() > 4 && entry.substr(entry.size() - 4) == ".npy")
      return "a NumPy .npz archive (load it with numpy and write an edge list)";
    if (entry == "mimetype" &&
        head.find("application/vnd.oasis.opendocument.spreadsheet") != std::string_view::npos)
      return "an OpenDocument spreadsheet (save the sheet as CSV)";
    if (entry == "[Content_Types].xml" || startsWith(entry, "xl/") ||
        head.find("xl/workbook.xml") != std::string_view::npos)
      return "an Excel spreadsheet (save the sheet as CSV)";
    return "a ZIP archive (unpack it first)";
  }
  if (startsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
    return "a Microsoft Office document such as an .xls spreadsheet (save the sheet as CSV)";
  if (head.size() > 262 && head.compare(257, 5, "ustar") == 0)
    return "a tar archive (unpack it first)";
  if (startsWith(head, "7z\xBC\xAF\x27\x1C"))
    return "a 7-Zip archive (unpack it first)";
  if (startsWith(head, "Rar!\x1A\x07"))
    return "a RAR archive (unpack it first)";
  for (const char* pickle : {"\x80\x02", "\x80\x03", "\x80\x04", "\x80\x05"})
    if (startsWith(head, pickle))
      return "a Python pickle (unpickling runs code, so it is never read; write the graph with "
             "networkx write_graphml or write_edgelist)";
  return std::string();
}

bool looksLikeSquareMatrix(std::string_view bytes) {
  // n rows of n numbers, n >= 3, and nothing else but comments.
  const std::size_t most = 4096;
  const bool whole = bytes.size() <= (std::size_t{1} << 20);
  const auto lines = linesOf(bytes.substr(0, std::size_t{1} << 20), whole, most);
  std::size_t n = 0, rows = 0;
  for (const std::string_view line : lines) {
    if (line[line.find_first_not_of(" \t")] == '#' || line[line.find_first_not_of(" \t")] == '%')
      continue;
    const auto words = wordsOf(line);
    if (!std::all_of(words.begin(), words.end(), isNumber))
      return false;
    if (n == 0)
      n = words.size();
    if (words.size() != n || n < 3)
      return false;
    ++rows;
  }
  if (rows == 0 || rows > n)
    return false;
  if (rows == n && whole)
    return true;
  // Longer than looked at: count the rest of the rows.
  std::size_t total = 0;
  for (std::size_t p = 0; p < bytes.size();) {
    std::size_t eol = bytes.find('\n', p);
    if (eol == std::string_view::npos)
      eol = bytes.size();
    const std::string_view line = bytes.substr(p, eol - p);
    const std::size_t q = line.find_first_not_of(" \t\r");
    if (q != std::string_view::npos && line[q] != '#' && line[q] != '%')
      ++total;
    if (total > n)
      return false;
    p = eol + 1;
  }
  return total == n;
}

} // namespace ymr::io::detail
