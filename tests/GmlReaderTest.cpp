// GML reading and writing: the files networkx, igraph and graph-tool write,
// ids and labels, skipped content, every refusal with its line and column,
// the content test, and the round trips through our writer and the tools'
// readers.
#include <yelmora/io/Formats.h>
#include <yelmora/io/ResultWriter.h>

#include "PythonScript.h"

#include "support/ReaderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ymr;
using namespace ymr::io;

using test::describe;
using test::idsOf;

// Called with text, the reader returns the graph, and with options too where a test sets limits or
// callbacks; `errorOf` returns the message of the refusal and `file` reads from a path. The second
// argument is the name that positions and messages start with, which is why the refusals below
// begin with "g.gml".
const test::TextReader read("gml", "g.gml");

// Each text is read with default options and compared in the short form of `describe`: every label
// followed by ";", then " |", then " source-target" per edge in reading order. "a;b; | a-b a-b" is
// two nodes joined by two parallel edges, and an empty graph is " |".
TEST(GmlReader, ReadsWhatTheToolsWrite) {
  const struct {
    const char* text;
    // Labels stand here unescaped, so a minus sign can meet the dash of an edge: "-3--4" is the
    // edge from -3 to -4.
    const char* graph;
    // False when the file has no `directed` key, as in most of these texts; the igraph case sets
    // it to 1.
    bool directed;
  } cases[] = {
      // networkx write_gml of a multigraph.
      {"graph [\n  multigraph 1\n  node [\n    id 0\n    label \"a\"\n    weight 1.5\n  ]\n"
       "  node [\n    id 1\n    label \"b\"\n  ]\n  edge [\n    source 0\n    target 1\n"
       "    key 0\n  ]\n  edge [\n    source 0\n    target 1\n    key 1\n  ]\n]\n",
       "a;b; | a-b a-b", false},
      // igraph write_gml: a header, the bracket on its own line, `name`, not
      // `label`, which names the nodes when no node has a label (gv2gml too).
      {"Creator \"igraph version 0.10.2\"\nVersion 1\ngraph\n[\n  directed 1\n  node\n  [\n"
       "    id 0\n    name \"x\"\n  ]\n  node\n  [\n    id 1\n  ]\n  edge\n  [\n    source 1\n"
       "    target 0\n  ]\n]\n",
       "x;1; | 1-x", true},
      {"graph [ node [ id 0 name \"n\" label \"L\" ] node [ id 1 name \"m\" ] ]", "L;1; |", false},
      // graph-tool: an empty label leaves the id.
      {"graph [\n   node [\n      id 0\n      label \"hello\"\n   ]\n   node [\n      id 1\n"
       "      label \"\"\n   ]\n   edge [\n      id 0\n      source 0\n      target 1\n   ]\n]\n",
       "hello;1; | hello-1", false},
      {"graph [ directed 0 ]", " |", false},
      {"graph []", " |", false},
      // String ids; edges may name nodes declared after them; loops stay.
      {"graph [ node [ id \"n1\" label \"A\" ] edge [ source \"n2\" target \"n1\" ] "
       "node [ id \"n2\" ] edge [ source \"n2\" target \"n2\" ] ]",
       "A;n2; | n2-A n2-n2", false},
      {"graph [ edge [ source 2 target 1 ] node [ id 1 ] node [ id 2 ] ]", "1;2; | 2-1", false},
      // Nested lists, graph keys and top-level keys are skipped, their labels too.
      {"Version 1\nlist [ a [ b 1 ] ]\ngraph [ label \"G\" node [ id 0 graphics [ x 1.0 y -2.5e3 "
       "fill \"#ff0000\" label \"no\" Line [ point [ x 1 ] ] ] ] attrs [ node [ id 9 ] ] ]",
       "0; |", false},
      // Comments, anywhere a token may start.
      {"# written by hand\ngraph [ # the graph\n  node [ id 0 ] # a node\n#node [ id 1 ]\n]\n",
       "0; |", false},
      // Character references decoded as networkx and igraph write them;
      // unknown or malformed ones stay as written.
      {"graph [ node [ id 0 label \"a&#34;b&amp;c&#233;&#xE9;&#10;&quot;&lt;&gt;&apos;\" ] ]",
       "a\"b&c\xC3\xA9\xC3\xA9\n\"<>'; |", false},
      {"graph [ node [ id 0 label \"&unknown; &#; &#xZZ; &#1114112; &#55296; & &amp\" ] ]",
       "&unknown; &#; &#xZZ; &#1114112; &#55296; & &amp; |", false},
      {"graph [ node [ id 0 label \"&#128512;\" ] ]", "\xF0\x9F\x98\x80; |", false},
      // Integers name the same node however they are written.
      {"graph [ node [ id +1 ] node [ id 007 ] node [ id -3 ] node [ id -04 ] node [ id -0 ] "
       "edge [ source 1 target 7 ] edge [ source \"-3\" target \"-4\" ] edge [ source 0 target -4 ]"
       " ]",
       "1;7;-3;-4;0; | 1-7 -3--4 0--4", false},
      // Labels that are numbers or bare words, values that are NAN or INF.
      {"graph [ node [ id 0 label abc value NAN ] node [ id 1 label 2.5 value -INF ] "
       "node [ id 2 label 5 value +INF ] ]",
       "abc;2.5;5; |", false},
      // The first label counts.
      {"graph [ node [ id 0 label \"a\" label \"b\" ] ]", "a; |", false},
      // A string may hold line ends.
      {"graph [ node [ id 0 label \"two\nlines\" ] ]", "two\nlines; |", false},
      // graph-tool writes a quote in a string as \", a backslash as itself.
      {"graph [\n node [\n  id 0\n  label \"q\\\"\"\n ]\n node [\n  id 1\n  label \"a\\\"b\"\n ]\n"
       " node [\n  id 2\n  label \"end\\\"\n ]\n node [\n  id 3\n  label \"c:\\\\d\"\n ]\n]\n",
       "q\";a\"b;end\\;c:\\\\d; |", false},
      {"\xEF\xBB\xBFgraph [ node [ id 0 ] ]", "0; |", false},
      {"graph[node[id 0]node[id 1]edge[source 0 target 1]]", "0;1; | 0-1", false},
      {"graph [\r\n  node [\r\n    id 0\r\n  ]\r\n]\r\n", "0; |", false},
  };
  for (const auto& c : cases) {
    const GraphInput g = read(c.text);
    // The description leaves the direction out, so the next line checks it separately.
    EXPECT_EQ(describe(g), c.graph) << c.text;
    EXPECT_EQ(g.directed, c.directed) << c.text;
    // A node whose name fell back to its id still needs its entry in `labels`, and for the empty
    // graph both counts must be 0.
    EXPECT_EQ(g.graph->numberOfNodes(), g.labels.size());
  }
}

// The same text is read under several choices of `labelAttribute`. The ids stay available next to
// the labels, and an attribute that no node carries gives the ids without an error, unlike the
// GraphML reader, which refuses it.
TEST(GmlReader, LabelAttributeChoosesTheNames) {
  // Node 0 has both a label and a name, node 1 only a label, so label, id and name each give a
  // different pair: "a;b;", "0;1;" and "x;1;".
  const std::string text = "graph [ node [ id 0 label \"a\" name \"x\" ] node [ id 1 label \"b\" ] "
                           "edge [ source 0 target 1 ] ]";
  ReadOptions options;
  EXPECT_EQ(describe(read(text, options)), "a;b; | a-b");
  // The labels now come from `label`, but the file's own ids must still be there.
  EXPECT_EQ(idsOf(read(text, options)), "0 1");
  options.labelAttribute = "id";
  EXPECT_EQ(describe(read(text, options)), "0;1; | 0-1");
  // Node 1 has no name, so it alone falls back to its id.
  options.labelAttribute = "name";
  EXPECT_EQ(describe(read(text, options)), "x;1; | x-1");
  options.labelAttribute = "colour";
  EXPECT_EQ(describe(read(text, options)), "0;1; | 0-1");

  // Labels that are not unique: a warning, and the ids.
  std::vector<std::string> warnings;
  // Fresh options, because `options` still asks for "colour", under which the repeated labels
  // would not be looked at.
  ReadOptions warned;
  warned.warning = [&](const std::string& text) { warnings.push_back(text); };
  EXPECT_EQ(describe(read("graph [ node [ id 0 label \"a\" ] node [ id 1 label \"a\" ] ]", warned)),
            "0;1; |");
  // ASSERT rather than EXPECT, since the next line indexes the first warning; one warning covers
  // the file, not one per repeated label.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "g.gml: node labels are not unique; writing the node ids instead");
}

// Positions are line and column, both counted from 1: in "graph 5" the value is the seventh
// character, hence 1:7. A fault of the file as a whole, such as a missing graph, has no position
// to give and names just the file.
TEST(GmlReader, RefusesWithLineAndColumn) {
  const struct {
    const char* text;
    // The position points at the token to blame: the key `node` when its id is missing, the value
    // when an id is repeated or undeclared, the opening bracket when a list is not closed. Of
    // several open lists the innermost is named: in "graph [ x [ y [ z 1 ]" the list of y is
    // closed, so the bracket of x in column 11 is meant, not the one of graph in column 7.
    const char* message;
  } cases[] = {
      {"", "g.gml: no graph [ ... ] in the file"},
      {"Creator \"x\"\nVersion 1\n", "g.gml: no graph [ ... ] in the file"},
      {"graph 5", "g.gml:1:7: graph must be a list: graph [ ... ]"},
      {"graph [ ]\ngraph [ ]", "g.gml:2:1: a second graph; only one graph per file is supported"},
      {"]", "g.gml:1:1: expected a key, found \"]\""},
      {"graph [\n  node [\n    id 0\n", "g.gml:2:8: the list opened here is not closed"},
      {"graph [\n  node [ id 0 ]\n", "g.gml:1:7: the list opened here is not closed"},
      {"graph [ x [ y [ z 1 ]\n]", "g.gml:1:7: the list opened here is not closed"},
      {"graph [ x [ y [ z 1 ]\n", "g.gml:1:11: the list opened here is not closed"},
      {"graph [ node [ id 0 label \"abc ]\n]",
       "g.gml:1:27: the string starting here is not closed"},
      {"graph [\n node [ label \"a\" ]\n]", "g.gml:2:2: a node without an id"},
      {"graph [ node [ id 0 label \"a\nb\" ]\n  node [ ] ]", "g.gml:3:3: a node without an id"},
      {"graph [ node [ id 1 ]\n node [ id 01 ] ]", "g.gml:2:12: duplicate node id \"1\""},
      {"graph [ node [ id \"a\" ] node [ id \"a\" ] ]", "g.gml:1:35: duplicate node id \"a\""},
      {"graph [ node [ id 0 id 1 ] ]", "g.gml:1:21: a node with a second id"},
      {"graph [ node [ id [ x 1 ] ] ]", "g.gml:1:19: a node id must be a number or a string"},
      {"graph [ node [ id 0 ]\n  edge [ source 0 target 9 ] ]",
       "g.gml:2:26: edge target \"9\" is not a declared node id"},
      {"graph [ edge [ source \"x\\x1b[2J\" target 0 ] node [ id 0 ] ]",
       "g.gml:1:23: edge source \"x\\\\x1b[2J\" is not a declared node id"},
      {"graph [ edge [ source \"\x1b[2J\" target 0 ] node [ id 0 ] ]",
       "g.gml:1:23: edge source \"\\x1b[2J\" is not a declared node id"},
      {"graph [ node [ id 0 ]\n  edge [ source 0 ] ]", "g.gml:2:3: an edge without a target"},
      {"graph [ node [ id 0 ] edge [ target 0 ] ]", "g.gml:1:23: an edge without a source"},
      {"graph [ node [ id 0 ] edge [ source 0 source 0 target 0 ] ]",
       "g.gml:1:39: an edge with a second source"},
      {"graph [ edge [ source [ ] target 0 ] ]",
       "g.gml:1:23: an edge source must be a number or a string"},
      {"graph [ 5 ]", "g.gml:1:9: expected a key or ], found \"5\""},
      {"graph [ node [ \"id\" 0 ] ]", "g.gml:1:16: expected a key or ], found \"id\""},
      {"graph [ node [ id ] ]",
       "g.gml:1:19: expected a value for \"id\" (a number, a string or a list), found \"]\""},
      {"graph [ x", "g.gml:1:10: expected a value for \"x\" (a number, a string or a list), found "
                    "the end of the file"},
      {"graph [ node [ id 0 ] ; ]", "g.gml:1:23: unexpected character: \";\""},
      {"graph [ node [ id 1x ] ]", "g.gml:1:19: malformed token: \"1x\""},
      {"graph [ node [ id 0 ] w 1.5.5 ]", "g.gml:1:25: malformed token: \"1.5.5\""},
      {"graph [ w - ]", "g.gml:1:11: malformed number: \"-\""},
      {"graph [ \x01 ]", "g.gml:1:9: unexpected character: \"\\x01\""},
  };
  for (const auto& c : cases) {
    // The whole message is compared, so quoting counts too: a control byte is shown as \x1b and a
    // backslash in the file is doubled, which keeps a real escape byte apart from the same
    // characters typed out.
    EXPECT_EQ(read.errorOf(c.text), c.message) << c.text;
  }
}

// Checks the limit on both sides, then with an input so deep that a reader calling itself once per
// list would exhaust the stack.
TEST(GmlReader, RefusesDeepNestingWithoutRecursion) {
  // Builds a graph whose deepest list is at level `depth`. The list of the graph itself is level
  // 1, so `depth` - 1 lists named a are opened inside it.
  auto nested = [](std::size_t depth) {
    std::string text = "graph [ node [ id 0 ] ";
    for (std::size_t i = 1; i < depth; ++i)
      text += "a [ ";
    for (std::size_t i = 1; i < depth; ++i)
      text += "] ";
    // The last bracket closes the graph's own list, so the text is well formed and depth is its
    // one possible fault.
    return text + "]";
  };
  // The limit is inclusive: level 1000 is read, and the skipped lists leave no trace in the graph.
  EXPECT_EQ(describe(read(nested(1000))), "0; |");
  // The column follows from the text: 22 characters before the first a, then 4 per list. The
  // thousandth a is list number 1001, starts in column 22 + 999 * 4 + 1 = 4019, and its bracket is
  // two further on, in 4021.
  EXPECT_EQ(read.errorOf(nested(1001)), "g.gml:1:4021: lists nested more than 1000 deep");
  // Far deeper than any stack would hold, inside a node.
  std::string deep = "graph [ node [ id 0 ";
  // These lists are never closed, so the refusal has to come from the depth or from the missing
  // brackets; either one is an InputError, which is what the check below asks for.
  for (int i = 0; i < 1000000; ++i)
    deep += "a[";
  EXPECT_THROW(read(deep), InputError);
}

// One limit serves nodes and edges, but each kind is counted by itself.
TEST(GmlReader, RefusesMoreElementsThanTheLimit) {
  ReadOptions small;
  // Small enough that the third node or the third edge is already one too many.
  small.maxElements = 2;
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"graph [ node [ id 0 ] node [ id 1 ]\n node [ id 2 ] ]", "g.gml:2:2: more than 2 nodes"},
      {"graph [ node [ id 0 ] edge [ source 0 target 0 ] edge [ source 0 target 0 ]\n"
       "  edge [ source 0 target 0 ] ]",
       "g.gml:2:3: more than 2 edges"},
  };
  // The position is the key of the first element past the limit: the third `node` in 2:2, the
  // third `edge` in 2:3.
  for (const auto& c : cases) {
    EXPECT_EQ(read.errorOf(c.text, small), c.message) << c.text;
  }
  // Two nodes and two edges are four elements in sum and still pass, which shows that the counts
  // are separate and that reaching the limit is allowed.
  EXPECT_EQ(describe(read("graph [ node [ id 0 ] node [ id 1 ] edge [ source 0 target 1 ] "
                          "edge [ source 1 target 0 ] ]",
                          small)),
            "0;1; | 0-1 1-0");
}

// Progress is told in bytes of the text: it must not go back, must name the same total in each
// call, and must end at the full size.
TEST(GmlReader, ReportsProgress) {
  std::string text = "graph [\n";
  // Twenty thousand short nodes make 388900 bytes, enough for many steps of 4096.
  for (int i = 0; i < 20000; ++i)
    text += "  node [ id " + std::to_string(i) + " ]\n";
  text += "]\n";
  ReadOptions options;
  options.progressStep = 4096;
  std::size_t calls = 0, last = 0;
  // The callback refers to `text`, `calls` and `last`, so it holds only while these locals exist
  // and `text` must stay unchanged during the read.
  options.progress = [&](std::size_t done, std::size_t total) {
    ++calls;
    EXPECT_GE(done, last);
    EXPECT_EQ(total, text.size());
    last = done;
  };
  EXPECT_EQ(read(text, options).labels.size(), 20000u);
  // 388900 / 4096 is 94 in whole numbers and half of it 47, so at least 48 calls are wanted. The
  // factor 2 leaves room for a reader that reports somewhat later than each exact step.
  EXPECT_GT(calls, text.size() / 4096 / 2);
  // The size is no multiple of the step, so the end needs a report of its own.
  EXPECT_EQ(last, text.size());
}

// The content test sees the start of a file and must claim it when the key `graph` is followed by
// "[", with comments or simple key and value pairs allowed before it. It is stricter than the
// reader: a list ahead of the graph can be read, as a case above shows, but is not claimed here.
TEST(GmlReader, ContentTestClaimsOnlyGml) {
  const struct {
    // The start may stop anywhere, so lists left open are no objection, while a bare "graph"
    // without its bracket is not enough.
    const char* head;
    bool gml;
  } cases[] = {
      {"graph [", true},
      {"graph[node[id 0]]", true},
      {"Creator \"igraph version 0.10\"\nVersion 1\ngraph\n[\n", true},
      {"# comment\n\ngraph [\n  node [\n", true},
      {"Creator \"x\" Version 1.5 graph [", true},
      {"graph x\n", false}, // an edge list whose first label is graph
      {"graph [x]\n", true},
      {"graph\tfoo\ngraph [\n", false},
      {"graph", false},
      {"a b\nc d\n", false},
      {"1 2\n2 3\n", false},
      {"", false},
      {"graph G {\n a -- b\n}\n", false},
      {"graph {\n}\n", false},
      {"strict graph [", false},
      {"<graphml>", false},
      {"*Vertices 3\n", false},
      {"%%MatrixMarket matrix coordinate real general\n", false},
      {"Creator \"unclosed", false},
      {"list [ a 1 ] graph [", false},
  };
  // The format is looked up by name, so no file name takes part in the decision.
  for (const auto& c : cases)
    EXPECT_EQ(findInputFormat("gml")->detect(c.head), c.gml) << c.head;
}

// A random graph: labels with the characters GML needs to escape, loops and
// parallel edges, node values of every kind.
struct RandomGraph {
  // Raw UTF-8, one label per node; the index in this vector is the node's number in `edges` and
  // `values`.
  std::vector<std::string> labels;
  // Source and target as node indices, in the order in which the edges are added.
  std::vector<std::pair<unsigned, unsigned>> edges;
  std::vector<double> values;
};

// The draws come from the caller's generator in a fixed order, labels, edges, then values, so
// changing any of them changes every later graph of the same test.
RandomGraph randomGraph(std::mt19937& random, unsigned nodes, unsigned edges) {
  // "&amp;" and "&#10;" are here as plain label text: a writer that left their "&" alone would get
  // "&" and a line end back from the reader.
  static const std::vector<std::string> pieces = {
      "a",     "Z", "0",  " ",  "\"", "&",        "&amp;",        "#",
      "[",     "]", "\n", "\t", "\\", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
      "&#10;", "~", "<",  "'"};
  RandomGraph g;
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 6);
  for (unsigned i = 0; i < nodes; ++i) {
    std::string label;
    for (int k = length(random); k > 0; --k)
      label += pieces[piece(random)];
    // The part after the last "#" is the node's index, so no two labels agree. Were two the same,
    // the reader would put the ids in their place and the comparison would fail.
    g.labels.push_back(label + "#" + std::to_string(i)); // unique
  }
  std::uniform_int_distribution<unsigned> end(0, nodes - 1);
  // Ends are drawn independently, which yields loops and parallel edges. Without nodes the upper
  // bound above wraps round to the largest unsigned value, and this condition keeps it from being
  // used.
  for (unsigned i = 0; i < edges && nodes > 0; ++i)
    g.edges.emplace_back(end(random), end(random));
  // Values with a spelling or a sign that is easily lost: not a number, both infinities, negative
  // zero, very small and very large exponents, and whole numbers.
  const double special[] = {NAN, INFINITY, -INFINITY, 1e-7, 1e300, -0.0, 0.5, 1234567, 3, -2.25};
  std::uniform_int_distribution<std::size_t> which(0, std::size(special) - 1);
  for (unsigned i = 0; i < nodes; ++i)
    g.values.push_back(special[which(random)]);
  return g;
}

// Builds by hand the structure a reader would return, so that the writer can be tested without
// one.
GraphInput inputOf(const RandomGraph& g, bool directed) {
  GraphInput input;
  // `graph` takes over the object that `newGraph` returns.
  input.graph.reset(newGraph());
  input.graph->addNodes(static_cast<unsigned>(g.labels.size()));
  std::vector<std::pair<node, node>> ends;
  // The nodes of a fresh graph are numbered from 0, so an index can serve directly as a node id.
  for (const auto& [s, t] : g.edges)
    ends.emplace_back(node(s), node(t));
  input.graph->addEdges(ends);
  for (const std::string& label : g.labels)
    input.labels.push_back(label);
  input.directed = directed;
  return input;
}

// Runs the writer as a program would, through the format table and `writeResult`, but into a
// string. The measure name holds quotes, so every text made here also exercises the escaping of
// that line.
std::string writeGmlText(const GraphInput& input, const std::vector<double>& values) {
  StringSink sink;
  writeResult(sink, *findOutputFormat("gml"), input, values, "Some \"Measure\"");
  return sink.text;
}

TEST(GmlWriter, WritesTheGraphAndTheValues) {
  RandomGraph g;
  // The second label needs four escapes, for the quote, the ampersand, a letter outside ASCII and
  // the line end; the third checks that an empty label is written rather than left out.
  g.labels = {"a", "q\"u&o\xC3\xA9\n", ""};
  g.edges = {{0, 1}, {0, 1}, {2, 2}};
  g.values = {NAN, -INFINITY, 1e-7};
  // Compared as a whole, so key order and indentation are fixed too. The bytes C3 A9 are the
  // character 233 and appear as &#233;, the line end as &#10;, and 1e-7 gets a decimal point:
  // 1.0e-07.
  EXPECT_EQ(writeGmlText(inputOf(g, false), g.values),
            "Creator \"yelmora\"\ngraph [\n  directed 0\n  multigraph 1\n"
            "  measure \"Some &quot;Measure&quot;\"\n"
            "  node [\n    id 0\n    label \"a\"\n    value NAN\n  ]\n"
            "  node [\n    id 1\n    label \"q&quot;u&amp;o&#233;&#10;\"\n    value -INF\n  ]\n"
            "  node [\n    id 2\n    label \"\"\n    value 1.0e-07\n  ]\n"
            "  edge [\n    source 0\n    target 1\n  ]\n  edge [\n    source 0\n    target 1\n  ]\n"
            "  edge [\n    source 2\n    target 2\n  ]\n]\n");
  // The byte FF occurs nowhere in UTF-8, so there is no character that could be written for it.
  g.labels = {"a", "b\xFF", "c"};
  try {
    writeGmlText(inputOf(g, false), g.values);
    ADD_FAILURE() << "wrote a label that is not UTF-8";
  } catch (const OutputError& error) {
    EXPECT_EQ(std::string(error.what()),
              "node label \"b\xFF\" is not valid UTF-8, which gml output needs");
  }
}

// What the writer puts out, the reader must give back unchanged: labels, edges and direction. The
// values are left to the test with the tools below.
TEST(GmlWriter, ReaderGivesTheWrittenGraphBack) {
  std::mt19937 random(11);
  for (int round = 0; round < 50; ++round) {
    // Sizes run through 1 to 17 nodes and 0 to 22 edges. The two periods share no factor, so the
    // pairings vary, and round 0 is a single node without edges.
    const RandomGraph g = randomGraph(random, 1 + round % 17, round % 23);
    const bool directed = round % 3 == 0;
    const std::string text = writeGmlText(inputOf(g, directed), g.values);
    const GraphInput back = read(text);
    ASSERT_EQ(back.labels.size(), g.labels.size()) << text;
    for (std::size_t i = 0; i < g.labels.size(); ++i)
      EXPECT_EQ(back.labels[i], g.labels[i]) << text;
    std::vector<std::pair<unsigned, unsigned>> edges;
    for (const edge e : back.graph->edges())
      edges.emplace_back(back.graph->source(e).id, back.graph->target(e).id);
    // Compared in order and with source and target as given, also for undirected graphs: neither
    // side may sort edges or swap their ends.
    EXPECT_EQ(edges, g.edges) << text;
    EXPECT_EQ(back.directed, directed);
  }
}

// What a tool made of a graph, in the form the scripts below print it:
// "directed True|False", then "node HEX VALUE" per node (the label's UTF-8
// bytes in hex, the value as Python's repr), then "edge S T" per edge.
struct ToolGraph {
  bool directed = false;
  std::vector<std::string> labels;
  std::vector<double> values;
  std::vector<std::pair<unsigned, unsigned>> edges;
};

// Reads word by word, which works because labels come in hex and so hold no spaces or line ends.
ToolGraph parseToolGraph(const std::string& text) {
  ToolGraph g;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    if (word == "directed") {
      in >> word;
      g.directed = word == "True";
    } else if (word == "node") {
      std::string hex, value;
      in >> hex >> value;
      std::string label;
      // Two digits make one byte, so "c3a9" becomes the two bytes of one letter. The printer's "-"
      // for an empty label is a single character, forms no pair and adds nothing.
      for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        label += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
      g.labels.push_back(label == "-" ? std::string() : label);
      // `strtod` takes Python's "nan", "inf" and "-inf" as well as ordinary numbers.
      g.values.push_back(value == "-" ? 0.0 : std::strtod(value.c_str(), nullptr));
    } else if (word == "edge") {
      unsigned s = 0, t = 0;
      in >> s >> t;
      g.edges.emplace_back(s, t);
    }
  }
  return g;
}

// The start of both scripts. It ends with status 77 if an import fails, so that a missing tool can
// be told from a script that broke, and defines `show`, which writes one result file in the line
// form that `parseToolGraph` takes.
const char* const TOOL_GRAPH_PRINTER = R"(
import sys, math
try:
    import networkx as nx, igraph as ig
    import graph_tool
except ImportError:
    sys.exit(77)
import warnings
warnings.simplefilter("ignore")
import graph_tool.all as gt

def show(path, directed, labels, values, edges):
    with open(path, "w") as out:
        out.write("directed %s\n" % directed)
        for label, value in zip(labels, values):
            out.write("node %s %s\n" % (label.encode().hex() or "-", repr(float(value))))
        for s, t in edges:
            out.write("edge %d %d\n" % (s, t))
)";

// Reads `out.gml` with each tool and prints what it got.
const std::string READ_WITH_TOOLS = std::string(TOOL_GRAPH_PRINTER) + R"(
G = nx.read_gml("out.gml")
nodes = list(G.nodes())
index = {n: i for i, n in enumerate(nodes)}
show("networkx.txt", G.is_directed(), nodes, [G.nodes[n]["value"] for n in nodes],
     [(index[s], index[t]) for s, t, k in G.edges(keys=True)])
g = ig.Graph.Read_GML("out.gml")
show("igraph.txt", g.is_directed(), [str(x) for x in g.vs["label"]], g.vs["value"],
     g.get_edgelist())
t = gt.load_graph("out.gml", fmt="gml")
show("graph-tool.txt", t.is_directed(), [t.vp["label"][v] for v in t.vertices()],
     [t.vp["value"][v] for v in t.vertices()],
     [(int(e.source()), int(e.target())) for e in t.edges()])
)";

// NaN equals nothing, itself included, so two of them are matched explicitly; 0.0 and -0.0 compare
// equal, so their sign bits are compared as well.
bool sameValue(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

// Undirected edges as a sorted multiset of ordered pairs.
std::vector<std::pair<unsigned, unsigned>>
unordered(std::vector<std::pair<unsigned, unsigned>> edges) {
  // Puts the smaller end first, so that 3-1 and 1-3 become the same pair; the sort then removes
  // the order but keeps repeats, and a lost parallel edge still shows.
  for (auto& [s, t] : edges)
    if (s > t)
      std::swap(s, t);
  std::sort(edges.begin(), edges.end());
  return edges;
}

// One random graph is written, each tool loads it and prints what it understood, and each print is
// compared with the generated graph.
TEST(GmlWriter, NetworkxIgraphAndGraphToolReadTheFile) {
  if (!python::available())
    GTEST_SKIP() << python::INTERPRETER << " is missing";
  python::ScratchFolder scratch;
  ASSERT_TRUE(scratch.ok());
  std::mt19937 random(5);
  const RandomGraph g = randomGraph(random, 40, 90);
  // The script opens "out.gml" by its bare name, so the file has to lie in the scratch folder
  // under exactly this name.
  python::writeFile(scratch.file("out.gml"), writeGmlText(inputOf(g, false), g.values));
  const int status = python::run(scratch, READ_WITH_TOOLS);
  if (status == python::MISSING)
    GTEST_SKIP() << "networkx, igraph or graph-tool is missing";
  // Any other failure is a real one; the script's error output is added to the message.
  ASSERT_EQ(status, 0) << python::readFile(scratch.file("stderr"));

  for (const std::string tool : {"networkx", "igraph", "graph-tool"}) {
    const ToolGraph back = parseToolGraph(python::readFile(scratch.file(tool + ".txt")));
    EXPECT_FALSE(back.directed) << tool;
    ASSERT_EQ(back.labels.size(), g.labels.size()) << tool;
    for (std::size_t i = 0; i < g.labels.size(); ++i) {
      // networkx decodes every reference; igraph and graph-tool leave
      // numeric ones as written, so only plain labels are theirs to match.
      const bool plain = g.labels[i].find_first_not_of(
                             " !#$%'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                             "abcdefghijklmnopqrstuvwxyz{|}~") == std::string::npos;
      // The list of plain characters leaves out the quote, the ampersand, line ends, tabs and
      // everything beyond ASCII. "a b#3" is therefore compared for all three tools, a label with
      // an accented letter for networkx alone.
      if (tool == "networkx" || plain) {
        EXPECT_EQ(back.labels[i], g.labels[i]) << tool;
      }
      EXPECT_TRUE(sameValue(back.values[i], g.values[i]) ||
                  (g.values[i] == 0 && back.values[i] == 0)) // -0 is written as the integer 0
          << tool << ": " << back.values[i] << " for " << g.values[i];
    }
    // The tools list an undirected graph's edges in an order of their own.
    EXPECT_EQ(unordered(back.edges), unordered(g.edges)) << tool;
  }
}

// Each tool writes the same random graph; the expected graph is printed
// beside it.
const std::string WRITE_WITH_TOOLS = std::string(TOOL_GRAPH_PRINTER) + R"(
import random
random.seed(3)
pieces = ["a", "B", "7", " ", '"', "&", "#", "[", "]", "\n", "\u00e9", "\u20ac", "\U0001F600", "~"]
names = ["".join(random.choice(pieces) for _ in range(random.randint(0, 5))) + str(i)
         for i in range(60)]
pairs = [(random.randrange(60), random.randrange(60)) for _ in range(150)]
zeros = [0] * 60

G = nx.MultiGraph()
G.add_nodes_from(names)
G.add_edges_from((names[s], names[t]) for s, t in pairs)
nx.write_gml(G, "networkx.gml")
nodes = list(G.nodes())
index = {n: i for i, n in enumerate(nodes)}
show("networkx.expected", False, nodes, zeros,
     [(index[s], index[t]) for s, t, k in G.edges(keys=True)])

g = ig.Graph(n=60, edges=pairs, directed=True)
g.vs["label"] = names
g.write_gml("igraph.gml")
show("igraph.expected", True, names, zeros, pairs)

t = gt.Graph(directed=False)
t.add_vertex(60)
t.add_edge_list(pairs)
label = t.new_vp("string")
for i, n in enumerate(names):
    label[t.vertex(i)] = n
t.vp["label"] = label
t.save("graph-tool.gml")
show("graph-tool.expected", False, names, zeros,
     [(int(e.source()), int(e.target())) for e in t.edges()])
)";

// The opposite direction: each tool writes a file, and our reader must find what the tool itself
// says it holds.
TEST(GmlReader, ReadsRandomGraphsTheToolsWrote) {
  if (!python::available())
    GTEST_SKIP() << python::INTERPRETER << " is missing";
  python::ScratchFolder scratch;
  ASSERT_TRUE(scratch.ok());
  const int status = python::run(scratch, WRITE_WITH_TOOLS);
  if (status == python::MISSING)
    GTEST_SKIP() << "networkx, igraph or graph-tool is missing";
  ASSERT_EQ(status, 0) << python::readFile(scratch.file("stderr"));
  for (const std::string tool : {"networkx", "igraph", "graph-tool"}) {
    const ToolGraph expected = parseToolGraph(python::readFile(scratch.file(tool + ".expected")));
    // Read from disk by path, unlike the texts in the tests above.
    const GraphInput g = read.file(scratch.file(tool + ".gml"));
    EXPECT_EQ(g.directed, expected.directed) << tool;
    ASSERT_EQ(g.labels.size(), expected.labels.size()) << tool;
    for (std::size_t i = 0; i < g.labels.size(); ++i)
      EXPECT_EQ(g.labels[i], expected.labels[i]) << tool;
    std::vector<std::pair<unsigned, unsigned>> edges;
    for (const edge e : g.graph->edges())
      edges.emplace_back(g.graph->source(e).id, g.graph->target(e).id);
    // The expected edges were listed by the same tool that wrote the file, so here the order must
    // match too and no sorting is needed.
    EXPECT_EQ(edges, expected.edges) << tool;
  }
}

} // namespace
