// graph-tool binary reading: files graph-tool wrote (property maps of every
// type, two-byte neighbour indices) against graph-tool's own reading of them,
// the name property, byte order, and every way a truncated or forged file is
// refused without a crash or a large allocation.
#include <yelmora/io/Formats.h>

#include "support/ReaderTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace ymr;
using namespace ymr::io;

using test::ACCEPTED;
using test::edgeEnds;
using test::edgesOf;
using test::fixture;
using test::idsOf;
using test::join;

// The reader passes "g.gt" as the file name, which is why the expected error messages below start
// with it.
const test::TextReader read("gt", "g.gt");

// A file as graph-tool lays it out, for forged inputs.
class Writer {
public:
  // The header fills bytes 0 to 24: six of magic, the version at 6, the byte-order flag at 7, an
  // eight-byte comment length at 8 and nine characters of comment. The body therefore starts at
  // byte 25, and the offsets in the expected errors depend on that, so changing the comment text
  // shifts them.
  explicit Writer(bool big = false) : big(big) {
    bytes = "\xE2\x9B\xBE gt";
    u8(1);
    u8(big ? 1 : 0);
    text("a comment");
  }
  Writer& u8(std::uint8_t v) {
    bytes += static_cast<char>(v);
    return *this;
  }
  // Writes the low `width` bytes of v in the order the header announced. With width 2, 299
  // (0x012B) becomes 2B 01 in little-endian order and 01 2B in big-endian order.
  Writer& uint(std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) {
      const int shift = 8 * (big ? width - 1 - i : i);
      bytes += static_cast<char>((v >> shift) & 0xFF);
    }
    return *this;
  }
  Writer& u64(std::uint64_t v) { return uint(v, 8); }
  // Strings carry an eight-byte length and no terminator.
  Writer& text(const std::string& s) {
    u64(s.size());
    bytes += s;
    return *this;
  }
  std::string bytes;

private:
  bool big;
};

// Three vertices 0-1, 1-2, 2-2, then `maps` property maps.
Writer triangle(bool big = false, std::uint64_t maps = 0) {
  // Each vertex is an eight-byte neighbour count followed by its neighbours, one byte each because
  // three vertices fit in a byte. Only the number of maps is written here, so a caller passing a
  // nonzero `maps` must append the maps itself.
  Writer w(big);
  w.u8(0).u64(3);
  w.u64(1).u8(1);
  w.u64(1).u8(2);
  w.u64(1).u8(2);
  w.u64(maps);
  return w;
}

TEST(GraphToolReader, FilesGraphToolWroteReadAsGraphToolReadsThem) {
  for (const char* name : {"gt/types.gt", "gt/wide.gt"}) {
    const std::string bytes = fixture(name);
    ASSERT_FALSE(bytes.empty()) << name;
    // Detection has to succeed on the start of a file alone, here at most 8192 bytes.
    EXPECT_TRUE(findInputFormat("gt")->detect(bytes.substr(0, 8192))) << name;
    const GraphInput g = read(bytes);
    // graph-tool's reading (lgl/make-fixtures.py), in its edge order.
    const test::ToolReading reference = test::toolReading(name + std::string(".reference"));
    EXPECT_EQ(idsOf(g), reference.ids) << name;
    EXPECT_EQ(edgeEnds(g), reference.edges) << name;
  }
  const GraphInput g = read(fixture("gt/types.gt"));
  // The fifth name is "été" in UTF-8, so multi-byte characters must come through unchanged.
  EXPECT_EQ(join(g.labels), "a b c d \xC3\xA9t\xC3\xA9 f lonely");
  EXPECT_FALSE(g.directed);
  EXPECT_TRUE(read(fixture("gt/wide.gt")).directed);
}

TEST(GraphToolReader, TheSharedFixturesReadToo) {
  const GraphInput g = read(fixture("graph-tool/core.gt"));
  EXPECT_EQ(g.graph->numberOfNodes(), 52u);
  EXPECT_EQ(g.graph->numberOfEdges(), 51u);
  EXPECT_EQ(g.labels[0], "a1");
  EXPECT_NE(read.errorOf(fixture("hostile/core-truncated.gt")), ACCEPTED);
}

TEST(GraphToolReader, NamesComeFromAStringVertexProperty) {
  // Builds the triangle with one vertex map for each pair. Type 6 gets strings made of the map's
  // name and the vertex index; other types get the four-byte values 10, 11 and 12, which would
  // show up in the labels if such a map were wrongly used.
  auto withMaps = [](const std::vector<std::pair<std::string, std::uint8_t>>& maps) {
    Writer w = triangle(false, maps.size());
    for (const auto& [name, type] : maps) {
      w.u8(1).text(name).u8(type);
      for (int v = 0; v < 3; ++v) {
        if (type == 6)
          w.text(name + std::to_string(v));
        else
          w.uint(static_cast<std::uint64_t>(v) + 10, 4);
      }
    }
    return w.bytes;
  };
  EXPECT_EQ(join(read(withMaps({{"name", 6}})).labels), "name0 name1 name2");
  EXPECT_EQ(join(read(withMaps({{"label", 6}})).labels), "label0 label1 label2");
  // "name" wins over "label" whichever comes first in the file.
  EXPECT_EQ(join(read(withMaps({{"name", 6}, {"label", 6}})).labels), "name0 name1 name2");
  EXPECT_EQ(join(read(withMaps({{"label", 6}, {"name", 6}})).labels), "name0 name1 name2");
  EXPECT_EQ(join(read(withMaps({{"name", 2}})).labels), "0 1 2"); // not a string
  ReadOptions options;
  // With "id" the labels are the vertex indices, even though a usable "name" map is present.
  options.labelAttribute = "id";
  EXPECT_EQ(join(read(withMaps({{"name", 6}}), options).labels), "0 1 2");
  options.labelAttribute = "title";
  EXPECT_EQ(join(read(withMaps({{"name", 6}, {"title", 6}}), options).labels),
            "title0 title1 title2");
}

TEST(GraphToolReader, ReadsBothByteOrders) {
  for (const bool big : {false, true}) {
    Writer w(big);
    w.u8(1).u64(300); // 300 vertices: two-byte indices
    // Vertex 0 has both edges and the other 299 vertices have none. Read in the wrong order, 299
    // would become 11009, far outside the 300 vertices.
    w.u64(2).uint(299, 2).uint(1, 2);
    for (int v = 1; v < 300; ++v)
      w.u64(0);
    w.u64(0);
    const GraphInput g = read(w.bytes);
    EXPECT_EQ(edgesOf(g), "0-299 0-1") << big;
    EXPECT_TRUE(g.directed);
  }
}

TEST(GraphToolReader, RefusesTruncatedAndForgedFiles) {
  // The 69 bytes end with the map count, so even a cut after the last neighbour leaves a required
  // field missing.
  const std::string good = triangle().bytes;
  EXPECT_EQ(edgesOf(read(good)), "0-1 1-2 2-2");
  // Every cut of a valid file is an error.
  for (std::size_t cut = 0; cut < good.size(); ++cut)
    EXPECT_NE(read.errorOf(good.substr(0, cut)), ACCEPTED) << cut;

  // These counts are chosen to defeat careless size arithmetic: 2^62 vertices at eight bytes each
  // is 2^65, which wraps to 0 in 64 bits.
  Writer hugeCount;
  hugeCount.u8(0).u64(std::uint64_t{1} << 62);
  Writer hugeDegree;
  hugeDegree.u8(0).u64(2).u64(std::uint64_t{1} << 60).u64(0).u64(0);
  Writer badNeighbour;
  badNeighbour.u8(0).u64(2).u64(1).u8(2).u64(0).u64(0);
  Writer hugeString = triangle(false, 1);
  // Adding this length to a 64-bit offset wraps round to one less than the offset, so a bounds
  // check written as a sum would pass.
  hugeString.u8(1).text("name").u8(6).u64(~std::uint64_t{0});
  Writer badType = triangle(false, 1);
  badType.u8(1).text("x").u8(15);
  Writer badKind = triangle(false, 1);
  badKind.u8(3);
  Writer manyVectors = triangle(false, 1);
  manyVectors.u8(2).text("w").u8(11).u64(std::uint64_t{1} << 61);
  const struct {
    std::string bytes;
    const char* error;
  } cases[] = {
      {"", "g.gt: at byte 0: not a graph-tool binary file"},
      {"\xE2\x9B\xBE gt\x02", "g.gt: at byte 6: graph-tool binary format version 2 is not read"},
      {"\xE2\x9B\xBE gt\x01\x02", "g.gt: at byte 7: the byte-order flag is 2"},
      {hugeCount.bytes, "g.gt: at byte 26: the file declares 4611686018427387904 vertices"},
      {hugeDegree.bytes, "g.gt: at byte 34: vertex 0 declares 1152921504606846976 neighbours"},
      {badNeighbour.bytes, "g.gt: at byte 42: vertex 0 names neighbour 2 of 2 vertices"},
      {hugeString.bytes, "g.gt: at byte "},
      {badType.bytes, "g.gt: at byte "},
      {badKind.bytes, "g.gt: at byte "},
      {manyVectors.bytes, "g.gt: at byte "},
      {good + "x", "g.gt: at byte 69: 1 bytes after the last property map"},
  };
  for (const auto& c : cases) {
    const std::string error = read.errorOf(c.bytes);
    // Only the start of the message is compared, so the entries ending in "at byte " accept any
    // position and reason.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

TEST(GraphToolReader, RespectsTheElementLimit) {
  ReadOptions options;
  options.maxElements = 2;
  EXPECT_NE(read.errorOf(triangle().bytes, options).find("more than 2 nodes"), std::string::npos);
  // The limit is inclusive: three nodes and three edges pass at 3.
  options.maxElements = 3;
  EXPECT_EQ(edgesOf(read(triangle().bytes, options)), "0-1 1-2 2-2");
  Writer four;
  // Three vertices stay within the limit, but two neighbours each for vertices 0 and 1 make four
  // edges, so the edge check must refuse it.
  four.u8(0).u64(3).u64(2).u8(1).u8(2).u64(2).u8(2).u8(0).u64(0).u64(0);
  EXPECT_NE(read.errorOf(four.bytes, options).find("more than 3 edges"), std::string::npos);
}

TEST(GraphToolReader, ContentTestIsTheMagic) {
  EXPECT_TRUE(findInputFormat("gt")->detect("\xE2\x9B\xBE gt\x01"));
  // One byte short of the six-byte magic.
  EXPECT_FALSE(findInputFormat("gt")->detect("\xE2\x9B\xBE g"));
  EXPECT_FALSE(findInputFormat("gt")->detect("graph-tool"));
}

} // namespace
