// Edge-list reading: labels, edges, comments, separators, line ends, limits,
// tables with a header row, quoted fields, lines of other formats, and the
// label table against a plain map; and the reading in parts on several
// threads against one pass.
#include <yelmora/io/EdgeListReader.h>
#include <yelmora/io/detail/LabelTable.h>
#include <yelmora/io/detail/TextIndex.h>

#include <yelmora/Graph.h>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ymr;
using namespace ymr::io;

// Runs edge-list texts through readEdgeList and compares labels and edges, written back as
// strings, with what the text says. Texts are wrapped in a buffer named g.txt, which is why
// messages begin with that name, and a refused text arrives as an InputError. After the reader
// come direct tests of the two lookup structures, LabelTable and TextIndex, and then reads split
// over threads, compared with a read on one thread. Random inputs use fixed seeds, so a failure
// can be repeated. The split reads change the thread count through setBulkThreads and put it back
// to 0, or later reads would run with it.
GraphInput read(const std::string& text, const ReadOptions& options = {}) {
  return readEdgeList(std::make_shared<const InputBuffer>(InputBuffer::fromString(text, "g.txt")),
                      options);
}

// Joins the labels in node order. Labels may contain blanks, as in "New York", so tests with such
// labels pass '|' to keep them apart.
std::string labelsOf(const GraphInput& g, const char* separator = " ") {
  std::string text;
  for (const std::string_view label : g.labels)
    text += (text.empty() ? "" : separator) + std::string(label);
  return text;
}

// Writes each edge as "source-target" in the graph's edge order. A node's id is used directly as
// its index into the labels, so this holds only while node i has label i.
std::string edgesOf(const GraphInput& g, const char* separator = " ") {
  std::string text;
  for (const edge e : g.graph->edges()) {
    const auto& ends = g.graph->ends(e);
    text += (text.empty() ? "" : separator) + std::string(g.labels[ends.first.id]) + "-" +
            std::string(g.labels[ends.second.id]);
  }
  return text;
}

TEST(EdgeListReader, BuildsTheGraphTheTextDescribes) {
  // Labels are listed in order of first appearance, so "3 1\n1 2\n2 3\n" gives "3 1 2" and not a
  // sorted list. A label on a line of its own makes a node without an edge, and a later use of it
  // refers to the same node.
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
      {"a b\nc,d\ne , f\n", "a b c d e f", "a-b c-d e-f"},
      {"a\tb\nc\td\n", "a b c d", "a-b c-d"},
      {"  a   b  \n\t\tc\td\t\n", "a b c d", "a-b c-d"},
      {"a b 0.5 2020-01-01\n", "a b", "a-b"}, // further columns
      {"a b\r\nb\r\n", "a b", "a-b"},         // CRLF
      {"a b\r\n\r\n# c d\r\n", "a b", "a-b"},
      {"a a\na b\na b\n", "a b", "a-a a-b a-b"},      // loops and parallel edges stay
      {"7 07\n", "7 07", "7-07"},                     // text, not numbers
      {"3 1\n1 2\n2 3\n", "3 1 2", "3-1 1-2 2-3"},    // order of first appearance
      {"a #b\n", "a", ""},                            // '#' after a separator: a comment
      {"a b # note\nC# D\n", "a b C# D", "a-b C#-D"}, // within a label it stays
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
    // Compares the graph with the label list itself: isolated nodes do not appear in the edge
    // string, so only this count would show a node without a label.
    EXPECT_EQ(g.graph->numberOfNodes(), g.labels.size());
    // An edge list has no way to say that it is directed, so the flag stays false for every text
    // here.
    EXPECT_FALSE(g.directed);
  }
}

// "c b" and "a c" number c, b, a as 0, 1, 2. Node 0 is therefore c, which both rows use, hence its
// degree of 2.
TEST(EdgeListReader, NodeIdsFollowTheLabelOrder) {
  const GraphInput g = read("c b\na c\n");
  // Stops the test on a wrong count, since the loop below indexes the first three nodes without a
  // check.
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
      // Reached only when the read did not throw; without it an accepted text would pass
      // unnoticed.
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
  // The right ends, i % 777, are all among the left ends, i % 1000, so there are exactly 1000
  // labels. Repeated pairs stay separate edges, which gives 100000 of them.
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
  // The text is 774810 bytes long, so steps of 4096 bytes ask for at least 189 - 1 = 188 calls;
  // the one less leaves room at the end.
  EXPECT_GE(calls, text.size() / 4096 - 1);
  EXPECT_EQ(g.graph->numberOfEdges(), 100000u);
  EXPECT_EQ(g.labels.size(), 1000u);
}

TEST(EdgeListReader, SkipsAByteOrderMark) {
  // In the first text a mark that was not skipped would stick to the first "a" and make it differ
  // from the second, giving two nodes. The literals are split after the mark because a hex escape
  // takes in every hex digit that follows: "\xBFa" would be read as one escape.
  const struct {
    const char* text;
    const char* labels;
    const char* edges;
  } cases[] = {
      {"\xEF\xBB\xBF"
       "a\na\n",
       "a", ""},
      {"\xEF\xBB\xBF"
       "1 2\n2 1\n",
       "1 2", "1-2 2-1"},
      {"\xEF\xBB\xBF# comment\nx y\n", "x y", "x-y"},
      {"\xEF\xBB\xBF"
       "source,target\na,b\n",
       "a b", "a-b"},
      {"\xEF\xBB\xBF", "", ""},
  };
  for (const auto& c : cases) {
    const GraphInput g = read(c.text);
    EXPECT_EQ(labelsOf(g), c.labels) << "[" << c.text << "]";
    EXPECT_EQ(edgesOf(g), c.edges) << "[" << c.text << "]";
  }
}

// Builds the options for one table read. The callback keeps the pointer, so the vector must
// outlive each read that uses the options; null will do only where no notice is given.
ReadOptions tableOptions(HeaderRow header, std::vector<std::string> columns,
                         std::vector<std::string>* notices) {
  ReadOptions options;
  options.header = header;
  options.columns = std::move(columns);
  options.notice = [notices](const std::string& text) { notices->push_back(text); };
  return options;
}

TEST(EdgeListReader, ReadsTheEndsOfATableFromItsHeaderRow) {
  const auto AUTO = HeaderRow::AUTO, YES = HeaderRow::YES, NO = HeaderRow::NO;
  // Edges run from the first name of a pair to the second, wherever the columns stand: in "id
  // weight to from" the row "1 0.5 b a" gives a-b, and "v,u" over "1,2" gives 2-1. With NO, the
  // row ",source,target" is data: its first end is empty, so it only declares the node "source",
  // and the next row joins 0 and a.
  const struct {
    const char* text;
    HeaderRow header;
    // Empty leaves the choice to the header. An entry may be a number counted from 1 or a header
    // name; names match without regard to case, but "A" and "a" over a header "a,A" still pick
    // different columns, so an exact match comes first.
    std::vector<std::string> columns;
    const char* labels;
    const char* edges;
    const char* notice; // a part of the one notice expected, or null for none
  } cases[] = {
      {"source,target\na,b\nb,c\n", AUTO, {}, "a b c", "a-b b-c", "\"source\" and \"target\""},
      {"Source\tTarget\tweight\na\tb\t1\n", AUTO, {}, "a b", "a-b", "\"Source\" and \"Target\""},
      {"id weight to from\n1 0.5 b a\n", AUTO, {}, "a b", "a-b", "\"from\" and \"to\""},
      {"v,u\n1,2\n", AUTO, {}, "2 1", "2-1", "\"u\" and \"v\""},
      {"source,target,u,v\na,b,c,d\n", AUTO, {}, "a b", "a-b", "\"source\" and \"target\""},
      {"SRC DST\nNODE1 NODE2\n", AUTO, {}, "NODE1 NODE2", "NODE1-NODE2", "\"SRC\" and \"DST\""},
      // pandas to_csv() with its index, named and default columns, and R's write.csv
      {",source,target\n0,a,b\n1,b,c\n", AUTO, {}, "a b c", "a-b b-c", "index"},
      {",0,1\n0,a,b\n1,b,c\n", AUTO, {}, "a b c", "a-b b-c", "\"0\" and \"1\""},
      {"\tsource\ttarget\n0\ta\tb\n", AUTO, {}, "a b", "a-b", "index"},
      {"\"\",\"from\",\"to\"\n\"1\",\"a\",\"b\"\n", AUTO, {}, "a b", "a-b", "\"from\" and \"to\""},
      {"# written by hand\n\nu v\nx y\n", AUTO, {}, "x y", "x-y", "g.txt:3: "},
      {"node1 node2\n", AUTO, {}, "", "", "\"node1\" and \"node2\""},
      // Two ordinary labels, one name of a pair, an indented list: edges.
      {"a b\nb c\n", AUTO, {}, "a b c", "a-b b-c", nullptr},
      {"source,dest\na,b\n", AUTO, {}, "source dest a b", "source-dest a-b", nullptr},
      {"from x\n", AUTO, {}, "from x", "from-x", nullptr},
      {"\t1\t2\n\t2\t3\n", AUTO, {}, "1 2 3", "1-2 2-3", nullptr},
      {"\tsource\ttarget\n\ta\tb\n", AUTO, {}, "a b", "a-b", "\"source\" and \"target\""},
      // --header and --no-header
      {"1,2\n2,3\n", YES, {}, "2 3", "2-3", "\"1\" and \"2\""},
      {"a b\n", YES, {}, "", "", "\"a\" and \"b\""},
      {",x,y\n0,a,b\n", YES, {}, "a b", "a-b", "index"},
      {"source,target\na,b\n", NO, {}, "source target a b", "source-target a-b", nullptr},
      {",source,target\n0,a,b\n", NO, {}, "source 0 a", "0-a", nullptr},
      // --columns by number and by name
      {"a,x,b\n", NO, {"3", "1"}, "b a", "b-a", nullptr},
      {"a x b\nc y d\n", AUTO, {"3", "1"}, "b a d c", "b-a d-c", nullptr},
      {"id,source,target\nx,a,b\n", AUTO, {"1", "3"}, "x b", "x-b", "\"id\" and \"target\""},
      {"from_id,to_id\n1,2\n", AUTO, {"to_id", "from_id"}, "2 1", "2-1", "\"to_id\" and"},
      {"From_ID,To_ID,w\n1,2,3\n", AUTO, {"from_id", "w"}, "1 3", "1-3", "\"From_ID\" and \"w\""},
      {"a,A\n1,2\n", AUTO, {"A", "a"}, "2 1", "2-1", "\"A\" and \"a\""},
      {"1 2 3\n4 5 6\n", YES, {"2", "3"}, "5 6", "5-6", "\"2\" and \"3\""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> notices;
    const GraphInput g = read(c.text, tableOptions(c.header, c.columns, &notices));
    EXPECT_EQ(labelsOf(g), c.labels) << "[" << c.text << "]";
    EXPECT_EQ(edgesOf(g), c.edges) << "[" << c.text << "]";
    if (c.notice == nullptr) {
      // The text after << is evaluated only when the check fails, so front() is not called on an
      // empty vector.
      EXPECT_TRUE(notices.empty()) << "[" << c.text << "] " << notices.front();
    } else {
      // Must end the test on a wrong count, as notices[0] is read next.
      ASSERT_EQ(notices.size(), 1u) << "[" << c.text << "]";
      EXPECT_NE(notices[0].find(c.notice), std::string::npos) << notices[0];
    }
  }
}

// Compares whole notices, where the table test looks for parts only. The sentence about the index
// column and the hint at --no-header appear for the guessed header; the header that was asked for,
// without an unnamed column, gets neither.
TEST(EdgeListReader, NamesTheHeaderColumnsInItsNotice) {
  std::vector<std::string> notices;
  read(",source,target,weight\n0,a,b,1\n", tableOptions(HeaderRow::AUTO, {}, &notices));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "g.txt:1: the first row was taken as a header; edges join columns "
                        "\"source\" and \"target\"; the unnamed first column (an index) is "
                        "skipped; --no-header reads it as an edge");
  // The same vector collects the second read's notice, so the first must go before the count is
  // checked again.
  notices.clear();
  read("1 2\n", tableOptions(HeaderRow::YES, {}, &notices));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0],
            "g.txt:1: the first row was taken as a header; edges join columns \"1\" and \"2\"");
  // No notice callback is fine.
  EXPECT_EQ(read("source target\na b\n").labels.size(), 2u);
}

// In a comma-separated table every comma ends a field and fields may be
// quoted; without a comma in the first row nothing changes.
TEST(EdgeListReader, SplitsCommaSeparatedFieldsAsRfc4180Says) {
  // The first row decides the layout for the whole text. After "a,b" the row "c d,e" has the
  // fields "c d" and "e"; after "a b" the row "c,d" is split at the comma as well. Inside quotes a
  // doubled quote stands for one, so the field "say ""hi""" becomes say "hi".
  const struct {
    const char* text;
    const char* labels; // joined by '|'
    const char* edges;  // joined by '|'
  } cases[] = {
      {"\"a, b\",\"say \"\"hi\"\"\"\n", "a, b|say \"hi\"", "a, b-say \"hi\""},
      {"\"a\"\"\",\"\"\"\"\n", "a\"|\"", "a\"-\""},
      {"a , b\n", "a|b", "a-b"},
      {"  a  ,  \"b\"  \n", "a|b", "a-b"},
      {"a b,c d\n", "a b|c d", "a b-c d"},
      {"a,b\nc d,e\n", "a|b|c d|e", "a-b|c d-e"},
      {"a,b\nc d e\n", "a|b|c d e", "a-b"}, // no comma: one field
      {"a\"b,c\n", "a\"b|c", "a\"b-c"},     // a quote inside an unquoted field stays
      {"a,b\r\n\"c\",\"d\"\r\n\r\n", "a|b|c|d", "a-b|c-d"},
      {"\"#a\",b\n#c,d\n", "#a|b", "#a-b"}, // a quoted '#' starts no comment
      {"\"<a>\",\"[\"\n", "<a>|[", "<a>-["},
      {"\"1\",\"01\"\n1,2\n", "1|01|2", "1-01|1-2"},
      // An empty end is absent: the row declares the other, or nothing.
      {"a,,b\n", "a", ""},
      {"a,\n,b\nc,d\n", "a|b|c|d", "c-d"},
      {"x,y\n\"\",z\n,\n", "x|y|z", "x-y"},
      {"x,y,\n", "x|y", "x-y"},
      // Whitespace lists split at commas and blanks; a quoted first row makes
      // quotes count, as R writes them.
      {"\"a\" \"b\"\n", "a|b", "a-b"},
      {"\"New York\" \"a \\\"q\\\"\"\n", "New York|a \"q\"", "New York-a \"q\""},
      {"a b\nc,d\n", "a|b|c|d", "a-b|c-d"},
  };
  for (const auto& c : cases) {
    const GraphInput g = read(c.text);
    EXPECT_EQ(labelsOf(g, "|"), c.labels) << "[" << c.text << "]";
    EXPECT_EQ(edgesOf(g, "|"), c.edges) << "[" << c.text << "]";
  }
}

TEST(EdgeListReader, RefusesTablesItCannotReadWithThePlace) {
  const auto AUTO = HeaderRow::AUTO, YES = HeaderRow::YES, NO = HeaderRow::NO;
  // Errors about quoting name a column as well as a line. The column counts characters and not
  // bytes: after a quote, a two-byte letter and the closing quote, the z is at column 4. In the
  // row c, "d the opening quote is also at 4, because the blank counts.
  const struct {
    const char* text;
    HeaderRow header;
    // A name and a number can mean the same column: "target" and "2" both pick column 2 of
    // "source,target", and that is refused just like "2" given twice.
    std::vector<std::string> columns;
    const char* message;
  } cases[] = {
      {"a,b,c\nx,y,z\n",
       YES,
       {},
       "g.txt:1: the first row is a header (names: a, b, c) but names no pair of edge columns "
       "(source/target, from/to, src/dst, u/v, node1/node2); use --columns A,B or --no-header"},
      {",a,b,c\n0,x,y,z\n",
       AUTO,
       {},
       "g.txt:1: the first row looks like a header (names: \"\", a, b, c) but names no pair of "
       "edge columns (source/target, from/to, src/dst, u/v, node1/node2); use --columns A,B or "
       "--no-header"},
      {"# c\n,x\n",
       AUTO,
       {},
       "g.txt:2: the first row looks like a header (names: \"\", x) but names no pair of edge "
       "columns (source/target, from/to, src/dst, u/v, node1/node2); use --columns A,B or "
       "--no-header"},
      {"a,b\n", AUTO, {"x", "b"}, "g.txt:1: the first row names no column \"x\" (names: a, b)"},
      {"a\tb\n",
       YES,
       {"a", "\x1b[2J"},
       "g.txt:1: the first row names no column \"\\x1b[2J\" (names: a, b)"},
      {"source,target\n",
       NO,
       {"source", "target"},
       "g.txt:1: --columns names a column, but with --no-header no row names the columns; give "
       "the columns by number"},
      {"a,b\n", AUTO, {"0", "1"}, "g.txt:1: --columns counts columns from 1; 0 names none"},
      {"a,b\n", AUTO, {"2", "2"}, "g.txt:1: --columns picks the same column twice (column 2)"},
      {"source,target\n",
       AUTO,
       {"target", "2"},
       "g.txt:1: --columns picks the same column twice (column 2)"},
      {"a,b,c\n", NO, {"1", "5"}, "g.txt:1: --columns asks for column 5 but the first row has 3"},
      {"a,b\n\"c,d\n", AUTO, {}, "g.txt:2:1: a quoted field is not closed on its line"},
      {"a,b\nc, \"d\ne\"\n", AUTO, {}, "g.txt:2:4: a quoted field is not closed on its line"},
      {"a,b\n\"\xC3\xA9\"z,b\n",
       AUTO,
       {},
       "g.txt:2:4: text after the closing quote of a field: \"z,b\""},
      {"\"a\" \"b\",c\n",
       AUTO,
       {},
       "g.txt:1:5: text after the closing quote of a field: \"\"b\",c\""},
  };
  for (const auto& c : cases) {
    // These notices are not checked, but the callback needs a vector to write to, as a header may
    // be announced before a row is refused.
    std::vector<std::string> notices;
    try {
      read(c.text, tableOptions(c.header, c.columns, &notices));
      ADD_FAILURE() << "accepted [" << c.text << "]";
    } catch (const InputError& error) {
      EXPECT_STREQ(error.what(), c.message) << "[" << c.text << "]";
    }
  }
  // A single column is a mistake in the options and not in the text, so the exception is
  // std::invalid_argument instead of InputError. "a b" is no header and causes no notice, so the
  // null pointer is not used.
  EXPECT_THROW(read("a b\n", tableOptions(HeaderRow::AUTO, {"1"}, nullptr)), std::invalid_argument);
}

TEST(EdgeListReader, RefusesLinesOfOtherFormats) {
  // The message quotes the line without its indentation and with control characters escaped, so a
  // tab shows as \x09. The texts put the foreign line first, after ordinary rows and after a
  // header, since each row has to be checked and not just the start of the file.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"<?xml version=\"1.0\"?>\n<graphml>\n",
       "g.txt:1: this line is not an edge list's (an XML tag: \"<?xml version=\"1.0\"?>\"); if the "
       "file is in another format, name it with --input-format, e.g. --input-format graphml"},
      {"a b\n  <edge source=\"a\" target=\"b\"/>\n",
       "g.txt:2: this line is not an edge list's (an XML tag: \"<edge source=\"a\" "
       "target=\"b\"/>\"); if the file is in another format, name it with --input-format, e.g. "
       "--input-format graphml"},
      {"graph [\n  node [\n", "g.txt:1: this line is not an edge list's (a GML bracket: \"graph "
                              "[\"); if the file is in another format, name it with "
                              "--input-format, e.g. --input-format gml"},
      {"Creator \"igraph\"\r\ngraph\t[\r\n",
       "g.txt:2: this line is not an edge list's (a GML bracket: \"graph\\x09[\"); if the file is "
       "in another format, name it with --input-format, e.g. --input-format gml"},
      {"1 2\n]\n", "g.txt:2: this line is not an edge list's (a GML bracket: \"]\"); if the file "
                   "is in another format, name it with --input-format, e.g. --input-format gml"},
      {"strict digraph G {\n", "g.txt:1: this line is not an edge list's (a DOT brace: \"strict "
                               "digraph G {\"); if the file is in another format, name it with "
                               "--input-format, e.g. --input-format dot"},
      {"a b\n}", "g.txt:2: this line is not an edge list's (a DOT brace: \"}\"); if the file is in "
                 "another format, name it with --input-format, e.g. --input-format dot"},
      {"  a -> b;\n", "g.txt:1: this line is not an edge list's (a DOT edge: \"a -> b;\"); if the "
                      "file is in another format, name it with --input-format, e.g. "
                      "--input-format dot"},
      {"*Vertices 3\n1 \"a\"\n",
       "g.txt:1: this line is not an edge list's (a Pajek section: \"*Vertices 3\"); if the file "
       "is in another format, name it with --input-format, e.g. --input-format pajek"},
      {"1 2\n*edges\n", "g.txt:2: this line is not an edge list's (a Pajek section: \"*edges\"); "
                        "if the file is in another format, name it with --input-format, e.g. "
                        "--input-format pajek"},
      {"source,target\n{,a\n", "g.txt:2: this line is not an edge list's (a DOT brace: \"{,a\"); "
                               "if the file is in another format, name it with --input-format, "
                               "e.g. --input-format dot"},
      {"\tsource\ttarget\n0\ta -- b\n",
       "g.txt:2: this line is not an edge list's (a DOT edge: \"0\\x09a -- b\"); if the file is "
       "in another format, name it with --input-format, e.g. --input-format dot"},
  };
  for (const auto& c : cases) {
    try {
      read(c.text);
      ADD_FAILURE() << "accepted [" << c.text << "]";
    } catch (const InputError& error) {
      EXPECT_STREQ(error.what(), c.message) << "[" << c.text << "]";
    }
  }
  // Labels that only look alike stay labels.
  const struct {
    const char* text;
    const char* labels;
  } kept[] = {
      {"<3 <-\n", "<3 <-"},
      {"[a] b]\n", "[a] b]"},
      {"x y [z]\n", "x y"},
      {"a b {}\na c {'weight': 1}\n", "a b c"}, // networkx write_edgelist's data column
      {"*a *\n", "*a *"},
      {"a --\n-> b\n", "a -- -> b"},
      {"a,->,b\n", "a ->"},
      // Quoted, an operator or a statement is a label's text.
      {"\"R -- dire\",\n\"0\",\"R -- dire\"\n", "R -- dire 0"},
      {"0 \"R -- dire\"\n", "0 R -- dire"},
      {"a \"--\" b\n", "a --"},
  };
  for (const auto& c : kept)
    EXPECT_EQ(labelsOf(read(c.text)), c.labels) << "[" << c.text << "]";
}

// Tables written by pandas and networkx (tests/data/formats/edgelist, made by
// make-fixtures.py there).
TEST(EdgeListReader, ReadsTheTablesToolsWrite) {
  // Three of the files hold the same edges, so they share this string. It must live as long as the
  // cases, which keep only the pointer from c_str().
  const std::string quoted = "a, b-say \"hi\"|say \"hi\"-c|c-a, b|c-d e|f-c";
  const struct {
    const char* file;
    const char* edges; // joined by '|'
  } cases[] = {
      {"pandas-index.csv", quoted.c_str()},
      {"pandas-default-names.csv", quoted.c_str()},
      {"spreadsheet.csv", quoted.c_str()},
      {"pandas-index.tsv", "a-b|b-c|c-a|c-d|f-c"},
      {"networkx-data.edgelist", "a-b|a-c|b-c|c-d|c-f|c-c"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> notices;
    ReadOptions options = tableOptions(HeaderRow::AUTO, {}, &notices);
    const GraphInput g = readEdgeList(std::make_shared<const InputBuffer>(InputBuffer::open(
                                          std::string(EDGELIST_FIXTURES) + "/" + c.file)),
                                      options);
    EXPECT_EQ(edgesOf(g, "|"), c.edges) << c.file;
    // The file whose name begins with "networkx" has no header and so gives no notice; each of the
    // others has one and gives exactly one.
    EXPECT_EQ(notices.size(), std::string(c.file).find("networkx") == 0 ? 0u : 1u) << c.file;
  }
}

// Random comma-separated tables, quoted where a field needs it and now and
// then where it does not, with or without a header, an index column, a
// weight column and CRLF, against the edges they were written from.
TEST(EdgeListReader, ReadsRandomTablesAsTheyWereWritten) {
  // Apart from a few letters and digits these are characters that mean something to the reader:
  // separators, quotes, comment signs and the opening characters of other formats. The last entry
  // is a two-byte letter, so labels are not plain ASCII throughout.
  const std::vector<std::string> alphabet = {"a", "b", "c", "0", "1", " ", ",",  "\"",      "#",
                                             "%", "<", "[", "{", "}", "]", "\t", "\xC3\xA9"};
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    std::mt19937 random(seed);
    auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    // Only 30 labels serve up to 40 rows of two ends, so labels repeat and the lookup of known
    // ones is exercised along with the adding of new ones.
    std::vector<std::string> pool;
    for (int i = 0; i < 30; ++i) {
      std::string label;
      const std::size_t length = 1 + random() % 6;
      for (std::size_t k = 0; k < length; ++k)
        label += alphabet[random() % alphabet.size()];
      pool.push_back(label);
    }
    const bool header = chance(50), index = chance(50), weight = chance(50);
    const std::string eol = chance(30) ? "\r\n" : "\n";
    // Writes a label as one CSV field. Any character that could be trimmed, split at or taken for
    // a comment or a foreign line forces quotes, and a plain label gets them one time in five to
    // show that they change nothing. A quote inside is doubled: a"b is written as "a""b".
    auto field = [&](const std::string& text) {
      const bool plain = text.find_first_of(",\"#%<[{}] \t") == std::string::npos;
      if (plain && !chance(20))
        return text;
      std::string quoted = "\"";
      for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
      return quoted + "\"";
    };
    std::string text;
    if (header)
      text += std::string(index ? "," : "") + "Source,Target" + (weight ? ",weight" : "") + eol;
    std::vector<std::string> labels;
    std::string edges;
    // Remembers which labels have been used, so that the expected list grows in order of first
    // appearance, with u before v in each row; that is the order in which the reader numbers
    // nodes.
    std::map<std::string, bool> seen;
    const int rows = 1 + static_cast<int>(random() % 40);
    for (int row = 0; row < rows; ++row) {
      const std::string& u = pool[random() % pool.size()];
      const std::string& v = pool[random() % pool.size()];
      for (const std::string* end : {&u, &v})
        if (seen.emplace(*end, true).second)
          labels.push_back(*end);
      edges += (edges.empty() ? "" : "|") + u + "-" + v;
      text += (index ? std::to_string(row) + "," : std::string()) + field(u) + "," + field(v) +
              (weight ? "," + std::to_string(random() % 10) : std::string()) + eol;
    }
    std::vector<std::string> notices;
    // Without a header the mode is NO, so a random first row is not judged as a possible header.
    // With an index column the ends are columns 2 and 3 and have to be given by number, because
    // the row number in column 1 would otherwise be read as an end.
    const GraphInput g = read(
        text, tableOptions(header ? HeaderRow::AUTO : HeaderRow::NO,
                           index ? std::vector<std::string>{"2", "3"} : std::vector<std::string>{},
                           &notices));
    EXPECT_EQ(std::vector<std::string>(g.labels.begin(), g.labels.end()), labels) << text;
    EXPECT_EQ(edgesOf(g, "|"), edges) << text;
    // A header is announced even when the columns were given by number, so the count depends on
    // the header alone.
    EXPECT_EQ(notices.size(), header ? 1u : 0u) << text;
  }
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
    // Without the reserve, growth would move the strings, and views of short ones, whose
    // characters lie inside the string object itself, would dangle.
    texts.reserve(20000);
    for (int i = 0; i < 20000; ++i) {
      std::string label;
      // The five kinds overlap on purpose: a number below 3000 can come from the first three
      // cases, and must get the same id whichever one made it. "0" + "7" gives "07", which has to
      // stay apart from "7".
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
      // The next free number is the size before the insertion. If the label is already there,
      // emplace changes nothing and returns the old entry, so first->second is the expected id in
      // both cases and second tells whether the label is new.
      const auto expected = reference.emplace(label, reference.size());
      bool isNew = false;
      EXPECT_EQ(table.intern(texts.back(), isNew), expected.first->second) << label;
      EXPECT_EQ(isNew, expected.second) << label;
    }
    EXPECT_EQ(table.size(), reference.size());
    // Looks everything up again after the last insertion, so an id that was lost or changed while
    // the table grew shows here.
    for (const auto& entry : reference)
      EXPECT_EQ(table.find(entry.first), entry.second) << entry.first;
    // Neither text can have been added: no case makes the word, and the number is above the
    // largest one drawn, which stays below 100000000000.
    EXPECT_EQ(table.find("never"), LabelTable::NONE);
    EXPECT_EQ(table.find("99999999999999"), LabelTable::NONE);
  }
}

// The text index through many growths, with texts that share prefixes and
// lengths, against a std::map; absent texts stay absent.
TEST(LabelTable, TextIndexAgreesWithAPlainMap) {
  std::mt19937 random(11);
  std::vector<std::string> texts;
  texts.reserve(60000);
  std::map<std::string, std::uint32_t> reference;
  TextIndex index;
  // Gives the index the text that belongs to a number. It is passed with every call, so the texts
  // stay in this vector, and a number is valid only while it is a position in it.
  auto textOf = [&texts](std::uint32_t i) { return std::string_view(texts[i]); };
  for (int i = 0; i < 60000; ++i) {
    // One text in three is a single letter repeated one to three times, nine texts in all, so
    // these come up again and again; the others share the prefix "label-" and mostly the same
    // length.
    std::string text = random() % 3 == 0 ? std::string(1 + random() % 3, "abc"[random() % 3])
                                         : "label-" + std::to_string(random() % 40000);
    const auto next = static_cast<std::uint32_t>(texts.size());
    const auto expected = reference.emplace(text, next);
    // The number is handed over before its text is stored. A new text must therefore be pushed at
    // once, at exactly position next, or a later lookup would ask textOf for an element that does
    // not exist.
    const std::uint32_t found = index.findOrAdd(text, next, textOf);
    if (expected.second) {
      EXPECT_EQ(found, TextIndex::NONE) << text;
      texts.push_back(text);
    } else {
      EXPECT_EQ(found, expected.first->second) << text;
    }
  }
  for (const auto& [text, number] : reference)
    EXPECT_EQ(index.find(text, textOf), number) << text;
  // Near misses: one past the largest number drawn, the bare prefix, one letter more than the
  // longest repeat, a letter that is not used, and the empty text.
  for (const char* absent : {"", "label-40000", "label-", "aaaa", "d"})
    EXPECT_EQ(index.find(absent, textOf), TextIndex::NONE) << absent;
}

// Only the form std::to_string would write counts as a number, so that two different labels cannot
// share one value. The result -1 is free to mean "not a number" because signed texts are refused.
// Eighteen digits always fit into a signed 64-bit value.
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

// Edge lists read in parts on several threads against the same text read in
// one pass: the labels, their order, the edges and their order, the notice,
// and for a refused text the one message, whatever the thread count and
// however small the parts.

// What a read gives, in a form that compares whole.
struct Outcome {
  std::vector<std::string> labels;
  // Node ids in edge order, so a different numbering of the nodes shows even where the labels
  // agree.
  std::vector<std::pair<unsigned, unsigned>> edges;
  std::vector<std::string> notices;
  // Empty for an accepted text. After a refusal labels and edges are empty, since they are filled
  // only once the read has returned; notices given before it stay and are compared too.
  std::string error;

  bool operator==(const Outcome& other) const {
    return labels == other.labels && edges == other.edges && notices == other.notices &&
           error == other.error;
  }
};

// Used by GoogleTest when a comparison fails. It prints counts and the error instead of the
// contents, which can run to thousands of entries.
std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  out << outcome.labels.size() << " labels, " << outcome.edges.size() << " edges, "
      << outcome.notices.size() << " notices";
  if (!outcome.error.empty())
    out << ", error [" << outcome.error << "]";
  return out;
}

// Reads the text with the given thread count and part size and packs the result, or the refusal,
// into one value. The options come by value, so the part size and the callback set here do not
// reach the caller's copy.
Outcome readWith(const std::string& text, unsigned threads, std::size_t partBytes,
                 ReadOptions options) {
  setBulkThreads(threads);
  Outcome outcome;
  options.partBytes = partBytes;
  options.notice = [&outcome](const std::string& notice) { outcome.notices.push_back(notice); };
  try {
    GraphInput read = readEdgeList(
        std::make_shared<const InputBuffer>(InputBuffer::fromString(text, "g.txt")), options);
    // Labels may still be held as numbers, and reading them in that state throws, so they are
    // spelled before the loop. For labels already held as texts the call changes nothing.
    read.labels.spell();
    const GraphInput& g = read;
    for (const std::string_view label : g.labels)
      outcome.labels.emplace_back(label);
    for (const edge e : g.graph->edges()) {
      const auto& ends = g.graph->ends(e);
      outcome.edges.emplace_back(ends.first.id, ends.second.id);
    }
  } catch (const InputError& error) {
    outcome.error = error.what();
  }
  // Runs after a refusal too, because the InputError is caught above, and puts the count back
  // before the next read.
  setBulkThreads(0);
  return outcome;
}

// A random edge list: either layout, a header or none, an index column,
// weights, comments, blank lines, CR line ends, lone nodes, numbers dense
// and sparse, leading zeros, text, quoted fields, and now and then one line
// that is refused.
struct RandomEdgeList {
  std::string text;
  // Belongs to this text: the header mode, the columns and the limit are drawn together with the
  // rows and must be used for every read that is compared.
  ReadOptions options;
};

RandomEdgeList randomEdgeList(std::mt19937& random) {
  auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
  const bool commas = chance(50);
  // An index column is written only with commas, and the reader is then told to take columns 2 and
  // 3.
  const bool index = commas && chance(30);
  const bool weight = chance(40);
  const std::string eol = chance(20) ? "\r\n" : "\n";
  std::vector<std::string> pool;
  const int labels = 5 + static_cast<int>(random() % 300);
  for (int i = 0; i < labels; ++i) {
    // Two cases of six draw small numbers, the others one kind each. Few values for each kind make
    // the same label turn up in different parts, where it has to end as one node.
    switch (random() % 6) {
    case 0:
    case 1:
      pool.push_back(std::to_string(random() % 400)); // the dense array
      break;
    case 2:
      pool.push_back(std::to_string(1000000000ull + random())); // past it
      break;
    case 3:
      pool.push_back("0" + std::to_string(random() % 50)); // a leading zero is text
      break;
    // The length 2 is needed because a string built from the bare literal would end at the NUL
    // byte.
    case 4:
      // Now and then with a NUL byte, which every read refuses alike.
      pool.push_back((chance(2) ? std::string("n\0", 2) : "n") + std::to_string(random() % 200));
      break;
    default:
      // With commas the label holds a blank, a comma and quotes, so field() has to quote and
      // double them. A whitespace list cannot carry such a label, so it gets a non-ASCII one
      // without blanks.
      pool.push_back(commas ? "q \"" + std::to_string(random() % 30) + "\", r"
                            : "\xC3\xA9" + std::to_string(random() % 30));
    }
  }
  // Quotes are written only in the comma layout; a label with a comma, a quote or a blank needs
  // them there, and one plain label in ten gets them anyway.
  auto field = [&](const std::string& label) {
    if (!commas)
      return label;
    if (label.find_first_of(",\" ") == std::string::npos && !chance(10))
      return label;
    std::string quoted = "\"";
    for (const char c : label)
      quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
  };
  const char* separator = commas ? "," : (chance(50) ? " " : "\t");

  RandomEdgeList list;
  if (chance(5))
    list.text += "\xEF\xBB\xBF";
  if (chance(30))
    list.text += "# a comment before the header" + eol;
  const bool header = chance(50);
  if (header) {
    list.text += std::string(index ? "," : "") + "source" + separator + "target" +
                 (weight ? std::string(separator) + "weight" : "") + eol;
  } else if (chance(30)) {
    // Otherwise the mode stays at its default, and the reader has to judge a random first row
    // itself.
    list.options.header = HeaderRow::NO;
  }
  if (index)
    list.options.columns = {"2", "3"};
  const int rows = 1 + static_cast<int>(random() % 1500);
  // A refused line, once in a while, anywhere.
  const int refused = chance(40) ? static_cast<int>(random() % rows) : -1;
  for (int row = 0; row < rows; ++row) {
    if (row == refused) {
      static const char* const foreign[] = {"<graphml>", "a -> b", "*Vertices 3", "graph [", "}"};
      // These two go wrong only where quotes count: a field that is not closed, and text after a
      // closing quote. They are therefore used in comma tables alone.
      const char* const csvOnly[] = {"\"open, b", "\"a\"x, b"};
      list.text += (commas && chance(50)) ? csvOnly[random() % 2] : foreign[random() % 5];
      list.text += eol;
      continue;
    }
    // One row in twenty each is blank, a comment or a lone node; the other seventeen are edges.
    // Rows that add no edge shift the line numbers, which the parts have to add up correctly for
    // messages.
    switch (random() % 20) {
    case 0:
      list.text += eol; // blank
      continue;
    case 1:
      list.text += (chance(50) ? "# " : "% ") + std::to_string(row) + eol;
      continue;
    case 2:
      // With an index the row still has its number in front, so the label is in column 2 and
      // column 3 is absent, which declares a node without an edge.
      list.text += (index ? std::to_string(row) + separator : std::string()) +
                   field(pool[random() % pool.size()]) + eol; // a node alone
      continue;
    default:
      break;
    }
    list.text += (index ? std::to_string(row) + separator : std::string()) +
                 field(pool[random() % pool.size()]) + separator +
                 field(pool[random() % pool.size()]) +
                 (weight ? std::string(separator) + std::to_string(random() % 9) : "") + eol;
  }
  // Limits from 1 to 400 are often exceeded by up to 1500 rows, so refusals by a limit are
  // compared as well as refusals by a bad line.
  if (chance(20))
    list.options.maxElements = 1 + random() % 400;
  return list;
}

TEST(EdgeListParts, EveryThreadCountReadsWhatOnePassReads) {
  std::size_t refused = 0, parallel = 0;
  for (std::uint32_t seed = 1; seed <= 150; ++seed) {
    std::mt19937 random(seed);
    const RandomEdgeList list = randomEdgeList(random);
    // One thread gives the reference. It is itself checked only by the earlier tests, so this test
    // shows agreement and not correctness.
    const Outcome expected = readWith(list.text, 1, 1, list.options);
    refused += !expected.error.empty();
    for (const unsigned threads : {2u, 7u}) {
      // Parts from a few lines each up to one for the whole text.
      for (const std::size_t partBytes :
           {std::size_t{1}, std::size_t{1} + random() % 200, std::size_t{1} + random() % 4000}) {
        // Counts the reads whose text is at least two parts long. There are 150 x 2 x 3 = 900
        // reads, and the 300 with parts of one byte always count, so the demand for more than 500
        // also needs the larger sizes to split often.
        parallel += list.text.size() / partBytes >= 2;
        EXPECT_EQ(readWith(list.text, threads, partBytes, list.options), expected)
            << "seed " << seed << ", " << threads << " threads, parts of " << partBytes
            << " bytes:\n"
            << list.text;
      }
    }
  }
  // The generator reaches both outcomes, and the parts are really split.
  EXPECT_GT(refused, 20u);
  EXPECT_GT(parallel, 500u);
}

// Labels that are all numbers, held as numbers while asked to: the same
// labels once spelled as a read that holds texts, and the list refuses to be
// read before; with one label that is not a number, texts as usual.
TEST(EdgeListParts, NumbersHeldAsNumbersSpellAsTheirTexts) {
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    std::string text;
    const int rows = 2000 + static_cast<int>(random() % 2000);
    // Every fourth round, 3, 7, 11 and so on, adds a single label that is not a number, at the
    // very end of the text, when all the other labels could already have been held as numbers.
    const bool oneText = round % 4 == 3;
    for (int row = 0; row < rows; ++row) {
      text += std::to_string(random() % 5000);
      // About one row in ten has one label only. In odd rounds the second end is drawn from 50
      // numbers instead of 5000, so a few nodes collect many edges.
      if (random() % 10 != 0)
        text += " " + std::to_string(random() % (round % 2 == 0 ? 5000 : 50));
      text += "\n";
    }
    if (oneText)
      text += "7 x" + std::to_string(round) + "\n";
    ReadOptions options;
    // The reference is read before numericLabels is set and so holds texts from the start.
    const Outcome expected = readWith(text, 1, 1, options);
    ASSERT_TRUE(expected.error.empty()) << expected.error;
    options.numericLabels = true;
    EXPECT_EQ(readWith(text, 7, 1 + random() % 4000, options), expected) << "round " << round;

    // readWith spells the labels before it returns, so the state in which they are held as numbers
    // has to be looked at in a read of its own.
    setBulkThreads(7);
    options.partBytes = 4096;
    GraphInput g = readEdgeList(
        std::make_shared<const InputBuffer>(InputBuffer::fromString(text, "g.txt")), options);
    // Put back before the checks, because a failing ASSERT leaves the test at once.
    setBulkThreads(0);
    // One text label among thousands of numbers is enough to make the whole list hold texts.
    EXPECT_EQ(g.labels.holdsNumbers(), !oneText) << "round " << round;
    // The size is known before the labels are spelled; only their texts are not available yet.
    EXPECT_EQ(g.labels.size(), expected.labels.size());
    if (g.labels.holdsNumbers()) {
      EXPECT_THROW(g.labels[0], std::logic_error);
    }
    g.labels.spell();
    EXPECT_FALSE(g.labels.holdsNumbers());
    // Ends the test on different sizes, since the loop indexes both lists with the same i.
    ASSERT_EQ(g.labels.size(), expected.labels.size());
    for (std::size_t i = 0; i < expected.labels.size(); ++i)
      ASSERT_EQ(g.labels[i], expected.labels[i]) << "round " << round << ", label " << i;
  }
}

// Progress from parts: on the calling thread, never back, never past the
// total, and the total at the end; also when a refused row makes one pass
// read the text again after the parts told their progress.
TEST(EdgeListParts, ReportProgressOnTheCallingThread) {
  std::string text;
  for (int i = 0; i < 100000; ++i)
    text += std::to_string(i % 1000) + " " + std::to_string(i % 777) + "\n";
  for (const bool refused : {false, true}) {
    ReadOptions options;
    options.progressStep = 4096;
    // The text is 774810 bytes long, so parts of 64 KiB make about twelve, enough for several
    // threads to work while the caller reports.
    options.partBytes = 64 << 10;
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::size_t> calls;
    options.progress = [&](std::size_t done, std::size_t total) {
      EXPECT_EQ(std::this_thread::get_id(), caller);
      EXPECT_LE(done, total);
      // The check lets the first call through and then compares with the one before. calls.back()
      // in the message is evaluated only on failure, which cannot happen while calls is empty.
      EXPECT_TRUE(calls.empty() || done >= calls.back()) << done << " after " << calls.back();
      calls.push_back(done);
    };
    setBulkThreads(7);
    // The refused row is the last one, so earlier parts may have reported most of the text before
    // the second pass starts. Its progress must not fall behind what was already told.
    const std::string input = refused ? text + "<a>\n" : text;
    try {
      const GraphInput g = readEdgeList(
          std::make_shared<const InputBuffer>(InputBuffer::fromString(input, "g.txt")), options);
      // Reached only when the read returned, so it fails if the refused text was accepted; the
      // check in the handler does the same for the good text.
      EXPECT_FALSE(refused);
      EXPECT_EQ(g.graph->numberOfEdges(), 100000u);
      EXPECT_EQ(calls.back(), input.size());
    } catch (const InputError& error) {
      EXPECT_TRUE(refused) << error.what();
    }
    setBulkThreads(0);
    EXPECT_GE(calls.size(), 2u);
  }
}

// A row refused in a later part is not reported while an earlier part holds
// a refused row, nor while the rows before it pass a limit.
TEST(EdgeListParts, TheFirstPlaceInTheFileIsReported) {
  // 400 rows forming a chain: row i joins i and i + 1, which gives 401 nodes and 400 edges.
  std::string rows;
  for (int i = 0; i < 400; ++i)
    rows += std::to_string(i) + " " + std::to_string(i + 1) + "\n";
  const struct {
    std::string text;
    std::uint64_t maxElements;
    const char* message;
  } cases[] = {
      {rows + "<a>\n" + rows + "*Vertices 2\n" + rows, MAX_GRAPH_ELEMENTS,
       "g.txt:401: this line is not an edge list's (an XML tag: \"<a>\"); if the file is in "
       "another format, name it with --input-format, e.g. --input-format graphml"},
      {rows + rows + "<a>\n", 100, "g.txt:100: more than 100 nodes"},
      {rows + "x\n" + rows + "<a>\n", 401, "g.txt:401: more than 401 nodes"},
      {rows + rows + "<a>\n", 500, "g.txt:501: more than 500 edges"},
  };
  for (const auto& c : cases) {
    ReadOptions options;
    options.maxElements = c.maxElements;
    // Parts of 64 bytes hold only a few rows, so no single part reaches these limits by itself;
    // the counts must be added up in file order. One thread is included to show that the message
    // is the same without parts.
    for (const unsigned threads : {1u, 2u, 7u})
      EXPECT_EQ(readWith(c.text, threads, 64, options).error, c.message) << threads << " threads";
  }
}

} // namespace
