// Matrix Market reading: the fields and symmetries scipy writes, one edge per
// stored entry, every refusal with its line (a truncated file above all),
// declared sizes that must not be allocated, the content test, and random
// matrices written by scipy.
#include <yelmora/io/Formats.h>

#include "PythonScript.h"

#include "support/ReaderTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using namespace ymr;
using namespace ymr::io;

using test::describe;

const test::TextReader read("mtx", "g.mtx");

// An entry "I J" becomes the edge I-J, row first, and is not mirrored for the symmetric kinds: "2
// 1 1" in a symmetric matrix gives 2-1 alone.
TEST(MatrixMarketReader, OneEdgePerStoredEntry) {
  const struct {
    const char* text;
    // The expected form lists the node labels, each closed by a semicolon, then a bar and the
    // edges in file order. A matrix of size 2 with the entry "2 1" reads "1;2; | 2-1".
    const char* graph;
    // Only the general symmetry gives a directed graph; symmetric, skew-symmetric and hermitian
    // matrices give undirected ones.
    bool directed;
  } cases[] = {
      // scipy.io.mmwrite of a symmetric adjacency: the lower triangle.
      {"%%MatrixMarket matrix coordinate integer symmetric\n%\n4 4 3\n2 1 1\n3 2 1\n4 3 1\n",
       "1;2;3;4; | 2-1 3-2 4-3", false},
      // A general matrix holding both directions: two edges.
      {"%%MatrixMarket matrix coordinate real general\n%\n3 3 2\n1 2 1.000000000000000e+00\n"
       "2 1 1.000000000000000e+00\n",
       "1;2;3; | 1-2 2-1", true},
      {"%%MatrixMarket matrix coordinate pattern symmetric\n3 3 2\n1 1\n3 1\n", "1;2;3; | 1-1 3-1",
       false},
      {"%%MatrixMarket matrix coordinate complex hermitian\n2 2 1\n2 1 0.5 -1.5e-3\n", "1;2; | 2-1",
       false},
      {"%%MatrixMarket matrix coordinate real skew-symmetric\n2 2 1\n2 1 -inf\n", "1;2; | 2-1",
       false},
      // Every node exists, entries or not; no entries at all.
      {"%%MatrixMarket matrix coordinate pattern general\n5 5 0\n", "1;2;3;4;5; |", true},
      {"%%MatrixMarket matrix coordinate real general\n0 0 0\n", " |", true},
      // Header words in any case, comments and blank lines anywhere, CRLF,
      // blanks around the numbers, no final line end.
      {"%%MatrixMarket MATRIX Coordinate REAL Symmetric\r\n% a comment\r\n\r\n  2\t2 1 \r\n"
       "% between\r\n\r\n 2  1\t.5",
       "1;2; | 2-1", false},
      {"\xEF\xBB\xBF%%MatrixMarket matrix coordinate pattern general\n1 1 1\n1 1\n", "1; | 1-1",
       true},
      {"%%MatrixMarket matrix coordinate integer general\n12 12 1\n12 10 -7\n",
       "1;2;3;4;5;6;7;8;9;10;11;12; | 12-10", true},
  };
  for (const auto& c : cases) {
    const GraphInput g = read(c.text);
    EXPECT_EQ(describe(g), c.graph) << c.text;
    EXPECT_EQ(g.directed, c.directed) << c.text;
    EXPECT_TRUE(g.ids.empty()) << "the labels are the ids";
  }
}

TEST(MatrixMarketReader, RefusesWithTheLine) {
  const char* const header = "%%MatrixMarket matrix coordinate real general\n";
  // Where a text breaks several rules, the expected message also fixes the order of the checks.
  // 5000000000 nodes are refused for the id range, though the file is far too short for them as
  // well; 4000000000 pass that check and fail on the file size. The bound quoted there, 4194374,
  // is 4194304 plus the 70 bytes of the file: 46 of header and 24 of size line.
  const struct {
    // A std::string, because most texts are joined at run time; a plain pointer into such a
    // temporary would dangle once the array is built.
    std::string text;
    const char* message;
  } cases[] = {
      {"", "g.mtx:1: not a Matrix Market file (the first line does not start with "
           "%%MatrixMarket)"},
      {"3 3 1\n1 2 1\n", "g.mtx:1: not a Matrix Market file (the first line does not start with "
                         "%%MatrixMarket)"},
      {"%%MatrixMarket matrix coordinate real\n",
       "g.mtx:1: the header must read \"%%MatrixMarket matrix coordinate FIELD SYMMETRY\", not "
       "\"%%MatrixMarket matrix coordinate real\""},
      {"%%MatrixMarket vector coordinate real general\n",
       "g.mtx:1: a Matrix Market \"vector\" is not a graph (only matrix is)"},
      {"%%MatrixMarket matrix array real general\n2 2\n1\n0\n0\n1\n",
       "g.mtx:1: a dense (array) matrix is not supported; only coordinate matrices are"},
      {"%%MatrixMarket matrix sparse real general\n",
       "g.mtx:1: unknown matrix format \"sparse\" (expected coordinate)"},
      {"%%MatrixMarket matrix coordinate boolean general\n",
       "g.mtx:1: unknown field \"boolean\" (expected pattern, real, integer or complex)"},
      {"%%MatrixMarket matrix coordinate real upper\n",
       "g.mtx:1: unknown symmetry \"upper\" (expected general, symmetric, skew-symmetric or "
       "hermitian)"},
      {std::string(header) + "% only comments\n",
       "g.mtx:2: the size line \"ROWS COLUMNS ENTRIES\" is missing"},
      {std::string(header) + "3 3\n",
       "g.mtx:2: the size line must be \"ROWS COLUMNS ENTRIES\" (three whole numbers), not "
       "\"3 3\""},
      {std::string(header) + "3 3 -1\n",
       "g.mtx:2: the size line must be \"ROWS COLUMNS ENTRIES\" (three whole numbers), not "
       "\"3 3 -1\""},
      {std::string(header) + "3 4 1\n1 1 1\n",
       "g.mtx:2: the matrix is 3 x 4; only a square matrix is a graph"},
      // Truncated, or longer than declared.
      {std::string(header) + "3 3 3\n1 2 1\n2 3 1\n",
       "g.mtx:4: the file ends after 2 of the 3 entries the size line declares"},
      {std::string(header) + "3 3 2\n1 2 1\n% 2 3 1\n",
       "g.mtx:4: the file ends after 1 of the 2 entries the size line declares"},
      {std::string(header) + "3 3 1\n1 2 1\n2 3 1\n",
       "g.mtx:4: more entries than the 1 the size line declares"},
      {std::string(header) + "3 3 1000\n1 2 1\n",
       "g.mtx:2: the size line declares 1000 entries, more than the 6 bytes after it can hold"},
      // Entries out of range or malformed.
      {std::string(header) + "3 3 2\n1 2 1\n4 1 1\n", "g.mtx:4: row \"4\" is out of range 1..3"},
      {std::string(header) + "3 3 1\n1 0 1\n", "g.mtx:3: column \"0\" is out of range 1..3"},
      {std::string(header) + "3 3 1\n1 99999999999999999999 1\n",
       "g.mtx:3: column \"99999999999999999999\" is out of range 1..3"},
      {std::string(header) + "3 3 1\n-1 2 1\n", "g.mtx:3: expected a row number, found \"-1\""},
      {std::string(header) + "3 3 1\n1.0 2 1\n", "g.mtx:3: expected a row number, found \"1.0\""},
      {std::string(header) + "3 3 1\n1 2\n", "g.mtx:3: an entry needs 3 columns, found 2"},
      {std::string(header) + "3 3 1\n1\n", "g.mtx:3: an entry needs 3 columns, found 1"},
      {std::string(header) + "3 3 1\n1 2 x\n", "g.mtx:3: expected a number, found \"x\""},
      {std::string(header) + "3 3 1\n1 2 1e\n", "g.mtx:3: expected a number, found \"1e\""},
      {std::string(header) + "3 3 1\n1 2 1 0\n", "g.mtx:3: an entry has 3 columns here, not more"},
      {"%%MatrixMarket matrix coordinate pattern general\n3 3 1\n1 2 1\n",
       "g.mtx:3: an entry has 2 columns here, not more"},
      {"%%MatrixMarket matrix coordinate complex general\n3 3 1\n1 2 1\n",
       "g.mtx:3: an entry needs 4 columns, found 3"},
      {std::string(header) + "3 3 1\n1 2 \x1b[2J\n",
       "g.mtx:3: expected a number, found \"\\x1b[2J\""},
      // Past the id range, and absurd for the size of the file: refused
      // before anything is allocated.
      {std::string(header) + "5000000000 5000000000 0\n", "g.mtx:2: more than 4294967294 nodes"},
      {std::string(header) + "4000000000 4000000000 0\n",
       "g.mtx:2: 4000000000 nodes is more than a file of 70 bytes may declare (at most 4194374)"},
      {std::string(header) + "3 3 5000000000\n", "g.mtx:2: more than 4294967294 edges"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read.errorOf(c.text), c.message) << c.text;
  }
}

TEST(MatrixMarketReader, RefusesMoreElementsThanTheLimit) {
  ReadOptions small;
  // Applies to nodes and edges separately. Both refusals name the size line, so the declared
  // numbers are judged, not the entries that follow.
  small.maxElements = 3;
  const char* const header = "%%MatrixMarket matrix coordinate pattern general\n";
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {std::string(header) + "4 4 0\n", "g.mtx:2: more than 3 nodes"},
      {std::string(header) + "3 3 4\n1 1\n1 1\n1 1\n1 1\n", "g.mtx:2: more than 3 edges"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read.errorOf(c.text, small), c.message) << c.text;
  }
  // Exactly three nodes and three edges are accepted, so the limit is inclusive.
  EXPECT_EQ(describe(read(std::string(header) + "3 3 3\n1 2\n2 3\n3 1\n", small)),
            "1;2;3; | 1-2 2-3 3-1");
}

TEST(MatrixMarketReader, ReportsProgress) {
  std::string text = "%%MatrixMarket matrix coordinate pattern general\n1000 1000 50000\n";
  // Adding 1 keeps both numbers 1-based and within the declared 1000: i = 1000 gives the entry "1
  // 224". As 1000 and 777 share no factor, no pair repeats within the 50000 entries.
  for (int i = 0; i < 50000; ++i)
    text += std::to_string(i % 1000 + 1) + " " + std::to_string(i % 777 + 1) + "\n";
  ReadOptions options;
  // Counted in bytes of input, like the values passed to the callback. It must be far smaller than
  // the text, or too few calls would be made for the check on their number.
  options.progressStep = 4096;
  std::size_t calls = 0, last = 0;
  // Captures by reference, so the counters and the text have to outlive the read. The position may
  // repeat between calls but must not go back, and the total stays the full size of the text
  // throughout.
  options.progress = [&](std::size_t done, std::size_t total) {
    ++calls;
    EXPECT_GE(done, last);
    EXPECT_EQ(total, text.size());
    last = done;
  };
  EXPECT_EQ(read(text, options).graph->numberOfEdges(), 50000u);
  // A loose lower bound that leaves the reader free to report less often than every step. The text
  // has 387695 bytes, which is 94 full steps, so more than 47 calls are required.
  EXPECT_GT(calls, text.size() / 4096 / 2);
  // The last report must reach the end, or a progress display would stop short of complete.
  EXPECT_EQ(last, text.size());
}

TEST(MatrixMarketReader, ContentTestClaimsOnlyMatrixMarket) {
  // Only the opening "%%MatrixMarket" decides; the rest of the header is left to the reader. That
  // way a dense matrix gets the reader's explanation rather than being taken for an unknown
  // format.
  const struct {
    const char* head;
    bool mtx;
  } cases[] = {
      {"%%MatrixMarket matrix coordinate real general\n", true},
      {"%%MatrixMarket matrix array real general\n", true}, // refused by the reader, with a reason
      {"%%MatrixMarket", true},
      {"% %MatrixMarket\n", false},
      {"%MatrixMarket\n", false},
      {"3 3 1\n1 2\n", false},
      {"*Vertices 3\n", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(findInputFormat("mtx")->detect(c.head), c.mtx) << c.head;
}

// scipy writes random sparse matrices of each field and symmetry; the
// expected entries are printed beside them, "edge I J" with 1-based I, J.
const char* const WRITE_WITH_SCIPY = R"(
import sys
try:
    import numpy as np, scipy.io, scipy.sparse as sp
except ImportError:
    sys.exit(77)
rng = np.random.default_rng(4)
n = 40
for name, field, symmetry in [("real-general", "real", "general"),
                              ("integer-symmetric", "integer", "symmetric"),
                              ("pattern-general", "pattern", "general"),
                              ("complex-hermitian", "complex", "hermitian"),
                              ("real-skew", "real", "skew-symmetric")]:
    m = sp.random(n, n, density=0.08, random_state=rng, format="coo")
    dense = m.toarray()
    if symmetry == "symmetric":
        dense = dense + dense.T
    elif symmetry == "skew-symmetric":
        dense = dense - dense.T
    elif symmetry == "hermitian":
        dense = (dense + 1j * rng.random((n, n))) * (dense != 0)
        dense = dense + dense.conj().T
        np.fill_diagonal(dense, dense.diagonal().real)
    if field == "integer":
        dense = np.rint(dense * 10).astype(int)
    m = sp.coo_matrix(dense)
    scipy.io.mmwrite(name + ".mtx", m, field=field, symmetry=symmetry)
    back = scipy.io.mmread(name + ".mtx")
    rows, cols = [], []
    with open(name + ".mtx") as f:
        lines = [l for l in f if not l.startswith("%")]
    count = int(lines[0].split()[2])
    with open(name + ".expected", "w") as out:
        out.write("nodes %d\n" % n)
        for line in lines[1:1 + count]:
            i, j = line.split()[:2]
            out.write("edge %s %s\n" % (i, j))
)";

TEST(MatrixMarketReader, ReadsRandomMatricesScipyWrote) {
  if (!python::available())
    GTEST_SKIP() << python::INTERPRETER << " is missing";
  // The script opens its files by bare name, so it has to run inside this folder, where
  // scratch.file() looks for them afterwards.
  python::ScratchFolder scratch;
  ASSERT_TRUE(scratch.ok());
  const int status = python::run(scratch, WRITE_WITH_SCIPY);
  // Missing Python modules skip the test, while any other nonzero status is a real failure and
  // shows what the script wrote to stderr.
  if (status == python::MISSING)
    GTEST_SKIP() << "scipy is missing";
  ASSERT_EQ(status, 0) << python::readFile(scratch.file("stderr"));
  // These names must match the list in the script, which uses them for the .mtx and .expected
  // files.
  for (const std::string name :
       {"real-general", "integer-symmetric", "pattern-general", "complex-hermitian", "real-skew"}) {
    const GraphInput g = read.file(scratch.file(name + ".mtx"));
    // Rebuilds the text of the .expected file, starting with "nodes 40", so that one string
    // comparison covers the node count, the edges and their order.
    std::ostringstream got;
    got << "nodes " << g.graph->numberOfNodes() << "\n";
    // Node ids are internal numbers; the labels carry the 1-based numbers of the file. The source
    // is the row and the target the column, matching "edge I J".
    for (const edge e : g.graph->edges())
      got << "edge " << g.labels[g.graph->source(e).id] << " " << g.labels[g.graph->target(e).id]
          << "\n";
    // The script copies the expected pairs from the entry lines of the .mtx file itself, not from
    // the matrix in memory. For the symmetric kinds that is each stored entry once, without its
    // mirror image.
    EXPECT_EQ(got.str(), python::readFile(scratch.file(name + ".expected"))) << name;
    // The symmetry is read off the file name: "real-general" and "pattern-general" must come out
    // directed, the other three undirected. Renaming a matrix in the script can therefore change
    // what is expected.
    EXPECT_EQ(g.directed, name.find("general") != std::string::npos) << name;
  }
}

} // namespace
