// One suite over the format table and every fixture the real tools wrote:
// whatever a file's format, it is found from its content alone (as on
// standard input) and from its name, it reads the same once compressed, and
// its labels survive every graph writer and the read that follows. The text
// rules every line reader shares (byte-order marks, CRLF and CR line ends,
// UTF-16) hold for each line format.
#include "support/ReaderTestSupport.h"

#include <yelmora/io/Formats.h>
#include <yelmora/io/OutputSink.h>
#include <yelmora/io/ResultWriter.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <zlib.h>

namespace {

namespace fs = std::filesystem;
using namespace ymr;
using namespace ymr::io;

struct Fixture {
  std::string file;
};

// The manifest's rows that are read with no options.
std::vector<std::string> readFixtures() {
  std::ifstream in(fs::path(FORMATS_DIR) / "manifest.tsv");
  std::vector<std::string> files;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#')
      continue;
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, '\t');)
      fields.push_back(field);
    fields.resize(4);
    if (fields[2] == "partition" && fields[3].empty() &&
        (files.empty() || files.back() != fields[0]))
      files.push_back(fields[0]);
  }
  return files;
}

std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string gzipped(const std::string& bytes) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, bytes.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The graph of `bytes`, its format found from content and `path`.
GraphInput readDetected(const std::string& bytes, const std::string& path,
                        std::string* format = nullptr) {
  auto input = std::make_shared<const InputBuffer>(InputBuffer::fromFileBytes(bytes, path));
  const InputFormat& found = detectInputFormat(*input, path);
  if (format != nullptr)
    *format = std::string(found.name);
  return found.read(input, ReadOptions());
}

std::string edgesOf(const GraphInput& g) {
  std::string text;
  for (const edge e : g.graph->edges()) {
    const auto& ends = g.graph->ends(e);
    text +=
        std::string(g.labels[ends.first.id]) + "|" + std::string(g.labels[ends.second.id]) + "\n";
  }
  return text;
}

class ReaderConformance : public testing::TestWithParam<std::string> {};

TEST_P(ReaderConformance, IsFoundByContentReadCompressedAndKeepsItsLabelsThroughEveryWriter) {
  const fs::path path = fs::path(FORMATS_DIR) / GetParam();
  const std::string bytes = bytesOf(path);
  std::string byName, byContent;
  const GraphInput g = readDetected(bytes, path.string(), &byName);
  // Standard input has no name: the content alone must tell the format,
  // unless the fixture is one that only its extension names.
  try {
    const GraphInput anonymous = readDetected(bytes, "-", &byContent);
    EXPECT_EQ(byContent, byName) << GetParam();
    EXPECT_EQ(anonymous.labels, g.labels) << GetParam();
  } catch (const InputError& error) {
    ADD_FAILURE() << GetParam() << " on standard input: " << error.what();
  }
  if (InputBuffer::fromFileBytes(bytes, "plain").compression() == Compression::NONE) {
    const GraphInput packed = readDetected(gzipped(bytes), path.string() + ".gz");
    EXPECT_EQ(packed.labels, g.labels) << GetParam();
    EXPECT_EQ(edgesOf(packed), edgesOf(g)) << GetParam();
  }
  const std::vector<double> values(g.labels.size(), 1.0);
  for (const char* writer : {"graphml", "gexf", "gml"}) {
    StringSink sink;
    writeResult(sink, *findOutputFormat(writer), g, values, "M");
    const GraphInput back = readDetected(sink.text, std::string("back.") + writer);
    EXPECT_EQ(back.labels, g.labels) << GetParam() << " through " << writer;
    EXPECT_EQ(edgesOf(back), edgesOf(g)) << GetParam() << " through " << writer;
  }
}

INSTANTIATE_TEST_SUITE_P(Manifest, ReaderConformance, testing::ValuesIn(readFixtures()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c)))
                               c = '_';
                           return name;
                         });

// The text rules of the line readers: a UTF-8 byte-order mark, CRLF and CR
// line ends and UTF-16 with its mark give the graph of the plain text.
TEST(ReaderConformance, LineReadersShareTheTextRules) {
  const struct {
    const char* format;
    const char* text;
  } cases[] = {
      {"edgelist", "a b\nb c\nc a\nd\n"},
      {"dimacs", "c x\np edge 3 2\ne 1 2\ne 2 3\n"},
      {"leda", "LEDA.GRAPH\nstring\nvoid\n-2\n2\n|{a}|\n|{b}|\n1\n1 2 0 |{}|\n"},
      {"tgf", "1 a\n2 b\n#\n1 2\n"},
      {"metis", "3 2\n2\n1 3\n2\n"},
      {"sif", "a pp b c\nb pp c\n"},
      {"multiline-adjlist", "a 1\nb {}\nb 0\n"},
      {"adjmatrix", "0 1 0\n1 0 1\n0 1 0\n"},
      {"graph6", ">>graph6<<DhC\n"},
      {"lgl", "# a\nb\nc\n# b\nc\n"},
      {"adjlist", "a b c\nb c\n"},
      {"pajek", "*Vertices 2\n1 \"a\"\n2 \"b\"\n*Edges\n1 2\n"},
      {"mtx", "%%MatrixMarket matrix coordinate pattern symmetric\n2 2 1\n2 1\n"},
  };
  auto utf16 = [](const std::string& text) {
    std::string out = "\xFF\xFE";
    for (const char c : text) {
      out += c;
      out += '\0';
    }
    return out;
  };
  auto replaced = [](const std::string& text, const std::string& lineEnd) {
    std::string out;
    for (const char c : text)
      out += c == '\n' ? lineEnd : std::string(1, c);
    return out;
  };
  for (const auto& c : cases) {
    const test::TextReader read(c.format, "g");
    const std::string plain = test::describe(read(c.text));
    for (const std::string& variant :
         {"\xEF\xBB\xBF" + std::string(c.text), replaced(c.text, "\r\n"), replaced(c.text, "\r"),
          utf16(c.text)}) {
      std::string outcome;
      try {
        outcome = test::describe(read(variant));
      } catch (const InputError& error) {
        outcome = error.what();
      }
      EXPECT_EQ(outcome, plain) << c.format << ": " << testing::PrintToString(variant);
    }
  }
}

} // namespace
