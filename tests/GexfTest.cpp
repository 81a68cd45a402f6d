// GEXF reading and writing: the files networkx writes, every version's
// namespace, directions, attributes and labels, the refusals with their
// positions, the writer's round trip, and networkx reading what it writes.
#include <yelmora/io/Formats.h>
#include <yelmora/io/GraphMLReader.h>
#include <yelmora/io/OutputSink.h>
#include <yelmora/io/ResultWriter.h>

#include "support/ReaderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace ymr;
using namespace ymr::io;

using test::fixture;

// Texts are read under the name g.gexf, which is why the expected errors begin with it. Inside
// this namespace the name hides the read of unistd.h, as write below hides the system's write,
// while close and access remain the system calls.
const test::TextReader read("gexf", "g.gexf");
// Brings in graphs that did not start as GEXF, so that the writer is tested on more than what its
// own reader produces.
const test::TextReader readGraphMLText(readGraphML, "g.graphml");

// Labels (id=label where they differ), then the edges by label, "->" where
// directed.
std::string describe(const GraphInput& g) {
  // Edges appear in file order, with "-" for undirected ones. "1=one;2; | one->2 2-one" is a node
  // 1 labelled one, a node 2 without a label of its own, and two edges.
  return test::describe(g, {true, "->", false});
}

std::string describeAttributes(const GraphInput& g) {
  return test::describeAttributes(g, test::KeyShown::BY_NAME);
}

// Writes the graph with one value per node, in node order, and returns the text. The format must
// be a name that findOutputFormat knows, because its result is dereferenced unchecked.
std::string write(const GraphInput& g, const char* format, std::vector<double> values = {},
                  const std::string& algorithm = "Measure") {
  // An empty list stands for default values: node 0 gets 0.25, node 1 gets 1.25 and so on. They
  // differ from node to node, so swapped values would be noticed, and a quarter is exact in
  // binary, so they print without rounding digits.
  if (values.empty())
    for (std::size_t i = 0; i < g.labels.size(); ++i)
      values.push_back(static_cast<double>(i) + 0.25);
  StringSink sink;
  writeResult(sink, *findOutputFormat(format), g, values, algorithm);
  return sink.text;
}

TEST(GexfReader, ReadsWhatNetworkxWrites) {
  const GraphInput names = read(fixture("networkx/names.gexf"));
  EXPECT_EQ(names.labels.size(), 20u);
  // The literal is split because "d" is a hex digit: written in one piece, \xB3d would be read as
  // a single escape.
  EXPECT_EQ(names.labels[3], "\xC5\x81\xC3\xB3"
                             "d\xC5\xBA");
  EXPECT_FALSE(names.directed);

  const GraphInput g = read(fixture("gexf/networkx-attributes.gexf"));
  // Node ids stay next to the labels, but the edges are shown by label, so this line also checks
  // that the ends were resolved to the right nodes.
  EXPECT_EQ(describe(g), "a=Alpha;b=Beta;c=Gamma; | Alpha->Beta Beta->Gamma Gamma->Alpha");
  // Keys "0" to "2" are declared attributes, while label and weight appear under their own names.
  // Values are kept as text, so the weight stays "1.0" and is not printed anew as a number.
  EXPECT_EQ(describeAttributes(g), "key 2 for=edge name=colour type=string\n"
                                   "key 0 for=node name=size type=long\n"
                                   "key 1 for=node name=kind type=string\n"
                                   "key label for=node name=label type=string\n"
                                   "key weight for=edge name=weight type=double\n"
                                   "node 0: label=[Alpha] size=[3] kind=[hub]\n"
                                   "node 1: label=[Beta] size=[1] kind=[leaf]\n"
                                   "node 2: label=[Gamma] size=[2] kind=[leaf]\n"
                                   "edge 0: weight=[2.5] colour=[red]\n"
                                   "edge 1: weight=[1.0] colour=[blue]\n"
                                   "edge 2: weight=[0.5] colour=[red]\n");
}

TEST(GexfReader, ReadsEveryVersionAndItsDirections) {
  // Three edges cover the ways to a direction: the first has no type and takes the graph's
  // default, the second is mutual, which is read as undirected, and the third is directed whatever
  // the default says.
  const std::string body =
      "<graph defaultedgetype='DEFAULT'><attributes class='node'><attribute id='0' title='x' "
      "type='integer'><default>7</default></attribute></attributes><nodes><node id='1' "
      "label='one'><attvalues><attvalue for='0' value='5'/></attvalues></node><node id='2'/>"
      "</nodes><edges><edge source='1' target='2'/><edge source='2' target='1' type='mutual'/>"
      "<edge source='1' target='1' type='directed'/></edges></graph></gexf>";
  // Puts the root in front of the shared body and fills in the default edge type. The search is
  // case-sensitive, so it finds the capital placeholder and not "defaultedgetype" or "<default>".
  // The 7 is the length of that placeholder.
  auto with = [&](const std::string& root, const std::string& type) {
    std::string text = root + body;
    text.replace(text.find("DEFAULT"), 7, type);
    return text;
  };
  const struct {
    std::string root;
    std::string type;
    // Just the first edge varies between the cases: "one->2" for a directed default, "one-2" for
    // undirected and for mutual. The other two edges carry a type of their own and stay the same.
    std::string graph;
  } cases[] = {
      {"<gexf xmlns='http://www.gexf.net/1.1draft' version='1.1'>", "undirected",
       "1=one;2; | one-2 2-one one->one"},
      {"<gexf xmlns='http://www.gexf.net/1.2draft' version='1.2'>", "directed",
       "1=one;2; | one->2 2-one one->one"},
      {"<gexf xmlns='http://gexf.net/1.3' version='1.3'>", "mutual",
       "1=one;2; | one-2 2-one one->one"},
      {"<gexf>", "undirected", "1=one;2; | one-2 2-one one->one"},
  };
  for (const auto& c : cases) {
    const GraphInput g = read(with(c.root, c.type));
    EXPECT_EQ(describe(g), c.graph) << c.root;
    // The attributes must not depend on the version. Node 2 has neither a label nor an attvalue,
    // so it gets no line: the default of 7 stays with the key and is not copied to the nodes that
    // lack a value.
    EXPECT_EQ(describeAttributes(g), "key 0 for=node name=x type=integer default=7\n"
                                     "key label for=node name=label type=string\n"
                                     "node 0: label=[one] x=[5]\n")
        << c.root;
  }
  // A prefixed root, and no defaultedgetype: undirected, as GEXF says.
  std::string prefixed = "<g:gexf xmlns:g='http://gexf.net/1.3'><g:graph><g:nodes><g:node id='a'/>"
                         "</g:nodes><g:edges><g:edge source='a' target='a'/></g:edges></g:graph>"
                         "</g:gexf>";
  // The elements are known by namespace and local name, so the g: prefix makes no difference.
  EXPECT_EQ(describe(read(prefixed)), "a; | a-a");
  // Elements of other namespaces (viz) and unknown ones are skipped; GEXF
  // 1.0's attvalue names its attribute with `id`.
  EXPECT_EQ(
      describeAttributes(
          read("<gexf xmlns='http://www.gexf.net/1.2draft' xmlns:viz='http://www.gexf.net/1.2draft/"
               "viz'><graph><attributes class='graph'><attribute id='0' title='g'/></attributes>"
               "<nodes><node id='a'><viz:color r='1' g='2' b='3'/><attvalues><attvalue id='0' "
               "value='v'/></attvalues><spells/></node></nodes></graph></gexf>")),
      "key 0 for=node name= type=\nnode 0: =[v]\n");
}

// Lines and columns count from 1 and mostly point at the "<" of the offending element. In
// "<gexf><graph><attributes" the first two tags take 13 characters, so the error is at 1:14. A bad
// character reference is reported where it stands: its "&" follows 31 characters, hence 1:32. An
// empty <spells/> is read without complaint in the test above, so the refusal here is at the
// <spell> inside, 2:9.
TEST(GexfReader, RefusesWithLineAndColumn) {
  const struct {
    const char* text;
    // Just the start of the expected message, which lets a row leave out the advice or detail that
    // may follow.
    const char* message;
  } cases[] = {
      {"<graphml/>", "g.gexf:1:1: not a GEXF document (the root element is <graphml>, not <gexf>)"},
      {"<gexf xmlns='urn:x'/>", "g.gexf:1:1: not a GEXF document (the root <gexf> is in the "
                                "namespace \"urn:x\")"},
      {"<gexf>\n</gexf>", "g.gexf:1:1: no <graph> element"},
      {"<gexf><graph/>\n<graph/></gexf>", "g.gexf:2:1: more than one <graph>"},
      {"<gexf><graph><nodes>\n  <node/></nodes></graph></gexf>",
       "g.gexf:2:3: <node> without an id"},
      {"<gexf><graph><nodes><node id='a'/>\n<node id='a'/></nodes></graph></gexf>",
       "g.gexf:2:1: duplicate node id \"a\""},
      {"<gexf><graph><nodes><node id='a'>\n<nodes/></node></nodes></graph></gexf>",
       "g.gexf:2:1: nested nodes are not supported (a hierarchical graph)"},
      {"<gexf><graph><nodes><node id='a'/></nodes><edges>\n<edge source='a' target='b'/>"
       "</edges></graph></gexf>",
       "g.gexf:2:1: <edge> target \"b\" is not a declared node"},
      {"<gexf><graph><edges>\n<edge target='b'/></edges></graph></gexf>",
       "g.gexf:2:1: <edge> without a source"},
      {"<gexf>\n<graph defaultedgetype='both'/></gexf>",
       "g.gexf:2:1: <graph> defaultedgetype \"both\" is none of directed, undirected, mutual"},
      {"<gexf><graph><nodes><node id='a'/></nodes><edges>\n<edge source='a' target='a' "
       "type='x'/></edges></graph></gexf>",
       "g.gexf:2:1: <edge> type \"x\" is none of directed, undirected, mutual"},
      {"<gexf><graph><attributes class='node'><attribute id='0'/>\n<attribute id='0'/>"
       "</attributes></graph></gexf>",
       "g.gexf:2:1: duplicate node attribute id \"0\""},
      {"<gexf><graph><nodes><node id='a'><attvalues>\n<attvalue value='1'/></attvalues></node>"
       "</nodes></graph></gexf>",
       "g.gexf:2:1: <attvalue> without a for"},
      {"<gexf><graph><nodes><node id='a&#0;'/></nodes></graph></gexf>",
       "g.gexf:1:32: malformed GEXF: reference to invalid character number"},
      // Dynamic graphs: the union of all times would be read as one graph.
      {"<gexf>\n<graph mode='dynamic'/></gexf>",
       "g.gexf:2:1: a dynamic graph (<graph mode=\"dynamic\"> with times) is not supported"},
      {"<gexf><graph><nodes><node id='a'/>\n<node id='b' start='2'/></nodes></graph></gexf>",
       "g.gexf:2:1: a dynamic graph (<node> start with times)"},
      {"<gexf><graph><nodes><node id='a'/></nodes><edges>\n<edge source='a' target='a' "
       "end='3'/></edges></graph></gexf>",
       "g.gexf:2:1: a dynamic graph (<edge> end with times)"},
      {"<gexf><graph><nodes><node id='a'>\n<spells><spell start='1'/></spells></node></nodes>"
       "</graph></gexf>",
       "g.gexf:2:9: a dynamic graph (<spell> with times)"},
      {"<gexf><graph><attributes class='node' mode='dynamic'><attribute id='0'/>\n"
       "</attributes></graph></gexf>",
       "g.gexf:1:14: a dynamic graph (<attributes mode=\"dynamic\"> with times)"},
      {"<gexf><graph><attributes class='node'><attribute id='0'/></attributes><nodes>"
       "<node id='a'><attvalues>\n<attvalue for='0' value='1' start='1'/></attvalues></node>"
       "</nodes></graph></gexf>",
       "g.gexf:2:1: a dynamic graph (<attvalue> start with times)"},
      {"<!DOCTYPE gexf [<!ENTITY a 'b'>]><gexf/>",
       "g.gexf:1:28: malformed GEXF: entity declarations are not supported (<!ENTITY a>)"},
  };
  // rfind with position 0 looks for a match at the very start and nowhere else, so a result of 0
  // means that the error begins with the expected text.
  for (const auto& c : cases)
    EXPECT_EQ(std::string(read.errorOf(c.text)).rfind(c.message, 0), 0u)
        << read.errorOf(c.text) << "\n  expected: " << c.message;
  ReadOptions small;
  small.maxElements = 1;
  EXPECT_EQ(read.errorOf(
                "<gexf><graph><nodes><node id='a'/>\n<node id='b'/></nodes></graph></gexf>", small),
            "g.gexf:2:1: more than 1 nodes");
}

TEST(GexfReader, TakesTheLabelAttributeAsAsked) {
  const std::string text = fixture("gexf/networkx-attributes.gexf");
  // An empty name keeps the default, which is the label attribute, and "id" asks for the ids. The
  // sizes 3, 1 and 2 are unique and can serve as labels. The kinds are hub, leaf and leaf, so two
  // nodes would share a label, and the reader goes back to the ids.
  const struct {
    const char* attribute;
    const char* graph;
    bool warned;
  } cases[] = {
      {"", "a=Alpha;b=Beta;c=Gamma; | Alpha->Beta Beta->Gamma Gamma->Alpha", false},
      {"size", "a=3;b=1;c=2; | 3->1 1->2 2->3", false},
      {"id", "a;b;c; | a->b b->c c->a", false},
      // Not unique: the ids, with a warning.
      {"kind", "a;b;c; | a->b b->c c->a", true},
  };
  for (const auto& c : cases) {
    ReadOptions options;
    options.labelAttribute = c.attribute;
    // Declared inside the loop so that a warning in one case cannot carry over to the next. The
    // callback below holds a reference to it.
    bool warned = false;
    options.warning = [&](const std::string&) { warned = true; };
    EXPECT_EQ(describe(read(text, options)), c.graph) << c.attribute;
    EXPECT_EQ(warned, c.warned) << c.attribute;
  }
  // There is an attribute called colour in the file, but it belongs to edges. The lookup has to be
  // limited to node attributes, and the error lists those that could be chosen.
  ReadOptions unknown;
  unknown.labelAttribute = "colour";
  EXPECT_EQ(read.errorOf(text, unknown),
            "g.gexf:6:3: no node attribute \"colour\" to take the labels "
            "from (node attributes: size, kind, label)");
}

TEST(GexfFormat, IsFoundByItsContent) {
  auto detected = [](const std::string& text) {
    // The name "x" has no extension, so the result comes from the content alone.
    const InputBuffer input = InputBuffer::fromString(text, "x");
    return std::string(detectInputFormat(input, "x").name);
  };
  EXPECT_EQ(detected(fixture("gexf/networkx-attributes.gexf")), "gexf");
  // A byte-order mark and a comment before the root must be skipped, and a root with neither XML
  // declaration nor namespace is still enough.
  EXPECT_EQ(detected("\xEF\xBB\xBF<!-- c -->\n<gexf version='1.3'/>"), "gexf");
  // The word gexf without an angle bracket is an ordinary label.
  EXPECT_EQ(detected("gexf graph\ngexf node\n"), "edgelist");
}

TEST(GexfWriter, WritesWhatItsReaderReadsBack) {
  const struct {
    const char* file;
    const char* format;
  } cases[] = {
      {"gexf/networkx-attributes.gexf", "gexf"},
      {"networkx/multi.gexf", "gexf"},
      {"graphml/igraph-label.graphml", "graphml"},
      {"graphml/graph-tool-label.graphml", "graphml"},
  };
  for (const auto& c : cases) {
    // Each file is read by the reader of its own format, then written as GEXF and read again. The
    // first graph is the reference for the second, so no expected text has to be kept for the
    // files.
    const GraphInput g = test::TextReader(c.format, c.file)(fixture(c.file));
    const std::string written = write(g, "gexf");
    const GraphInput back = read(written);
    EXPECT_EQ(describe(back), describe(g)) << c.file << "\n" << written;
    // Every node attribute comes back with its values, and the measure's.
    ASSERT_TRUE(back.attributes);
    // A reference into back, which has to outlive it.
    const GraphAttributes& a = *back.attributes;
    // The number of keys stands for "not found". The ASSERT_LT after the search then leaves the
    // test before keys[measure] could reach past the end.
    std::size_t measure = a.keys.size();
    for (std::size_t k = 0; k < a.keys.size(); ++k)
      if (a.keys[k].name == "Measure")
        measure = k;
    ASSERT_LT(measure, a.keys.size()) << c.file;
    EXPECT_EQ(a.keys[measure].type, "double");
    for (std::size_t i = 0; i < back.labels.size(); ++i) {
      // Stays empty if the node has no value for the measure, which then fails the comparison
      // below.
      std::string value;
      // The values of all nodes lie in one array, and nodeBegin says where each node's part
      // starts. Node i owns the positions from nodeBegin[i] up to, but not including, nodeBegin[i
      // + 1], so nodeBegin needs one entry more than there are nodes.
      for (std::uint64_t v = a.nodeBegin[i]; v < a.nodeBegin[i + 1]; ++v)
        if (a.nodeValues[v].key == measure)
          value = std::string(a.nodeValues[v].value);
      // Matches the defaults that write() fills in: node 2 was given 2.25 and must come back as
      // exactly "2.25".
      EXPECT_EQ(value, std::to_string(i) + ".25") << c.file;
    }
  }
  // Attributes and edge weights survive GraphML to GEXF.
  const GraphInput g = readGraphMLText(fixture("graphml/graph-tool-label.graphml"));
  // The measure is declared as an attribute with id 0, while label and weight come back as keys of
  // their own. A weight written "0" or "1" stays so, although its type is double.
  EXPECT_EQ(describeAttributes(read(write(g, "gexf"))),
            "key 0 for=node name=Measure type=double\n"
            "key label for=node name=label type=string\n"
            "key weight for=edge name=weight type=double\n"
            "node 0: label=[north] Measure=[0.25]\n"
            "node 1: label=[south] Measure=[1.25]\n"
            "node 2: label=[east] Measure=[2.25]\n"
            "node 3: label=[west] Measure=[3.25]\n"
            "edge 0: weight=[0]\nedge 1: weight=[0.5]\nedge 2: weight=[1]\nedge 3: weight=[1.5]\n");
}

TEST(GexfWriter, WritesMixedDirectionsAndTheSpecialValues) {
  const GraphInput g = readGraphMLText(
      "<graphml><graph edgedefault='undirected'><node id='a'/><node id='b'/><node id='c'/>"
      "<edge source='a' target='b' directed='true'/><edge source='b' target='c'/></graph>"
      "</graphml>");
  const double inf = std::numeric_limits<double>::infinity();
  // One value per node: a is not a number, b is positive and c is negative infinity.
  const std::string written = write(g, "gexf", {std::nan(""), inf, -inf});
  // The graph's default is undirected and one edge overrides it, so the writer must keep a
  // direction per edge and not one for the whole graph.
  EXPECT_EQ(describe(read(written)), "a;b;c; | a->b b-c");
  // The opening quote is part of each pattern, so "Infinity" cannot be found inside "-Infinity"
  // and the two are checked separately.
  for (const char* value : {"value=\"NaN\"", "value=\"Infinity\"", "value=\"-Infinity\""})
    EXPECT_NE(written.find(value), std::string::npos) << value;
}

TEST(GexfWriter, RefusesTextXmlCannotHoldBeforeWritingAnything) {
  const GraphInput g = read("<gexf><graph><nodes><node id='a' label='A'/></nodes></graph></gexf>");
  // Declared outside the try block so that its text can still be examined after the exception.
  StringSink sink;
  try {
    writeResult(sink, *findOutputFormat("gexf"), g, {1.0}, "M\x1B[2J");
    ADD_FAILURE() << "written";
  } catch (const OutputError& error) {
    // The message spells the control character out as \x1b, so the raw byte does not reach whoever
    // prints the error.
    EXPECT_EQ(std::string(error.what()), "the measure name \"M\\x1b[2J\" holds a control "
                                         "character, which XML cannot hold (gexf output)");
  }
  // The names have to be checked before the first byte goes out, otherwise a refused result would
  // leave half a document behind.
  EXPECT_EQ(sink.text, "");
}

// The script is passed to the shell in double quotes, so it must not contain double quotes, dollar
// signs, backquotes or stray backslashes; Python's single quotes are fine. The path is not quoted
// and must be free of spaces. Error output is merged into the result, so a Python traceback shows
// up in the failed comparison.
std::string runPython(const std::string& script, const std::string& path) {
  FILE* pipe = popen(("/usr/bin/python3 -c \"" + script + "\" " + path + " 2>&1").c_str(), "r");
  if (pipe == nullptr)
    return "popen failed";
  std::string output;
  char buffer[256];
  // fgets takes at most 255 characters at a time, so a longer line arrives in pieces, which the
  // appending joins again.
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    output += buffer;
  // Waits for Python to end. The exit status is not used, since a failed script already gives a
  // different output.
  pclose(pipe);
  return output;
}

// networkx reads what the writer wrote: the values, the labels, the input's
// attributes and weights.
TEST(GexfWriter, NetworkxReadsTheValuesAndTheAttributes) {
  // The file check comes first, so the shell is not started where there is no interpreter.
  if (access("/usr/bin/python3", X_OK) != 0 ||
      std::system("/usr/bin/python3 -c 'import networkx' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "/usr/bin/python3 with networkx is not installed";
  const GraphInput g = read(fixture("gexf/networkx-attributes.gexf"));
  // A writable array, because mkstemp replaces the six X characters in place with the name it has
  // chosen.
  char path[] = "/tmp/gexf-writer-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // mkstemp also opens the file. The descriptor is not needed, as the stream below opens the file
  // again by name.
  close(fd);
  {
    // The enclosing block matters: leaving it destroys the stream, which flushes and closes the
    // file before Python opens it.
    std::ofstream out(path, std::ios::binary);
    out << write(g, "gexf", {1.5, std::nan(""), -std::numeric_limits<double>::infinity()},
                 "Some Measure");
  }
  const std::string output =
      runPython("import networkx as nx, sys\n"
                "g = nx.read_gexf(sys.argv[1])\n"
                "print(type(g).__name__)\n"
                "for n, d in g.nodes(data=True): print(n, d['label'], d['size'], d['kind'], "
                "d['Some Measure'])\n"
                "for u, v, d in g.edges(data=True): print(u, v, d['weight'], d['colour'])\n",
                path);
  std::remove(path);
  // Python prints nan and -inf, not the NaN and -Infinity of the file, so networkx has taken the
  // measure as floats. DiGraph shows that the edges kept their directions, and a size of 3 without
  // a decimal point that the integer type survived.
  EXPECT_EQ(output, "DiGraph\n"
                    "a Alpha 3 hub 1.5\n"
                    "b Beta 1 leaf nan\n"
                    "c Gamma 2 leaf -inf\n"
                    "a b 2.5 red\n"
                    "b c 1.0 blue\n"
                    "c a 0.5 red\n");
}

} // namespace
