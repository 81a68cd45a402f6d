// Result formats, label refusals, and the fast text form of values against
// the property's own.
#include <yelmora/io/EdgeListReader.h>
#include <yelmora/io/GraphMLReader.h>
#include <yelmora/io/ResultWriter.h>
#include <yelmora/io/ValueText.h>

#include <yelmora/DoubleProperty.h>
#include <yelmora/Graph.h>
#include <yelmora/PropertyTypes.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace ymr;
using namespace ymr::io;

// formatValue fills the caller's buffer and returns the length, so the string is built from
// pointer and count and needs no terminating zero.
std::string fast(double v) {
  char text[VALUE_TEXT_CAPACITY];
  return std::string(text, formatValue(v, text));
}

// Each table entry is checked twice, against a literal text and against DoubleType::toString. The
// literal pins the form itself, so the two functions cannot drift together unnoticed.
TEST(ValueText, MatchesThePropertyTextForm) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double value;
    const char* text;
  } table[] = {{0.5, "0.5"},           {3.0, "3"},
               {-2.5, "-2.5"},         {1.0 / 3, "0.333333"},
               {123456.0, "123456"},   {1234567.0, "1.23457e+06"},
               {1e6, "1e+06"},         {0.0001, "0.0001"},
               {0.00001, "1e-05"},     {-0.0, "-0"},
               {inf, "inf"},           {-inf, "-inf"},
               {nan, "nan"},           {-nan, "-nan"},
               {999999.5, "1e+06"}, // rounds up into the next decade
               {99999.95, "99999.9"},  {999999.0, "999999"},
               {-999999.0, "-999999"}, // the integer fast path's edges
               {999999.4, "999999"},   {-7.0, "-7"},
               {1e300, "1e+300"},      {5e-324, "4.94066e-324"}};
  for (const auto& c : table) {
    EXPECT_EQ(fast(c.value), c.text) << c.text;
    EXPECT_EQ(fast(c.value), DoubleType::toString(c.value)) << c.text;
  }

  // Many values of every kind: component numbers, fractions, random bits.
  std::mt19937_64 random(11);
  // i % 3 picks the kind of value, so the index printed on a failure also tells the kind: 0 for
  // whole numbers, 1 for fractions, 2 for raw bits.
  for (int i = 0; i < 300000; ++i) {
    double v;
    switch (i % 3) {
    case 0:
      v = static_cast<double>(random() % 20000000);
      break;
    case 1:
      // The divisor runs from 10^0 to 10^11, so the results reach from 2000000 down to 1e-11 and
      // cross both places where the text changes to an exponent.
      v = static_cast<double>(random() % 2000001) / std::pow(10.0, static_cast<int>(random() % 12));
      break;
    default: {
      // Any 64-bit pattern may come up, subnormals, infinities and NaNs with odd payloads
      // included. memcpy turns the bits into a double without breaking the aliasing rules.
      const std::uint64_t bits = random();
      std::memcpy(&v, &bits, sizeof v);
    }
    }
    // ASSERT ends the test at the first mismatch; EXPECT could report the same defect many
    // thousands of times.
    ASSERT_EQ(fast(v), DoubleType::toString(v)) << i;
  }

  // And through a real property.
  std::unique_ptr<Graph> graph(newGraph());
  graph->addNodes(64);
  DoubleProperty property(graph.get());
  for (const node n : graph->nodes()) {
    // The cast comes before the subtraction, so ids below 20 give negative values instead of
    // wrapping round: id 0 gives -246913.56, id 20 gives 0.
    const double v = (static_cast<double>(n.id) - 20) * 12345.678;
    property.setNodeValue(n, v);
    EXPECT_EQ(fast(v), property.getNodeStringValue(n));
  }
}

// Component numbers from a million on keep all their digits; everything else
// is the property's text form.
TEST(ValueText, ExactFormKeepsWholeNumbersDistinct) {
  // The exact form applies to whole numbers below 2^53 in size. From there on neighbouring
  // integers share a double (2^53 + 1 cannot be held), so printing all digits would promise more
  // than the value knows. Negative zero must keep its sign, and 1234567.5 is not whole, so it is
  // rounded as in the text form.
  const struct {
    double value;
    const char* text;
  } table[] = {{1e6, "1000000"},
               {1000001.0, "1000001"}, // the text form prints both as 1e+06
               {1234567.0, "1234567"},
               {-7654321.0, "-7654321"},
               {9007199254740991.0, "9007199254740991"}, // 2^53 - 1
               {9007199254740992.0, "9.0072e+15"},       // 2^53: text form again
               {1e20, "1e+20"},
               {1234567.5, "1.23457e+06"},
               {0.5, "0.5"},
               {-0.0, "-0"},
               {std::numeric_limits<double>::infinity(), "inf"}};
  for (const auto& c : table) {
    char text[VALUE_TEXT_CAPACITY];
    EXPECT_EQ(std::string(text, formatExactValue(c.value, text)), c.text) << c.text;
  }
  std::mt19937_64 random(5);
  // Below a million the two forms must agree. A whole of 0 also tests -0.0 through -whole, and the
  // largest fraction, 999999.999, rounds up to 1e+06 in both.
  for (int i = 0; i < 100000; ++i) {
    const double whole = static_cast<double>(random() % 1000000);
    const double fraction = whole + static_cast<double>(1 + random() % 999) / 1000;
    for (const double v : {whole, -whole, fraction}) {
      char text[VALUE_TEXT_CAPACITY];
      ASSERT_EQ(std::string(text, formatExactValue(v, text)), DoubleType::toString(v)) << v;
    }
  }
}

// A line with two names gives an edge, a line with one name a lone node. The tests below rely on
// labels being numbered in order of first appearance.
GraphInput edgeList(const std::string& text) {
  return readEdgeList(std::make_shared<const InputBuffer>(InputBuffer::fromString(text)));
}

// Replaces the labels of `g` at the given positions.
void relabel(GraphInput& g, const std::vector<std::pair<std::size_t, std::string>>& changes) {
  // The labels are copied out as strings, changed there and put into a fresh list that replaces
  // the old one whole. Positions are not checked and must be below g.labels.size(); if one is
  // given twice, the later text wins.
  std::vector<std::string> texts(g.labels.begin(), g.labels.end());
  for (const auto& [i, text] : changes)
    texts[i] = text;
  LabelList fresh;
  for (const std::string& text : texts)
    fresh.push_back(text);
  g.labels = std::move(fresh);
}

// Four formats are compared byte for byte, so a changed space or line break in the output fails
// here and the expected text has to change with it.
TEST(ResultWriter, WritesEveryFormat) {
  const GraphInput g = edgeList("a b\nb c\nz\n");
  const double inf = std::numeric_limits<double>::infinity();
  // Values belong to labels by position. Each list of values below counts on exactly four labels,
  // in the order a, b, c, z.
  ASSERT_EQ(g.labels.size(), 4u);
  // Values that are not finite are spelled by format: the tables write inf, JSON has no such
  // numbers and gets null, and GraphML uses the XML Schema spellings NaN, INF and -INF.
  const struct {
    OutputFormat format;
    std::vector<double> values;
    const char* text;
  } cases[] = {
      {*findOutputFormat("tsv"),
       {0, 1234567.0, 0.5, inf},
       "node\tvalue\na\t0\nb\t1234567\nc\t0.5\nz\tinf\n"},
      {*findOutputFormat("csv"), {0, 1, 2, 3}, "node,value\na,0\nb,1\nc,2\nz,3\n"},
      {*findOutputFormat("json"),
       {0, std::nan(""), -inf, 1e-5},
       "{\"algorithm\": \"M\", \"values\": [\n  {\"node\": \"a\", \"value\": 0},\n"
       "  {\"node\": \"b\", \"value\": null},\n  {\"node\": \"c\", \"value\": null},\n"
       "  {\"node\": \"z\", \"value\": 1e-05}\n]}\n"},
      {*findOutputFormat("graphml"),
       {0.5, std::nan(""), -inf, inf},
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n"
       "  <key id=\"name0\" for=\"node\" attr.name=\"name\" attr.type=\"string\"/>\n"
       "  <key id=\"v0\" for=\"node\" attr.name=\"M\" attr.type=\"double\"/>\n"
       "  <graph id=\"G\" edgedefault=\"undirected\">\n"
       "    <node id=\"a\"><data key=\"name0\">a</data><data key=\"v0\">0.5</data></node>\n"
       "    <node id=\"b\"><data key=\"name0\">b</data><data key=\"v0\">NaN</data></node>\n"
       "    <node id=\"c\"><data key=\"name0\">c</data><data key=\"v0\">-INF</data></node>\n"
       "    <node id=\"z\"><data key=\"name0\">z</data><data key=\"v0\">INF</data></node>\n"
       "    <edge source=\"a\" target=\"b\"/>\n"
       "    <edge source=\"b\" target=\"c\"/>\n"
       "  </graph>\n</graphml>\n"},
  };
  for (const auto& c : cases) {
    StringSink sink;
    writeResult(sink, c.format, g, c.values, "M");
    EXPECT_EQ(sink.text, c.text);
  }
  StringSink textForm;
  // The same values as in the first case, with the style given: node b changes from 1234567 to
  // 1.23457e+06. This also pins the exact form as the default, since the loop above passes no
  // style. The empty braces stand for no progress callback.
  writeResult(textForm, *findOutputFormat("tsv"), g, {0, 1234567.0, 0.5, inf}, "M", {},
              ValueStyle::TEXT_FORM);
  EXPECT_EQ(textForm.text, "node\tvalue\na\t0\nb\t1.23457e+06\nc\t0.5\nz\tinf\n");

  // With no nodes the JSON array closes on the line it opened, without the line breaks that
  // otherwise surround the entries.
  StringSink empty;
  writeResult(empty, *findOutputFormat("json"), edgeList(""), {}, "M");
  EXPECT_EQ(empty.text, "{\"algorithm\": \"M\", \"values\": []}\n");
}

// The text is pasted into the XML as it is, so callers must escape it themselves. Going through
// GraphML allows labels with spaces, commas and line breaks, which an edge list would take as
// syntax.
GraphInput graphML(const std::string& ids) {
  return readGraphML(std::make_shared<const InputBuffer>(
      InputBuffer::fromString("<graphml><graph>" + ids + "</graph></graphml>")));
}

TEST(ResultWriter, QuotesOrRefusesLabels) {
  // The line break is written as a character reference because an XML parser turns a literal one
  // inside an attribute into a space.
  const GraphInput g = graphML("<node id='a,b'/><node id='q&quot;'/><node id='l&#10;f'/>"
                               "<node id='&lt;x&gt;&amp;'/>");
  const std::vector<double> values(4, 1.0);
  StringSink csv;
  writeResult(csv, *findOutputFormat("csv"), g, values, "M");
  // A csv label is quoted only if it needs it: the comma, the quote and the line break force
  // quotes, and a quote inside is doubled, so q" becomes "q""". The markup characters mean nothing
  // in csv and stay bare.
  EXPECT_EQ(csv.text, "node,value\n\"a,b\",1\n\"q\"\"\",1\n\"l\nf\",1\n<x>&,1\n");
  StringSink json;
  writeResult(json, *findOutputFormat("json"), g, values, "M");
  EXPECT_NE(json.text.find("\"node\": \"q\\\"\""), std::string::npos) << json.text;
  EXPECT_NE(json.text.find("\"node\": \"l\\nf\""), std::string::npos) << json.text;
  StringSink xml;
  writeResult(xml, *findOutputFormat("graphml"), g, values, "M & <N>");
  // The line break must go out as a reference again, or the next reader would see a space and the
  // label would not survive the round trip.
  EXPECT_NE(xml.text.find("<node id=\"l&#10;f\">"), std::string::npos) << xml.text;
  EXPECT_NE(xml.text.find("<node id=\"&lt;x&gt;&amp;\">"), std::string::npos) << xml.text;
  // The algorithm's name lands in an attribute too and needs the same escaping as a label.
  EXPECT_NE(xml.text.find("attr.name=\"M &amp; &lt;N&gt;\""), std::string::npos) << xml.text;

  // Refused before a single byte is written.
  const struct {
    // Each label breaks one rule. A tab or line break would shift a tsv column or row, 0xFF occurs
    // nowhere in UTF-8, 0xC3 opens a sequence that never ends, and 0x07 is valid UTF-8 but not
    // allowed in XML 1.0.
    OutputFormat format;
    std::string label;
    const char* why;
  } refused[] = {
      {*findOutputFormat("tsv"), "t\tab", "tsv cannot hold"},
      {*findOutputFormat("tsv"), "l\nf", "tsv cannot hold"},
      {*findOutputFormat("json"), "bad\xFF", "not valid UTF-8"},
      {*findOutputFormat("graphml"), "bad\xC3", "not valid UTF-8"},
      {*findOutputFormat("graphml"), std::string("bell\x07"), "control character"},
  };
  for (const auto& c : refused) {
    GraphInput one = edgeList("x\n");
    // The label is planted in the finished graph, so it is the writer that meets it and not the
    // reader's own checks.
    relabel(one, {{0, c.label}});
    StringSink sink;
    try {
      writeResult(sink, c.format, one, {0.0}, "M");
      ADD_FAILURE() << "accepted " << c.label;
    } catch (const OutputError& error) {
      EXPECT_NE(std::string(error.what()).find(c.why), std::string::npos) << error.what();
    }
    // Placed after the catch, so it holds on every path: labels must be checked before the header
    // goes out, or a refused result would leave a partial file.
    EXPECT_EQ(sink.text, "");
  }
}

// The valid cases cover sequences of one to four bytes. Among the others, C0 AF would decode to
// U+002F, which has a one-byte form, ED A0 80 to U+D800, and F4 90 80 80 to U+110000, one past the
// last code point.
TEST(ResultWriter, Utf8Validation) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {{"", true},
               {"plain", true},
               {"\xC3\xBC", true},
               {"\xE2\x82\xAC", true},
               {"\xF0\x9F\x98\x80", true},
               {"\xC3", false},             // cut short
               {"\xC0\xAF", false},         // overlong
               {"\xED\xA0\x80", false},     // surrogate
               {"\xF4\x90\x80\x80", false}, // past U+10FFFF
               {"\x80", false},
               {"\xFF", false}};
  for (const auto& c : cases)
    EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
}

TEST(ResultWriter, LargeResultsArriveInChunksInOrder) {
  std::string text;
  for (int i = 0; i < 200000; ++i)
    text += std::to_string(i) + "\n";
  const GraphInput g = edgeList(text);
  std::vector<double> values(g.labels.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = static_cast<double>(i);
  // Counts the writes and passes the bytes on to StringSink, so one run shows both that the output
  // came in pieces and that the pieces join up correctly.
  struct CountingSink : StringSink {
    int writes = 0;
    void write(std::string_view bytes) override {
      ++writes;
      StringSink::write(bytes);
    }
  } sink;
  std::size_t lastProgress = 0;
  writeResult(sink, *findOutputFormat("tsv"), g, values, "M",
              [&](std::size_t done, std::size_t total) {
                // The total must stay the same in every call; the check after the run requires the
                // last call to report all nodes as done.
                EXPECT_EQ(total, values.size());
                lastProgress = done;
              });
  EXPECT_GT(sink.writes, 1);
  EXPECT_EQ(lastProgress, values.size());
  std::string expected = "node\tvalue\n";
  for (int i = 0; i < 200000; ++i)
    expected += std::to_string(i) + "\t" + DoubleType::toString(i) + "\n";
  EXPECT_EQ(sink.text, expected);
}

// Restores the machine's thread count however a test ends.
struct BulkThreadsGuard {
  // Runs on a failed ASSERT, which returns early, and on an exception alike. Declare the guard
  // before the first setBulkThreads call, or a thread count could leak into later tests.
  ~BulkThreadsGuard() { setBulkThreads(0); }
};

// A graph whose labels and values are the awkward ones, with its own label
// storage; `tableSafe` leaves out tabs and line breaks, which tsv refuses.
GraphInput awkwardGraph(std::mt19937_64& random, std::size_t count, bool tableSafe) {
  // The order matters: the first 19 pieces hold no tab or line break, and the last four do. A new
  // harmless piece must go before the tab, and the 19 below must grow with it.
  static const char* const pieces[] = {"a",
                                       "Zz",
                                       "\"",
                                       "\"\"",
                                       ",",
                                       "&",
                                       "<",
                                       ">",
                                       "\\",
                                       "'",
                                       " ",
                                       "123",
                                       "-0",
                                       "1e5",
                                       "\xC3\xBC",
                                       "\xE2\x82\xAC",
                                       "\xF0\x9F\x98\x80",
                                       "nan",
                                       "&amp;",
                                       "\t",
                                       "\n",
                                       "\r",
                                       "\r\n"};
  const std::size_t usable = tableSafe ? 19 : sizeof pieces / sizeof *pieces;
  auto texts = std::make_shared<std::vector<std::string>>(count);
  for (std::string& text : *texts) {
    // Zero to four pieces are joined, so labels may be empty or occur more than once; the writers
    // must go by position and not by label.
    const std::size_t length = random() % 5; // empty now and then
    for (std::size_t k = 0; k < length; ++k)
      text += pieces[random() % usable];
  }
  GraphInput input;
  input.graph.reset(newGraph());
  input.graph->addNodes(static_cast<unsigned int>(count));
  std::vector<std::pair<node, node>> ends;
  // Both ends are drawn freely, so self-loops and repeated edges can occur.
  for (std::size_t e = 0; e < count / 2; ++e)
    ends.emplace_back(node(static_cast<unsigned int>(random() % count)),
                      node(static_cast<unsigned int>(random() % count)));
  input.graph->addEdges(ends);
  for (const std::string& text : *texts)
    input.labels.push_back(text);
  return input;
}

std::vector<double> awkwardValues(std::mt19937_64& random, std::size_t count) {
  const double inf = std::numeric_limits<double>::infinity();
  // Both sides of each change of form are here: 999999 and 1000000 for the text form, 2^53 - 1 and
  // 2^53 for the exact form, with the signed zeros, NaNs and infinities.
  const double special[] = {std::nan(""),
                            -std::nan(""),
                            -0.0,
                            0.0,
                            inf,
                            -inf,
                            1e300,
                            -1e-300,
                            5e-324,
                            999999.0,
                            1000000.0,
                            1234567.0,
                            9007199254740991.0,
                            9007199254740992.0,
                            1e20,
                            0.1};
  std::vector<double> values(count);
  for (double& v : values) {
    switch (random() % 4) {
    case 0:
      v = special[random() % (sizeof special / sizeof *special)];
      break;
    case 1:
      v = static_cast<double>(random() % 50000000); // whole, past a million too
      break;
    case 2:
      v = static_cast<double>(random() % 2000001) / std::pow(10.0, static_cast<int>(random() % 9));
      break;
    default: {
      const std::uint64_t bits = random();
      std::memcpy(&v, &bits, sizeof v);
    }
    }
  }
  return values;
}

// What the table formats must give, written the plain way.
std::string referenceTable(const GraphInput& g, const std::vector<double>& values, char separator) {
  // Serves the exact style only, as numbers go through formatExactValue. With a tab as separator
  // labels are copied unchanged, so the graph must be one made with tableSafe.
  std::string text = std::string("node") + separator + "value\n";
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string_view label = g.labels[i];
    if (separator == ',' && label.find_first_of(",\"\r\n") != std::string_view::npos) {
      text += '"';
      for (const char c : label)
        text += c == '"' ? std::string("\"\"") : std::string(1, c);
      text += '"';
    } else {
      text += label;
    }
    char number[VALUE_TEXT_CAPACITY];
    text += separator;
    text.append(number, formatExactValue(values[i], number));
    text += '\n';
  }
  return text;
}

// Large outputs are formatted over the bulk threads; the bytes must not
// depend on their number, nor the progress calls, from the least that is
// spread (two pieces of 2^16 nodes) to a last piece cut short.
TEST(ResultWriter, SameBytesOnAnyNumberOfThreads) {
  const BulkThreadsGuard restore;
  std::mt19937_64 random(23);
  const std::size_t piece = std::size_t{1} << 16;
  // The counts are 131072 and 197385 nodes; the second leaves a last piece of 777.
  for (const std::size_t count : {2 * piece, 3 * piece + 777}) {
    for (const bool tableSafe : {true, false}) {
      const GraphInput g = awkwardGraph(random, count, tableSafe);
      const std::vector<double> values = awkwardValues(random, count);
      // tsv appears only with the table-safe labels, because it would refuse the others and
      // writeResult would throw.
      const std::vector<std::string> formats =
          tableSafe ? std::vector<std::string>{"tsv", "csv", "json", "gml"}
                    : std::vector<std::string>{"csv", "json", "graphml", "gexf", "gml"};
      for (const std::string& name : formats) {
        for (const ValueStyle style : {ValueStyle::EXACT, ValueStyle::TEXT_FORM}) {
          if (style == ValueStyle::TEXT_FORM && name != "tsv" && name != "gml")
            continue;
          std::string single;
          std::vector<std::size_t> singleProgress;
          // One thread must come first: that run fills `single` and `singleProgress`, which the
          // runs with 2 and 7 threads are compared with.
          for (const unsigned int threads : {1u, 2u, 7u}) {
            setBulkThreads(threads);
            StringSink sink;
            std::vector<std::size_t> progress;
            writeResult(
                sink, *findOutputFormat(name), g, values, "M \"q\" & <x>",
                [&progress](std::size_t done, std::size_t) { progress.push_back(done); }, style);
            if (threads == 1) {
              single = std::move(sink.text);
              singleProgress = progress;
              continue;
            }
            // The sizes are compared first and the texts through ASSERT_TRUE, because ASSERT_EQ on
            // the strings would print megabytes on a failure.
            ASSERT_EQ(sink.text.size(), single.size()) << name << " at " << threads << " threads";
            ASSERT_TRUE(sink.text == single) << name << " at " << threads << " threads";
            EXPECT_EQ(progress, singleProgress) << name;
          }
          // Equal bytes at every thread count could still be equally wrong, so the single-threaded
          // tables are also held against the plain reference.
          if (style == ValueStyle::EXACT && (name == "tsv" || name == "csv")) {
            ASSERT_TRUE(single == referenceTable(g, values, name == "tsv" ? '\t' : ','))
                << name << " " << count;
          }
        }
      }
    }
  }
}

// Labels still held as numbers (a reader asked for them, nothing spelled
// them yet) are written by tsv and csv as their spelled texts would be, at
// any thread count, the boundaries of the digit counts included; a format
// that reads texts is refused them.
TEST(ResultWriter, LabelsHeldAsNumbersAreWrittenAsTheirTexts) {
  const BulkThreadsGuard restore;
  std::mt19937_64 random(31);
  const std::size_t count = 3 * (std::size_t{1} << 16) + 5; // over several pieces
  // The first eight labels sit on both sides of a change in digit count and end with the largest
  // 32-bit value; the remaining labels are random.
  const std::uint32_t boundaries[] = {0, 9, 10, 99, 100, 999999999, 1000000000, 4294967295u};
  GraphInput numbers;
  numbers.graph.reset(newGraph());
  numbers.graph->addNodes(static_cast<unsigned int>(count));
  numbers.labels.resizeNumbers(count);
  for (std::size_t i = 0; i < count; ++i)
    numbers.labels.setNumber(i, i < std::size(boundaries)
                                    ? boundaries[i]
                                    : static_cast<std::uint32_t>(random() >> (random() % 32)));
  // This graph gets labels but no nodes, so the comparison relies on the tables taking their rows
  // from the labels and values alone.
  GraphInput texts;
  texts.graph.reset(newGraph());
  texts.labels = numbers.labels;
  texts.labels.spell();
  // Spelling the copy must leave the original as numbers; otherwise the comparison below would
  // only set texts against texts.
  ASSERT_TRUE(numbers.labels.holdsNumbers());
  EXPECT_EQ(texts.labels[7], "4294967295");
  const std::vector<double> values = awkwardValues(random, count);
  for (const char* name : {"tsv", "csv"}) {
    const OutputFormat& format = *findOutputFormat(name);
    ASSERT_TRUE(format.writesNumbers) << name;
    StringSink spelled;
    // The thread count is not set for this reference: it is the restored default for tsv and still
    // 7 for csv. That is sound only while the bytes do not depend on it.
    writeResult(spelled, format, texts, values, "M", nullptr, ValueStyle::EXACT);
    for (const unsigned int threads : {1u, 2u, 7u}) {
      setBulkThreads(threads);
      StringSink sink;
      writeResult(sink, format, numbers, values, "M", nullptr, ValueStyle::EXACT);
      ASSERT_TRUE(sink.text == spelled.text) << name << " at " << threads << " threads";
    }
  }
  for (const OutputFormat& format : outputFormats()) {
    if (format.writesNumbers)
      continue;
    StringSink sink;
    // A logic_error and not an OutputError: the labels themselves are fine, but the caller has to
    // spell them before using such a format.
    EXPECT_THROW(writeResult(sink, format, numbers, values, "M", nullptr, ValueStyle::EXACT),
                 std::logic_error)
        << format.name;
  }
}

// Over threads, a refusal still names the first label the format cannot
// hold, before a byte is written, and a sink's failure ends the writing.
TEST(ResultWriter, ThreadedWritingFailsCleanly) {
  const BulkThreadsGuard restore;
  std::mt19937_64 random(3);
  const std::size_t count = std::size_t{1} << 19;
  GraphInput g = awkwardGraph(random, count, true);
  const std::vector<double> values = awkwardValues(random, count);
  // With 2^19 nodes the bad labels are at 262149 and 524278, in different pieces of 2^16. A thread
  // may reach the later one first, yet the error must name the earlier.
  relabel(g, {{count - 10, "late\tsecond"}, {count / 2 + 5, "first\tone"}});
  for (const unsigned int threads : {1u, 7u}) {
    setBulkThreads(threads);
    StringSink sink;
    try {
      writeResult(sink, *findOutputFormat("tsv"), g, values, "M");
      ADD_FAILURE() << "accepted a tab";
    } catch (const OutputError& error) {
      // The message shows the tab as the four characters \x09, so the error text stays on one line
      // and the culprit is visible.
      EXPECT_NE(std::string(error.what()).find("first\\x09one"), std::string::npos) << error.what();
    }
    EXPECT_EQ(sink.text, "");
  }
  // Both tabs have to go before the next part, which needs tsv to get past the label check and
  // start writing.
  relabel(g, {{count - 10, "fine"}, {count / 2 + 5, "fine"}});

  struct FailingSink : OutputSink {
    int writes = 0;
    std::size_t largest = 0;
    std::size_t total = 0;
    void write(std::string_view bytes) override {
      largest = std::max(largest, bytes.size());
      total += bytes.size();
      // Only the third write throws. A fourth would succeed and be counted, so the check for
      // exactly 3 shows that writing stops at the failure.
      if (++writes == 3)
        throw OutputError("out: No space left on device");
    }
  };
  for (const std::string name : {"tsv", "json", "graphml"}) {
    setBulkThreads(7);
    FailingSink failing;
    EXPECT_THROW(writeResult(failing, *findOutputFormat(name), g, values, "M"), OutputError);
    EXPECT_EQ(failing.writes, 3) << name;
    // The output is passed on as it is formatted, not gathered whole.
    StringSink whole;
    writeResult(whole, *findOutputFormat(name), g, values, "M");
    struct Measuring : OutputSink {
      std::size_t largest = 0;
      void write(std::string_view bytes) override { largest = std::max(largest, bytes.size()); }
    } measuring;
    writeResult(measuring, *findOutputFormat(name), g, values, "M");
    // No single write may reach a quarter of the whole output, which bounds the size of the chunks
    // handed to the sink.
    EXPECT_LT(measuring.largest, whole.text.size() / 4) << name;
  }
}

} // namespace
