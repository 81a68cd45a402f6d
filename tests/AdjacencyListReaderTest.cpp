// Adjacency-list reading (networkx write_adjlist): lines, comments, isolated
// nodes, limits, the content test against edge lists and networkx's other
// adjacency format, files networkx wrote against networkx's own reading of
// them, and a randomized comparison with an edge list of the same graph.
#include <yelmora/io/Formats.h>

#include "support/ReaderTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace ymr;
using namespace ymr::io;

using test::edgeEnds;
using test::edgesOf;
using test::fixture;
using test::idsOf;
using test::sortedEdges;

// The name g.adjlist is the prefix of the error texts expected below, such as "g.adjlist:3: more
// than 2 nodes".
const test::TextReader read("adjlist", "g.adjlist");
const test::TextReader readEdgeList("edgelist", "g.adjlist");

// Nodes are expected in order of first appearance and edges in reading order with their ends as
// written: "b a", then "a b", gives nodes b, a and edges b-a, a-b.
TEST(AdjacencyListReader, BuildsTheGraphOfTheLines) {
  const struct {
    const char* text;
    const char* ids;
    const char* edges;
  } cases[] = {
      {"", "", ""},
      {"#/usr/bin/prog\n# GMT Mon Jan  1 00:00:00 2024\n# \n", "", ""},
      {"a b c\nb c\nc\n", "a b c", "a-b a-c b-c"},
      {"x\ny\n", "x y", ""},                      // nodes alone are isolated
      {"a a a\n", "a", "a-a a-a"},                // loops and parallel edges stay
      {"c a # a comment\n# b d\n", "c a", "c-a"}, // '#' starts a comment anywhere
      {"a#b\n", "a", ""},
      {"  a\tb  \r\nb\r\n", "a b", "a-b"},
      {"\xEF\xBB\xBF"
       "1 2\n",
       "1 2", "1-2"},
      {"b a\na b", "b a", "b-a a-b"}, // no final line end
  };
  for (const auto& c : cases) {
    const GraphInput g = read(c.text);
    EXPECT_EQ(idsOf(g), c.ids) << c.text;
    EXPECT_EQ(edgesOf(g), c.edges) << c.text;
    EXPECT_FALSE(g.directed);
  }
}

TEST(AdjacencyListReader, RespectsTheElementLimit) {
  ReadOptions options;
  // The limit holds for nodes and edges separately: "a b", "b a" has two of each and still passes.
  options.maxElements = 2;
  EXPECT_EQ(idsOf(read("a b\nb a\n", options)), "a b");
  EXPECT_EQ(read.errorOf("a b\n\nb c\n", options), "g.adjlist:3: more than 2 nodes");
  // Only two nodes here, but the second line brings edges two and three, so the edge limit is what
  // trips.
  EXPECT_EQ(read.errorOf("a b\nb a a\n", options), "g.adjlist:2: more than 2 edges");
}

TEST(AdjacencyListReader, ContentTestClaimsTheNetworkxHeaderOnly) {
  const struct {
    const char* head;
    bool adjlist;
  } cases[] = {
      {"#/usr/bin/prog.py\n# GMT Mon Jan  1 00:00:00 2024\n# \na b c\n", true},
      {"#-c\n# GMT Tue Dec 22 19:52:29 2026\n# my graph\n1 2 1\n2\n", true},
      {"# GMT Mon Jan  1 00:00:00 2024\n", true},
      // networkx's multi-line format: the same header, then "NEIGHBOUR {DATA}".
      {"#prog\n# GMT Mon Jan  1 00:00:00 2024\n# \nx 1\ny {}\n", false},
      {"a b 0.5\nb c 1.5\n", false}, // an edge list with a weight column
      {"# a\n# b\n# c\n# GMT Mon\n", false},
      {"a b\n# GMT Mon Jan  1 00:00:00 2024\n", false},
      {"#prog\n", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(findInputFormat("adjlist")->detect(c.head), c.adjlist) << c.head;
}

TEST(AdjacencyListReader, FilesNetworkxWroteReadAsNetworkxReadsThem) {
  for (const char* name : {"adjlist/multi.adjlist", "adjlist/directed.adjlist"}) {
    const std::string text = fixture(name);
    // An empty text would read as a valid empty graph, so a fixture without content has to stop
    // the test here.
    ASSERT_FALSE(text.empty()) << name;
    EXPECT_TRUE(findInputFormat("adjlist")->detect(text)) << name;
    const GraphInput g = read(text);
    const test::ToolReading reference = test::toolReading(name + std::string(".reference"));
    EXPECT_EQ(idsOf(g), reference.ids) << name;
    // Node order must match the reference exactly, while edges are normalized on both sides, so
    // neither their order nor which end comes first matters.
    EXPECT_EQ(sortedEdges(edgeEnds(g), test::Ends::SMALLER_FIRST),
              sortedEdges(reference.edges, test::Ends::SMALLER_FIRST))
        << name;
  }
  EXPECT_FALSE(findInputFormat("adjlist")->detect(fixture("adjlist/multiline.adjlist")));
}

TEST(AdjacencyListReader, RandomGraphsReadAsTheirEdgeList) {
  // The fixed seed gives the same graphs on each run, so a failure can be repeated.
  std::mt19937 random(11);
  for (int round = 0; round < 50; ++round) {
    const int nodes = 1 + static_cast<int>(random() % 30);
    std::string adjacency, edgeListText;
    for (int u = 0; u < nodes; ++u) {
      const std::string name = "v" + std::to_string(u);
      adjacency += name;
      // The line with the name alone keeps a node without neighbours in the edge list, and puts u
      // ahead of its neighbours as the adjacency line does.
      edgeListText += name + "\n";
      for (int k = static_cast<int>(random() % 4); k > 0; --k) {
        // Any node may be drawn, u itself, a repeat or one whose line comes later. If v0 draws 5
        // and 0, "v0 v5 v0" stands against "v0", "v0 v5", "v0 v0".
        const std::string other = "v" + std::to_string(random() % nodes);
        adjacency += (random() % 2 ? " " : "\t") + other;
        edgeListText += name + " " + other + "\n";
      }
      adjacency += random() % 3 == 0 ? " # note\n" : "\n";
    }
    const GraphInput fromAdjacency = read(adjacency);
    const GraphInput fromEdgeList = readEdgeList(edgeListText);
    EXPECT_EQ(idsOf(fromAdjacency), idsOf(fromEdgeList)) << adjacency;
    // Compared unsorted: both readers must agree on edge order and on the order of the ends.
    EXPECT_EQ(edgeEnds(fromAdjacency), edgeEnds(fromEdgeList)) << adjacency;
  }
}

} // namespace
