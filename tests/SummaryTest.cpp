// The analysis of a result that every front end shows: the core/forest split by peeling
// against a slow reference and against the measure's values, grouping by
// value, and the summary of each example against counts taken by hand from
// the drawings in the example files.
#include "PythonScript.h"

#include <yelmora/run/CoreSplit.h>
#include <yelmora/run/Summary.h>
#include <yelmora/run/ValueClasses.h>

#include <yelmora/io/Formats.h>
#include <yelmora/io/InputBuffer.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ymr;
using namespace ymr::run;

// Peels one node at a time, counting degrees afresh each round: obviously
// right, and quadratic.
std::vector<std::uint8_t> referenceCore(const std::vector<std::pair<unsigned, unsigned>>& edges,
                                        unsigned nodes) {
  std::vector<std::uint8_t> alive(nodes, 1);
  for (bool peeled = true; peeled;) {
    peeled = false;
    std::vector<unsigned> degree(nodes, 0);
    for (const auto& [a, b] : edges)
      if (alive[a] != 0 && alive[b] != 0) {
        ++degree[a];
        ++degree[b];
      }
    for (unsigned n = 0; n < nodes; ++n)
      if (alive[n] != 0 && degree[n] < 2) {
        alive[n] = 0;
        peeled = true;
      }
  }
  return alive;
}

TEST(CoreSplit, MatchesAReferencePeelOnRandomMultigraphs) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 400; ++round) {
    const unsigned nodes = 1 + random() % 40;
    // From sparse (mostly forest) to dense (mostly core), with loops and
    // parallel edges.
    const auto edgeCount =
        static_cast<unsigned>(random() % (static_cast<std::mt19937::result_type>(nodes) * 2));
    std::vector<std::pair<unsigned, unsigned>> edges;
    std::unique_ptr<Graph> graph(newGraph());
    std::vector<node> created;
    graph->addNodes(nodes, &created);
    for (unsigned e = 0; e < edgeCount; ++e) {
      const unsigned a = random() % nodes;
      const unsigned b = random() % 8 == 0 ? a : random() % nodes;
      edges.emplace_back(a, b);
      graph->addEdge(created[a], created[b]);
    }
    const CoreSplit split = splitCore(*graph);
    const std::vector<std::uint8_t> expected = referenceCore(edges, nodes);
    ASSERT_EQ(split.inCore, expected) << "round " << round;
    std::size_t core = 0;
    for (const std::uint8_t in : expected)
      core += in;
    EXPECT_EQ(split.coreNodes, core);
  }
}

TEST(CoreSplit, OnlyTheTreeMeasureSplits) {
  EXPECT_TRUE(splitsIntoCoreAndForest("Connected Tree Component"));
  EXPECT_FALSE(splitsIntoCoreAndForest("Connected Component"));
  EXPECT_FALSE(splitsIntoCoreAndForest("connected tree component"));
}

TEST(ValueClasses, GroupsInOrderOfTheFirstNode) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Whole numbers from 0 to n take the direct table; anything else the hash
  // table; both must give the same kind of answer.
  const std::vector<std::vector<double>> inputs = {
      {3, 1, 3, 0, 1, 3},
      {2.5, -1, 2.5, nan, -nan, 0.0, -0.0, inf, -1},
      {},
      {7}, // 7 > n: through the hash table
  };
  const std::vector<std::vector<std::uint32_t>> classOf = {
      {0, 1, 0, 2, 1, 0},
      {0, 1, 0, 2, 2, 3, 3, 4, 1},
      {},
      {0},
  };
  const std::vector<std::vector<std::uint64_t>> sizes = {
      {3, 2, 1},
      {2, 2, 2, 2, 1},
      {},
      {1},
  };
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const ValueClasses classes = groupByValue(inputs[i]);
    EXPECT_EQ(classes.classOf, classOf[i]) << "input " << i;
    EXPECT_EQ(classes.size, sizes[i]) << "input " << i;
    for (std::size_t c = 0; c < classes.count(); ++c) {
      EXPECT_EQ(classes.classOf[classes.firstNode[c]], c);
      for (std::size_t n = 0; n < classes.firstNode[c]; ++n)
        EXPECT_NE(classes.classOf[n], c);
    }
  }
}

struct Loaded {
  io::GraphInput graph;
  std::vector<double> values;
};

// The example graph, and the values its .expected.tsv file gives.
Loaded loadExample(const std::string& name) {
  const std::string path = std::string(EXAMPLES_DIR) + "/" + name;
  auto input = std::make_shared<const io::InputBuffer>(io::InputBuffer::open(path));
  Loaded loaded{io::detectInputFormat(*input, path).read(input, io::ReadOptions{}), {}};
  const std::string expected = path.substr(0, path.rfind('.')) + ".expected.tsv";
  std::ifstream in(expected);
  std::string line;
  std::getline(in, line); // the header
  std::vector<std::string> labels;
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    labels.push_back(line.substr(0, tab));
    loaded.values.push_back(std::stod(line.substr(tab + 1)));
  }
  EXPECT_EQ(labels.size(), loaded.graph.labels.size()) << expected;
  for (std::size_t i = 0; i < labels.size() && i < loaded.graph.labels.size(); ++i)
    EXPECT_EQ(labels[i], loaded.graph.labels[i]) << expected;
  return loaded;
}

struct Expected {
  const char* file;
  std::uint64_t nodes, edges, classes;
  std::vector<std::pair<double, std::uint64_t>> largest;
  Summary::Histogram sizes;
  std::uint64_t coreNodes, coreComponents, coreLargest;
  std::uint64_t forestNodes, forestTrees, forestLargest;
};

class ExampleSummary : public ::testing::TestWithParam<Expected> {};

TEST_P(ExampleSummary, GivesTheCountsOfTheDrawing) {
  const Expected& e = GetParam();
  const Loaded loaded = loadExample(e.file);
  const ValueClasses classes = groupByValue(loaded.values);
  const CoreSplit split = splitCore(*loaded.graph.graph);

  // The peel agrees with the measure: core components are numbered first,
  // so every core value lies below every forest value, and with no core the
  // trees count from 1.
  double coreMax = -1;
  double forestMin = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < loaded.values.size(); ++i) {
    if (split.inCore[i] != 0)
      coreMax = std::max(coreMax, loaded.values[i]);
    else
      forestMin = std::min(forestMin, loaded.values[i]);
  }
  EXPECT_LT(coreMax, forestMin);
  if (split.coreNodes == 0) {
    EXPECT_EQ(forestMin, 1);
  }

  const Summary s =
      summarize("Connected Tree Component", loaded.graph.graph->numberOfEdges(), classes, &split);
  EXPECT_EQ(s.nodes, e.nodes);
  EXPECT_EQ(s.edges, e.edges);
  EXPECT_EQ(s.classes, e.classes);
  EXPECT_EQ(s.largest, e.largest);
  EXPECT_EQ(s.sizes, e.sizes);
  ASSERT_TRUE(s.split);
  EXPECT_EQ(s.core.nodes, e.coreNodes);
  EXPECT_EQ(s.core.classes, e.coreComponents);
  EXPECT_EQ(s.core.largest, e.coreLargest);
  EXPECT_EQ(s.forest.nodes, e.forestNodes);
  EXPECT_EQ(s.forest.classes, e.forestTrees);
  EXPECT_EQ(s.forest.largest, e.forestLargest);
  // Each part's histogram adds up to its classes, both to the whole.
  std::uint64_t core = 0, forest = 0, all = 0;
  for (const std::uint64_t n : s.core.sizes)
    core += n;
  for (const std::uint64_t n : s.forest.sizes)
    forest += n;
  for (const std::uint64_t n : s.sizes)
    all += n;
  EXPECT_EQ(core, s.core.classes);
  EXPECT_EQ(forest, s.forest.classes);
  EXPECT_EQ(all, s.classes);
}

// Bins: sizes 1, 2-3, 4-7, 8-15.
INSTANTIATE_TEST_SUITE_P(
    Examples, ExampleSummary,
    ::testing::Values(
        // One core of both cycles and the path between them; trees {t1 t2 t3},
        // {u1}, {v1 v2}, {p2 w1}, {lonely}.
        Expected{"two-cycles.txt",
                 17,
                 17,
                 6,
                 {{0, 8}, {1, 3}, {3, 2}, {4, 2}, {2, 1}, {5, 1}},
                 {2, 3, 0, 1},
                 8,
                 1,
                 8,
                 9,
                 5,
                 3},
        // No core: trees {1 2 3 4}, {5}, {10 11 12 13}, {20 21}.
        Expected{
            "forest.txt", 11, 7, 4, {{1, 4}, {3, 4}, {4, 2}, {2, 1}}, {1, 1, 2}, 0, 0, 0, 11, 4, 4},
        // Core {loop} 0, {x y} 1, {r} 2, {m n} 3 by first node; stripped z,
        // s, o each alone.
        Expected{"loops-and-parallel.csv",
                 9,
                 9,
                 7,
                 {{1, 2}, {3, 2}, {0, 1}, {4, 1}, {5, 1}, {2, 1}, {6, 1}},
                 {5, 2},
                 6,
                 4,
                 2,
                 3,
                 3,
                 1},
        // Core triangle A B C; trees {D G} and {E F H}.
        Expected{"triangle-with-tail.graphml",
                 8,
                 7,
                 3,
                 {{0, 3}, {2, 3}, {1, 2}},
                 {0, 3},
                 3,
                 1,
                 3,
                 5,
                 2,
                 3}));

TEST(Summary, ListsTheTenLargestClassesAndBinsBySize) {
  // Class k (k = 0..11) has k + 1 nodes; no split.
  std::vector<double> values;
  for (int k = 0; k < 12; ++k)
    for (int i = 0; i <= k; ++i)
      values.push_back(k);
  const Summary s = summarize("m", 0, groupByValue(values), nullptr);
  ASSERT_EQ(s.largest.size(), Summary::TOP);
  EXPECT_EQ(s.largest.front(), std::make_pair(11.0, std::uint64_t{12}));
  EXPECT_EQ(s.largest.back(), std::make_pair(2.0, std::uint64_t{3}));
  // Sizes 1 | 2 3 | 4..7 | 8..12.
  EXPECT_EQ(s.sizes, (Summary::Histogram{1, 2, 4, 5}));
  EXPECT_FALSE(s.split);
  EXPECT_EQ(summaryJson(s).find("\"core\""), std::string::npos);
}

TEST(Summary, TableIsAlignedAndJsonParses) {
  const Loaded loaded = loadExample("two-cycles.txt");
  const ValueClasses classes = groupByValue(loaded.values);
  const CoreSplit split = splitCore(*loaded.graph.graph);
  const Summary s = summarize("Connected \"Tree\" Component\\", 17, classes, &split);

  const std::string table = summaryTable(s);
  std::istringstream lines(table);
  std::string line;
  std::size_t column = std::string::npos;
  int rows = 0;
  while (std::getline(lines, line)) {
    ++rows;
    // The value column starts at the same place on every line.
    const std::size_t gap = line.find("  ");
    ASSERT_NE(gap, std::string::npos) << line;
    const std::size_t start = line.find_first_not_of(' ', gap);
    if (column == std::string::npos)
      column = start;
    EXPECT_EQ(start, column) << line;
  }
  EXPECT_EQ(rows, 9);
  EXPECT_NE(table.find("8 nodes in 1 component, largest 8"), std::string::npos) << table;
  EXPECT_NE(table.find("9 nodes in 5 trees, largest 3"), std::string::npos) << table;
  EXPECT_NE(table.find("1: 2, 2-3: 3, 8-15: 1"), std::string::npos) << table;

  if (!python::available())
    GTEST_SKIP() << "no " << python::INTERPRETER;
  python::ScratchFolder scratch;
  python::writeFile(scratch.file("summary.json"), summaryJson(s));
  ASSERT_EQ(python::run(scratch, R"(
import json
s = json.load(open("summary.json"))
assert s["algorithm"] == 'Connected "Tree" Component\\', s["algorithm"]
assert (s["nodes"], s["edges"], s["classes"]) == (17, 17, 6)
assert s["largest_classes"][0] == {"value": 0, "size": 8}
assert s["class_sizes"] == [{"min": 1, "max": 1, "classes": 2}, {"min": 2, "max": 3, "classes": 3},
                            {"min": 8, "max": 15, "classes": 1}], s["class_sizes"]
assert s["core"] == {"nodes": 8, "components": 1, "largest": 8,
                     "sizes": [{"min": 8, "max": 15, "classes": 1}]}, s["core"]
assert s["forest"]["trees"] == 5 and s["forest"]["nodes"] == 9
)"),
            0)
      << python::readFile(scratch.file("stderr"));
}

} // namespace
