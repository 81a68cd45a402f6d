// LGL reading: blocks, isolated nodes, weights, errors, limits, the content
// test against edge lists with comments, files igraph wrote against igraph's
// own reading of them, and a randomized comparison with an edge list of the
// same graph.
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

// The first argument picks the format, the second is the file name that the expected messages
// start with, as in "g.lgl:3:".
const test::TextReader read("lgl", "g.lgl");
const test::TextReader readEdgeList("edgelist", "g.lgl");

TEST(LglReader, BuildsTheGraphOfTheBlocks) {
  // Ids are listed in order of first appearance, whether as a block or as a neighbour. Edges run
  // from the block's node to the neighbour: in the fourth case a, b and c open blocks, and the
  // line "a" under c gives c-a.
  const struct {
    const char* text;
    const char* ids;
    const char* edges;
  } cases[] = {
      {"", "", ""},
      {"# a\nb\nc\n# b\nc\n", "a b c", "a-b a-c b-c"},
      {"# a\nb 1.5\nc -2e3\n", "a b c", "a-b a-c"},
      {"# a\n# b\n# c\na\n", "a b c", "c-a"}, // isolated blocks, then an edge back
      {"# x\nx\nx\n", "x", "x-x x-x"},        // loops and parallel edges stay
      {"#a\n  b\t\n\n#\tc\r\na\r\n", "a b c", "a-b c-a"},
      {"\xEF\xBB\xBF# 1\n2\n", "1 2", "1-2"},
      {"# a\nb", "a b", "a-b"}, // no final line end
  };
  for (const auto& c : cases) {
    const GraphInput g = read(c.text);
    EXPECT_EQ(idsOf(g), c.ids) << c.text;
    EXPECT_EQ(edgesOf(g), c.edges) << c.text;
    EXPECT_FALSE(g.directed);
  }
}

// Blank lines count towards the reported line: in the second case the bad '#' line is the third
// because an empty one precedes it.
TEST(LglReader, RefusesWithTheFileAndLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"b\n# a\n", "g.lgl:1: an edge line before the first '# node' line: \"b\""},
      {"# a\n\n# b c\n", "g.lgl:3: a '#' line names one node, not \"# b c\""},
      {"# a\n#\n", "g.lgl:2: a '#' line names one node, not \"#\""},
      {"# a\nb 1 2\n",
       "g.lgl:2: an edge line is a neighbour and an optional weight, not \"b 1 2\""},
      {"# a\nb heavy\n", "g.lgl:2: the weight \"heavy\" is not a number"},
      {"# a\nb \x1b\n", "g.lgl:2: the weight \"\\x1b\" is not a number"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read.errorOf(c.text), c.error) << c.text;

  ReadOptions options;
  // The limit holds for nodes and edges separately. In the second text below, two nodes and two
  // edges pass, and the third "b" is refused as the third edge.
  options.maxElements = 2;
  EXPECT_EQ(read.errorOf("# a\nb\n# c\n", options), "g.lgl:3: more than 2 nodes");
  EXPECT_EQ(read.errorOf("# a\nb\nb\nb\n", options), "g.lgl:4: more than 2 edges");
}

TEST(LglReader, ContentTestClaimsLglAndNotEdgeListsWithComments) {
  // Detection is stricter than reading: "#a" without a blank opens a block for the reader but is
  // not claimed by the content test.
  const struct {
    const char* head;
    bool lgl;
  } cases[] = {
      {"# a\nb\nc\n# b\nc\n", true},
      {"# 0\n1 0.5\n# 1\n", true},
      {"# a\n# b\n", true},
      {"# a\nb\n", false}, // one block shows no block structure
      {"# Directed graph (each unordered pair of nodes is saved once): x.txt\n# Nodes: 3\n1 2\n",
       false},
      {"# source target\na b\n", false},
      {"# a\n# b\n1 2 3\n", false},
      {"# a\nb c\n# d\n", false}, // the second column of an edge list is no weight
      {"a b\n# c\n# d\n", false},
      {"#a\n#b\n", false},
      {"% a\n", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(findInputFormat("lgl")->detect(c.head), c.lgl) << c.head;
}

TEST(LglReader, FilesIgraphWroteReadAsIgraphReadsThem) {
  for (const char* name : {"lgl/named.lgl", "lgl/isolates.lgl", "lgl/unnamed.lgl"}) {
    const std::string text = fixture(name);
    // An empty text reads as an empty graph without an error, so it is ruled out before anything
    // is compared.
    ASSERT_FALSE(text.empty()) << name;
    EXPECT_TRUE(findInputFormat("lgl")->detect(text)) << name;
    const GraphInput g = read(text);
    const test::ToolReading reference = test::toolReading(name + std::string(".reference"));
    EXPECT_EQ(idsOf(g), reference.ids) << name;
    // The graph is undirected, so both sides are brought to the same form first; neither the order
    // of the edges nor that of their two ends decides the result.
    EXPECT_EQ(sortedEdges(edgeEnds(g), test::Ends::SMALLER_FIRST),
              sortedEdges(reference.edges, test::Ends::SMALLER_FIRST))
        << name;
  }
}

TEST(LglReader, RandomGraphsReadAsTheirEdgeList) {
  // The fixed seed gives the same graphs on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    const int nodes = 1 + static_cast<int>(random() % 30);
    // blocks[u] holds the neighbours written under node u. There is at least one node, so the
    // remainders taken below never divide by zero.
    std::vector<std::vector<int>> blocks(static_cast<std::size_t>(nodes));
    const int edges = static_cast<int>(random() % 60);
    for (int i = 0; i < edges; ++i)
      blocks[random() % blocks.size()].push_back(static_cast<int>(random() % nodes));
    std::string lgl, edgeListText;
    for (int u = 0; u < nodes; ++u) {
      lgl += "# n" + std::to_string(u) + "\n";
      // A line with a single name declares the node at the same point where the LGL text opens its
      // block. Isolated nodes therefore exist in both graphs, and the ids come in the same order.
      edgeListText += "n" + std::to_string(u) + "\n";
      for (const int v : blocks[static_cast<std::size_t>(u)]) {
        // About half of the edges get a weight that the edge list does not have, so the comparison
        // also shows that weights leave nodes and edges unchanged.
        lgl += "n" + std::to_string(v) + (random() % 2 ? " 1.5\n" : "\n");
        edgeListText += "n" + std::to_string(u) + " n" + std::to_string(v) + "\n";
      }
    }
    const GraphInput fromLgl = read(lgl);
    const GraphInput fromEdgeList = readEdgeList(edgeListText);
    EXPECT_EQ(idsOf(fromLgl), idsOf(fromEdgeList)) << lgl;
    // Compared without sorting: both readers must agree on the order of the edges and on which end
    // comes first.
    EXPECT_EQ(edgeEnds(fromLgl), edgeEnds(fromEdgeList)) << lgl;
  }
}

} // namespace
