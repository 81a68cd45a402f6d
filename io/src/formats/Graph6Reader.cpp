// graph6 and sparse6 (networkx write_graph6/write_sparse6, nauty): one graph
// on one line of printable characters 63..126, after an optional header
// ">>graph6<<" or ">>sparse6<<"; a sparse6 line starts with ':'. Nodes are
// 0 .. n-1, as networkx numbers them. graph6 holds a simple graph, the bits
// of its upper triangle column by column; sparse6 a multigraph, decoded as
// networkx decodes it. A file of several graphs (one a line) is refused.
#include "formats/FormatFunctions.h"
#include "formats/LineFields.h"

namespace ymr::io::detail {

namespace {

// A line shorter than a header compares unequal, so it comes back whole. At most one header is
// taken off.
std::string_view withoutHeader(std::string_view line) {
  for (const std::string_view header : {">>graph6<<", ">>sparse6<<"})
    if (line.substr(0, header.size()) == header)
      return line.substr(header.size());
  return line;
}

// Empty text gives false, so a line that ends right after its ':' is refused too.
bool printable(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 63 || static_cast<unsigned char>(c) > 126)
      return false;
  return !text.empty();
}

// The node count at the start of `data`, which it removes; false when cut.
bool nodeCount(std::string_view& data, std::uint64_t& n) {
  // Six bits a character, the highest first, each character standing for its code minus 63. "?@C"
  // holds 0, 1 and 4, which makes 1 * 64 + 4 = 68.
  auto value = [&](std::size_t from, std::size_t count) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < count; ++i)
      v = (v << 6) | static_cast<std::uint64_t>(static_cast<unsigned char>(data[from + i]) - 63);
    return v;
  };
  if (data.empty())
    return false;
  // A count up to 62 takes one character. '~' would be 63, so it marks the longer forms: one '~'
  // and three characters, or two and six.
  if (data[0] != '~') {
    n = value(0, 1);
    data.remove_prefix(1);
  } else if (data.size() >= 4 && data[1] != '~') {
    n = value(1, 3);
    data.remove_prefix(4);
  } else if (data.size() >= 8) {
    n = value(2, 6);
    data.remove_prefix(8);
  } else {
    return false;
  }
  return true;
}

// One bit for each pair of nodes, rounded up to whole characters of six bits: 5 nodes have 10
// pairs and take (10 + 5) / 6 = 2.
std::uint64_t graph6Bytes(std::uint64_t n) {
  return (n * (n - (n > 0 ? 1 : 0)) / 2 + 5) / 6;
}

} // namespace

bool looksLikeGraph6(std::string_view head) {
  const auto lines = headLines(head);
  std::string_view line = lines.empty() ? trimmed(head) : trimmed(lines.front());
  line = withoutHeader(line);
  if (!line.empty() && (line[0] == ':' || line[0] == ';'))
    return printable(line.substr(1));
  if (!printable(line))
    return false;
  std::uint64_t n = 0;
  // The order matters: nodeCount removes the count from the line, so the size compared is that of
  // the matrix alone.
  return nodeCount(line, n) && line.size() == graph6Bytes(n);
}

GraphInput readGraph6(std::shared_ptr<const InputBuffer> input, const ReadOptions& options) {
  NamedLineReader reader(std::move(input), options);
  bool done = false;
  reader.forEachLine([&](std::string_view line) {
    std::string_view data = withoutHeader(trimmed(line));
    // A blank line or a header on its own line is passed over and does not count as the graph.
    if (data.empty())
      return;
    if (done)
      reader.fail("a second graph; this command reads a file of one graph");
    done = true;
    const bool sparse = data[0] == ':';
    if (data[0] == ';')
      reader.fail("incremental sparse6 is not read");
    if (sparse)
      data.remove_prefix(1);
    // Checked before any decoding, so that each character minus 63 below is a value of 0 to 63,
    // exactly six bits.
    if (!printable(data))
      reader.fail("a character outside the graph6 range 63..126");
    std::uint64_t n = 0;
    if (!nodeCount(data, n))
      reader.fail("the node count is cut short");
    if (n > options.maxElements)
      reader.fail("more than " + std::to_string(options.maxElements) + " nodes");
    // All nodes are numbered in order before the first edge, so that nodes without edges are met
    // as well.
    for (std::uint64_t i = 0; i < n; ++i)
      reader.numbered(i);
    if (!sparse) {
      if (data.size() != graph6Bytes(n))
        reader.fail("graph6 data of " + std::to_string(data.size()) + " bytes where " +
                    std::to_string(n) + " nodes take " + std::to_string(graph6Bytes(n)));
      std::uint64_t bit = 0;
      // The pairs run (0,1), (0,2), (1,2), (0,3), (1,3) and so on. Pair (1,3) is bit 4, read from
      // the first byte with a shift of 5 - 4 = 1.
      for (std::uint64_t j = 1; j < n; ++j)
        for (std::uint64_t i = 0; i < j; ++i, ++bit) {
          const auto byte = static_cast<unsigned>(static_cast<unsigned char>(data[bit / 6]) - 63);
          if ((byte >> (5 - bit % 6)) & 1)
            reader.addEdge(reader.numbered(i), reader.numbered(j));
        }
      return;
    }
    // The width of a node number: the least k of at least 1 with 2^k >= n, so 3 for 5 nodes.
    unsigned k = 1;
    while ((std::uint64_t{1} << k) < n)
      ++k;
    // `d` is the character last read, `dLength` the number of its low bits still unread, and `v`
    // the current node.
    std::size_t next = 0;
    std::uint64_t d = 0;
    unsigned dLength = 0;
    std::uint64_t v = 0;
    for (;;) {
      if (dLength < 1) {
        if (next == data.size())
          break;
        d = static_cast<unsigned char>(data[next++]) - 63u;
        dLength = 6;
      }
      --dLength;
      // Each step reads one bit b and then a number x of k bits, which may begin in this character
      // and run on into the next ones.
      const std::uint64_t b = (d >> dLength) & 1;
      std::uint64_t x = d & ((std::uint64_t{1} << dLength) - 1);
      unsigned xLength = dLength;
      bool cut = false;
      while (xLength < k) {
        if (next == data.size()) {
          cut = true;
          break;
        }
        d = static_cast<unsigned char>(data[next++]) - 63u;
        dLength = 6;
        x = (x << 6) + d;
        xLength += 6;
      }
      // Too few bits are left for a whole number, so they are padding and the graph ends here.
      if (cut)
        break;
      // The surplus low bits go back to `d`. With k = 3 and one bit left after b, a further
      // character makes 7 bits; x keeps the top 3 and 4 stay unread.
      x >>= xLength - k;
      dLength = xLength - k;
      if (b == 1)
        ++v;
      // Padding can also decode to a number past the last node, which ends the graph as well.
      if (x >= n || v >= n)
        break;
      // A larger x only moves the current node forward; otherwise x and v are joined, and x equal
      // to v gives a loop.
      if (x > v)
        v = x;
      else
        reader.addEdge(reader.numbered(x), reader.numbered(v));
    }
  });
  if (!done)
    reader.fail("no graph");
  return reader.finish();
}

} // namespace ymr::io::detail
