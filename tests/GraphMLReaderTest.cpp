// GraphML reading: nodes, edges, directions, ignored content, and every
// refusal with its line and column.
#include <yelmora/io/GraphMLReader.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ymr;
using namespace ymr::io;

GraphInput read(const std::string& text, const ReadOptions& options = {}) {
  return readGraphML(
      std::make_shared<const InputBuffer>(InputBuffer::fromString(text, "g.graphml")), options);
}

std::string describe(const GraphInput& g) {
  std::string text;
  for (const std::string_view label : g.labels)
    text += std::string(label) + ";";
  text += " |";
  for (const edge e : g.graph->edges()) {
    const auto& ends = g.graph->ends(e);
    text +=
        " " + std::string(g.labels[ends.first.id]) + "-" + std::string(g.labels[ends.second.id]);
  }
  return text;
}

TEST(GraphMLReader, ReadsNodesAndEdges) {
  const struct {
    const char* text;
    const char* graph;
    bool directed;
  } cases[] = {
      {"<graphml><graph edgedefault='undirected'/></graphml>", " |", false},
      {"<?xml version='1.0'?>\n<!-- c -->\n<graphml xmlns='http://graphml.graphdrawing.org/xmlns'>"
       "<key id='d' for='node'/><graph edgedefault='directed'><node id='a'/><node id='b'/>"
       "<edge source='a' target='b'/></graph></graphml>",
       "a;b; | a-b", true},
      // No edgedefault: GraphML's default, directed.
      {"<graphml><graph><node id='a'/></graph></graphml>", "a; |", true},
      // An edge may name a node declared after it; loops and parallels stay.
      {"<graphml><graph edgedefault='undirected'><edge source='b' target='a'/><node id='a'/>"
       "<node id='b'/><edge source='a' target='a'/><edge source='b' target='a'/></graph></graphml>",
       "a;b; | b-a a-a b-a", false},
      // Data, ports, descriptions and per-edge directions are ignored.
      {"<graphml><graph edgedefault='undirected'><desc>x</desc><node id='a'><data key='d'>1</data>"
       "<port name='p'/></node><node id='b'/><edge source='a' target='b' directed='true'>"
       "<data key='w'>2</data></edge></graph></graphml>",
       "a;b; | a-b", false},
      // Ids are decoded text and may hold anything.
      {"<graphml><graph><node id='x &amp; y'/><node id='t&#9;ab'/><node id=''/></graph></graphml>",
       "x & y;t\tab;; |", true},
  };
  for (const auto& c : cases) {
    const GraphInput g = read(c.text);
    EXPECT_EQ(describe(g), c.graph) << c.text;
    EXPECT_EQ(g.directed, c.directed) << c.text;
    EXPECT_EQ(g.graph->numberOfNodes(), g.labels.size());
  }
}

TEST(GraphMLReader, RefusesWithLineAndColumn) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "g.graphml:1:1: malformed GraphML: no element found"},
      {"<graphml>\n <graph>\n  <node id='a'>\n </graph>", "g.graphml:4:"},
      {"<graphml>\n  <graph attr='x></graph></graphml>", "g.graphml:2:"},
      {"<svg/>",
       "g.graphml:1:1: not a GraphML document (the root element is <svg>, not <graphml>)"},
      {"<graphml>\n</graphml>", "g.graphml:1:1: no <graph> element"},
      {"<graphml><graph/>\n  <graph/></graphml>", "g.graphml:2:3: more than one <graph>"},
      {"<graphml><graph>\n<node/></graph></graphml>", "g.graphml:2:1: <node> without an id"},
      {"<graphml><graph>\n<node id='a'/>\n\t<node id='a'/></graph></graphml>",
       "g.graphml:3:2: duplicate node id \"a\""},
      {"<graphml><graph><node id='a'/>\n    <edge target='a'/></graph></graphml>",
       "g.graphml:2:5: <edge> without a source"},
      {"<graphml><graph><node id='a'/>\n<edge source='a' target='zz'/></graph></graphml>",
       "g.graphml:2:1: <edge> target \"zz\" is not a declared node"},
      {"<graphml><graph><node id='a'>\n  <graph id='inner'/></node></graph></graphml>",
       "g.graphml:2:3: nested graphs are not supported (a <graph> inside a <node>)"},
      {"<graphml><graph><node id='a'/><edge source='a' "
       "target='a'>\n<graph/></edge></graph></graphml>",
       "g.graphml:2:1: nested graphs are not supported (a <graph> inside a <edge>)"},
      {"<graphml><graph>\n<hyperedge><endpoint node='a'/></hyperedge></graph></graphml>",
       "g.graphml:2:1: hyperedges are not supported"},
  };
  for (const auto& c : cases) {
    try {
      read(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const InputError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u)
          << error.what() << "\n  expected: " << c.message;
    }
  }
}

TEST(GraphMLReader, RefusesMoreElementsThanTheLimit) {
  ReadOptions small;
  small.maxElements = 2;
  EXPECT_THROW(
      read("<graphml><graph><node id='a'/><node id='b'/><node id='c'/></graph></graphml>", small),
      InputError);
  EXPECT_THROW(read("<graphml><graph><node id='a'/><edge source='a' target='a'/><edge source='a' "
                    "target='a'/><edge source='a' target='a'/></graph></graphml>",
                    small),
               InputError);
  EXPECT_EQ(
      read("<graphml><graph><node id='a'/><node id='b'/></graph></graphml>", small).labels.size(),
      2u);
}

TEST(GraphMLReader, LineAndColumnOfAnOffset) {
  const std::string text = "ab\ncd\n\nx";
  const struct {
    std::size_t offset, line, column;
  } cases[] = {{0, 1, 1}, {1, 1, 2}, {2, 1, 3}, {3, 2, 1},
               {6, 3, 1}, {7, 4, 1}, {8, 4, 2}, {100, 4, 2}}; // past the end: clamped
  for (const auto& c : cases)
    EXPECT_EQ(lineAndColumn(text, c.offset), std::make_pair(c.line, c.column)) << c.offset;
}

} // namespace
