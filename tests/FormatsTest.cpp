// Format detection: what each typical head, with its file name, is read as,
// or why it is refused; the extension fallback; the format table itself.
#include <yelmora/io/Formats.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace ymr::io;

// "gml", ... for a head read as that format, "refused: WHAT" for a head
// refused as WHAT.
std::string detected(const std::string& head, const std::string& path) {
  // The path serves both as the buffer's name and as the name handed to detection, so the
  // extension rules see it and a refusal's message starts with it.
  const InputBuffer input = InputBuffer::fromString(head, path);
  try {
    // Copied into a std::string so that a format's name and a refusal's text come back as one
    // type, which a row can hold against a plain literal.
    return std::string(detectInputFormat(input, path).name);
  } catch (const InputError& error) {
    // The fixed start and end of a refusal are built here and cut off below, so that a row states
    // just the part that tells one refusal from another.
    const std::string prefix = path + ": looks like ";
    // The list of formats comes from the table at run time, so a new format changes no row.
    const std::string suffix =
        ", which is not a graph format this command reads (formats: " + inputFormatNames() + ")";
    const std::string message = error.what();
    // The size test stands before the second compare because message.size() - suffix.size() is
    // unsigned: for a message shorter than the suffix it would wrap round to a huge position, and
    // compare would throw std::out_of_range. A message with another start or end comes back whole
    // behind "bad message: ", which matches no row and so shows up in the failure. The refusal of
    // a square table ends differently and would land here, so its own test compares the full text.
    if (message.compare(0, prefix.size(), prefix) != 0 || message.size() < suffix.size() ||
        message.compare(message.size() - suffix.size(), suffix.size(), suffix) != 0)
      return "bad message: " + message;
    // What is left between prefix and suffix. For path "g.zip" the prefix "g.zip: looks like " is
    // 18 characters long, so the text from position 18 up to the suffix is "a ZIP archive", and
    // the row expects "refused: a ZIP archive".
    return "refused: " +
           message.substr(prefix.size(), message.size() - prefix.size() - suffix.size());
  }
}

// ASCII text as UTF-16, little- or big-endian, with or without its mark.
std::string utf16(std::string_view text, bool littleEndian, bool mark) {
  // Holds raw bytes, not 16-bit units, because detection is given bytes. The letter "a" (0x61)
  // becomes 61 00 in little-endian order and 00 61 in big-endian order.
  std::string wide;
  // Neither mark contains a NUL, so appending it as a C string keeps both of its bytes.
  if (mark)
    wide += littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  for (const char c : text) {
    // The zero byte is added as a char, since a C string literal would end at it and add nothing.
    // A zero high byte is right for ASCII alone: a byte of 0x80 or above, as in UTF-8 text, would
    // turn into a different character.
    wide += littleEndian ? std::string(1, c) + '\0' : std::string(1, '\0') + c;
  }
  return wide;
}

// These strings must stay above ROWS: objects with dynamic initialization in one source file are
// initialized in the order of their definitions, and the rows are built from them.
const std::string XML = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// Cut off on purpose inside the graph, with no closing tags: a head is the start of a file, so
// detection has to decide without seeing a complete document.
const std::string GRAPHML = "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n"
                            "  <graph id=\"G\" edgedefault=\"undirected\">\n"
                            "    <node id=\"n0\"/>\n";
// As a std::string it can be joined to text with +. Written into the same literal, a following "a"
// would be taken as one more hex digit of \xBF.
const std::string BOM = "\xEF\xBB\xBF";

// One head with its file name and the outcome it must have. The rows are plain aggregates, so
// their values stand in the order of these fields.
struct Row {
  const char* what;
  // A std::string, because some heads contain NUL bytes. Those are built with an explicit length,
  // which must be kept in step with the literal: "1 2\n\0\0\0\x01" is 4 + 3 + 1 = 8 bytes. Lengths
  // matter elsewhere too: 8191 letters put the two bytes of the next character at offsets 8191 and
  // 8192, so a cut after 8192 bytes falls between them. In the npz row the length field holds 7,
  // the length of "arr.npy".
  std::string head;
  // Plain "g" has no extension, so the content alone must decide. The rows at the end test the
  // name instead: "dir.d/g.GML.gz" counts as .gml, with .gz dropped and case ignored, while
  // "x.gml/g" and ".gml" have no extension and end up as edge lists.
  const char* path;
  const char* expected;
};

// Every row names the format whose content test must claim the head (or the
// reason for refusing it), so that a test that claims too little or too
// much shows up here. Heads are what the tools named in each row write.
const Row ROWS[] = {
    // GraphML: declarations, comments, doctypes, prefixes, encodings.
    {"GraphML (networkx, igraph, graph-tool)", XML + GRAPHML, "g", "graphml"},
    {"GraphML without a declaration", GRAPHML, "g", "graphml"},
    {"GraphML after a comment", XML + "<!-- Created by igraph -->\n" + GRAPHML, "g", "graphml"},
    {"GraphML with a prefix", XML + "<g:graphml xmlns:g=\"http://graphml.graphdrawing.org/xmlns\">",
     "g", "graphml"},
    {"GraphML with a doctype", XML + "<!DOCTYPE graphml SYSTEM \"graphml.dtd\">\n" + GRAPHML, "g",
     "graphml"},
    {"GraphML with an internal subset",
     XML + "<!DOCTYPE graphml [\n  <!ENTITY e \"<graph>\">\n  <!-- ]> -->\n]>\n" + GRAPHML, "g",
     "graphml"},
    {"GraphML with a byte-order mark", BOM + XML + GRAPHML, "g", "graphml"},
    {"GraphML in UTF-16LE", utf16(XML + GRAPHML, true, true), "g", "graphml"},
    {"GraphML in UTF-16BE", utf16(XML + GRAPHML, false, true), "g", "graphml"},
    {"GraphML in UTF-16 without a mark", utf16(XML + GRAPHML, true, false), "g", "graphml"},
    {"GraphML named .txt", XML + GRAPHML, "g.txt", "graphml"},
    // GEXF
    {"GEXF (networkx)",
     "<?xml version='1.0' encoding='utf-8'?>\n<gexf xmlns=\"http://www.gexf.net/1.2draft\" "
     "version=\"1.2\">\n  <meta lastmodifieddate=\"2024-01-01\">\n",
     "g", "gexf"},
    {"GEXF 1.3 (Gephi)",
     XML + "<gexf xmlns=\"http://gexf.net/1.3\" version=\"1.3\">\n  <graph mode=\"static\">", "g",
     "gexf"},
    // GML
    {"GML (networkx)", "graph [\n  node [\n    id 0\n    label \"a1\"\n  ]\n", "g", "gml"},
    {"GML with a Creator line (igraph)",
     "Creator \"igraph version 0.10.4 Tue Mar 12 2024\"\nVersion 1\ngraph\n[\n  directed 0\n", "g",
     "gml"},
    {"GML (graph-tool)", "graph [\n   directed 0\n   node [\n      id 0\n", "g", "gml"},
    {"GML after comments", "# written by hand\ngraph [ node [ id 1 ] ]\n", "g", "gml"},
    // Pajek
    {"Pajek (networkx)", "*vertices 52\n1 a1 0.0 0.0 ellipse\n2 a2 0.0 0.0 ellipse\n", "g",
     "pajek"},
    {"Pajek (igraph)", "*Vertices 52\n*Edges\n1 2\n2 3\n", "g", "pajek"},
    {"Pajek with a network line", "*Network friends\n*Vertices 3\n1 \"a\"\n", "g", "pajek"},
    // Matrix Market
    {"Matrix Market (scipy)",
     "%%MatrixMarket matrix coordinate real symmetric\n%\n52 52 51\n2 1 1.0e+00\n", "g", "mtx"},
    {"Matrix Market pattern", "%%MatrixMarket matrix coordinate pattern general\n3 3 2\n1 2\n", "g",
     "mtx"},
    // DOT
    {"DOT (graph-tool)", "graph G {\n0 [name=a1];\n", "g", "dot"},
    {"DOT after a comment (igraph)", "/* Created by igraph */\ngraph {\n  0 [\n    name=a1\n", "g",
     "dot"},
    {"DOT strict digraph", "strict digraph {\n  a -> b;\n}\n", "g", "dot"},
    {"DOT with a quoted id", "digraph \"my graph\" {\n  a -> b\n}\n", "g", "dot"},
    {"DOT with the brace on the next line", "// by hand\ndigraph G\n{\n  a -> b\n}\n", "g", "dot"},
    {"DOT with a numeral id and upper case", "Graph 12 { a -- b }", "g", "dot"},
    // graph-tool's binary format
    {"graph-tool binary",
     std::string("\xE2\x9B\xBE gt\x01\x00\xA5\x00\x00\x00\x00\x00\x00\x00graph-tool binary file",
                 36),
     "g", "gt"},
    // Edge lists, whatever their first label.
    {"edge list", "1 2\n2 3\n", "g", "edgelist"},
    {"edge list starting with graph", "graph a\na b\n", "g", "edgelist"},
    {"edge list starting with graph and a number", "graph 1\n1 2\n", "g", "edgelist"},
    {"edge list starting with digraph x", "digraph x\nx y\n", "g", "edgelist"},
    {"edge list starting with strict", "strict graph\n", "g", "edgelist"},
    {"edge list starting with node", "node edge\nedge graph\n", "g", "edgelist"},
    {"edge list with a comment (SNAP)",
     "# Undirected graph: core.txt\n# Nodes: 49 Edges: 51\n# FromNodeId\tToNodeId\n1\t2\n2\t3\n",
     "g", "edgelist"},
    {"edge list with a % comment (KONECT)", "% sym unweighted\n% 51 52 52\n1 2\n2 3\n", "g",
     "edgelist"},
    {"edge list with %comment", "%comment\na b\n", "g", "edgelist"},
    {"edge list with a byte-order mark", BOM + "a b\nb c\n", "g", "edgelist"},
    {"edge list with a byte-order mark before a comment", BOM + "# c\na b\n", "g", "edgelist"},
    {"CSV table", "source,target,weight\na1,a2,8\n", "g.csv", "edgelist"},
    {"CSV table with an index (pandas)", ",source,target\n0,a,b\n", "g", "edgelist"},
    {"edge list of non-ASCII labels", "\xC3\xBC \xE2\x82\xAC\n", "g", "edgelist"},
    {"edge list cut inside a character", std::string(8191, 'a') + "\xC3\xA9 b\n", "g", "edgelist"},
    {"edge list with labels in brackets", "[a] b\n[b] c\n", "g", "edgelist"},
    {"edge list of XML-ish labels", "<3 <-\n", "g", "edgelist"},
    {"empty input", "", "g", "edgelist"},
    {"blank input", "\n \n", "g", "edgelist"},
    // Not graphs, or not text.
    {"NUL bytes", std::string("1 2\n\0\0\0\x01", 8), "g.txt", "refused: binary data"},
    {"invalid UTF-8", "\x8F\x01\xC3\x28\xA0\x7F\x90", "g.txt", "refused: binary data"},
    {"Latin-1 text", "M\xFCller Meier\n", "g.txt",
     "refused: text in an encoding other than UTF-8 (convert it to UTF-8 first)"},
    {"control characters", "a b\n\x01\x02\x03\n", "g.txt", "refused: binary data"},
    {"PNG image", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "g.png",
     "refused: a PNG image"},
    {"ZIP archive", std::string("PK\x03\x04\x14\0\0\0", 8), "g.zip", "refused: a ZIP archive"},
    {"JSON object", "{\"nodes\": [\"a1\", \"a2\"], \"edges\": [[\"a1\", \"a2\"]]}\n", "g.json",
     "json"},
    {"JSON node-link (networkx)",
     "{\"directed\": false, \"graph\": {}, \"links\": [], \"nodes\": []}", "g.txt", "json"},
    {"Cytoscape JSON", "{\"data\": [], \"elements\": {\"nodes\": []}}", "g", "json"},
    {"JSON array", "[\n  {\"source\": \"a\", \"target\": \"b\"}\n]\n", "g", "refused: JSON"},
    {"JSON named .gml", "{\"a\": 1}", "g.gml", "refused: JSON"},
    {"HTML page", "<!DOCTYPE html>\n<html>\n<head><title>graph</title></head>\n", "g.graphml",
     "refused: an HTML page"},
    {"XML of another kind", XML + "<svg xmlns=\"http://www.w3.org/2000/svg\">\n", "g.xml",
     "refused: an XML document with root <svg>"},
    {"XGMML", XML + "<graph label=\"x\" xmlns=\"http://www.cs.rpi.edu/XGMML\">\n", "g",
     "refused: an XML document with root <graph>"},
    {"UTF-16 edge list", utf16("a b\r\nb c\r\n", true, true), "g.txt", "edgelist"},
    {"UTF-16 without a mark", utf16("a b\r\nb c\r\n", true, false), "g.txt",
     "refused: UTF-16 text (convert it to UTF-8 first)"},
    {"CR line ends", "a b\rb c\r", "g", "edgelist"},
    // Texts shaped like tables that hold no edge list, and files that are no
    // text at all, are named.
    {"networkx network text",
     "\xE2\x95\x99\xE2\x94\x80\xE2\x94\x80 a\n    "
     "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80 b\n",
     "g.txt",
     "refused: a drawing of a graph as text (networkx write_network_text), which holds "
     "no edge list to read; write the graph with write_edgelist or write_graphml"},
    {"networkx network text, ASCII", "+-- a\n    L-- b\n", "g",
     "refused: a drawing of a graph as text (networkx write_network_text), which holds no edge "
     "list to read; write the graph with write_edgelist or write_graphml"},
    {"dot -Tplain",
     "graph 1 2.75 1.5\nnode a 1.375 1.25 0.75 0.5 a solid ellipse black "
     "lightgrey\nstop\n",
     "g.txt",
     "refused: Graphviz layout output (dot -Tplain); give the DOT file itself "
     "(--input-format dot)"},
    {"dot -Tjson", "{\n  \"name\": \"G\",\n  \"directed\": false,\n  \"_subgraph_cnt\": 0\n}\n",
     "g.json",
     "refused: Graphviz layout output (dot -Tjson); give the DOT file itself "
     "(--input-format dot)"},
    {"pickle 5", "\x80\x05\x95\x10", "g.pkl",
     "refused: a Python pickle (unpickling runs code, so it is never read; write the graph with "
     "networkx write_graphml or write_edgelist)"},
    {"npz",
     std::string("PK\x03\x04", 4) + std::string(22, '\x01') + std::string("\x07\0\0\0", 4) +
         "arr.npy",
     "g.npz", "refused: a NumPy .npz archive (load it with numpy and write an edge list)"},
    {"xlsx",
     std::string("PK\x03\x04", 4) + std::string(22, '\x01') + std::string("\x13\0\0\0", 4) +
         "[Content_Types].xml",
     "g.xlsx", "refused: an Excel spreadsheet (save the sheet as CSV)"},
    {"xls", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "g.xls",
     "refused: a Microsoft Office document such as an .xls spreadsheet (save the sheet as CSV)"},
    {"tar", std::string(257, 'a') + "ustar" + std::string(301, '\x00'), "g.tar",
     "refused: a tar archive (unpack it first)"},
    // n rows of n numbers: a matrix or an edge list with data columns.
    {"four rows of three numbers", "1 2 0.5\n2 3 1\n3 1 1\n1 4 2\n", "g", "edgelist"},
    // Unclaimed text goes by its extension, compressed or not, any case.
    {"unclaimed text named .gml", "x y\n", "g.gml", "gml"},
    {"unclaimed text named .GML.gz", "x y\n", "dir.d/g.GML.gz", "gml"},
    {"unclaimed text named .net", "1 2\n", "g.net", "pajek"},
    {"unclaimed text named .mtx", "1 2\n", "g.mtx", "mtx"},
    {"unclaimed text named .gv", "a b\n", "g.gv", "dot"},
    {"unclaimed text named .graphml", "a b\n", "g.graphml", "graphml"},
    {"unclaimed text named .csv", "a b\n", "g.csv", "edgelist"},
    {"unclaimed text named .xyz", "a b\n", "g.xyz", "edgelist"},
    {"unclaimed text named .gml/ in a folder", "a b\n", "x.gml/g", "edgelist"},
    {"unclaimed text without extension", "a b\n", ".gml", "edgelist"},
    {"content before extension", "graph [\n node [ id 0 ]\n]\n", "g.txt", "gml"},
};

// The rows together fix an order of precedence. Content that a format claims beats the name (a GML
// head in "g.txt" is gml), a recognized non-graph is refused whatever its name (JSON in "g.gml",
// HTML in "g.graphml"), and the extension decides just for text that nothing has claimed.
TEST(Formats, DetectsEachHeadAsTheFormatItIs) {
  // EXPECT does not leave the loop, so one run reports all failing rows, with their descriptions.
  for (const Row& row : ROWS)
    EXPECT_EQ(detected(row.head, row.path), row.expected) << row.what;
}

// describeNonGraph names the root of any XML head, a GraphML one included, although detection
// reads such a head as graphml. A description is therefore no refusal by itself: detection must
// also take the formats' own content tests into account.
TEST(Formats, NamesTheXmlRoot) {
  const struct {
    std::string head;
    // The local name of the root, without its prefix ("<g:graphml/>" gives "graphml"), or "" where
    // no root can be found. The prolog has to be skipped properly: the ">" that closes <!ELEMENT a
    // ANY> lies inside the brackets and must not end the doctype.
    const char* root;
  } cases[] = {
      {XML + GRAPHML, "graphml"},
      {"  \n<graphml>", "graphml"},
      {"<g:graphml/>", "graphml"},
      {"<?xml?><?pi x?><!--c--><!DOCTYPE a [<!ELEMENT a ANY>]><a>", "a"},
      {"<graphml", "graphml"},
      {"", ""},
      {"a b", ""},
      {"<!-- never closed", ""},
      {"<?xml never closed", ""},
      {"<!DOCTYPE a [ never closed", ""},
  };
  for (const auto& c : cases) {
    const std::string description = describeNonGraph(c.head);
    // Without a root the test asks just that the text is not called XML. It leaves open whether
    // the description is empty or names something else.
    if (*c.root != '\0')
      EXPECT_EQ(description, std::string("an XML document with root <") + c.root + ">") << c.head;
    else
      EXPECT_EQ(description.find("XML"), std::string::npos) << c.head;
  }
}

// Each name and extension belongs to one format, so that --input-format and
// the extension fallback are never ambiguous; every format can be read.
TEST(Formats, TableNamesEachFormatAndExtensionOnce) {
  // One set of extensions serves the whole table, so a clash between two formats is caught as well
  // as a repeat within one.
  std::set<std::string_view> names, extensions;
  for (const InputFormat& format : inputFormats()) {
    // insert reports false in second when the name is already in the set.
    EXPECT_TRUE(names.insert(format.name).second) << format.name;
    // Compares addresses: the lookup must give back the table's own entry, neither a copy nor
    // another format with a similar name.
    EXPECT_EQ(findInputFormat(format.name), &format);
    EXPECT_NE(format.read, nullptr) << format.name;
    for (const std::string_view extension : format.extensions)
      EXPECT_TRUE(extensions.insert(extension).second) << extension;
  }
  // The edge list is what remains when no content test claims the text and the extension settles
  // nothing, as for "a b" in g.xyz. It has no content test of its own.
  EXPECT_EQ(findInputFormat("edgelist")->detect, nullptr) << "an edge list claims no content";
  // An unknown name gives a null pointer rather than an exception, so a caller has to check the
  // result before using it.
  EXPECT_EQ(findInputFormat("nonsense"), nullptr);
}

} // namespace

// n rows of n numbers could be a matrix or an edge list with n - 2 data
// columns: refused naming both, and read as either when named.
TEST(Formats, RefusesASquareTableOfNumbersNamingBothReadings) {
  // The first text has three rows of three numbers. The second has four rows of four separated by
  // commas, and is square just because its comment line is not counted as a row. Four rows of
  // three numbers, in the table above, are not square and are read as an edge list.
  for (const std::string text :
       {"0 1 1\n1 0 0\n1 0 0\n", "# adjacency\n0,1,0,1\n1,0,1,0\n0,1,0,1\n1,0,1,0\n"}) {
    const InputBuffer input = InputBuffer::fromString(text, "m.txt");
    try {
      detectInputFormat(input, "m.txt");
      // Reached when nothing was thrown. Without it, a table that is wrongly accepted would pass
      // the test in silence.
      ADD_FAILURE() << "accepted " << text;
    } catch (const InputError& error) {
      // The whole text is compared, since both option values it suggests have to be spelled as the
      // command takes them.
      EXPECT_STREQ(error.what(),
                   "m.txt: looks like an adjacency matrix (n rows of n numbers), which could also "
                   "be an edge list with data columns; name it with --input-format adjmatrix or "
                   "--input-format edgelist");
    }
  }
  // Two fields per row are an edge list, whatever the count of rows.
  const InputBuffer pairs = InputBuffer::fromString("1 2\n2 1\n", "p.txt");
  // Two rows of two numbers are square as well, but n - 2 leaves no data columns, so this must not
  // be refused as a matrix.
  EXPECT_EQ(detectInputFormat(pairs, "p.txt").name, "edgelist");
}

// Comments longer than the head that detection looks at: what follows them
// tells the format, on standard input too, where there is no name to go by.
TEST(Formats, LooksPastLeadingCommentsOfAnyLength) {
  // The filler contains no line end and no comment closer, so a scan that stops partway through it
  // finds neither the end of the comment nor the graph behind it.
  const std::string notes(20000, 'x');
  // Each text opens with one long comment, in XML, C or hash style. In the DOT and GML cases a
  // second, short comment follows, so skipping must go on after the first. GML and the edge list
  // share the hash style, so there the line after the comments has to tell them apart.
  const struct {
    std::string text;
    const char* format;
  } cases[] = {
      {"<?xml version=\"1.0\"?>\n<!-- " + notes + " -->\n<graphml><graph/></graphml>\n", "graphml"},
      {"/* " + notes + " */\n// more\ngraph { a -- b }\n", "dot"},
      {"# " + notes + "\n# more\ngraph [\n  node [ id 0 ]\n]\n", "gml"},
      {"# " + notes + "\na b\nb c\n", "edgelist"},
  };
  for (const auto& c : cases) {
    // Neither "<stdin>" nor "-" has an extension, so the content is all that detection has.
    const InputBuffer input = InputBuffer::fromString(c.text, "<stdin>");
    // Just the first 40 characters are shown on failure, as the texts run to more than 20000.
    EXPECT_EQ(detectInputFormat(input, "-").name, c.format) << c.text.substr(0, 40);
  }
}
