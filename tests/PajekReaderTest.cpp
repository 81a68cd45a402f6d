// Pajek reading: the files networkx, igraph and Pajek write, sections and
// their keywords, labels, directions, every refusal with its line, declared
// sizes that must not be allocated, the content test, and random networks
// written by networkx and igraph.
#include <yelmora/io/Formats.h>

#include "PythonScript.h"

#include "support/ReaderTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ymr;
using namespace ymr::io;

const test::TextReader read("pajek", "g.net");

// "label;label; | a-b c>d": the labels, then the edges, '>' for an arc
// where the directions are mixed.
std::string describe(const GraphInput& g) {
  return test::describe(g, {false, ">", true});
}

TEST(PajekReader, ReadsWhatTheToolsWrite) {
  const struct {
    const char* text;
    const char* graph;
    bool directed;
  } cases[] = {
      // networkx write_pajek: lower case, labels bare unless they hold a blank.
      {"*vertices 3\n1 0 0.0 0.0 ellipse\n2 \"a b\" 0.0 0.0 ellipse\n3 c\"d 0.0 0.0 ellipse\n"
       "*edges\n1 2 1.0\n2 3 1.0\n",
       "0;a b;c\"d; | 0-a b a b-c\"d", false},
      {"*vertices 2\n1 1 0.0 0.0 ellipse\n2 2 0.0 0.0 ellipse\n*arcs\n1 2 1.0\n", "1;2; | 1-2",
       true},
      // networkx keeps a label's quotes as they are.
      {"*vertices 2\n1 \"say \"hi\" there\" 0.0 0.0 ellipse\n2 \"a\"b\" 0.0 0.0 ellipse\n"
       "*edges\n1 2 1.0\n",
       "say \"hi\" there;a\"b; | say \"hi\" there-a\"b", false},
      // *Matrix: a simple graph of the entries that are not zero.
      {"*Vertices 3\n*Matrix\n0 1 0\n1 0 2\n0 0 1\n", "1;2;3; | 1-2 2-3 3-3", false},
      // igraph write_pajek: quoted labels with \" and \\, or no vertex lines.
      {"*Vertices 3\n1 \"a b\"\n2 \"c\\\"d\"\n3 \"e\\\\f\"\n*Edges\n1 2 1.5\n2 3 2\n",
       "a b;c\"d;e\\f; | a b-c\"d c\"d-e\\f", false},
      {"*Vertices 3\n*Arcs\n1 2\n2 3\n", "1;2;3; | 1-2 2-3", true},
      // Pajek itself: a network name, comments, CRLF, coordinates, colours.
      {"% from Pajek\r\n*Network Example net\r\n*Vertices 4\r\n 1 \"v1\" 0.1 0.2 0.5 ic Red\r\n"
       " 2 \"v2\"\r\n*Arcs :1 \"Friends\"\r\n 1 2 1 c Blue\r\n*Edges\r\n 3 4\r\n% end\r\n",
       "v1;v2;3;4; | v1>v2 3-4", false},
      // Lists: the first vertex joined to each of the others.
      {"*Vertices 4\n*Edgeslist\n1 2 3 4\n2\n*Arcslist\n4 1\n", "1;2;3;4; | 1-2 1-3 1-4 4>1",
       false},
      // Keywords in any case; a two-mode *Vertices line; blank lines.
      {"*VERTICES 3 2\n\n*eDgEs\n\n3 3\n", "1;2;3; | 3-3", false},
      {"*Vertices 0\n", " |", false},
      // Labels for some vertices only, in any order; an empty label keeps the number.
      {"*Vertices 3\n3 \"c\"\n1 \"\"\n*Edges\n1 3\n", "1;2;c; | 1-c", false},
      {"\xEF\xBB\xBF*Vertices 1\n1 \"x\"\n", "x; |", false},
      {"*Vertices 2\n1\t\"a\"\t1\n2\t\"b\"\n*Edges\n1\t2\n", "a;b; | a-b", false},
  };
  for (const auto& c : cases) {
    const GraphInput g = read(c.text);
    EXPECT_EQ(describe(g), c.graph) << c.text;
    EXPECT_EQ(g.directed, c.directed) << c.text;
    EXPECT_EQ(g.graph->numberOfNodes(), g.labels.size());
  }
}

TEST(PajekReader, NodesAreTheNumbersAndLabelsTheirNames) {
  const std::string text = "*Vertices 3\n1 \"a\"\n2 \"b\"\n*Edges\n1 2\n";
  const GraphInput named = read(text);
  EXPECT_EQ(named.id(0), "1");
  EXPECT_EQ(named.id(2), "3");
  EXPECT_EQ(named.labels[2], "3");
  ReadOptions ids;
  ids.labelAttribute = "id";
  EXPECT_EQ(describe(read(text, ids)), "1;2;3; | 1-2");
  ReadOptions other;
  other.labelAttribute = "colour";
  EXPECT_EQ(describe(read(text, other)), "1;2;3; | 1-2");
  // A label that is another vertex's number: not unique, so the numbers.
  std::vector<std::string> warnings;
  ReadOptions warned;
  warned.warning = [&](const std::string& w) { warnings.push_back(w); };
  EXPECT_EQ(describe(read("*Vertices 2\n1 \"2\"\n", warned)), "1;2; |");
  EXPECT_EQ(warnings.size(), 1u);
}

TEST(PajekReader, RefusesWithTheLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "g.net:1: no *Vertices line"},
      {"*Network x\n% nothing\n", "g.net:2: no *Vertices line"},
      {"1 2\n", "g.net:1: a line before *Vertices: \"1 2\""},
      {"*Edges\n1 2\n", "g.net:1: *Edges before *Vertices"},
      {"*Vertices 3\n*Edges\n1 2\n\n1 4\n", "g.net:5: vertex \"4\" is out of range 1..3"},
      {"*Vertices 3\n*Edges\n0 1\n", "g.net:3: vertex \"0\" is out of range 1..3"},
      {"*Vertices 3\n*Arcslist\n1 2 99999999999999999999999\n",
       "g.net:3: vertex \"99999999999999999999999\" is out of range 1..3"},
      {"*Vertices 3\n4 \"d\"\n", "g.net:2: vertex \"4\" is out of range 1..3"},
      {"*Vertices 3\n*Edges\n1 b\n", "g.net:3: expected a vertex number, found \"b\""},
      {"*Vertices 3\n*Edges\n-1 2\n", "g.net:3: expected a vertex number, found \"-1\""},
      {"*Vertices 3\n*Edges\n1\n", "g.net:3: an edge line needs two vertex numbers"},
      {"*Vertices 3\n\"a\" 1\n", "g.net:2: expected a vertex number, found \"\"a\"\""},
      {"*Vertices\n", "g.net:1: *Vertices needs the number of vertices, found \"\""},
      {"*Vertices many\n", "g.net:1: *Vertices needs the number of vertices, found \"many\""},
      {"*Vertices 2\n*Vertices 2\n",
       "g.net:2: a second *Vertices line; only one network per file is supported"},
      {"*Vertices 2\n1 \"a\n", "g.net:2: the label of vertex 1 lacks its closing quote"},
      {"*Vertices 2\n1 \"a\"\n1 \"b\"\n", "g.net:3: vertex 1 is described twice"},
      {"*Vertices 2\n*Matrix\n0 1\n1\n", "g.net:4: *Matrix row 2 needs 2 numbers"},
      {"*Vertices 2\n*Matrix\n0 1\n", "g.net:3: a *Matrix of 2 vertices has 1 rows"},
      {"*Vertices 2\n*Partition x\n",
       "g.net:2: unknown section \"*Partition\" (a Pajek network has *Network, *Vertices, "
       "*Edges, *Arcs, *Edgeslist, *Arcslist, *Matrix)"},
      {"*Vertices 2\n*Edges\n1 \x1b[2J\n", "g.net:3: expected a vertex number, found \"\\x1b[2J\""},
      // Past the id range, and absurd for the size of the file: refused
      // before anything is allocated.
      {"*Vertices 5000000000\n", "g.net:1: more than 4294967294 nodes"},
      {"*Vertices 99999999999999999999999\n", "g.net:1: more than 4294967294 nodes"},
      {"*Vertices 4000000000\n",
       "g.net:1: 4000000000 vertices is more than a file of 21 bytes may declare (at most "
       "4194325)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read.errorOf(c.text), c.message) << c.text;
  }
}

TEST(PajekReader, RefusesMoreElementsThanTheLimit) {
  ReadOptions small;
  small.maxElements = 3;
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"*Vertices 4\n", "g.net:1: more than 3 nodes"},
      {"*Vertices 2\n*Edges\n1 2\n1 2\n1 2\n1 2\n", "g.net:6: more than 3 edges"},
      {"*Vertices 2\n*Edgeslist\n1 2 2 2 2\n", "g.net:3: more than 3 edges"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read.errorOf(c.text, small), c.message) << c.text;
  }
  EXPECT_EQ(describe(read("*Vertices 3\n*Edges\n1 2\n2 3\n3 1\n", small)), "1;2;3; | 1-2 2-3 3-1");
}

TEST(PajekReader, ManyDeclaredVerticesWithoutLines) {
  // A few bytes may still declare a few million isolated vertices.
  const GraphInput g = read("*Vertices 3000000\n*Edges\n3000000 1\n");
  EXPECT_EQ(g.graph->numberOfNodes(), 3000000u);
  EXPECT_EQ(g.labels.back(), "3000000");
  EXPECT_EQ(g.graph->numberOfEdges(), 1u);
}

TEST(PajekReader, ContentTestClaimsOnlyPajek) {
  const struct {
    const char* head;
    bool pajek;
  } cases[] = {
      {"*Vertices 3\n", true},
      {"*vertices 3\n1 0\n", true},
      {"% comment\n\n  *Network x\n*Vertices 2\n", true},
      {"*NETWORK\n", true},
      {"*Edges\n1 2\n", false},
      {"1 2\n*Vertices 3\n", false},
      {"a b\n", false},
      {"*Verticesx 3\n", false},
      {"", false},
      {"% only a comment\n", false},
      {"graph [\n", false},
      {"%%MatrixMarket matrix coordinate real general\n", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(findInputFormat("pajek")->detect(c.head), c.pajek) << c.head;
}

// Each tool writes a random network; the expected labels and edges are
// printed beside it as "node HEX" (the label's UTF-8 in hex) and "edge S T".
const char* const WRITE_WITH_TOOLS = R"(
import sys, random
try:
    import networkx as nx, igraph as ig
except ImportError:
    sys.exit(77)

def show(path, directed, labels, edges):
    with open(path, "w") as out:
        out.write("directed %s\n" % directed)
        for label in labels:
            out.write("node %s\n" % label.encode().hex())
        for s, t in edges:
            out.write("edge %d %d\n" % (s, t))

random.seed(8)
pieces = ["a", "B", "7", " ", "-", "\u00e9", "\u20ac", "%", "*", "_"]
names = ["".join(random.choice(pieces) for _ in range(random.randint(0, 4))) + "n" + str(i)
         for i in range(50)]
pairs = [(random.randrange(50), random.randrange(50)) for _ in range(120)]

G = nx.MultiDiGraph()
G.add_nodes_from(names)
G.add_edges_from((names[s], names[t]) for s, t in pairs)
nx.write_pajek(G, "networkx.net")
nodes = list(G.nodes())
index = {n: i for i, n in enumerate(nodes)}
show("networkx.expected", True, nodes, [(index[s], index[t]) for s, t, k in G.edges(keys=True)])

g = ig.Graph(n=50, edges=pairs)
g.vs["id"] = [n.replace(" ", "_") for n in names]
g.es["weight"] = [random.random() for _ in pairs]
g.write_pajek("igraph.net")
show("igraph.expected", False, g.vs["id"], g.get_edgelist())
)";

TEST(PajekReader, ReadsRandomNetworksTheToolsWrote) {
  if (!python::available())
    GTEST_SKIP() << python::INTERPRETER << " is missing";
  python::ScratchFolder scratch;
  ASSERT_TRUE(scratch.ok());
  const int status = python::run(scratch, WRITE_WITH_TOOLS);
  if (status == python::MISSING)
    GTEST_SKIP() << "networkx or igraph is missing";
  ASSERT_EQ(status, 0) << python::readFile(scratch.file("stderr"));
  for (const std::string tool : {"networkx", "igraph"}) {
    const GraphInput g = read.file(scratch.file(tool + ".net"));
    std::ostringstream got;
    got << "directed " << (g.directed ? "True" : "False") << "\n";
    for (const std::string_view label : g.labels) {
      got << "node ";
      for (const char c : label) {
        static const char digits[] = "0123456789abcdef";
        got << digits[static_cast<unsigned char>(c) >> 4] << digits[c & 15];
      }
      got << "\n";
    }
    for (const edge e : g.graph->edges())
      got << "edge " << g.graph->source(e).id << " " << g.graph->target(e).id << "\n";
    EXPECT_EQ(got.str(), python::readFile(scratch.file(tool + ".expected"))) << tool;
  }
}

} // namespace
