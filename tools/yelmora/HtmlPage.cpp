// The page: a small HTML shell, the data as one JSON object in a script
// element of type application/json, and the viewer script inline.
#include "HtmlPage.h"

#include <yelmora/io/ResultWriter.h>
#include <yelmora/io/ValueText.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

// The minified viewer, generated from viewer/dist/yelmora-viewer.js.
extern const char YELMORA_VIEWER_SCRIPT[];
// The length is exported beside the array because the array is declared without a bound here, so
// sizeof cannot give it.
extern const std::size_t YELMORA_VIEWER_SCRIPT_SIZE;

namespace ymr {

using run::CoreSplit;
using run::ValueClasses;

namespace {

// The largest 32-bit value, so no real index may reach it. It marks the merged entry in
// PageClasses::original, and in appendPieces a node that belongs to no piece.
constexpr std::uint32_t NO_CLASS = std::numeric_limits<std::uint32_t>::max();

// A JSON string that is also safe inside a script element: '<' is escaped, so
// no "</script>" can close it early.
void appendJsonString(std::string& out, std::string_view s) {
  out += '"';
  for (const char c : s) {
    // Read as unsigned, the bytes of a multi-byte UTF-8 character are 0x80 or more and pass
    // through unchanged; as a signed char they would be negative and count as control characters.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || c == '<' || c == '>' || c == '&') {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
}

// Rounds to a hundredth of a point: 12.3456 is written as 12.35.
void appendNumber(std::string& out, double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  out += text;
}

// The count that formatExactValue returns bounds the text, so the buffer needs no terminator.
std::string valueText(double value) {
  char out[io::VALUE_TEXT_CAPACITY];
  return std::string(out, io::formatExactValue(value, out));
}

// A label that is not valid UTF-8 would make the JSON invalid, since appendJsonString copies high
// bytes as they are. Such a node is shown by its index instead, as "node 7".
std::string shownLabel(const io::GraphInput& input, std::size_t i) {
  const std::string_view label = input.labels[i];
  return io::isValidUtf8(label) ? std::string(label) : "node " + std::to_string(i);
}

// Escapes for element text and double-quoted attributes; a single quote passes unchanged. Control
// characters, line breaks included, become blanks.
std::string htmlText(std::string_view s) {
  std::string out;
  for (const char c : s) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  }
  return out;
}

// Writes one member, "key":[...], and leaves the commas around it to the caller. The key is copied
// unescaped, so it must be a plain literal; `append` writes one item and has to do its own
// escaping.
template <typename T, typename Append>
void appendArray(std::string& out, const char* key, const std::vector<T>& items, Append append) {
  out += '"';
  out += key;
  out += "\":[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0)
      out += ',';
    append(out, items[i]);
  }
  out += ']';
}

// The pairs are flattened: edges (0,1) and (1,2) become [0,1,1,2], so edge k has its ends at
// positions 2k and 2k+1.
void appendEdges(std::string& out, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& e) {
  out += "\"edges\":[";
  for (std::size_t i = 0; i < e.size(); ++i) {
    if (i != 0)
      out += ',';
    out += std::to_string(e[i].first) + ',' + std::to_string(e[i].second);
  }
  out += ']';
}

// The page's classes: every drawn class by rank, and in the quotient a last
// one for the merged "others" node when there is one.
struct PageClasses {
  // The five vectors run in parallel, and the index is the class's rank. That index is what "cls"
  // refers to in the page's data.
  std::vector<std::string> value;
  std::vector<std::uint64_t> size;
  std::vector<int> core; // 1 core, 0 forest, -1 neither (no split, or merged)
  std::vector<std::string> colour;
  std::vector<std::uint32_t> original; // the class in ValueClasses, or NO_CLASS
};

// `own` is how many classes keep an entry of their own. With 7 classes and `own` 5, ranks 0 to 4
// get one each, and the sizes of ranks 5 and 6 are summed into a sixth entry, "others".
PageClasses pageClasses(const ValueClasses& classes, const std::vector<std::size_t>& rank,
                        const CoreSplit* split, std::size_t own) {
  PageClasses page;
  const std::size_t shown = std::min(own, classes.count());
  // Inverts `rank`, from class to rank, into rank to class. Ranks are distinct, so each slot is
  // filled once.
  page.original.assign(shown, NO_CLASS);
  for (std::size_t c = 0; c < classes.count(); ++c)
    if (rank[c] < shown)
      page.original[rank[c]] = static_cast<std::uint32_t>(c);
  std::uint64_t rest = 0;
  for (std::size_t c = 0; c < classes.count(); ++c)
    if (rank[c] >= shown)
      rest += classes.size[c];
  for (std::size_t r = 0; r < shown; ++r) {
    const std::uint32_t c = page.original[r];
    page.value.push_back(valueText(classes.value[c]));
    page.size.push_back(classes.size[c]);
    // The class's first node speaks for the whole class.
    page.core.push_back(split == nullptr ? -1 : split->inCore[classes.firstNode[c]]);
    page.colour.emplace_back(colourOfRank(r));
  }
  if (shown < classes.count()) {
    page.value.emplace_back("others");
    page.size.push_back(rest);
    page.core.push_back(-1);
    page.colour.emplace_back(colourOfRank(shown));
    page.original.push_back(NO_CLASS);
  }
  return page;
}

// The own nodes of the small classes of the quotient, laid out in one run.
void appendPieces(std::string& out, const io::GraphInput& input, const ValueClasses& classes,
                  const std::vector<std::size_t>& rank, const PageClasses& page,
                  std::size_t budget) {
  // Goes through the classes by rank and passes over one that does not fit without stopping, so a
  // smaller one may still be taken. With a budget of 1000 and sizes 600, 500, 450, 400 and 50, the
  // 600 is over PIECE_NODES, 500 and 450 are taken, 400 would exceed the budget, and 50 fills it.
  std::vector<std::uint8_t> chosen(classes.count(), 0);
  std::size_t total = 0;
  for (std::size_t r = 0; r < page.original.size(); ++r) {
    const std::uint32_t c = page.original[r];
    if (c == NO_CLASS || classes.size[c] > PIECE_NODES || total + classes.size[c] > budget)
      continue;
    chosen[c] = 1;
    total += classes.size[c];
  }
  // Each chosen class's nodes in node order, numbered within their piece.
  const std::size_t n = input.labels.size();
  std::vector<std::uint32_t> within(n, NO_CLASS);
  // Indexed by rank like the page's classes; the list of a class not chosen, or of "others", stays
  // empty.
  std::vector<std::vector<std::uint32_t>> members(page.original.size());
  for (std::size_t i = 0; i < n; ++i)
    if (chosen[classes.classOf[i]] != 0) {
      std::vector<std::uint32_t>& list = members[rank[classes.classOf[i]]];
      within[i] = static_cast<std::uint32_t>(list.size());
      list.push_back(static_cast<std::uint32_t>(i));
    }
  std::vector<Piece> pieces(members.size());
  for (std::size_t r = 0; r < members.size(); ++r)
    pieces[r].nodes = members[r].size();
  for (const edge e : input.graph->edges()) {
    const auto& [a, b] = input.graph->ends(e);
    // Edges that leave the class are dropped. Checking `within` for one end is enough: both ends
    // share a class, and a class is chosen as a whole.
    if (within[a.id] != NO_CLASS && classes.classOf[a.id] == classes.classOf[b.id])
      pieces[rank[classes.classOf[a.id]]].edges.emplace_back(within[a.id], within[b.id]);
  }
  // Empty pieces are passed too, so that places[r] still belongs to rank r.
  const std::vector<std::vector<std::pair<double, double>>> places = layOutPieces(pieces);

  out += "\"pieces\":[";
  bool first = true;
  for (std::size_t r = 0; r < members.size(); ++r) {
    // This must come before places[r][0] is read, as an empty piece has no first node.
    if (members[r].empty())
      continue;
    if (!first)
      out += ',';
    first = false;
    double minX = places[r][0].first;
    double maxX = minX;
    double minY = places[r][0].second;
    double maxY = minY;
    for (const std::uint32_t i : members[r]) {
      minX = std::min(minX, places[r][within[i]].first);
      maxX = std::max(maxX, places[r][within[i]].first);
      minY = std::min(minY, places[r][within[i]].second);
      maxY = std::max(maxY, places[r][within[i]].second);
    }
    // Coordinates are written relative to the middle of the piece's bounding box: x from 10 to 50
    // has its centre at 30 and is written as -20 to 20.
    const double cx = (minX + maxX) / 2;
    const double cy = (minY + maxY) / 2;
    out += "{\"cls\":" + std::to_string(r) + ',';
    appendArray(out, "label", members[r], [&](std::string& o, std::uint32_t i) {
      appendJsonString(o, shownLabel(input, i));
    });
    out += ',';
    appendArray(out, "x", members[r], [&](std::string& o, std::uint32_t i) {
      appendNumber(o, places[r][within[i]].first - cx);
    });
    out += ',';
    appendArray(out, "y", members[r], [&](std::string& o, std::uint32_t i) {
      appendNumber(o, places[r][within[i]].second - cy);
    });
    out += ',';
    appendEdges(out, pieces[r].edges);
    out += '}';
  }
  out += ']';
}

} // namespace

std::string htmlPage(const io::GraphInput& input, const ValueClasses& classes,
                     const CoreSplit* split, const std::string& algorithm,
                     const DrawOptions& options) {
  DrawnLayout layout;
  DrawOptions layOnly = options;
  layOnly.layout = &layout;
  // Called for `layout` alone; the returned string is empty in this mode. The copied options keep
  // the caller's callbacks, so progress and the quotient notice are still reported.
  drawResult(input, classes, split, algorithm, layOnly);

  const std::size_t n = input.labels.size();
  // Has to agree with the test drawResult makes, because the page's classes must match the nodes
  // it laid out.
  const bool quotient = n > options.maxNodes;
  const std::vector<std::size_t> rank = rankBySize(classes);
  const PageClasses page =
      pageClasses(classes, rank, split, quotient ? options.maxNodes : classes.count());

  // Each drawn node's label and page class, by its Graphviz name.
  std::vector<std::string> labels;
  std::vector<std::uint32_t> cls;
  for (const DrawnLayout::Place& place : layout.nodes) {
    // "v12" gives 12. The name "others" carries no number, and std::stoul would throw on it, so it
    // is tested first.
    const std::size_t k = place.name == "others" ? 0 : std::stoul(place.name.substr(1));
    if (place.name == "others") {
      labels.emplace_back("others");
      // The merged class is the last entry pageClasses adds.
      cls.push_back(static_cast<std::uint32_t>(page.value.size() - 1));
    } else if (place.name[0] == 'v') {
      labels.push_back(shownLabel(input, k));
      cls.push_back(static_cast<std::uint32_t>(rank[classes.classOf[k]]));
    } else {
      labels.push_back(valueText(classes.value[k]));
      cls.push_back(static_cast<std::uint32_t>(rank[k]));
    }
  }

  std::string data = "{\"measure\":";
  appendJsonString(data, algorithm);
  data += ",\"graphNodes\":" + std::to_string(n) +
          ",\"graphEdges\":" + std::to_string(input.graph->numberOfEdges()) +
          ",\"quotient\":" + (quotient ? "true" : "false") +
          ",\"split\":" + (split != nullptr ? "true" : "false") + ",\"classes\":{";
  appendArray(data, "value", page.value,
              [](std::string& o, const std::string& v) { appendJsonString(o, v); });
  data += ',';
  appendArray(data, "size", page.size,
              [](std::string& o, std::uint64_t v) { o += std::to_string(v); });
  data += ',';
  appendArray(data, "core", page.core, [](std::string& o, int v) { o += std::to_string(v); });
  data += ',';
  appendArray(data, "colour", page.colour,
              [](std::string& o, const std::string& v) { appendJsonString(o, v); });
  data += "},\"nodes\":{";
  // These arrays and the layout's share one order, that of layout.nodes, which the edge indices
  // rely on.
  appendArray(data, "label", labels,
              [](std::string& o, const std::string& v) { appendJsonString(o, v); });
  data += ',';
  appendArray(data, "cls", cls, [](std::string& o, std::uint32_t v) { o += std::to_string(v); });
  data += ',';
  appendArray(data, "x", layout.nodes,
              [](std::string& o, const DrawnLayout::Place& p) { appendNumber(o, p.x); });
  data += ',';
  appendArray(data, "y", layout.nodes,
              [](std::string& o, const DrawnLayout::Place& p) { appendNumber(o, p.y); });
  data += ',';
  appendArray(data, "width", layout.nodes,
              [](std::string& o, const DrawnLayout::Place& p) { appendNumber(o, p.width); });
  data += "},";
  appendEdges(data, layout.edges);
  // Without the quotient the "pieces" key is absent, not empty.
  if (quotient) {
    if (options.phase)
      options.phase("laying out the small classes (neato)");
    data += ',';
    appendPieces(data, input, classes, rank, page, options.maxNodes);
  }
  data += '}';

  const std::string title = htmlText(algorithm) + " on " + std::to_string(n) + " nodes";
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                    "'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src "
                    "data: blob:\">\n<meta name=\"viewport\" content=\"width=device-width\">\n"
                    "<title>" +
                    title +
                    "</title>\n</head>\n<body>\n"
                    "<script type=\"application/json\" id=\"yelmora-data\">";
  // The 64 spare bytes cover the closing text, 44 characters, so the appends below do not
  // reallocate.
  out.reserve(out.size() + data.size() + YELMORA_VIEWER_SCRIPT_SIZE + 64);
  // Inserted without HTML escaping, which would corrupt the JSON; appendJsonString has already
  // escaped every '<' in the strings. The data element precedes the viewer script, so it is parsed
  // by the time the script runs.
  out += data;
  out += "</script>\n<script>";
  // Copied verbatim, so the script itself must not contain a closing script tag, even within a
  // string.
  out.append(YELMORA_VIEWER_SCRIPT, YELMORA_VIEWER_SCRIPT_SIZE);
  out += "</script>\n</body>\n</html>\n";
  return out;
}

} // namespace ymr
