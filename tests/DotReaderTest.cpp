// DOT reading through libcgraph: nodes in order of first appearance, edges in
// file order (subgraphs, chains, strict merging as Graphviz does), labels,
// messages with their line, the limits put in front of libcgraph, libcgraph's
// global state between reads, and files Graphviz, igraph and graph-tool wrote
// against Graphviz's own reading of them.
#include <yelmora/io/Formats.h>

#include "support/ReaderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ymr;
using namespace ymr::io;

using test::ACCEPTED;
using test::edgeEnds;
using test::edgesOf;
using test::fixture;
using test::idsOf;
using test::join;
using test::sortedEdges;

// Feeds DOT text from literals, generated strings and fixture files to one shared reader object
// and compares what comes back as joined strings: node ids, edges written as "a-b", labels.
// Calling the object gives a GraphInput, while errorOf gives the message of a refused read, which
// starts with the name g.dot set here, or ACCEPTED when nothing was refused. Each test stands
// alone, except that libcgraph keeps state for the whole process; two tests go after that state,
// one with failed reads followed by good ones, one with several threads.
const test::TextReader read("dot", "g.dot");

// The joined strings carry the order, so a node or edge in the wrong place fails just as a lost
// one does. In "digraph { b -> a; c; a -> c }" the nodes come out as "b a c", since b is met first
// as a tail and c by its own statement before its edge.
TEST(DotReader, BuildsTheGraphGraphvizReads) {
  const struct {
    const char* text;
    const char* ids;
    const char* edges;
    bool directed;
  } cases[] = {
      {"graph { a -- b; b -- c }", "a b c", "a-b b-c", false},
      {"digraph { b -> a; c; a -> c }", "b a c", "b-a a-c", true},
      {"digraph { a -> b -> c -> a }", "a b c", "a-b b-c c-a", true},
      // Edges in file order, not grouped by tail.
      {"digraph { b -> c; a -> b; b -> a }", "b c a", "b-c a-b b-a", true},
      // Subgraphs: their nodes and edges belong to the graph, each once.
      {"graph { a -- {b c}; subgraph s { d -- a; subgraph t { e -- d } } e -- a }", "a b c d e",
       "a-b a-c d-a e-d e-a", false},
      {"graph { {a b} -- {c d} }", "a b c d", "a-c a-d b-c b-d", false},
      // Parallel edges and loops stay; strict merges them as Graphviz does.
      {"graph { a -- b; a -- b; a -- a }", "a b", "a-b a-b a-a", false},
      {"strict graph { a -- b; b -- a; a -- b; a -- a; a -- a }", "a b", "a-b a-a", false},
      {"strict digraph { a -> b; b -> a; a -> b }", "a b", "a-b b-a", true},
      // Edges with the same key are one edge.
      {"graph { a -- b [key=k]; a -- b [key=k]; a -- b [key=l] }", "a b", "a-b a-b", false},
      // Attribute statements make no nodes.
      {"graph { node [shape=box]; edge [color=red]; graph [rankdir=LR]; x = y; a }", "a", "",
       false},
      // Quoted names, escapes, joins, numbers, HTML names, non-ASCII names.
      {"graph { \"a b\" -- \"c\\\"d\"; \"e\" + \"f\" -- -1.5; <x> -- \xC3\xBC }",
       "a b c\"d ef -1.5 x \xC3\xBC", "a b-c\"d ef--1.5 x-\xC3\xBC", false},
      // Comments of every kind, keywords in any case, a name that needs quotes.
      {"// one\n/* two */\n# three\n  # four\nSTRICT DiGraph G { a -> \"%1\" }", "a %1", "a-%1",
       true},
      // Ports are no nodes.
      {"digraph { a:p1 -> b:p2:n; a:s -> c }", "a b c", "a-b a-c", true},
      {"\xEF\xBB\xBFgraph { a -- b }", "a b", "a-b", false},
      {"graph { }", "", "", false},
      {"graph{a--b}\n\n", "a b", "a-b", false},
  };
  for (const auto& c : cases) {
    const GraphInput g = read(c.text);
    EXPECT_EQ(idsOf(g), c.ids) << c.text;
    EXPECT_EQ(edgesOf(g), c.edges) << c.text;
    EXPECT_EQ(g.directed, c.directed) << c.text;
    // Labels are looked up by node id, so there must be exactly one for each node, including nodes
    // without edges or attributes.
    EXPECT_EQ(g.graph->numberOfNodes(), g.labels.size()) << c.text;
  }
}

// The four nodes take four paths: a has a plain label, b has \N, which is Graphviz's escape for
// the node's own name, c has no label but a name attribute, and d has an HTML label that is kept
// with its tags.
TEST(DotReader, LabelsComeFromTheLabelAttributeUnlessItStandsForTheName) {
  const std::string text = "graph { a [label=\"Alpha\"]; b [label=\"\\N\"]; c [name=Cee]; "
                           "d [label=<<b>D</b>>]; a -- b -- c -- d }";
  GraphInput g = read(text);
  EXPECT_EQ(join(g.labels), "Alpha b c <b>D</b>");
  // The ids survive beside the labels: a is shown as Alpha and still has the id a.
  EXPECT_EQ(idsOf(g), "a b c d");

  // No node here has an attribute called id, so the labels are the node names, and the separate
  // list of ids stays empty because it would only repeat them.
  ReadOptions options;
  options.labelAttribute = "id";
  g = read(text, options);
  EXPECT_EQ(join(g.labels), "a b c d");
  EXPECT_TRUE(g.ids.empty());

  // Only c carries this attribute; the others fall back one by one to their ids, which gives "a b
  // Cee d".
  options.labelAttribute = "name";
  g = read(text, options);
  EXPECT_EQ(join(g.labels), "a b Cee d");

  options.labelAttribute = "nonesuch";
  g = read(text, options);
  EXPECT_EQ(join(g.labels), "a b c d");
}

// The default node label gives a and b the same text. Labels have to tell nodes apart, so all of
// them give way to the ids, with one warning for the whole read and not one for each node.
TEST(DotReader, LabelsThatAreNotUniqueGiveTheIds) {
  std::vector<std::string> warnings;
  ReadOptions options;
  options.warning = [&](const std::string& text) { warnings.push_back(text); };
  const GraphInput g = read("graph { node [label=same]; a -- b }", options);
  EXPECT_EQ(join(g.labels), "a b");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("not unique"), std::string::npos) << warnings[0];
}

TEST(DotReader, GraphvizWarningsAreForwardedWithTheirLine) {
  std::vector<std::string> warnings;
  ReadOptions options;
  options.warning = [&](const std::string& text) { warnings.push_back(text); };
  const GraphInput g = read("graph {\n a -- 1b\n}\n", options);
  EXPECT_EQ(idsOf(g), "a 1 b"); // Graphviz splits the badly delimited number
  ASSERT_EQ(warnings.size(), 1u);
  // rfind with position 0 can match only at the very start, so a result of 0 means "begins with".
  // The same idiom is used for the other messages in these tests.
  EXPECT_EQ(warnings[0].rfind("g.dot:2: ", 0), 0u) << warnings[0];
  EXPECT_NE(warnings[0].find("\"1b\""), std::string::npos) << warnings[0];
}

// The graph's own brace counts as a level: 1 + 1001 = 1002 is past the limit of 1000, while 1 +
// 999 = 1000 lies exactly on it and must still be read.
TEST(DotReader, RefusesWithTheFileAndLine) {
  const std::string deep = "graph { " + std::string(1001, '{') + std::string(1001, '}') + " }";
  const std::string deepButAllowed =
      "graph { " + std::string(999, '{') + " a " + std::string(999, '}') + " }";
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"graph {\n a -- b\n c -- }\n", "g.dot:3: syntax error near \"}\""},
      {"graph {\n a -- b\n", "g.dot:3: syntax error"},
      {"graph {\n a -- \"b\n}\n", "g.dot:"},
      {"digraph { a -- b }", "g.dot:1: syntax error near \"--\""},
      {"", "g.dot:1: no DOT graph in the file"},
      {"// nothing\n", "g.dot:2: no DOT graph in the file"},
      {"graph { a }\ngraph { b }\n",
       "g.dot:2: more than one graph; only one graph per file is read"},
      {"graph { a }\n}\n", "g.dot:2: syntax error near \"}\""},
      {deep, "g.dot:1: braces nested more than 1000 deep"},
      {"graph {\n a [label=\"" + std::string((1u << 20) + 1, 'x') + "\"] }",
       "g.dot:2: a quoted string longer than 1 MiB"},
      {"graph {\n a [label=<" + std::string((1u << 20) + 1, 'x') + ">] }",
       "g.dot:2: an HTML string longer than 1 MiB"},
      {"graph {\n" + std::string((1u << 20) + 1, 'x') + " }", "g.dot:2: a name longer than 1 MiB"},
      {"graph { a [key=\"%x\"] }", "g.dot:1: an edge key containing '%' is not supported"},
      {"graph { edge [\"key\" = \"a\" + \"%\"] }",
       "g.dot:1: an edge key containing '%' is not supported"},
      // Control characters in a quoted token are escaped.
      {"graph { a -- b \"\x1b[31m\" -- ; }", "g.dot:1: syntax error near \";\""},
      {"graph { a -- \x1b }", "g.dot:1: syntax error near \"\\x1b\""},
  };
  for (const auto& c : cases) {
    const std::string error = read.errorOf(c.text);
    // Input and message are cut in the failure output, since some of these texts are longer than a
    // megabyte.
    EXPECT_EQ(error.rfind(c.error, 0), 0u)
        << "[" << c.text.substr(0, 80) << "] gave: " << error.substr(0, 200);
  }
  EXPECT_EQ(idsOf(read(deepButAllowed)), "a");
}

// Joining piece by piece would copy the growing text each time: 20000 pieces of 100 bytes make 2
// MB of label but about 20 GB of copying. Each piece is far below the 1 MiB limit for a single
// string, so the chain needs a limit of its own. A short chain is still joined.
TEST(DotReader, AJoinOfManyStringsIsRefusedBeforeItCostsQuadraticTime) {
  std::string text = "graph { a [label=\"x\"";
  for (int i = 0; i < 20000; ++i)
    text += " + \"" + std::string(100, 'y') + "\"";
  text += "] }";
  EXPECT_EQ(read.errorOf(text), "g.dot:1: a chain of strings joined with '+' is too long");
  EXPECT_EQ(join(read("graph { a [label=\"x\" + \"y\" + \"z\"] }").labels), "xyz");
}

TEST(DotReader, ASyntaxErrorNearALongTokenIsReportedSafely) {
  // libcgraph's own formatting of a message past 1 KiB reads past its
  // arguments; the reader grows its buffer first.
  for (const std::size_t length : {2000u, 100000u, 1000000u}) {
    // All three lengths stay below the 1 MiB limit for names (1000000 < 1048576), so the read gets
    // as far as the syntax error at the second name.
    const std::string name(length, 'n');
    const std::string error = read.errorOf("// one\n// two\ngraph " + name + " " + name + " {}\n");
    EXPECT_EQ(error.rfind("g.dot:3: syntax error near \"nnnn", 0), 0u) << error.substr(0, 100);
    // The message quotes only the start of the token, so its size does not grow with the name.
    EXPECT_LT(error.size(), 200u);
  }
}

// Nodes and edges are counted separately against the limit: the triangle has 3 of each and passes
// with 3. One statement can exceed it alone, as {a b} -- {a b} stands for 2 x 2 = 4 edges.
TEST(DotReader, RespectsTheElementLimit) {
  ReadOptions options;
  options.maxElements = 3;
  EXPECT_EQ(idsOf(read("graph { a -- b -- c -- a }", options)), "a b c");
  EXPECT_EQ(read.errorOf("graph {\n a -- b\n c\n d }", options), "g.dot:4: more than 3 nodes");
  EXPECT_EQ(read.errorOf("graph {\n a -- b -- c -- a\n a -- b }", options),
            "g.dot:3: more than 3 edges");
  EXPECT_EQ(read.errorOf("graph { {a b} -- {a b} }", options), "g.dot:1: more than 3 edges");
}

TEST(DotReader, EdgesBetweenLargeSubgraphsAreRefusedBeforeTheyExhaustMemory) {
  // 3000 x 3000 nodes would be nine million edges from 40 KB.
  std::string side;
  for (int i = 0; i < 3000; ++i)
    side += " n" + std::to_string(i);
  const std::string error = read.errorOf("graph { {" + side + "} -- {" + side + "} }");
  // The read uses default options, so the refusal comes from a bound tied to the length of the
  // input and not from a limit the caller chose.
  EXPECT_NE(error.find("too many for the size of the file"), std::string::npos) << error;
}

// The order of the reads is the test: each good read follows a failed one and must return its own
// nodes only. The text with three graphs fails while input is still left, which must not turn up
// in the next read.
TEST(DotReader, AFailedOrUnfinishedReadLeavesNothingForTheNext) {
  EXPECT_NE(read.errorOf("graph { a -- }"), ACCEPTED);
  EXPECT_EQ(idsOf(read("graph { b }")), "b");
  EXPECT_NE(read.errorOf("graph { x }\ngraph { y }\ngraph { z }"), ACCEPTED);
  EXPECT_EQ(idsOf(read("graph { c }")), "c");
  EXPECT_NE(read.errorOf("graph {\n\n\n a -- }"), ACCEPTED);
  // Line numbers start again at 1.
  EXPECT_EQ(read.errorOf("graph { a -- }").rfind("g.dot:1:", 0), 0u);
}

TEST(DotReader, ConcurrentReadsAreSerialized) {
  std::string text = "digraph {\n";
  for (int i = 0; i < 2000; ++i)
    text += "n" + std::to_string(i) + " -> n" + std::to_string((i * 7) % 2000) + "\n";
  text += "}\n";
  const std::string expected = edgesOf(read(text));
  // The vector has its full size before a thread starts, and each thread writes only its own
  // element, so the results need no lock.
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  // Even threads read a good graph while odd ones fail on purpose, so error handling and normal
  // reading compete for libcgraph's global state. t is captured by value because the loop goes on
  // changing it.
  for (std::size_t t = 0; t < results.size(); ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round)
        results[t] = t % 2 == 0 ? edgesOf(read(text)) : read.errorOf("graph { a -- }");
    });
  for (std::thread& thread : threads)
    thread.join();
  for (std::size_t t = 0; t < results.size(); t += 2)
    EXPECT_EQ(results[t], expected);
  EXPECT_EQ(results[1].rfind("g.dot:1: syntax error", 0), 0u) << results[1];
}

// The text has 53900 bytes, so steps of 10000 leave room for about five reports; the test asks for
// at least three.
TEST(DotReader, ReportsProgressUpToTheWholeInput) {
  std::string text = "graph {\n";
  for (int i = 0; i < 5000; ++i)
    text += "a" + std::to_string(i) + " -- b\n";
  text += "}\n";
  std::vector<std::size_t> done;
  ReadOptions options;
  options.progressStep = 10000;
  options.progress = [&](std::size_t bytes, std::size_t total) {
    EXPECT_EQ(total, text.size());
    done.push_back(bytes);
  };
  read(text, options);
  ASSERT_GE(done.size(), 3u);
  EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
  EXPECT_EQ(done.back(), text.size());
}

// A keyword alone is not enough: an opening brace must follow, after at most a name. So "graph x
// y" stays an edge list, and a "graph {" inside a comment line does not count.
TEST(DotReader, ContentTestClaimsDotAndNothingElse) {
  const struct {
    const char* head;
    bool dot;
  } cases[] = {
      {"graph {}", true},
      {"digraph G {\n a -> b\n}", true},
      {"  strict\tDIGRAPH \"my graph\" {", true},
      {"/* Created by igraph */\ngraph {\n", true},
      {"// c\n# line\ngraph 12 {", true},
      {"graph <<b>x</b>> {", true},
      {"graph\n{", true},
      {"strict graph{", true},
      {"graph x\nx y\n", false}, // an edge list whose first label is "graph"
      {"graph x y\n", false},
      {"graph {x}", true},
      {"digraph", false},
      {"graphs {", false},
      {"graph-tool x\n", false},
      {"strict x {", false},
      {"# graph {\na b\n", false},
      {"<graphml>", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(findInputFormat("dot")->detect(c.head), c.dot) << c.head;
}

TEST(DotReader, FilesWrittenByGraphvizIgraphAndGraphToolReadAsGraphvizReadsThem) {
  for (const char* name : {"dot/features.gv", "dot/canon.gv", "dot/strict.gv", "dot/igraph.dot",
                           "dot/graph-tool.dot"}) {
    const std::string text = fixture(name);
    ASSERT_FALSE(text.empty()) << name;
    EXPECT_TRUE(findInputFormat("dot")->detect(text)) << name;
    const GraphInput g = read(text);
    // Graphviz's reading (gvpr, see dot/make-fixtures.sh) lists the edges
    // in an order of its own.
    const test::ToolReading expected = test::toolReading(name + std::string(".graphviz"));
    EXPECT_EQ(idsOf(g), expected.ids) << name;
    // Both edge lists are sorted, so this compares which edges there are and how often; the ids
    // above are compared in order.
    EXPECT_EQ(sortedEdges(edgeEnds(g)), sortedEdges(expected.edges)) << name;
  }
}

// Checks what the comparison with sorted edges cannot: the order of the edges in the file. Edges
// are written with ids, so g appears in "f-g" although its label is Gee.
TEST(DotReader, FileOrderOfTheHandWrittenFixture) {
  const GraphInput g = read(fixture("dot/features.gv"));
  EXPECT_EQ(edgesOf(g), "start-a a-b b-c a-d a-e f-g h-f i-j New York-S\xC3\xA3o Paulo k-k c-a "
                        "c-a longname-start");
  EXPECT_EQ(join(g.labels), "start a b c d e f Gee h i j New York S\xC3\xA3o Paulo "
                            "<table><tr><td>K</td></tr></table> longname l");
  EXPECT_TRUE(g.directed);
}

TEST(DotReader, IgraphAndGraphToolNamesAreTheNameAttribute) {
  ReadOptions options;
  options.labelAttribute = "name";
  // The name attribute changes the labels only; the edges below are still written with the ids 0,
  // 1, 2 that the file uses.
  const GraphInput g = read(fixture("dot/igraph.dot"), options);
  EXPECT_EQ(join(g.labels), "x1 x2 x3 x4 x5 x6");
  EXPECT_EQ(edgesOf(g), "1-0 2-1 2-0 3-2 4-4 1-0");
  const GraphInput h = read(fixture("dot/graph-tool.dot"), options);
  EXPECT_EQ(join(h.labels), "v0 v1 v2 v3 v4");
  EXPECT_EQ(edgesOf(h), "0-1 1-2 1-2 2-0 3-3");
  EXPECT_TRUE(h.directed);
}

TEST(DotReader, AHubOfAMillionEdgesIsReadWithoutDeepRecursion) {
  // libcdt counts a node's edges by recursing down their tree, once per edge:
  // a hub this large overflowed an 8 MB stack when the reader asked for the
  // number of edges.
  constexpr std::size_t LEAVES = 1000000;
  std::string text = "graph {\n";
  for (std::size_t i = 0; i < LEAVES; ++i)
    text += "h -- l" + std::to_string(i) + ";\n";
  // The closing loop adds an edge but no node, so a million leaves give LEAVES + 1 nodes, counting
  // the hub, and LEAVES + 1 edges.
  text += "h -- h\n}\n";
  const GraphInput g = read(text);
  EXPECT_EQ(g.graph->numberOfNodes(), LEAVES + 1);
  EXPECT_EQ(g.graph->numberOfEdges(), LEAVES + 1);
}

} // namespace
