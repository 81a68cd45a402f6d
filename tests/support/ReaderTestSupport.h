// The pieces every graph reader's tests use: reading a text as one format,
// the message a refusal gives, the tool-written fixtures with the tools' own
// readings of them, and the graph read, as one line that an expectation can
// compare.
#ifndef YELMORA_TESTS_SUPPORT_READERTESTSUPPORT_H
#define YELMORA_TESTS_SUPPORT_READERTESTSUPPORT_H

#include <yelmora/io/Formats.h>
#include <yelmora/io/GraphInput.h>
#include <yelmora/io/InputBuffer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ymr::test {

/// What errorOf() gives for a text the reader takes.
inline const std::string ACCEPTED = "(accepted)";

/// Reads texts with one reader under one file name, the name its messages
/// start with. Each read copies the text into a buffer of its own.
class TextReader {
public:
  TextReader(io::ReadFunction function, std::string fileName)
      : function(function), fileName(std::move(fileName)) {}
  /// The reader of the format table's row `format`, which must exist.
  TextReader(std::string_view format, std::string fileName)
      : TextReader(io::findInputFormat(format)->read, std::move(fileName)) {}

  io::GraphInput operator()(const std::string& text, const io::ReadOptions& options = {}) const {
    return function(buffer(text), options);
  }

  /// The file at `path`, opened as the command opens it (whole, decompressed
  /// where compressed) and named by its path.
  io::GraphInput file(const std::string& path, const io::ReadOptions& options = {}) const {
    return function(std::make_shared<const io::InputBuffer>(io::InputBuffer::open(path)), options);
  }

  /// `text` as a buffer named like the reader's inputs.
  std::shared_ptr<const io::InputBuffer> buffer(const std::string& text) const {
    return std::make_shared<const io::InputBuffer>(io::InputBuffer::fromString(text, fileName));
  }

  /// The InputError's message for `text`, or ACCEPTED.
  std::string errorOf(const std::string& text, const io::ReadOptions& options = {}) const {
    try {
      (*this)(text, options);
    } catch (const io::InputError& error) {
      return error.what();
    }
    return ACCEPTED;
  }

private:
  io::ReadFunction function;
  std::string fileName;
};

#ifdef FORMATS_DIR
/// The bytes of a file of the tool-written fixtures; a missing one fails the
/// test that asks for it.
inline std::string fixture(const std::string& relative) {
  std::ifstream in(std::string(FORMATS_DIR) + "/" + relative, std::ios::binary);
  EXPECT_TRUE(in) << relative;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// A tool's own reading of a fixture, as the fixture scripts print it: one
/// node id a line, then "--", then one edge a line as "u<TAB>v", in the
/// tool's orders.
struct ToolReading {
  std::string ids; ///< space-separated
  std::vector<std::pair<std::string, std::string>> edges;
};

inline ToolReading toolReading(const std::string& relative) {
  std::istringstream lines(fixture(relative));
  ToolReading reading;
  std::string line;
  bool inEdges = false;
  while (std::getline(lines, line)) {
    if (line == "--") {
      inEdges = true;
    } else if (inEdges) {
      const std::size_t tab = line.find('\t');
      EXPECT_NE(tab, std::string::npos) << relative << ": " << line;
      reading.edges.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    } else {
      reading.ids += (reading.ids.empty() ? "" : " ") + line;
    }
  }
  return reading;
}
#endif

/// The texts space-separated: labels or ids in one line.
template <typename Texts>
std::string join(const Texts& texts) {
  std::string line;
  for (const std::string_view text : texts)
    line += (line.empty() ? "" : " ") + std::string(text);
  return line;
}

/// The node ids in node order, space-separated.
inline std::string idsOf(const io::GraphInput& g) {
  std::vector<std::string_view> ids;
  for (std::size_t i = 0; i < g.labels.size(); ++i)
    ids.push_back(g.id(i));
  return join(ids);
}

/// The edges in edge order, each as its ends' ids.
inline std::vector<std::pair<std::string, std::string>> edgeEnds(const io::GraphInput& g) {
  std::vector<std::pair<std::string, std::string>> ends;
  for (const edge e : g.graph->edges()) {
    const auto& pair = g.graph->ends(e);
    ends.emplace_back(g.id(pair.first.id), g.id(pair.second.id));
  }
  return ends;
}

/// "u-v w-x": the edges in edge order by their ends' ids.
inline std::string edgesOf(const io::GraphInput& g) {
  std::string text;
  for (const auto& [u, v] : edgeEnds(g))
    text += (text.empty() ? "" : " ") + u + "-" + v;
  return text;
}

/// Whether an edge's ends keep their order when edges are compared.
enum class Ends { AS_READ, SMALLER_FIRST };

/// Edges as "u-v", sorted: what two readings of one graph share whatever
/// edge order each keeps. SMALLER_FIRST compares undirected edges.
inline std::vector<std::string>
sortedEdges(const std::vector<std::pair<std::string, std::string>>& ends,
            Ends order = Ends::AS_READ) {
  std::vector<std::string> edges;
  for (const auto& [u, v] : ends)
    edges.push_back(order == Ends::SMALLER_FIRST && v < u ? v + "-" + u : u + "-" + v);
  std::sort(edges.begin(), edges.end());
  return edges;
}

/// How describe() marks what a format can say beyond labels and ends.
struct DescribeStyle {
  /// "id=label;" for a node whose label is not its id.
  bool idsWhereTheyDiffer = false;
  /// Between the ends of a directed edge ("-" between those of the others).
  const char* arc = "-";
  /// Marks arcs only in a graph whose edges carry their own directions.
  bool arcsOnlyWhereMixed = false;
};

/// "label;label; | a-b c-d": the labels in node order, then the edges in
/// edge order by their ends' labels.
inline std::string describe(const io::GraphInput& g, const DescribeStyle& style = {}) {
  std::string text;
  for (std::size_t i = 0; i < g.labels.size(); ++i) {
    if (style.idsWhereTheyDiffer && g.id(i) != g.labels[i])
      text += std::string(g.id(i)) + "=";
    text += std::string(g.labels[i]) + ";";
  }
  text += " |";
  const bool marked = !style.arcsOnlyWhereMixed || !g.edgeDirected.empty();
  std::size_t index = 0;
  for (const edge e : g.graph->edges()) {
    const auto& ends = g.graph->ends(e);
    text += " " + std::string(g.labels[ends.first.id]) +
            (marked && g.isDirected(index) ? style.arc : "-") +
            std::string(g.labels[ends.second.id]);
    ++index;
  }
  return text;
}

/// How describeAttributes() names a key in the lines of values.
enum class KeyShown { BY_ID, BY_NAME };

/// The keys, then the graph's, each node's and each edge's values, one line
/// each ("node 3: k=[v] ..."), or "none" when the reader kept no attributes.
inline std::string describeAttributes(const io::GraphInput& g, KeyShown shown) {
  if (!g.attributes)
    return "none";
  const io::GraphAttributes& a = *g.attributes;
  std::ostringstream text;
  for (const io::GraphAttributes::Key& key : a.keys) {
    text << "key " << key.id << " for=" << key.domain << " name=" << key.name
         << " type=" << key.type;
    if (key.hasDefault)
      text << " default=" << key.defaultValue;
    text << "\n";
  }
  auto values = [&](const char* what, std::size_t i,
                    const std::vector<io::GraphAttributes::Value>& all, std::uint64_t begin,
                    std::uint64_t end) {
    if (begin == end)
      return;
    text << what << " " << i << ":";
    for (std::uint64_t v = begin; v < end; ++v) {
      const io::GraphAttributes::Key& key = a.keys[all[v].key];
      text << " " << (shown == KeyShown::BY_ID ? key.id : key.name) << "=[" << all[v].value << "]";
    }
    text << "\n";
  };
  values("graph", 0, a.graphValues, 0, a.graphValues.size());
  for (std::size_t i = 0; !a.nodeBegin.empty() && i + 1 < a.nodeBegin.size(); ++i)
    values("node", i, a.nodeValues, a.nodeBegin[i], a.nodeBegin[i + 1]);
  for (std::size_t i = 0; !a.edgeBegin.empty() && i + 1 < a.edgeBegin.size(); ++i)
    values("edge", i, a.edgeValues, a.edgeBegin[i], a.edgeBegin[i + 1]);
  return text.str();
}

} // namespace ymr::test

#endif // YELMORA_TESTS_SUPPORT_READERTESTSUPPORT_H
