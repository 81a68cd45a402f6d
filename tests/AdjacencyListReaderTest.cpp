// Adjacency-list reading (networkx write_adjlist): lines, comments, isolated
// nodes, limits, the content test against edge lists and networkx's other
// adjacency format, files networkx wrote against networkx's own reading of
// them, and a randomized comparison with an edge list of the same graph.
#include <yelmora/io/Formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ymr;
using namespace ymr::io;

GraphInput read(const std::string& text, const char* format = "adjlist",
                const ReadOptions& options = {}) {
  return findInputFormat(format)->read(
      std::make_shared<const InputBuffer>(InputBuffer::fromString(text, "g.adjlist")), options);
}

std::string idsOf(const GraphInput& g) {
  std::string text;
  for (std::size_t i = 0; i < g.labels.size(); ++i)
    text += (text.empty() ? "" : " ") + std::string(g.id(i));
  return text;
}

std::vector<std::string> edgeList(const GraphInput& g, bool sorted) {
  std::vector<std::string> edges;
  for (const edge e : g.graph->edges()) {
    const auto& ends = g.graph->ends(e);
    std::string u(g.id(ends.first.id)), v(g.id(ends.second.id));
    if (sorted && v < u)
      std::swap(u, v);
    edges.push_back(u + "-" + v);
  }
  if (sorted)
    std::sort(edges.begin(), edges.end());
  return edges;
}

std::string edgesOf(const GraphInput& g) {
  std::string text;
  for (const std::string& e : edgeList(g, false))
    text += (text.empty() ? "" : " ") + e;
  return text;
}

std::string errorOf(const std::string& text, const ReadOptions& options) {
  try {
    read(text, "adjlist", options);
  } catch (const InputError& e) {
    return e.what();
  }
  return "(accepted)";
}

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
  options.maxElements = 2;
  EXPECT_EQ(idsOf(read("a b\nb a\n", "adjlist", options)), "a b");
  EXPECT_EQ(errorOf("a b\n\nb c\n", options), "g.adjlist:3: more than 2 nodes");
  EXPECT_EQ(errorOf("a b\nb a a\n", options), "g.adjlist:2: more than 2 edges");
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

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(FORMATS_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// networkx's reading of a fixture (lgl/make-fixtures.py): node ids in order,
// "--", then "u<TAB>v" edges.
struct Reference {
  std::string ids;
  std::vector<std::string> edges;
};

Reference referenceOf(const std::string& name) {
  std::istringstream lines(fixture(name + ".reference"));
  Reference reference;
  std::string line;
  bool inEdges = false;
  while (std::getline(lines, line)) {
    if (line == "--") {
      inEdges = true;
    } else if (inEdges) {
      std::string u = line.substr(0, line.find('\t')), v = line.substr(line.find('\t') + 1);
      if (v < u)
        std::swap(u, v);
      reference.edges.push_back(u + "-" + v);
    } else {
      reference.ids += (reference.ids.empty() ? "" : " ") + line;
    }
  }
  std::sort(reference.edges.begin(), reference.edges.end());
  return reference;
}

TEST(AdjacencyListReader, FilesNetworkxWroteReadAsNetworkxReadsThem) {
  for (const char* name : {"adjlist/multi.adjlist", "adjlist/directed.adjlist"}) {
    const std::string text = fixture(name);
    ASSERT_FALSE(text.empty()) << name;
    EXPECT_TRUE(findInputFormat("adjlist")->detect(text)) << name;
    const GraphInput g = read(text);
    const Reference reference = referenceOf(name);
    EXPECT_EQ(idsOf(g), reference.ids) << name;
    EXPECT_EQ(edgeList(g, true), reference.edges) << name;
  }
  EXPECT_FALSE(findInputFormat("adjlist")->detect(fixture("adjlist/multiline.adjlist")));
}

TEST(AdjacencyListReader, RandomGraphsReadAsTheirEdgeList) {
  std::mt19937 random(11);
  for (int round = 0; round < 50; ++round) {
    const int nodes = 1 + static_cast<int>(random() % 30);
    std::string adjacency, edgeListText;
    for (int u = 0; u < nodes; ++u) {
      const std::string name = "v" + std::to_string(u);
      adjacency += name;
      edgeListText += name + "\n";
      for (int k = static_cast<int>(random() % 4); k > 0; --k) {
        const std::string other = "v" + std::to_string(random() % nodes);
        adjacency += (random() % 2 ? " " : "\t") + other;
        edgeListText += name + " " + other + "\n";
      }
      adjacency += random() % 3 == 0 ? " # note\n" : "\n";
    }
    const GraphInput fromAdjacency = read(adjacency);
    const GraphInput fromEdgeList = read(edgeListText, "edgelist");
    EXPECT_EQ(idsOf(fromAdjacency), idsOf(fromEdgeList)) << adjacency;
    EXPECT_EQ(edgeList(fromAdjacency, false), edgeList(fromEdgeList, false)) << adjacency;
  }
}

} // namespace
