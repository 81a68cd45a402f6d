// Pajek reading: one pass over the lines; vertices are numbers 1..n, so an
// edge line costs two number conversions and no lookup.
#include "formats/FormatFunctions.h"

#include <yelmora/io/detail/LineScanner.h>

#include <yelmora/io/MessageText.h>
#include <yelmora/io/detail/GraphBuilder.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <vector>

namespace ymr::io::detail {

namespace {

// Nodes a *Vertices line may declare beyond the input's size in bytes: a
// network may list only some of its vertices, but a few bytes of text must
// not make billions of nodes.
constexpr std::uint64_t SPARE_NODES = std::uint64_t{1} << 22;

// The most vertices of a *Matrix section, whose n^2 entries are held as bits.
constexpr std::uint64_t MATRIX_ORDER = 1u << 15;

std::string lowered(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

enum class Section { NONE, VERTICES, EDGES, ARCS, EDGES_LIST, ARCS_LIST, MATRIX };

class Reader {
public:
  Reader(std::shared_ptr<const InputBuffer> input, const ReadOptions& options)
      : input(std::move(input)), options(options), name(this->input->name()),
        wantNames(options.labelAttribute.empty() || options.labelAttribute == "label") {}

  GraphInput read() {
    // UTF-16 and CR line ends are read from a converted copy.
    const std::string_view text = readableText(input->bytes(), name, converted);
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    parsed.source = name;
    std::size_t nextReport = options.progressStep;
    for (const char* p = begin; p < end;) {
      const char* eol =
          static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (eol == nullptr)
        eol = end;
      const char* q = skipBlanks(p, eol);
      p = eol == end ? end : eol + 1;
      ++line;
      if (q == eol || *q == '%')
        continue;
      if (*q == '*')
        keyword(q, eol);
      else
        content(q, eol);
      if (options.progress && static_cast<std::size_t>(p - begin) >= nextReport) {
        options.progress(static_cast<std::size_t>(p - begin), text.size());
        nextReport = static_cast<std::size_t>(p - begin) + options.progressStep;
      }
    }
    if (!sawVertices)
      fail("no *Vertices line");
    if (options.progress)
      options.progress(input->bytes().size(), input->bytes().size());
    finishMatrix();
    finishDirections();
    makeLabels();
    return buildGraph(std::move(parsed), options);
  }

private:
  [[noreturn]] void fail(const std::string& what) const {
    throw InputError(name + ":" + std::to_string(std::max<std::uint64_t>(line, 1)) + ": " + what);
  }

  void keyword(const char* q, const char* eol) {
    const char* wordEnd = skipWord(q, eol);
    const std::string word = lowered(std::string_view(q, static_cast<std::size_t>(wordEnd - q)));
    if (word == "*network")
      return;
    if (word == "*vertices") {
      vertices(skipBlanks(wordEnd, eol), eol);
      return;
    }
    if (!sawVertices && (word == "*edges" || word == "*arcs" || word == "*edgeslist" ||
                         word == "*arcslist" || word == "*matrix"))
      fail(std::string(q, wordEnd) + " before *Vertices");
    if (word == "*edges")
      section = Section::EDGES;
    else if (word == "*arcs")
      section = Section::ARCS;
    else if (word == "*edgeslist")
      section = Section::EDGES_LIST;
    else if (word == "*arcslist")
      section = Section::ARCS_LIST;
    else if (word == "*matrix")
      startMatrix();
    else
      fail("unknown section " +
           quotedText(std::string_view(q, static_cast<std::size_t>(wordEnd - q))) +
           " (a Pajek network has *Network, *Vertices, *Edges, *Arcs, *Edgeslist, *Arcslist, "
           "*Matrix)");
  }

  // *Matrix: one row of `order` numbers per vertex; vertices i and j share
  // an edge when entry (i, j) or (j, i) is not zero, as a simple graph of
  // the matrix (networkx from_numpy_array) has it.
  void startMatrix() {
    if (order > MATRIX_ORDER)
      fail("a *Matrix of " + std::to_string(order) +
           " vertices is larger than this reader takes "
           "(at most " +
           std::to_string(MATRIX_ORDER) + ")");
    section = Section::MATRIX;
    matrix.assign(static_cast<std::size_t>(order * order), false);
    matrixRows = 0;
  }

  void matrixRow(const char* q, const char* eol) {
    if (matrixRows == order)
      fail("a *Matrix of " + std::to_string(order) + " vertices has more rows");
    for (std::uint64_t j = 0; j < order; ++j) {
      q = skipBlanks(q, eol);
      const char* stop = skipWord(q, eol);
      double value = 0;
      const auto result = std::from_chars(q, stop, value);
      if (q == stop || result.ec != std::errc() || result.ptr != stop)
        fail("*Matrix row " + std::to_string(matrixRows + 1) + " needs " + std::to_string(order) +
             " numbers");
      matrix[static_cast<std::size_t>(matrixRows * order + j)] = value != 0;
      q = stop;
    }
    if (skipBlanks(q, eol) != eol)
      fail("*Matrix row " + std::to_string(matrixRows + 1) + " has more than " +
           std::to_string(order) + " numbers");
    ++matrixRows;
  }

  void finishMatrix() {
    if (matrix.empty())
      return;
    if (matrixRows != order)
      fail("a *Matrix of " + std::to_string(order) + " vertices has " + std::to_string(matrixRows) +
           " rows");
    const auto n = static_cast<std::size_t>(order);
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i; j < n; ++j)
        if (matrix[i * n + j] || matrix[j * n + i])
          addEdge(node(static_cast<unsigned int>(i)), node(static_cast<unsigned int>(j)), false);
    std::vector<bool>().swap(matrix);
  }

  void vertices(const char* q, const char* eol) {
    if (sawVertices)
      fail("a second *Vertices line; only one network per file is supported");
    sawVertices = true;
    section = Section::VERTICES;
    const char* stop = skipWord(q, eol);
    std::uint64_t count = 0;
    const auto result = std::from_chars(q, stop, count);
    if (q == stop || result.ptr != stop ||
        (result.ec != std::errc() && result.ec != std::errc::result_out_of_range))
      fail("*Vertices needs the number of vertices, found " +
           quotedText(std::string_view(q, static_cast<std::size_t>(stop - q))));
    const std::uint64_t limit = std::min<std::uint64_t>(options.maxElements, MAX_GRAPH_ELEMENTS);
    if (result.ec == std::errc::result_out_of_range || count > limit)
      fail("more than " + std::to_string(limit) + " nodes");
    const std::uint64_t plausible = input->bytes().size() + SPARE_NODES;
    if (count > plausible)
      fail(std::to_string(count) + " vertices is more than a file of " +
           std::to_string(input->bytes().size()) + " bytes may declare (at most " +
           std::to_string(plausible) + ")");
    order = count;
    if (wantNames)
      names.assign(static_cast<std::size_t>(order), std::string_view());
    // The ends of a network's edges take about as many bytes as the rest of
    // the file after the vertex lines; best effort.
    try {
      parsed.edges.reserve(std::min<std::size_t>(
          static_cast<std::size_t>(input->bytes().size() / 8), options.maxElements));
    } catch (const std::bad_alloc&) {
    }
  }

  // A vertex number at q, in 1..n; moves q past it.
  node vertex(const char*& q, const char* eol) const {
    const char* stop = skipWord(q, eol);
    std::uint64_t value = 0;
    const auto result = std::from_chars(q, stop, value);
    if (result.ptr != stop ||
        (result.ec != std::errc() && result.ec != std::errc::result_out_of_range))
      fail("expected a vertex number, found " +
           quotedText(std::string_view(q, static_cast<std::size_t>(stop - q))));
    if (result.ec == std::errc::result_out_of_range || value == 0 || value > order)
      fail("vertex " + quotedText(std::string_view(q, static_cast<std::size_t>(stop - q))) +
           " is out of range 1.." + std::to_string(order));
    q = stop;
    return node(static_cast<unsigned int>(value - 1));
  }

  void addEdge(node u, node v, bool arc) {
    if (parsed.edges.size() == options.maxElements)
      fail("more than " + std::to_string(options.maxElements) + " edges");
    parsed.edges.emplace_back(u, v);
    if (parsed.edges.size() == 1) {
      firstArc = arc;
    } else if (arc != firstArc && parsed.edgeDirected.empty()) {
      parsed.edgeDirected.assign(parsed.edges.size() - 1, firstArc ? 1 : 0);
    }
    if (!parsed.edgeDirected.empty())
      parsed.edgeDirected.push_back(arc ? 1 : 0);
  }

  void content(const char* q, const char* eol) {
    switch (section) {
    case Section::NONE:
      fail("a line before *Vertices: " +
           quotedText(std::string_view(q, static_cast<std::size_t>(eol - q))));
    case Section::VERTICES:
      vertexLine(q, eol);
      return;
    case Section::MATRIX:
      matrixRow(q, eol);
      return;
    case Section::EDGES:
    case Section::ARCS: {
      const node u = vertex(q, eol);
      q = skipBlanks(q, eol);
      if (q == eol)
        fail("an edge line needs two vertex numbers");
      const node v = vertex(q, eol);
      addEdge(u, v, section == Section::ARCS);
      return;
    }
    case Section::EDGES_LIST:
    case Section::ARCS_LIST: {
      const node u = vertex(q, eol);
      for (q = skipBlanks(q, eol); q < eol; q = skipBlanks(q, eol))
        addEdge(u, vertex(q, eol), section == Section::ARCS_LIST);
      return;
    }
    }
  }

  // The quote that closes a label starting at `q` (after its opening
  // quote): the first unescaped one followed by the line end or by a number,
  // else the first followed by a blank; null when there is none.
  static const char* closingQuote(const char* q, const char* eol) {
    const char* beforeBlank = nullptr;
    for (; q < eol; ++q) {
      if (*q == '\\' && q + 1 < eol) {
        ++q;
        continue;
      }
      if (*q != '"')
        continue;
      const char* after = skipBlanks(q + 1, eol);
      if (after == eol)
        return q;
      if (after == q + 1)
        continue;
      if (std::isdigit(static_cast<unsigned char>(*after)) || *after == '-' || *after == '+' ||
          *after == '.')
        return q;
      if (beforeBlank == nullptr)
        beforeBlank = q;
    }
    return beforeBlank;
  }

  // `1 "label" x y z ...` or `1 label ...`: the label is kept, the rest ignored.
  void vertexLine(const char* q, const char* eol) {
    const node n = vertex(q, eol);
    q = skipBlanks(q, eol);
    if (!wantNames || q == eol)
      return;
    std::string_view label;
    if (*q == '"') {
      const char* start = ++q;
      bool escaped = false;
      // networkx writes a label's quotes as they are ("say "hi""): the label
      // ends at the first quote after which the line ends or the vertex's
      // coordinates follow; failing that, at the first quote before a blank.
      const char* close = closingQuote(q, eol);
      while (q < eol && (close != nullptr ? q != close : *q != '"')) {
        if (*q == '\\' && q + 1 < eol && (q[1] == '"' || q[1] == '\\')) {
          escaped = true;
          ++q;
        }
        ++q;
      }
      if (q == eol)
        fail("the label of vertex " + std::to_string(n.id + 1) + " lacks its closing quote");
      label = std::string_view(start, static_cast<std::size_t>(q - start));
      if (escaped) {
        std::string decoded;
        for (std::size_t i = 0; i < label.size(); ++i) {
          if (label[i] == '\\' && i + 1 < label.size() &&
              (label[i + 1] == '"' || label[i + 1] == '\\'))
            ++i;
          decoded += label[i];
        }
        decodedLabels.push_back(std::move(decoded));
        label = decodedLabels.back();
      }
    } else {
      label = std::string_view(q, static_cast<std::size_t>(skipWord(q, eol) - q));
    }
    if (!names[n.id].empty())
      fail("vertex " + std::to_string(n.id + 1) + " is described twice");
    names[n.id] = label;
    // An empty label stays empty: the node keeps its number.
  }

  void finishDirections() {
    if (parsed.edgeDirected.empty())
      parsed.directed = !parsed.edges.empty() && firstArc;
  }

  // The ids "1".."n" and the labels, copied into one block so that the
  // input can be dropped once the graph is built.
  void makeLabels() {
    std::size_t total = 0;
    for (std::uint64_t digits = 1, first = 1; first <= order; ++digits, first *= 10)
      total += static_cast<std::size_t>((std::min(order, first * 10 - 1) - first + 1) * digits);
    for (const std::string_view label : names)
      total += label.size();
    auto block = std::make_shared<std::vector<char>>(total);
    char* next = block->data();
    char* const last = next + total;
    parsed.ids.reserve(static_cast<std::size_t>(order));
    for (std::uint64_t i = 1; i <= order; ++i) {
      char* const start = next;
      next = std::to_chars(next, last, i).ptr;
      parsed.ids.emplace_back(start, static_cast<std::size_t>(next - start));
    }
    bool anyName = false;
    for (std::string_view& label : names) {
      if (label.empty())
        continue;
      anyName = true;
      std::memcpy(next, label.data(), label.size());
      label = std::string_view(next, label.size());
      next += label.size();
    }
    std::deque<std::string>().swap(decodedLabels);
    if (anyName)
      parsed.names = std::move(names);
    parsed.storage = std::move(block);
  }

  std::shared_ptr<const InputBuffer> input;
  const ReadOptions& options;
  const std::string& name;
  const bool wantNames;
  std::uint64_t line = 0;
  Section section = Section::NONE;
  bool sawVertices = false;
  bool firstArc = false;
  std::uint64_t order = 0;
  std::vector<std::string_view> names;
  // Labels with backslash escapes, decoded; rare, so one string each.
  std::deque<std::string> decodedLabels;
  std::string converted;    // the text, where it is not the input's bytes
  std::vector<bool> matrix; // *Matrix entries that are not zero, row by row
  std::uint64_t matrixRows = 0;
  ParsedGraph parsed;
};

} // namespace

bool looksLikePajek(std::string_view head) {
  std::size_t p = 0;
  while (p < head.size()) {
    std::size_t eol = head.find('\n', p);
    if (eol == std::string_view::npos)
      eol = head.size();
    std::size_t q = p;
    while (q < eol && isBlank(head[q]))
      ++q;
    p = eol + 1;
    if (q == eol || head[q] == '%')
      continue;
    std::size_t stop = q;
    while (stop < eol && !isBlank(head[stop]))
      ++stop;
    const std::string word = lowered(head.substr(q, stop - q));
    return word == "*vertices" || word == "*network";
  }
  return false;
}

GraphInput readPajek(std::shared_ptr<const InputBuffer> input, const ReadOptions& options) {
  Reader reader(std::move(input), options);
  return reader.read();
}

} // namespace ymr::io::detail
