// The readers of the small text formats that detection now tells from edge
// lists (graph6, sparse6, DIMACS, LEDA, TGF, METIS, SIF, multiline adjacency
// lists, adjacency matrices, node-link and Cytoscape JSON): what each reads
// from the forms their writers use, and what each refuses, with the place.
// The tools' own files are in the format fixtures.
#include "support/ReaderTestSupport.h"

#include <yelmora/io/Formats.h>

#include <gtest/gtest.h>

namespace {

using namespace ymr;
using namespace ymr::io;

struct Case {
  const char* format;
  const char* text;
  const char* graph; ///< describe(): "label;label; | a-b ...", or the error
};

std::string outcome(const Case& c) {
  const test::TextReader read(c.format, "g");
  try {
    return test::describe(read(c.text));
  } catch (const InputError& error) {
    return error.what();
  }
}

TEST(LineFormats, ReadWhatTheirWritersWrite) {
  const Case cases[] = {
      // networkx to_graph6_bytes / to_sparse6_bytes of path_graph(5); a
      // sparse6 multigraph with a loop and a parallel edge.
      {"graph6", ">>graph6<<DhC\n", "0;1;2;3;4; | 0-1 1-2 2-3 3-4"},
      {"graph6", "DhC", "0;1;2;3;4; | 0-1 1-2 2-3 3-4"},
      {"graph6", ">>sparse6<<:DaYn\n", "0;1;2;3;4; | 0-1 1-2 2-3 3-4"},
      {"graph6", ":An\n", "0;1; | 0-1"},
      {"graph6", "DhC\nDhC\n", "g:2: a second graph; this command reads a file of one graph"},
      {"graph6", "Dh\n", "g:1: graph6 data of 1 bytes where 5 nodes take 2"},
      // igraph write_dimacs; the challenges' "p edge" with "e" lines.
      {"dimacs", "c created by igraph\np max 4 3\nn 1 s\nn 4 t\na 1 2 1\na 2 3 1\na 1 3 1\n",
       "1;2;3;4; | 1-2 2-3 1-3"},
      {"dimacs", "c x\np edge 3 1\ne 3 1\n", "1;2;3; | 3-1"},
      {"dimacs", "p edge 2 1\ne 1 3\n", "g:2: a node number outside 1..2"},
      {"dimacs", "e 1 2\n", "g:1: a e line before the problem line \"p ...\""},
      // igraph write_leda, named and not.
      {"leda",
       "LEDA.GRAPH\nstring\nvoid\n-2\n# Vertices\n3\n|{a}|\n|{b}|\n|{c}|\n# Edges\n2\n"
       "1 2 0 |{}|\n2 3 0 |{}|\n",
       "a;b;c; | a-b b-c"},
      {"leda", "LEDA.GRAPH\nvoid\nvoid\n-1\n2\n|{}|\n|{}|\n1\n2 1 0 |{}|\n", "1;2; | 2-1"},
      {"leda", "LEDA.GRAPH\nvoid\nvoid\n-2\n2\n|{}|\n|{}|\n2\n1 2 0 |{}|\n",
       "g:9: the file ends before its edges do"},
      // TGF: labels name the nodes where they are distinct, ids otherwise.
      {"tgf", "1 First node\n2 Second\n3\n#\n1 2 an edge\n2 3\n",
       "First node;Second;3; | First node-Second Second-3"},
      {"tgf", "1\n#\n1 2\n", "g:3: an edge to a node that no node line declares: 1 2"},
      // METIS: blank lines are nodes without neighbours; weights by the
      // head's format.
      {"metis", "% c\n4 1\n2\n1\n\n\n", "1;2;3;4; | 1-2"},
      {"metis", "3 2 1\n2 5 3 1\n1 5\n1 1\n", "1;2;3; | 1-2 1-3"},
      {"metis", "3 2\n2\n1\n\n",
       "g:4: the node lines list 2 edge ends where the head's 2 edges "
       "have 4"},
      // SIF: a source joined to each target; a line of one name is a node.
      {"sif", "a pp b c\nb pd c\nd\n", "a;b;c;d; | a-b a-c b-c"},
      {"sif", "New York\tpp\tBoston\n", "New York;Boston; | New York-Boston"},
      // networkx write_multiline_adjlist.
      {"multiline-adjlist", "# GMT x\n#\na 2\nb {}\nc {'weight': 1}\nb 1\nc {}\nc 0\nd 0\n",
       "a;b;c;d; | a-b a-c b-c"},
      {"multiline-adjlist", "a 2\nb {}\n", "g:2: the file ends 1 neighbour lines short"},
      // igraph write_adjacency, numpy savetxt: one edge per pair.
      {"adjmatrix", "0 1 0\n1 0 1\n0 1 1\n", "0;1;2; | 0-1 1-2 2-2"},
      {"adjmatrix",
       "0.000000000000000000e+00 1.000000000000000000e+00\n"
       "0.000000000000000000e+00 0.000000000000000000e+00\n",
       "0;1; | 0-1"},
      {"adjmatrix", "0 1\n1\n", "g:2: a row of 1 entries where the first has 2"},
      // pandas to_csv of networkx to_pandas_adjacency: the names label the nodes.
      {"adjmatrix", ",a,b,new york\na,0.0,1.0,0.0\nb,1.0,0.0,1.0\nnew york,0.0,1.0,0.0\n",
       "a;b;new york; | a-b b-new york"},
      {"adjmatrix", "\ta\tb\na\t0.0\t1.0\nb\t1.0\t0.0\n", "a;b; | a-b"},
      {"adjmatrix", ",a,b\nb,0,1\na,1,0\n", "g:2: row 1 is not named a, as the header's column is"},
      // node-link JSON with ids or with d3's indices, Cytoscape JSON in
      // networkx's form and Cytoscape.js's list of elements.
      {"json",
       "{\"directed\": false, \"nodes\": [{\"id\": 1}, {\"id\": \"b\"}], \"links\": [{\"source\": "
       "1, \"target\": \"b\"}, {\"source\": \"b\", \"target\": \"z\"}]}",
       "1;b;z; | 1-b b-z"},
      {"json",
       "{\"nodes\": [{\"name\": \"x\"}, {\"name\": \"y\"}], \"links\": [{\"source\": 0, "
       "\"target\": 1}]}",
       "x;y; | x-y"},
      {"json",
       "{\"elements\": {\"nodes\": [{\"data\": {\"id\": \"1\", \"name\": \"A\"}}, {\"data\": "
       "{\"id\": \"2\", \"name\": \"B\"}}], \"edges\": [{\"data\": {\"source\": \"1\", "
       "\"target\": \"2\"}}]}}",
       "A;B; | A-B"},
      {"json",
       "{\"elements\": [{\"group\": \"nodes\", \"data\": {\"id\": \"a\"}}, {\"data\": {\"id\": "
       "\"e\", \"source\": \"a\", \"target\": \"a\"}}]}",
       "a; | a-a"},
      {"json", "{\"nodes\": [{\"id\": 1}, {\"id\": 1}]}", "g: node \"1\" is declared twice"},
      {"json", "{\"nodes\": [\n{\"id\": 1},\n]}", "g:3: not valid JSON"},
      // A number past a double's range was thrown past the reader's errors.
      {"json", "{\"nodes\": [{\"id\": 1},\n{\"id\": 2e792}]}",
       "g:2: a number too large for a double"},
      {"json", "{\"graph\": {\"w\": -1e400}, \"nodes\": []}",
       "g:1: a number too large for a double"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(outcome(c), c.graph) << c.format << ": " << c.text;
}

// Each reader's content test claims its writers' text, and detection picks
// that reader, not the edge list.
TEST(LineFormats, DetectionNamesEachFormat) {
  const struct {
    const char* text;
    const char* format;
  } cases[] = {
      {">>graph6<<DhC\n", "graph6"},
      {":DaYn\n", "graph6"},
      {"c created by igraph\np max 4 3\na 1 2 1\n", "dimacs"},
      {"LEDA.GRAPH\nstring\nvoid\n-2\n", "leda"},
      {"1 a\n2 b\n#\n1 2\n", "tgf"},
      {"% g\n3 2\n2 3\n1\n1\n", "metis"},
      {"a pp b c\nb pp c\n", "sif"},
      {"a pp b\nb pp c\nc pp d\nd pp a\n", "sif"},
      {"a 2\nb {}\nc {}\nb 0\n", "multiline-adjlist"},
      {"{\"nodes\": [], \"links\": []}", "json"},
      {",a,b\na,0.0,1.0\nb,1.0,0.0\n", "adjmatrix"},
      // Two fields a row are an edge list, whatever else they could be.
      {"3 2\n2 3\n1 2\n", "edgelist"},
      {"a b\n#\nb c\n", "edgelist"},
      {"alice bob friend\ncarol dave friend\neve frank colleague\n", "edgelist"},
  };
  for (const auto& c : cases) {
    const InputBuffer input = InputBuffer::fromString(c.text, "g");
    EXPECT_EQ(detectInputFormat(input, "g").name, c.format) << c.text;
  }
}

} // namespace

namespace {

// A NUL byte in a label is refused wherever it is, as it is at the start of a
// file (where detection calls the file binary), with the line it is on.
TEST(LineFormats, RefuseANulByteInALabelAnywhere) {
  std::string rows;
  for (int i = 0; i < 2000; ++i)
    rows += "n" + std::to_string(i) + " n" + std::to_string(i + 1) + "\n";
  const struct {
    const char* format;
    std::string text;
  } cases[] = {
      {"edgelist", rows + std::string("a\0b c\n", 6)},
      {"sif", "x pp y\n" + std::string("a\0b pp c\n", 9)},
      {"adjlist", rows + std::string("a\0b c\n", 6)},
  };
  for (const auto& c : cases) {
    const test::TextReader read(c.format, "g");
    const auto lines = std::count(c.text.begin(), c.text.end(), '\n');
    EXPECT_EQ(read.errorOf(c.text), "g:" + std::to_string(lines) +
                                        ": a NUL byte in a label; a text file holds none "
                                        "(binary data?)")
        << c.format;
  }
}

} // namespace
