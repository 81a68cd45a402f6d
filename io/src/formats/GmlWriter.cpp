// GML result: the graph with the values as the node key `value`, in the
// ASCII form that the GML readers of networkx, igraph and graph-tool share.
#include <yelmora/io/ResultWriter.h>

#include "text/TextOutput.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>

namespace ymr::io {

using detail::ChunkWriter;

namespace {

// The next code point of valid UTF-8 text at `i`, moving `i` past it.
std::uint32_t nextCodePoint(std::string_view text, std::size_t& i) {
  const auto c = static_cast<unsigned char>(text[i]);
  std::size_t length = 1;
  std::uint32_t code = c;
  if (c >= 0xF0)
    length = 4, code = c & 0x07;
  else if (c >= 0xE0)
    length = 3, code = c & 0x0F;
  else if (c >= 0xC0)
    length = 2, code = c & 0x1F;
  for (std::size_t k = 1; k < length; ++k)
    code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  i += length;
  return code;
}

// A GML string holds printable ASCII only (networkx refuses other bytes);
// everything else, and the quote and the ampersand, become character
// references, the latter two by name because igraph decodes only those.
void gmlString(ChunkWriter& out, std::string_view text) {
  out.put('"');
  std::size_t i = 0;
  std::size_t run = 0; // the bytes from here to i go as they are
  while (i < text.size()) {
    const char c = text[i];
    if (c >= ' ' && c <= '~' && c != '"' && c != '&') {
      ++i;
      continue;
    }
    out.put(text.substr(run, i - run));
    if (c == '"') {
      out.put("&quot;");
      ++i;
    } else if (c == '&') {
      out.put("&amp;");
      ++i;
    } else {
      char reference[16] = "&#";
      char* end = std::to_chars(reference + 2, reference + 14, nextCodePoint(text, i)).ptr;
      *end++ = ';';
      out.put(std::string_view(reference, static_cast<std::size_t>(end - reference)));
    }
    run = i;
  }
  out.put(text.substr(run));
  out.put('"');
}

// A GML real needs a decimal point before its exponent ("1.0e-07", not
// "1e-07", which networkx and igraph would read as 1 and a stray key), and
// the non-finite values are spelt as networkx writes them.
void gmlValue(ChunkWriter& out, ValueStyle style, double v) {
  if (std::isnan(v)) {
    out.put("NAN");
    return;
  }
  if (std::isinf(v)) {
    out.put(v > 0 ? "+INF" : "-INF");
    return;
  }
  char text[VALUE_TEXT_CAPACITY];
  const std::size_t length =
      style == ValueStyle::EXACT ? formatExactValue(v, text) : formatValue(v, text);
  const std::string_view written(text, length);
  const std::size_t exponent = written.find('e');
  if (exponent != std::string_view::npos && written.find('.') == std::string_view::npos) {
    out.put(written.substr(0, exponent));
    out.put(".0");
    out.put(written.substr(exponent));
  } else {
    out.put(written);
  }
}

} // namespace

void writeGml(OutputSink& sink, const GraphInput& input, const std::vector<double>& values,
              const WriteOptions& options) {
  const std::size_t count = input.labels.size();
  assert(values.size() == count && "one value per node");
  const std::size_t refused = detail::firstRefused(
      count, [&input](std::size_t i) { return !isValidUtf8(input.labels[i]); });
  if (refused < count)
    detail::refuseLabel(input.labels[refused], "is not valid UTF-8, which gml output needs");
  ChunkWriter out(sink, options.style);
  out.put("Creator \"yelmora\"\ngraph [\n  directed ");
  out.put(input.directed ? '1' : '0');
  // Parallel edges stay; networkx refuses them in a file without this key.
  out.put("\n  multigraph 1\n  measure ");
  gmlString(out, options.algorithm);
  out.put('\n');
  const ValueStyle style = options.style;
  const auto nodeRecord = [&input, &values, style](ChunkWriter& piece, std::size_t i) {
    piece.put("  node [\n    id ");
    detail::putNumber(piece, i);
    piece.put("\n    label ");
    gmlString(piece, input.labels[i]);
    piece.put("\n    value ");
    gmlValue(piece, style, values[i]);
    piece.put("\n  ]\n");
  };
  detail::writeEach(out, count, &options.progress, nodeRecord);
  const Graph& graph = *input.graph;
  const std::vector<edge>& edges = graph.edges();
  const auto edgeRecord = [&graph, &edges](ChunkWriter& piece, std::size_t index) {
    const std::pair<node, node>& ends = graph.ends(edges[index]);
    piece.put("  edge [\n    source ");
    detail::putNumber(piece, ends.first.id);
    piece.put("\n    target ");
    detail::putNumber(piece, ends.second.id);
    piece.put("\n  ]\n");
  };
  detail::writeEach(out, edges.size(), nullptr, edgeRecord);
  out.put("]\n");
  out.flush();
  if (options.progress)
    options.progress(count, count);
}

} // namespace ymr::io
