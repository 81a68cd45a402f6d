// GraphML reading and writing: nodes, edges, directions, namespaces, XML's
// character rules and positions (UTF-8 and UTF-16), hostile documents, keys
// and data, labels from name and label keys (files igraph and graph-tool
// wrote), the writer's round trip, and networkx reading what it writes.
#include <yelmora/io/GraphMLReader.h>
#include <yelmora/io/OutputSink.h>
#include <yelmora/io/ResultWriter.h>

#include "support/ReaderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace ymr;
using namespace ymr::io;

using test::describe;
using test::fixture;

// This reader is given the function itself rather than a format name; the refusals below start
// with "g.graphml".
const test::TextReader read(readGraphML, "g.graphml");

// The keys and values of a graph, one line each, values by key id.
std::string describeAttributes(const GraphInput& g) {
  // Key ids are unique within a file while names need not be, so showing values by id leaves no
  // doubt which key they belong to.
  return test::describeAttributes(g, test::KeyShown::BY_ID);
}

// Compares in the form of `describe`, labels each followed by ";", then the edges. None of these
// files has a key that names nodes, so the labels are the ids; an empty id is legal and shows as a
// bare ";".
TEST(GraphMLReader, ReadsNodesAndEdges) {
  const struct {
    const char* text;
    const char* graph;
    // The value for the graph as a whole. A `directed` on a single edge does not change it.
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
      // Data, ports, descriptions and per-edge directions leave the graph as it is.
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

// Positions point at the "<" of the element to blame, or at the place where the XML itself breaks.
// An edge id may repeat, but not between the same two nodes: in an undirected graph a-b and b-a
// are the same pair and the second is refused, in a directed one they differ and just a second a-b
// is.
TEST(GraphMLReader, RefusesWithLineAndColumn) {
  const struct {
    const char* text;
    // The start of the expected message. Where the exact wording or column does not matter, the
    // case stops after the line number, as in "g.graphml:4:".
    const char* message;
  } cases[] = {
      {"", "g.graphml:1:1: malformed GraphML: no element found"},
      {"<graphml xmlns='urn:other'><graph/></graphml>",
       "g.graphml:1:1: not a GraphML document (the root <graphml> is in the namespace "
       "\"urn:other\""},
      {"<graphml><key id='k'/>\n  <key id='k' for='node'/><graph/></graphml>",
       "g.graphml:2:3: duplicate key id \"k\""},
      {"<graphml><key/></graphml>", "g.graphml:1:10: <key> without an id"},
      {"<graphml><graph edgedefault='both'/></graphml>",
       "g.graphml:1:10: edgedefault \"both\" is neither directed nor undirected"},
      {"<graphml><graph><node id='a'/>\n<edge source='a' target='a' "
       "directed='yes'/></graph></graphml>",
       "g.graphml:2:1: <edge> directed \"yes\" is neither true nor false"},
      {"<graphml><graph><node id='a'>\n <data>1</data></node></graph></graphml>",
       "g.graphml:2:2: <data> without a key"},
      // Quoted ids are escaped: DEL is XML but must not reach a terminal.
      {"<graphml><graph><node id='&#x7F;'/>\n<node id='&#x7F;'/></graph></graphml>",
       "g.graphml:2:1: duplicate node id \"\\x7f\""},
      // The first edge naming an undeclared node is the one named, after the
      // nodes declared later were given their chance.
      {"<graphml><graph><edge source='b' target='a'/>\n<node id='a'/>\n<edge source='a' "
       "target='c'/>"
       "<node id='b'/></graph></graphml>",
       "g.graphml:3:1: <edge> target \"c\" is not a declared node"},
      {"<graphml>\n <graph>\n  <node id='a'>\n </graph>", "g.graphml:4:"},
      {"<graphml>\n  <graph attr='x></graph></graphml>", "g.graphml:2:"},
      {"<svg/>",
       "g.graphml:1:1: not a GraphML document (the root element is <svg>, not <graphml>)"},
      {"<graphml>\n</graphml>", "g.graphml:1:1: no <graph> element"},
      {"<graphml><graph/>\n  <graph/></graphml>", "g.graphml:2:3: more than one <graph>"},
      {"<graphml><graph>\n<node/></graph></graphml>", "g.graphml:2:1: <node> without an id"},
      {"<graphml><graph>\n<node id='a'/>\n\t<node id='a'/></graph></graphml>",
       "g.graphml:3:2: duplicate node id \"a\""},
      // networkx takes one edge for a repeated edge id between the same two
      // nodes (its multigraph key; the same id elsewhere is fine).
      {"<graphml><graph edgedefault='undirected'><node id='a'/><node id='b'/><edge id='e0' "
       "source='a' target='b'/>\n<edge id='e0' source='a' target='a'/>\n"
       "  <edge id='e0' source='b' target='a'/></graph></graphml>",
       "g.graphml:3:3: duplicate edge id \"e0\" between \"a\" and \"b\""},
      {"<graphml><graph edgedefault='directed'><node id='a'/><node id='b'/><edge id='0' "
       "source='a' target='b'/><edge id='0' source='b' target='a'/>\n"
       "<edge id='0' source='a' target='b'/></graph></graphml>",
       "g.graphml:2:1: duplicate edge id \"0\" between \"a\" and \"b\""},
      {"<graphml><graph><node id='a'/>\n    <edge target='a'/></graph></graphml>",
       "g.graphml:2:5: <edge> without a source"},
      {"<graphml><graph><node id='a'/>\n<edge source='a' target='zz'/></graph></graphml>",
       "g.graphml:2:1: <edge> target \"zz\" is not a declared node"},
      {"<graphml><graph><node id='a'/><edge source='a' "
       "target='a'>\n<graph/></edge></graph></graphml>",
       "g.graphml:2:1: nested graphs are not supported (a <graph> inside a <edge>)"},
      {"<graphml><graph>\n<hyperedge><endpoint node='a'/></hyperedge></graph></graphml>",
       "g.graphml:2:1: hyperedges are not supported"},
  };
  for (const auto& c : cases) {
    const std::string error = read.errorOf(c.text);
    // `rfind` from position 0 can match at the very start alone, so this is a test for a prefix;
    // an empty error, meaning that nothing was refused, fails it.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error << "\n  expected: " << c.message;
  }
}

// As in GML the limit holds for nodes and for edges separately: three nodes are too many, and so
// are three edges on a single node.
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
  // Exactly as many nodes as the limit allows are still read.
  EXPECT_EQ(
      read("<graphml><graph><node id='a'/><node id='b'/></graph></graphml>", small).labels.size(),
      2u);
}

TEST(GraphMLReader, LineAndColumnOfAnOffset) {
  // Eight bytes with an empty third line: offset 6 is that line's own end, 7 is the x, and 8 is
  // the place just behind the text, where larger offsets are clamped.
  const std::string text = "ab\ncd\n\nx";
  const struct {
    std::size_t offset, line, column;
  } cases[] = {{0, 1, 1}, {1, 1, 2}, {2, 1, 3}, {3, 2, 1},
               {6, 3, 1}, {7, 4, 1}, {8, 4, 2}, {100, 4, 2}}; // past the end: clamped
  for (const auto& c : cases)
    EXPECT_EQ(lineAndColumn(text, c.offset), std::make_pair(c.line, c.column)) << c.offset;
}

// `text` (UTF-8) as UTF-16 with a byte-order mark.
std::string utf16(const std::string& text, bool bigEndian) {
  // The mark is the code unit FEFF in the chosen byte order, which is how a parser learns the
  // order.
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  // Appends one 16-bit unit, high or low byte first. Zero bytes are ordinary content here, so the
  // result must be handled by its size and not as a C string.
  auto unit = [&](unsigned u) {
    const char high = static_cast<char>(u >> 8);
    const char low = static_cast<char>(u & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  };
  // The step is missing from the loop head because characters differ in length; `i` moves on by
  // the decoded length below.
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The first byte tells the length: below 80 one byte, below E0 two, below F0 three, otherwise
    // four. The input must be valid UTF-8, since nothing here checks it.
    const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // Keeps the payload bits of the first byte; each following byte adds six. C3 AB gives 3, then
    // 3 * 64 + 2B = EB, the letter ë.
    unsigned code = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < length; ++k)
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += length;
    // Characters past FFFF need two units. For 1D11E the rest after subtracting 10000 is D11E; its
    // upper bits, 34, give D834 and its lower ten, 11E, give DD1E.
    if (code >= 0x10000) {
      unit(0xD800 + ((code - 0x10000) >> 10));
      unit(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      unit(code);
    }
  }
  return out;
}

// Writes a graph with made-up values, 0.5 for the first node, 1.5 for the second and so on. They
// differ from node to node and are exact in binary and in decimal, so they can be compared as
// text.
std::string writeGraphMLText(const GraphInput& g, const std::string& algorithm = "M") {
  std::vector<double> values(g.labels.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = static_cast<double>(i) + 0.5;
  StringSink sink;
  writeResult(sink, *findOutputFormat("graphml"), g, values, algorithm);
  return sink.text;
}

// An element is recognised by its namespace and its name within it, so the prefix in the file is
// irrelevant. Foreign elements are passed over with no effect: a foreign <graph> inside the graph
// does not count as a nested one, and a foreign `id` attribute does not replace the node's own.
TEST(GraphMLReader, MatchesElementsByNamespaceAndLocalName) {
  const struct {
    const char* text;
    const char* graph;
  } cases[] = {
      {"<g:graphml xmlns:g='http://graphml.graphdrawing.org/xmlns'><g:graph>"
       "<g:node id='a'/><g:node id='b'/><g:edge source='a' target='b'/></g:graph></g:graphml>",
       "a;b; | a-b"},
      // Elements and attributes of other namespaces are not GraphML's.
      {"<graphml xmlns='http://graphml.graphdrawing.org/xmlns' xmlns:o='urn:o'><graph>"
       "<o:node id='x'/><node o:id='y' id='a'/><o:graph/></graph></graphml>",
       "a; |"},
      // A GraphML name bound to another namespace is foreign too.
      {"<graphml xmlns:g='urn:o'><graph><g:node id='x'/><node id='a'/></graph></graphml>", "a; |"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(describe(read(c.text)), c.graph) << c.text;
}

TEST(GraphMLReader, RefusesCharactersXmlForbids) {
  // Each case puts the fault on line 2, after "<node id='" (column 11).
  const struct {
    // Put into the id attribute as it stands, either as a character reference or as raw bytes.
    const char* fault;
    // The reason alone; the position is the same for every case and is added in the loop.
    const char* message;
  } cases[] = {
      {"&#0;", "reference to invalid character number"},
      {"&#1;", "reference to invalid character number"},
      {"&#x1F;", "reference to invalid character number"},
      {"&#xD800;", "reference to invalid character number"},
      {"&#xDFFF;", "reference to invalid character number"},
      {"&#xFFFE;", "reference to invalid character number"},
      {"&#xFFFF;", "reference to invalid character number"},
      {"&#x110000;", "reference to invalid character number"},
      {"\x01", "not well-formed (invalid token)"},
      {"\x1B[2J", "not well-formed (invalid token)"},
      {"\xEF\xBF\xBE", "not well-formed (invalid token)"},
      {"\xC0\xAF", "not well-formed (invalid token)"},
      {"\xFF", "not well-formed (invalid token)"},
  };
  // A reference is refused for the number it names, raw bytes as an invalid token: a control byte,
  // the encoded FFFE, an overlong form and a byte that UTF-8 does not use.
  for (const auto& c : cases) {
    const std::string text =
        std::string("<graphml><graph>\n<node id='") + c.fault + "'/></graph></graphml>";
    EXPECT_EQ(read.errorOf(text), std::string("g.graphml:2:11: malformed GraphML: ") + c.message)
        << c.fault;
  }
  // The same characters are refused in text, and allowed ones are read.
  EXPECT_EQ(read.errorOf("<graphml><graph><desc>\n&#0;</desc></graph></graphml>"),
            "g.graphml:2:1: malformed GraphML: reference to invalid character number");
  // Values at the edge of what is allowed: the tab, FFFD just below the two forbidden numbers, and
  // 10FFFF, the last character there is. The tab survives because it is a reference; a raw one in
  // an attribute would be read as a space.
  EXPECT_EQ(describe(read("<graphml><graph><node id='&#x9;&#xA0;&#xFFFD;&#x10FFFF;'/></graph>"
                          "</graphml>")),
            "\t\xC2\xA0\xEF\xBF\xBD\xF4\x8F\xBF\xBF; |");
}

TEST(GraphMLReader, PositionsCountCharactersInUtf8AndUtf16) {
  // Columns count characters: "<node id='ü'/>" is 14 characters, 15 bytes.
  const std::string text = "<graphml><graph>\n<node id='\xC3\xBC'/><node id='\xC3\xBC'/>"
                           "</graph></graphml>";
  // The first node takes columns 1 to 14, so the second starts in 15; counting bytes would say 16.
  EXPECT_EQ(read.errorOf(text), "g.graphml:2:15: duplicate node id \"\xC3\xBC\"");

  for (const bool bigEndian : {false, true}) {
    // Non-BMP text takes two UTF-16 units but is one character.
    const std::string good = "<?xml version='1.0' encoding='UTF-16'?>\n<graphml><graph>"
                             "<node id='zo\xC3\xAB'/><node id='\xE6\x97\xA5\xF0\x9D\x84\x9E'/>"
                             "<edge source='zo\xC3\xAB' target='\xE6\x97\xA5\xF0\x9D\x84\x9E'/>"
                             "</graph></graphml>";
    // Labels come out as UTF-8 in either byte order, so the expected text is the same for both.
    EXPECT_EQ(describe(read(utf16(good, bigEndian))),
              "zo\xC3\xAB;\xE6\x97\xA5\xF0\x9D\x84\x9E; | zo\xC3\xAB-\xE6\x97\xA5\xF0\x9D\x84\x9E")
        << bigEndian;
    // This fault is found by the reader in well-formed XML, the one in `badXml` by the XML parser;
    // both have to arrive at the same kind of position.
    const std::string badNode = "<graphml>\n<graph><node id='\xF0\x9D\x84\x9E'/>\n<node/></graph>"
                                "</graphml>";
    EXPECT_EQ(read.errorOf(utf16(badNode, bigEndian)), "g.graphml:3:1: <node> without an id");
    const std::string badXml = "<graphml>\n<graph><node id='\xF0\x9D\x84\x9E'/>\n&#0;</graph>"
                               "</graphml>";
    EXPECT_EQ(read.errorOf(utf16(badXml, bigEndian)),
              "g.graphml:3:1: malformed GraphML: reference to invalid character number");
    // Here the fault follows the wide character on the same line: the first node is 14 characters
    // but 15 units long, so counting units would give column 16.
    const std::string late = "<graphml>\n<graph>\n<node id='\xF0\x9D\x84\x9E'/><node id='"
                             "\xF0\x9D\x84\x9E'/></graph></graphml>";
    EXPECT_EQ(read.errorOf(utf16(late, bigEndian)),
              "g.graphml:3:15: duplicate node id \"\xF0\x9D\x84\x9E\"");
  }
  // A byte-order mark is no character of the first line.
  const std::string first = "<graphml><graph><node/></graph></graphml>";
  // "<graphml><graph>" is 16 characters, so the node is in column 17 with each of the three marks.
  for (const std::string& text : {"\xEF\xBB\xBF" + first, utf16(first, false), utf16(first, true)})
    EXPECT_EQ(read.errorOf(text), "g.graphml:1:17: <node> without an id");
}

// Entities are refused where they are declared, before any reference to them can be expanded or
// any file opened.
TEST(GraphMLReader, RefusesEntityDeclarationsAndNeverLoadsExternalOnes) {
  std::string laughs = "<?xml version='1.0'?>\n<!DOCTYPE graphml [\n <!ENTITY lol0 'lol'>\n";
  // Each entity is ten references to the one before, so lol9 would unfold to 10^9 copies of "lol",
  // three thousand million characters out of a short file.
  for (int i = 1; i < 10; ++i)
    laughs += " <!ENTITY lol" + std::to_string(i) + " '" + [&] {
      std::string ten;
      for (int k = 0; k < 10; ++k)
        ten += "&lol" + std::to_string(i - 1) + ";";
      return ten;
    }() + "'>\n";
  laughs += "]>\n<graphml><graph><node id='&lol9;'/></graph></graphml>";
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {laughs, "g.graphml:3:16: malformed GraphML: entity declarations are not supported (<!ENTITY "
               "lol0>)"},
      {"<!DOCTYPE graphml [<!ENTITY x SYSTEM 'file:///etc/hostname'>]>\n<graphml><graph>"
       "<node id='&x;'/></graph></graphml>",
       "g.graphml:1:60: malformed GraphML: entity declarations are not supported (<!ENTITY x>)"},
      {"<!DOCTYPE graphml [<!ENTITY % p SYSTEM 'file:///etc/hostname'> %p;]>\n<graphml/>",
       "g.graphml:1:62: malformed GraphML: entity declarations are not supported (<!ENTITY p>)"},
      // With an external subset (never read) an unknown entity is not an
      // error to XML; to the reader it is, rather than a silently lost id.
      {"<!DOCTYPE graphml SYSTEM 'file:///etc/hostname'>\n<graphml><graph><node id='a&x;'/>"
       "</graph></graphml>",
       "g.graphml:2:17: malformed GraphML: reference to the undeclared entity &x;"},
      {"<graphml><graph><node id='&x;'/></graph></graphml>",
       "g.graphml:1:17: malformed GraphML: undefined entity"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read.errorOf(c.text), c.message) << c.text;
  // A doctype without entities is fine, an internal subset too.
  EXPECT_EQ(describe(read("<!DOCTYPE graphml SYSTEM 'graphml.dtd'>\n<graphml><graph>"
                          "<node id='a&amp;'/></graph></graphml>")),
            "a&; |");
  // An internal subset as such is accepted; it is the entity declarations that are refused.
  EXPECT_EQ(describe(read("<!DOCTYPE graphml [<!ELEMENT graphml ANY>]><graphml><graph>"
                          "<node id='a'/></graph></graphml>")),
            "a; |");
}

TEST(GraphMLReader, LimitsTheNestingDepth) {
  // Has to agree with the reader's own limit, which the expected messages also spell out.
  const std::size_t limit = 10000;
  // Hangs `depth` nested elements into a description, which the reader skips, so that depth is the
  // one thing tested; all are closed again and the XML stays well formed.
  auto nested = [](std::size_t depth) {
    std::string text = "<graphml><graph><node id='a'><desc>";
    for (std::size_t i = 0; i < depth; ++i)
      text += "<x>";
    for (std::size_t i = 0; i < depth; ++i)
      text += "</x>";
    return text + "</desc></node></graph></graphml>";
  };
  // graphml, graph, node, desc: four levels before the <x>s.
  EXPECT_EQ(describe(read(nested(limit - 4))), "a; |");
  // One level more than allowed. The text before the first <x> has 35 characters and each <x> has
  // 3, so the refused one, number 9997 and level 10001, starts in column 36 + 3 * 9996 = 30024.
  EXPECT_EQ(read.errorOf(nested(limit - 3)), "g.graphml:1:" + std::to_string(36 + 3 * (limit - 4)) +
                                                 ": elements nested more than 10000 deep");
  // A million open elements end at the limit, not in a crash.
  std::string deep = "<graphml>";
  // Nothing is closed here, so the limit must strike on the way down rather than at the end of the
  // document.
  for (int i = 0; i < 1000000; ++i)
    deep += "<x>";
  // The column is not of interest, so the reason alone is searched for.
  EXPECT_NE(read.errorOf(deep).find("elements nested more than 10000 deep"), std::string::npos);
}

// Everything the file says about keys and values must be kept, since the writer puts it out again.
// The document mixes declared and undeclared keys, a default, CDATA, foreign elements and data in
// places that do not belong to a node.
TEST(GraphMLReader, KeepsKeysAndData) {
  const std::string text =
      "<graphml xmlns='http://graphml.graphdrawing.org/xmlns' xmlns:y='urn:y'>"
      "<key id='w' for='edge' attr.name='weight' attr.type='double'><default>1.0</default></key>"
      "<key id='c' for='node' attr.name='colour' attr.type='string'><desc>d</desc></key>"
      "<key id='g' for='graph' attr.name='title'/>"
      "<key id='y' for='node' yfiles.type='nodegraphics'/>"
      "<data key='g'>outer</data>"
      "<graph edgedefault='undirected'><data key='g'>T &amp; <![CDATA[<x>]]></data>"
      "<node id='a'><data key='c'> red\n</data><data key='y'><y:Shape>s</y:Shape></data></node>"
      "<node id='b'/>"
      "<node id='c'><data key='c'></data><data key='u'>undeclared</data><port name='p'>"
      "<data key='c'>in a port</data></port></node>"
      "<edge source='a' target='b'/>"
      "<edge source='b' target='c'><data key='w'>2.5</data></edge>"
      "</graph></graphml>";
  // Data directly under <graphml> counts as the graph's. An undeclared key is added at the end as
  // one for all elements. Text is kept with its white space, and an empty value stays a value,
  // while the content of foreign elements and of ports is left out. A default stays with its key:
  // edge 0 has no line although w has one.
  EXPECT_EQ(describeAttributes(read(text)), "key w for=edge name=weight type=double default=1.0\n"
                                            "key c for=node name=colour type=string\n"
                                            "key g for=graph name=title type=\n"
                                            "key y for=node name= type=\n"
                                            "key u for=all name= type=\n"
                                            "graph 0: g=[outer] g=[T & <x>]\n"
                                            "node 0: c=[ red\n]\n"
                                            "node 2: c=[] u=[undeclared]\n"
                                            "edge 1: w=[2.5]\n");
  // A file without keys or data has no attributes at all.
  EXPECT_EQ(describeAttributes(read("<graphml><graph><node id='a'/></graph></graphml>")), "none");
}

// `edgeDirected` is filled when at least one edge departs from the graph's default and then holds
// one flag per edge; otherwise it stays empty.
TEST(GraphMLReader, RecordsEdgesThatDifferFromTheDefault) {
  const struct {
    // The start tag and the edges; the loop adds the one node behind them and closes the document.
    const char* graph;
    bool directed;
    // One flag per edge in file order, 1 for directed. The first case is empty although an edge
    // says `directed='false'`, because that is the default there anyway.
    std::vector<std::uint8_t> edges;
  } cases[] = {
      {"<graph edgedefault='undirected'><edge source='a' target='a'/><edge source='a' "
       "target='a' directed='false'/>",
       false,
       {}},
      {"<graph edgedefault='undirected'><edge source='a' target='a'/><edge source='a' "
       "target='a' directed='true'/><edge source='a' target='a'/>",
       false,
       {0, 1, 0}},
      {"<graph><edge source='a' target='a' directed='false'/><edge source='a' target='a'/>",
       true,
       {0, 1}},
  };
  for (const auto& c : cases) {
    const GraphInput g =
        read(std::string("<graphml>") + c.graph + "<node id='a'/></graph></graphml>");
    EXPECT_EQ(g.directed, c.directed) << c.graph;
    EXPECT_EQ(g.edgeDirected, c.edges) << c.graph;
    // The writer keeps them: read back, the same.
    const GraphInput back = read(writeGraphMLText(g));
    // The default and the exceptions are checked apart: swapping both would describe the same
    // edges but not the same file.
    EXPECT_EQ(back.directed, c.directed) << c.graph;
    EXPECT_EQ(back.edgeDirected, c.edges) << c.graph;
  }
}

// The labels change with the chosen key, but `id` must go on returning what the file calls the
// nodes.
TEST(GraphMLReader, LabelsNodesWithTheNameOrLabelKey) {
  // Two keys share the name "colour", one for edges and one for nodes, and k2 is declared for all
  // elements, which makes it usable for nodes as well.
  const std::string keys = "<key id='k1' for='node' attr.name='label'/>"
                           "<key id='k2' for='all' attr.name='name'/>"
                           "<key id='k3' for='edge' attr.name='colour'/>"
                           "<key id='k4' for='node' attr.name='colour'/>";
  // n1 has no name, and the colours red, blue, red repeat, so every choice of key leaves a
  // different trace in the labels.
  const std::string nodes =
      "<node id='n0'><data key='k1'>L0</data><data key='k2'>N0</data>"
      "<data key='k4'>red</data></node>"
      "<node id='n1'><data key='k1'>L1</data><data key='k4'>blue</data></node>"
      "<node id='n2'><data key='k1'>L2</data><data key='k2'>N2</data>"
      "<data key='k4'>red</data></node>";
  const struct {
    // Cases with a key list of their own begin with <graphml>; the others begin with `keys` and
    // get the start tag in the loop.
    std::string text;
    std::string labelAttribute;
    std::string labels;
    // Set where the chosen values repeat; a node that merely lacks a value gives no warning.
    bool warned;
  } cases[] = {
      // `name` first; a node without one keeps its id.
      {keys + "<graph>" + nodes, "", "N0;n1;N2; |", false},
      {"<graphml><key id='k1' for='node' attr.name='label'/><graph>" + nodes, "", "L0;L1;L2; |",
       false},
      // A name key no node uses gives way to the label key.
      {"<graphml><key id='k1' for='node' attr.name='label'/><key id='k2' for='node' "
       "attr.name='name'/><graph><node id='n0'><data key='k1'>L0</data></node><node id='n1'>"
       "<data key='k1'>L1</data></node><node id='n2'><data key='k1'>L2</data></node>",
       "", "L0;L1;L2; |", false},
      {keys + "<graph>" + nodes, "label", "L0;L1;L2; |", false},
      // By key id when no attr.name matches.
      {keys + "<graph>" + nodes, "k1", "L0;L1;L2; |", false},
      {keys + "<graph>" + nodes, "id", "n0;n1;n2; |", false},
      // The node key, not the edge key of the same name; labels that are not
      // unique give the ids back, with a warning.
      {keys + "<graph>" + nodes, "colour", "n0;n1;n2; |", true},
  };
  for (const auto& c : cases) {
    ReadOptions options;
    options.labelAttribute = c.labelAttribute;
    bool warned = false;
    // The text of the warning is ignored here, just its arrival is recorded; the flag is local to
    // the pass, so cases do not affect each other.
    options.warning = [&](const std::string&) { warned = true; };
    const std::string text =
        (c.text.rfind("<graphml>", 0) == 0 ? "" : "<graphml>") + c.text + "</graph></graphml>";
    const GraphInput g = read(text, options);
    EXPECT_EQ(describe(g), c.labels) << c.labelAttribute;
    EXPECT_EQ(warned, c.warned) << c.labelAttribute;
    // Holds for every choice of labels, including the one where the ids had to step in.
    for (std::size_t i = 0; i < g.labels.size(); ++i)
      EXPECT_EQ(g.id(i), "n" + std::to_string(i));
  }
  ReadOptions unknown;
  unknown.labelAttribute = "weight";
  // The position is that of the <graph> tag. The list offered to the user has the keys that can
  // apply to nodes, the one for all elements included, and leaves out the edge key.
  EXPECT_EQ(read.errorOf("<graphml>" + keys + "\n <graph>" + nodes + "</graph></graphml>", unknown),
            "g.graphml:2:2: no node attribute \"weight\" to take the labels from (node attributes: "
            "label, name, colour)");
  // Without any node key there is nothing to list, so the message says that instead.
  EXPECT_EQ(read.errorOf("<graphml><graph/></graphml>", unknown),
            "g.graphml:1:10: no node attribute \"weight\" to take the labels from (the file has no "
            "node attributes)");
}

// Files saved by the tools themselves, read, written by our writer and read again.
TEST(GraphMLReader, ReadsTheNamesThatIgraphAndGraphToolWrite) {
  const struct {
    const char* file;
    // The first labels of the file, not necessarily all of them. One literal is split in front of
    // a "d" because that letter is also a hex digit and would be taken into the escape before it.
    std::vector<std::string> firstLabels;
    bool directed;
  } cases[] = {
      // The real names are in a `name` key; the ids are n0, n1, ...
      {"igraph/names.graphml",
       {"a1", "new york", "zo\xC3\xAB",
        "\xC5\x81\xC3\xB3"
        "d\xC5\xBA"},
       false},
      {"graph-tool/core.graphml", {"a1", "a2", "a3", "a4"}, false},
      // Or in a `label` key.
      {"graphml/igraph-label.graphml", {"alpha", "beta", "gamma", "delta"}, false},
      {"graphml/graph-tool-label.graphml", {"north", "south", "east", "west"}, true},
  };
  for (const auto& c : cases) {
    const GraphInput g = read(fixture(c.file));
    // ASSERT, since the loop below indexes `g.labels` up to this length.
    ASSERT_GE(g.labels.size(), c.firstLabels.size()) << c.file;
    for (std::size_t i = 0; i < c.firstLabels.size(); ++i) {
      EXPECT_EQ(g.labels[i], c.firstLabels[i]) << c.file;
      // The names came from a key, but the ids of the file are still n0, n1 and so on.
      EXPECT_EQ(g.id(i), "n" + std::to_string(i)) << c.file;
    }
    EXPECT_EQ(g.directed, c.directed) << c.file;
    // Written and read back, the same labels, now the nodes' ids too (which
    // networkx names the nodes by); the file's ids are kept in "input_id".
    const std::string written = writeGraphMLText(g);
    const GraphInput back = read(written);
    EXPECT_EQ(back.labels, g.labels) << c.file;
    // The writer uses the labels as node ids, so after one round trip ids and labels are the same.
    for (std::size_t i = 0; i < g.labels.size(); ++i)
      EXPECT_EQ(back.id(i), g.labels[i]) << c.file;
    EXPECT_NE(written.find("attr.name=\"input_id\""), std::string::npos) << c.file;
  }
  const GraphInput g = read(fixture("graphml/graph-tool-label.graphml"));
  // One file is checked in full: its keys with their types, and the values as text. The first
  // weight is "0" and not "0.0", so values are kept as written rather than parsed and printed
  // again.
  EXPECT_EQ(describeAttributes(g), "key key0 for=node name=label type=string\n"
                                   "key key1 for=edge name=weight type=float\n"
                                   "node 0: key0=[north]\nnode 1: key0=[south]\n"
                                   "node 2: key0=[east]\nnode 3: key0=[west]\n"
                                   "edge 0: key1=[0]\nedge 1: key1=[0.5]\n"
                                   "edge 2: key1=[1]\nedge 3: key1=[1.5]\n");
}

TEST(GraphMLWriter, KeepsTheInputsKeysAndDataAndAddsTheValuesUnderAFreeId) {
  // Keys already called v0 and v1: the values take v2.
  const std::string text =
      "<graphml><key id='v0' for='node' attr.name='name' attr.type='string'/>"
      "<key id='v1' for='edge' attr.name='w' attr.type='double'><default>1</default></key>"
      "<key id='t' for='graph' attr.name='title'/>"
      "<graph edgedefault='undirected'><data key='t'>&lt;T&gt; \"q\" &amp;\t&#13;\n.</data>"
      "<node id='a'><data key='v0'>A</data></node><node id='b'/>"
      "<edge source='a' target='b'><data key='v1'>2</data></edge>"
      "<edge source='b' target='a'/></graph></graphml>";
  // The title holds markup characters, a tab, a carriage return and a line end, and node b has no
  // name, which the writer has to make up for.
  const GraphInput g = read(text);
  // The measure name needs escaping too, as it becomes the `attr.name` of the new key.
  const std::string written = writeGraphMLText(g, "Measure & <co>");
  // The raw text is searched as well, because reading it back would hide a different but
  // equivalent way of escaping.
  EXPECT_NE(written.find("<key id=\"v2\" for=\"node\" attr.name=\"Measure &amp; &lt;co&gt;\" "
                         "attr.type=\"double\"/>"),
            std::string::npos)
      << written;
  const GraphInput back = read(written);
  // The output has two more keys than the input: id0 for the file's own ids, as node a is now
  // called A, and v2 for the values. Node b gets its label as its name. The carriage return comes
  // back unchanged, which needs a character reference, since XML turns a raw one into a line end.
  EXPECT_EQ(describeAttributes(back), "key v0 for=node name=name type=string\n"
                                      "key v1 for=edge name=w type=double default=1\n"
                                      "key t for=graph name=title type=\n"
                                      "key id0 for=node name=input_id type=string\n"
                                      "key v2 for=node name=Measure & <co> type=double\n"
                                      "graph 0: t=[<T> \"q\" &\t\r\n.]\n"
                                      "node 0: v0=[A] id0=[a] v2=[0.5]\n"
                                      "node 1: v0=[b] id0=[b] v2=[1.5]\n"
                                      "edge 0: v1=[2]\n");
  // Labels and edges are the same before and after, whatever happened to the ids.
  EXPECT_EQ(describe(back), describe(g));
}

TEST(GraphMLWriter, RefusesTextXmlCannotHoldBeforeWritingAnything) {
  // One node with one value, the smallest input in which both a measure name and a stored value
  // can be spoiled.
  const GraphInput g = read("<graphml><key id='k' for='node'/><graph><node id='a'>"
                            "<data key='k'>v</data></node></graph></graphml>");
  // Returns the error message, or "written" when nothing was thrown, so that both outcomes can be
  // compared as strings.
  auto attempt = [](const GraphInput& input, const std::string& algorithm) {
    StringSink sink;
    try {
      writeResult(sink, *findOutputFormat("graphml"), input, {1.0}, algorithm);
    } catch (const OutputError& error) {
      // The refusal has to come before the first byte goes out; otherwise half a document would be
      // left behind.
      EXPECT_EQ(sink.text, "");
      return std::string(error.what());
    }
    return std::string("written");
  };
  EXPECT_EQ(attempt(g, "M"), "written");
  // The message shows the control character in escaped form, not as the byte itself.
  EXPECT_EQ(attempt(g, "M\x01"),
            "the measure name \"M\\x01\" holds a control character, which XML cannot hold "
            "(graphml output)");
  // Three kinds of text that XML cannot hold: a control character, the encoded FFFF, and a
  // surrogate encoded as if it were a character.
  for (const char* bad : {"a\x02", "\xEF\xBF\xBF", "\xED\xA0\x80"}) {
    // The attributes are shared and constant, so the test changes a copy and hangs it into a graph
    // of its own, leaving `g` as it was.
    GraphAttributes changed = *g.attributes;
    changed.nodeValues[0].value = bad;
    GraphInput copy;
    copy.graph.reset(newGraph());
    copy.graph->addNodes(1);
    copy.labels = g.labels;
    copy.attributes = std::make_shared<const GraphAttributes>(changed);
    // A prefix is enough: it tells that the value and its key k were found to be the cause, not
    // the measure name.
    EXPECT_EQ(attempt(copy, "M").rfind("a value of key k \"", 0), 0u) << bad;
  }
}

// Random graphs with awkward ids and values, written as GraphML in every way
// XML allows (entities, character references, CDATA, both quotes), read and
// compared with what was generated; then written by the writer and read again.
TEST(GraphMLReader, ReadsAndRewritesRandomDocumentsAsGenerated) {
  // The seed is fixed and every choice below draws from this one generator, so the documents
  // repeat from run to run; a draw added or removed changes all that follow.
  std::mt19937 random(20240601);
  // "]]>" may not stand raw in character data, and a raw "\r" is read as a line end, so both force
  // the escaping below to take special paths. The multi-byte pieces are two, three and four bytes
  // long.
  const std::vector<std::string> pieces = {"a",
                                           "b",
                                           "7",
                                           " ",
                                           "&",
                                           "<",
                                           ">",
                                           "\"",
                                           "'",
                                           "\t",
                                           "\n",
                                           "]]>",
                                           "\xC3\xA9",
                                           "\xE6\x97\xA5",
                                           "\xF0\x9D\x84\x9E",
                                           "\r"};
  // At most `most` pieces, possibly none, so empty values occur too.
  auto randomText = [&](std::size_t most) {
    std::string text;
    const std::size_t length = random() % (most + 1);
    for (std::size_t i = 0; i < length; ++i)
      text += pieces[random() % pieces.size()];
    return text;
  };
  // Escapes for an attribute value between `quote`s, or for character data.
  auto escaped = [&](const std::string& text, char quote) {
    std::string out;
    for (const char c : text) {
      // Drawn for every byte, also for those with a single spelling; bytes of longer characters
      // reach the last branch and are copied unchanged.
      const int way = static_cast<int>(random() % 3);
      // `quote` is 0 for character data, which no piece contains, so quotes stay raw there. In
      // attributes tabs and line ends must be references, because XML turns raw ones into spaces;
      // in character data just "\r" must.
      if (c == '&')
        out += way == 0 ? "&amp;" : way == 1 ? "&#38;" : "&#x26;";
      else if (c == '<')
        out += way == 0 ? "&lt;" : "&#60;";
      else if (c == '>') // raw only in attributes: "]]>" may not appear in text
        out += way == 0 || quote == 0 ? "&gt;" : ">";
      else if (c == quote)
        out += quote == '"' ? "&quot;" : "&apos;";
      else if (c == '\t' || c == '\n' || c == '\r')
        out += quote != 0 || c == '\r' ? "&#" + std::to_string(static_cast<int>(c)) + ";"
                                       : std::string(1, c);
      else
        out += c;
    }
    return out;
  };
  for (int round = 0; round < 200; ++round) {
    // From 0 to 7 nodes, so the empty graph is among the rounds.
    const std::size_t nodeCount = random() % 8;
    std::vector<std::string> ids;
    std::vector<std::vector<std::string>> nodeValues(nodeCount);
    std::string doc = "<?xml version='1.0'?><graphml xmlns='http://graphml.graphdrawing.org/xmlns'>"
                      "<key id='k0' for='node' attr.name='a'/><key id='k1' for='edge'/>"
                      "<graph edgedefault='directed'>";
    // Grows along with the document, in the form `describeAttributes` prints: a line per node or
    // edge that has values.
    std::string expected;
    for (std::size_t i = 0; i < nodeCount; ++i) {
      std::string id;
      do
        id = randomText(4) + std::to_string(i);
      while (std::find(ids.begin(), ids.end(), id) != ids.end());
      ids.push_back(id);
      // Either kind of quote may enclose the id, and `escaped` has to be told which, as it escapes
      // just that one.
      const char quote = random() % 2 ? '"' : '\'';
      doc += std::string("<node id=") + quote + escaped(id, quote) + quote + ">";
      // With two values the node carries the same key twice, and both are expected back in order.
      const std::size_t valueCount = random() % 3;
      if (valueCount > 0)
        expected += "node " + std::to_string(i) + ":";
      for (std::size_t v = 0; v < valueCount; ++v) {
        const std::string value = randomText(5);
        // About a quarter of the values go out as CDATA. That form has no escapes, so values with
        // "]]>" would end it early and those with "\r" would come back changed; they take the
        // other branch.
        if (random() % 4 == 0 && value.find("]]>") == std::string::npos &&
            value.find('\r') == std::string::npos)
          doc += "<data key='k0'><![CDATA[" + value + "]]></data>";
        else
          doc += "<data key='k0'>" + escaped(value, 0) + "</data>";
        expected += " k0=[" + value + "]";
      }
      if (valueCount > 0)
        expected += "\n";
      doc += "</node>";
    }
    std::string edges;
    // Without nodes the loop is not entered, which also keeps the remainder by `nodeCount` below
    // from dividing by zero. The bound is drawn anew before each edge, so there are at most five.
    for (std::size_t e = 0; nodeCount > 0 && e < random() % 6; ++e) {
      const std::string& s = ids[random() % nodeCount];
      const std::string& t = ids[random() % nodeCount];
      // Each edge uses one double-quoted and one single-quoted attribute, so both kinds are tried
      // in every document with edges.
      doc += "<edge source=\"" + escaped(s, '"') + "\" target='" + escaped(t, '\'') + "'>";
      const std::string value = randomText(3);
      doc += "<data key='k1'>" + escaped(value, 0) + "</data></edge>";
      expected += "edge " + std::to_string(e) + ": k1=[" + value + "]\n";
      edges += " " + s + "-" + t;
    }
    doc += "</graph></graphml>";
    std::string graph;
    for (const std::string& id : ids)
      graph += id + ";";
    // Completes the text `describe` should give; the one key is named "a", which does not name
    // nodes, so the labels are the ids.
    graph += " |" + edges;

    const GraphInput g = read(doc);
    // ASSERT ends the test at the first wrong round and prints its document, which is then enough
    // to repeat the fault.
    ASSERT_EQ(describe(g), graph) << doc;
    const std::string keys = "key k0 for=node name=a type=\nkey k1 for=edge name= type=\n";
    ASSERT_EQ(describeAttributes(g), keys + expected) << doc;
    const GraphInput back = read(writeGraphMLText(g));
    // Second half of the round: the writer's own output has to lead back to the same graph and the
    // same ids.
    ASSERT_EQ(describe(back), graph) << doc;
    for (std::size_t i = 0; i < ids.size(); ++i)
      ASSERT_EQ(back.id(i), ids[i]);
  }
}

// Ids that look numbered (0, n7) are found through an array, the rest through
// a table; a random mix of both, declared before and after the edges that
// name them, against a plain map.
TEST(GraphMLReader, FindsIdsOfEveryFormAsAMapWould) {
  std::mt19937 random(99);
  // The empty prefix and "n" give ids that look numbered, "x" does not, and "n0" and "0" put a
  // zero in front: 0 followed by 12 is "012", which must not be taken for "12".
  const std::vector<std::string> forms = {"", "n", "x", "n0", "0"};
  for (int round = 0; round < 50; ++round) {
    std::vector<std::string> ids;
    // Keeps the ids apart exactly as text, which is the behaviour the reader has to match.
    std::map<std::string, std::size_t> index;
    const std::size_t count = 1 + random() % 300;
    while (ids.size() < count) {
      std::string id = forms[random() % forms.size()];
      // Small numbers, numbers far past the array, and leading zeros.
      const unsigned kind = random() % 10;
      // Seven in ten numbers are below 400, two in ten are any 32-bit value, and the rest are 7,
      // so that forms such as "7", "n7", "07" and "n07" meet in one document.
      id += std::to_string(kind < 7 ? random() % 400 : kind < 9 ? random() : 7);
      // `emplace` reports false for an id already there; it is dropped and another is drawn, until
      // `count` different ones exist.
      if (index.emplace(id, ids.size()).second)
        ids.push_back(id);
    }
    std::string doc = "<graphml><graph>";
    std::string expected;
    std::vector<std::pair<std::size_t, std::size_t>> edges;
    for (int e = 0; e < 200; ++e)
      edges.emplace_back(random() % count, random() % count);
    // The edges go before, between and after the nodes.
    std::size_t nextEdge = 0;
    for (std::size_t i = 0; i <= count; ++i) {
      // Spreads the 200 edges evenly over the gaps: with 4 nodes the marks are 0, 50, 100, 150 and
      // 200. The last mark is always the full number, so no edge is left out.
      const std::size_t until = edges.size() * i / count;
      for (; nextEdge < until; ++nextEdge)
        doc += "<edge source='" + ids[edges[nextEdge].first] + "' target='" +
               ids[edges[nextEdge].second] + "'/>";
      // The last pass, with `i` equal to `count`, adds the remaining edges behind the final node
      // and no node of its own.
      if (i < count)
        doc += "<node id='" + ids[i] + "'/>";
    }
    doc += "</graph></graphml>";
    const GraphInput g = read(doc);
    ASSERT_EQ(g.labels.size(), count);
    for (std::size_t i = 0; i < count; ++i)
      ASSERT_EQ(g.labels[i], ids[i]);
    // Counts along with the graph's edges, which must come in document order although many of them
    // named nodes not yet declared.
    std::size_t e = 0;
    for (const edge x : g.graph->edges()) {
      ASSERT_EQ(g.graph->ends(x).first.id, edges[e].first);
      ASSERT_EQ(g.graph->ends(x).second.id, edges[e].second);
      ++e;
    }
    // A duplicate of any of them is found.
    const std::string& again = ids[random() % count];
    // Rebuilds the document with one more node: the 16 characters of "<graphml><graph>" are cut
    // from the front and the 18 of "</graph></graphml>" from the end, 34 together. The repeated id
    // must be found whichever of the two lookups holds it.
    EXPECT_NE(read.errorOf("<graphml><graph>" + doc.substr(16, doc.size() - 34) + "<node id='" +
                           again + "'/></graph></graphml>")
                  .find("duplicate node id"),
              std::string::npos)
        << again;
  }
}

// networkx reads what the writer wrote: the values, the ids, the input's
// attributes, the direction.
TEST(GraphMLWriter, NetworkxReadsTheValuesAndTheAttributes) {
  // Skips unless the interpreter can be run and can import networkx; a nonzero status from the
  // trial import means that it cannot.
  if (access("/usr/bin/python3", X_OK) != 0 ||
      std::system("/usr/bin/python3 -c 'import networkx' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "/usr/bin/python3 with networkx is not installed";
  const GraphInput g = read(fixture("graphml/igraph-label.graphml"));
  // `mkstemp` writes the final name over the X's, so this must be an array that can be changed and
  // not a pointer to a literal.
  char path[] = "/tmp/graphml-writer-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // Only the unique name is needed; the stream below opens the file again by that name.
  close(fd);
  {
    // The inner block closes the stream, so the whole text is on disk before Python opens the
    // file.
    std::ofstream out(path, std::ios::binary);
    out << writeGraphMLText(g, "Some Measure");
  }
  // The script stands between double quotes of the shell and therefore uses single quotes inside.
  // It ends with a space, behind which the path follows as its argument.
  const std::string script =
      "/usr/bin/python3 -c \"import networkx as nx, sys\n"
      "g = nx.read_graphml(sys.argv[1])\n"
      "print(type(g).__name__)\n"
      "for n, d in g.nodes(data=True): print(n, d['label'], d['weight'], d['Some Measure'])\n"
      "for u, v, d in g.edges(data=True): print(u, v, d['kind'])\n\" ";
  // Error output joins the normal output, so a Python traceback shows up in the failed comparison.
  FILE* pipe = popen((script + path + " 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    output += buffer;
  // Closing the pipe waits for Python to finish, so the file is removed after its last use.
  pclose(pipe);
  std::remove(path);
  // "Graph" is networkx's plain undirected class, without parallel edges. The nodes are named by
  // their labels, as the writer uses these for ids, and the last column holds the values from
  // `writeGraphMLText`, 0.5 to 4.5.
  EXPECT_EQ(output, "Graph\n"
                    "alpha alpha 1.5 0.5\n"
                    "beta beta 2.0 1.5\n"
                    "gamma gamma 3.25 2.5\n"
                    "delta delta 0.0 3.5\n"
                    "epsilon epsilon -1.0 4.5\n"
                    "alpha beta x\n"
                    "beta gamma y\n"
                    "delta epsilon z\n");
}

} // namespace

namespace {

// A graph editor's file (written by hand after yEd's documentation): names
// in nested y:NodeLabel elements, a group node whose own graph holds two
// nodes, an edge into the group, data after the inner graph left alone.
TEST(GraphMLReader, ReadsGraphEditorLabelsAndGroupNodes) {
  // Alice's label is surrounded by line ends and spaces, and the group has two labels, one per
  // state, so the reader must trim the text and choose one.
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\" "
      "xmlns:y=\"http://www.yworks.com/xml/graphml\">\n"
      "  <key for=\"node\" id=\"d6\" yfiles.type=\"nodegraphics\"/>\n"
      "  <graph edgedefault=\"directed\" id=\"G\">\n"
      "    <node id=\"n0\"><data key=\"d6\"><y:ShapeNode><y:Geometry x=\"0\"/>"
      "<y:NodeLabel alignment=\"center\">\n  Alice\n</y:NodeLabel></y:ShapeNode></data></node>\n"
      "    <node id=\"n1\" yfiles.foldertype=\"group\"><data key=\"d6\">"
      "<y:ProxyAutoBoundsNode><y:Realizers active=\"0\"><y:GroupNode>"
      "<y:NodeLabel>Team</y:NodeLabel></y:GroupNode><y:GroupNode>"
      "<y:NodeLabel>Team (closed)</y:NodeLabel></y:GroupNode></y:Realizers>"
      "</y:ProxyAutoBoundsNode></data>\n"
      "      <graph edgedefault=\"directed\" id=\"n1:\">\n"
      "        <node id=\"n1::n0\"><data key=\"d6\"><y:ShapeNode><y:NodeLabel>Bob</y:NodeLabel>"
      "</y:ShapeNode></data></node>\n"
      "        <node id=\"n1::n1\"><data key=\"d6\"><y:ShapeNode><y:NodeLabel>Carol</y:NodeLabel>"
      "</y:ShapeNode></data></node>\n"
      "        <edge source=\"n1::n0\" target=\"n1::n1\"/>\n"
      "      </graph>\n"
      "      <data key=\"d6\">late</data>\n"
      "    </node>\n"
      "    <edge source=\"n0\" target=\"n1::n0\"/>\n"
      "  </graph>\n"
      "</graphml>\n";
  const GraphInput g = read(text);
  // Nodes count in document order, a group before its members, and the inner graph's nodes and
  // edges join the outer ones: Bob-Carol comes first because its graph is closed before the outer
  // edge appears. The group takes the first of its labels, "Team", and the data behind the inner
  // graph does not change it.
  EXPECT_EQ(describe(g), "Alice;Team;Bob;Carol; | Bob-Carol Alice-Bob");
}

} // namespace
