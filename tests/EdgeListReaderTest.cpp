// Edge-list reading: labels, edges, comments, separators, line ends, limits,
// and the label table against a plain map.
#include <yelmora/io/EdgeListReader.h>
#include <yelmora/io/LabelTable.h>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace {

using namespace ymr;
using namespace ymr::io;

GraphInput read(const std::string& text, const ReadOptions& options = {}) {
  return readEdgeList(std::make_shared<const InputBuffer>(InputBuffer::fromString(text, "g.txt")),
                      options);
}

std::string labelsOf(const GraphInput& g) {
  std::string text;
  for (const std::string_view label : g.labels)
    text += (text.empty() ? "" : " ") + std::string(label);
  return text;
}

std::string edgesOf(const GraphInput& g) {
  std::string text;
  for (const edge e : g.graph->edges()) {
    const auto& ends = g.graph->ends(e);
    text += (text.empty() ? "" : " ") + std::string(g.labels[ends.first.id]) + "-" +
            std::string(g.labels[ends.second.id]);
  }
  return text;
}

TEST(EdgeListReader, BuildsTheGraphTheTextDescribes) {
  const struct {
    const char* text;
    const char* labels;
    const char* edges;
  } cases[] = {
      {"", "", ""},
      {"# only a comment\n\n% another\n   \n", "", ""},
      {"a b\n", "a b", "a-b"},
      {"a b", "a b", "a-b"}, // no final line end
      {"a b\nb c\nc a\n", "a b c", "a-b b-c c-a"},
      {"x\n", "x", ""},           // a node without edges
      {"x\nx y\n", "x y", "x-y"}, // declared first, used later
      {"a\tb\nc,d\ne , f\n", "a b c d e f", "a-b c-d e-f"},
      {"  a   b  \n\t\tc\td\t\n", "a b c d", "a-b c-d"},
      {"a b 0.5 2020-01-01\n", "a b", "a-b"}, // further columns
      {"a b\r\nb\r\n", "a b", "a-b"},         // CRLF
      {"a b\r\n\r\n# c d\r\n", "a b", "a-b"},
      {"a a\na b\na b\n", "a b", "a-a a-b a-b"},   // loops and parallel edges stay
      {"7 07\n", "7 07", "7-07"},                  // text, not numbers
      {"3 1\n1 2\n2 3\n", "3 1 2", "3-1 1-2 2-3"}, // order of first appearance
      {"a #b\n", "a #b", "a-#b"},                  // '#' only starts a comment line
      {"  # indented comment\n", "", ""},
      {"1000000000000 5\n5 1000000000000\n", "1000000000000 5", "1000000000000-5 5-1000000000000"},
      {"1 x\nx 1\n0 1\n", "1 x 0", "1-x x-1 0-1"},
      {"-1 +1\n", "-1 +1", "-1-+1"},
      {"\xC3\xBC \xE2\x82\xAC\n", "\xC3\xBC \xE2\x82\xAC", "\xC3\xBC-\xE2\x82\xAC"},
  };
  for (const auto& c : cases) {
    const GraphInput g = read(c.text);
    EXPECT_EQ(labelsOf(g), c.labels) << "[" << c.text << "]";
    EXPECT_EQ(edgesOf(g), c.edges) << "[" << c.text << "]";
    EXPECT_EQ(g.graph->numberOfNodes(), g.labels.size());
    EXPECT_FALSE(g.directed);
  }
}

TEST(EdgeListReader, NodeIdsFollowTheLabelOrder) {
  const GraphInput g = read("c b\na c\n");
  ASSERT_EQ(g.graph->nodes().size(), 3u);
  for (unsigned int i = 0; i < 3; ++i)
    EXPECT_EQ(g.graph->nodes()[i].id, i);
  EXPECT_EQ(g.graph->degreeOf(node(0)), 2u);
}

TEST(EdgeListReader, RefusesMoreElementsThanTheLimitWithTheLine) {
  ReadOptions small;
  small.maxElements = 3;
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"a b\n# c\nc d\n", "g.txt:3: more than 3 nodes"},
      {"a\nb\nc\nd\n", "g.txt:4: more than 3 nodes"},
      {"a b\na b\n\na b\na b\n", "g.txt:5: more than 3 edges"},
  };
  for (const auto& c : cases) {
    try {
      read(c.text, small);
      ADD_FAILURE() << "accepted [" << c.text << "]";
    } catch (const InputError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  // Exactly at the limit is fine.
  EXPECT_EQ(read("a b\nb c\nc a\n", small).graph->numberOfEdges(), 3u);
}

TEST(EdgeListReader, ReportsProgressOverLargeInputs) {
  std::string text;
  for (int i = 0; i < 100000; ++i)
    text += std::to_string(i % 1000) + " " + std::to_string(i % 777) + "\n";
  ReadOptions options;
  options.progressStep = 4096;
  std::size_t calls = 0, last = 0;
  options.progress = [&](std::size_t done, std::size_t total) {
    ++calls;
    EXPECT_GE(done, last);
    EXPECT_LE(done, total);
    last = done;
  };
  const GraphInput g = read(text, options);
  EXPECT_GE(calls, text.size() / 4096 - 1);
  EXPECT_EQ(g.graph->numberOfEdges(), 100000u);
  EXPECT_EQ(g.labels.size(), 1000u);
}

// The label table against a std::map over labels drawn from every path:
// dense numbers, sparse numbers, numbers that later fall into the grown
// array, leading zeros, and text.
TEST(LabelTable, AgreesWithAPlainMap) {
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    std::mt19937_64 random(seed);
    LabelTable table;
    table.setInputSize(1000);
    std::map<std::string, std::uint32_t> reference;
    std::vector<std::string> texts; // the views must stay valid
    texts.reserve(20000);
    for (int i = 0; i < 20000; ++i) {
      std::string label;
      switch (random() % 5) {
      case 0:
        label = std::to_string(random() % 3000);
        break;
      case 1:
        label = std::to_string(random() % 100000000000ULL);
        break;
      case 2:
        label = std::to_string(random() % 200000);
        break;
      case 3:
        label = "0" + std::to_string(random() % 100);
        break;
      default:
        label = "n" + std::to_string(random() % 500);
      }
      texts.push_back(label);
      const auto expected = reference.emplace(label, reference.size());
      bool isNew = false;
      EXPECT_EQ(table.intern(texts.back(), isNew), expected.first->second) << label;
      EXPECT_EQ(isNew, expected.second) << label;
    }
    EXPECT_EQ(table.size(), reference.size());
    for (const auto& entry : reference)
      EXPECT_EQ(table.find(entry.first), entry.second) << entry.first;
    EXPECT_EQ(table.find("never"), LabelTable::NONE);
    EXPECT_EQ(table.find("99999999999999"), LabelTable::NONE);
  }
}

TEST(LabelTable, CanonicalNumbers) {
  const struct {
    const char* text;
    long long value;
  } cases[] = {{"0", 0},
               {"7", 7},
               {"123456789012345678", 123456789012345678LL},
               {"", -1},
               {"07", -1},
               {"00", -1},
               {"-1", -1},
               {"+1", -1},
               {"1e3", -1},
               {"1.0", -1},
               {"1234567890123456789", -1}}; // 19 digits may overflow
  for (const auto& c : cases)
    EXPECT_EQ(LabelTable::canonicalNumber(c.text), c.value) << c.text;
}

} // namespace
