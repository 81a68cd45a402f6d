// The picture: a cgraph graph with the colours and shapes set, laid out and
// rendered by libgvc, which also writes the file format.
#include "Drawing.h"

#include <yelmora/io/ResultWriter.h>
#include <yelmora/io/ValueText.h>

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace ymr {

using run::CoreSplit;
using run::ValueClasses;

namespace {

// Okabe and Ito's palette, which stays distinct under the common forms of
// colour blindness; black last, as it is the hardest to read a label on.
constexpr const char* PALETTE[] = {"#E69F00", "#56B4E9", "#009E73", "#F0E442",
                                   "#0072B2", "#D55E00", "#CC79A7", "#000000"};
// Counted from the table, 8 at present. It limits both the ranks that get a colour and the rows of
// the legend, so a colour added to PALETTE extends the two together.
constexpr std::size_t COLOURS = sizeof PALETTE / sizeof PALETTE[0];
// Also the default fill of a node, which is how the node "others" gets the same grey as the
// classes past the palette.
constexpr const char* GREY = "#BBBBBB";
// Up to here nodes carry their labels; past it they are dots.
constexpr std::size_t LABELLED_NODES = 200;
// Compared with the nodes actually drawn, not with those of the input, so a large graph drawn by
// classes can still get the neato layout.
constexpr std::size_t NEATO_NODES = 500;

// The fills that need a white label. They are matched by their text, so a change to these two
// entries of PALETTE has to be made here as well.
bool darkColour(const char* colour) {
  return std::string_view(colour) == "#000000" || std::string_view(colour) == "#0072B2";
}

// Graphviz reports through a global callback; the session keeps its text.
std::string* errorText = nullptr;
// Appends, because Graphviz may deliver one message in several calls. The signature and the
// returned int are those agseterrf expects.
int takeMessage(char* message) {
  if (errorText != nullptr && message != nullptr)
    *errorText += message;
  return 0;
}

char* text(const std::string& s) {
  // cgraph copies every string it is given; its interface predates const.
  return const_cast<char*>(s.c_str());
}

// Owns the Graphviz context, one graph and its layout, and redirects Graphviz's error output while
// it lives. Only one may exist at a time, since errorText is a single global that the destructor
// resets. Callers declare attributes, add nodes and edges, then lay out, and only then render or
// read coordinates.
class Session {
public:
  // Both calls return the setting they replace, which the destructor puts back. The level AGERR
  // keeps mere warnings out of the collected text.
  Session() : previous(agseterrf(takeMessage)), level(agseterr(AGERR)) {
    // Set before the first Graphviz call below, so that the reason for a failed start is caught
    // too.
    errorText = &errors;
    context = gvContext();
    static char name[] = "result";
    graph = agopen(name, Agundirected, nullptr);
    if (context == nullptr || graph == nullptr)
      fail("Graphviz could not start");
  }
  // Frees in the reverse order of creation: the layout needs both graph and context, and the graph
  // goes before its context. The old error handler returns last, so messages from the clean-up
  // still land in errors. The null tests cover a restart() that failed halfway.
  ~Session() {
    if (laidOut)
      gvFreeLayout(context, graph);
    if (graph != nullptr)
      agclose(graph);
    if (context != nullptr)
      gvFreeContext(context);
    agseterrf(previous);
    agseterr(level);
    errorText = nullptr;
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Declares the attribute for the whole graph: a node that set() never touches has the fallback.
  // The returned symbol belongs to this graph and is no longer valid after restart().
  Agsym_t* nodeAttribute(const std::string& name, const std::string& fallback) {
    return agattr(graph, AGNODE, text(name), text(fallback));
  }
  void graphAttribute(const std::string& name, const std::string& value) {
    agattr(graph, AGRAPH, text(name), text(value));
  }
  void edgeAttribute(const std::string& name, const std::string& value) {
    agattr(graph, AGEDGE, text(name), text(value));
  }
  // The 1 asks for creation, but an existing name gives back its node instead of a second one.
  // Callers therefore have to use distinct names.
  Agnode_t* addNode(const std::string& name) { return agnode(graph, text(name), 1); }
  // Without a name each call makes a new edge, and Agundirected is not a strict graph, so parallel
  // edges of the input stay parallel in the picture.
  void addEdge(Agnode_t* a, Agnode_t* b) { agedge(graph, a, b, nullptr, 1); }
  void set(Agnode_t* n, Agsym_t* attribute, const std::string& value) {
    agxset(n, attribute, text(value));
  }
  // agstrdup_html marks the string as HTML, without which Graphviz would show the markup as plain
  // text. The attribute holds its own reference, so the one taken here is given back.
  void setHtmlLabel(Agnode_t* n, const std::string& html) {
    char* label = agstrdup_html(graph, text(html));
    agsafeset(n, text("label"), label, text(""));
    agstrfree(graph, label);
  }

  // Has two outcomes: with options.layout set, the coordinates go there and the returned string is
  // empty; otherwise the string holds the finished file. Failures are thrown as DrawingError.
  std::string render(const std::string& engine, const std::string& format,
                     const DrawOptions& options) {
    if (options.phase)
      options.phase("laying out (" + engine + ")");
    layOut(engine);
    if (options.layout != nullptr) {
      takePlaces(*options.layout);
      return {};
    }
    if (options.phase)
      options.phase("rendering " + format);
    char* data = nullptr;
    unsigned int length = 0;
    if (gvRenderData(context, graph, format.c_str(), &data, &length) != 0 || data == nullptr)
      fail("Graphviz could not render " + format);
    // Copied by length, since PNG and PDF data may contain zero bytes. The buffer belongs to
    // Graphviz and has to go back through its own function.
    std::string bytes(data, length);
    gvFreeRenderData(data);
    return bytes;
  }

  // A new empty graph in the same context, which is costly to start.
  void restart() {
    // The layout is freed while its graph still exists, and laidOut is cleared so that the
    // destructor does not free it again.
    if (laidOut)
      gvFreeLayout(context, graph);
    laidOut = false;
    agclose(graph);
    // If agopen fails, the destructor must not find the pointer to the graph just closed.
    graph = nullptr;
    static char name[] = "piece";
    graph = agopen(name, Agundirected, nullptr);
    if (graph == nullptr)
      fail("Graphviz could not start");
  }

  void layOut(const std::string& engine) {
    if (gvLayout(context, graph, engine.c_str()) != 0)
      fail("Graphviz could not lay the graph out with " + engine);
    laidOut = true;
  }

  // The layout's places, in the order the nodes were added.
  void takePlaces(DrawnLayout& layout) {
    // Maps a node to its position in layout.nodes, which is how the edges refer to their ends. The
    // first loop has to finish before the edges are read, as an edge may lead to a node that comes
    // later.
    std::unordered_map<Agnode_t*, std::uint32_t> index;
    for (Agnode_t* n = agfstnode(graph); n != nullptr; n = agnxtnode(graph, n)) {
      const std::string name = agnameof(n);
      if (name == "legend")
        continue;
      index.emplace(n, static_cast<std::uint32_t>(layout.nodes.size()));
      // Coordinates are in points but the width is in inches; 72 points to the inch bring them to
      // one unit, so a dot of 0.12 becomes 8.64.
      layout.nodes.push_back({name, ND_coord(n).x, ND_coord(n).y, ND_width(n) * 72.0});
    }
    // Going through the outgoing edges alone meets every edge once, even in an undirected graph,
    // because cgraph still stores a tail and a head.
    for (Agnode_t* n = agfstnode(graph); n != nullptr; n = agnxtnode(graph, n))
      for (Agedge_t* e = agfstout(graph, n); e != nullptr; e = agnxtout(graph, e)) {
        const auto a = index.find(agtail(e));
        const auto b = index.find(aghead(e));
        if (a != index.end() && b != index.end())
          layout.edges.emplace_back(a->second, b->second);
      }
  }

private:
  // Puts the collected messages on one line behind `what`: trailing line ends are dropped and
  // inner ones become spaces. The text covers everything reported since the session began.
  [[noreturn]] void fail(const std::string& what) {
    std::string reason = errors;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
      reason.pop_back();
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    throw DrawingError(what + (reason.empty() ? "" : ": " + reason));
  }

  std::string errors;
  agusererrf previous;
  agerrlevel_t level;
  GVC_t* context = nullptr;
  Agraph_t* graph = nullptr;
  bool laidOut = false;
};

std::string number(double value) {
  char out[io::VALUE_TEXT_CAPACITY];
  return std::string(out, io::formatExactValue(value, out));
}

// A label as Graphviz shows it verbatim: its escapes (\N, \n, ...) start
// with a backslash, which is doubled; text that is not UTF-8 is not shown.
std::string plainLabel(std::string_view label, std::size_t index) {
  if (!io::isValidUtf8(label))
    return "node " + std::to_string(index);
  std::string out;
  for (const char c : label) {
    if (c == '\\')
      out += '\\';
    // The cast matters: where char is signed, the bytes of a non-ASCII UTF-8 character are
    // negative and would be taken for control characters.
    out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  }
  return out;
}

// Needed for any outside text put into the legend's table. One pass over the input, so the
// ampersands it writes are not escaped again.
std::string html(std::string_view s) {
  std::string out;
  for (const char c : s) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    default:
      out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
  }
  return out;
}

} // namespace

// Rank 0 is the largest class. The stable sort keeps classes of equal size in class order, so the
// same result is coloured the same way each time. Sizes 5, 3, 9 give the order 2, 0, 1 and hence
// the ranks 1, 2, 0.
std::vector<std::size_t> rankBySize(const ValueClasses& classes) {
  std::vector<std::uint32_t> order(classes.count());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return classes.size[a] > classes.size[b];
  });
  std::vector<std::size_t> rank(classes.count());
  // Turns the list around: order gives the class at a rank, while callers need the rank of a
  // class.
  for (std::size_t r = 0; r < order.size(); ++r)
    rank[order[r]] = r;
  return rank;
}

const char* colourOfRank(std::size_t rank) {
  return rank < COLOURS ? PALETTE[rank] : GREY;
}

namespace {

// The first node answers for its whole class, which presumes that a class lies entirely in the
// core or entirely outside it. Without a split no class counts as core.
bool classInCore(const ValueClasses& classes, const CoreSplit* split, std::size_t c) {
  return split != nullptr && split->inCore[classes.firstNode[c]] != 0;
}

std::string legend(const std::string& algorithm, const ValueClasses& classes,
                   const std::vector<std::size_t>& rank, const CoreSplit* split,
                   const std::string& note) {
  // The way back from rank to class, for the classes that have a palette colour: at most 8, fewer
  // when there are fewer classes.
  std::vector<std::size_t> shown(std::min(COLOURS, classes.count()));
  for (std::size_t c = 0; c < classes.count(); ++c)
    if (rank[c] < shown.size())
      shown[rank[c]] = c;
  std::string table = "<TABLE BORDER=\"0\" CELLBORDER=\"0\" CELLSPACING=\"2\">"
                      "<TR><TD COLSPAN=\"2\" ALIGN=\"LEFT\"><B>" +
                      html(algorithm) + "</B></TD></TR>";
  // The nodes of all classes without a row of their own. With 10 classes, 8 get rows and the last
  // row sums up the other 2.
  std::uint64_t rest = 0;
  for (std::size_t c = 0; c < classes.count(); ++c)
    if (rank[c] >= shown.size())
      rest += classes.size[c];
  for (std::size_t r = 0; r < shown.size(); ++r) {
    const std::size_t c = shown[r];
    const std::string part =
        split == nullptr ? "" : (classInCore(classes, split, c) ? ", core" : ", forest");
    table += std::string("<TR><TD BGCOLOR=\"") + PALETTE[r] +
             "\" WIDTH=\"14\" HEIGHT=\"14\"></TD><TD ALIGN=\"LEFT\">value " +
             number(classes.value[c]) + ": " + std::to_string(classes.size[c]) +
             (classes.size[c] == 1 ? " node" : " nodes") + part + "</TD></TR>";
  }
  if (classes.count() > shown.size())
    table += std::string("<TR><TD BGCOLOR=\"") + GREY +
             "\" WIDTH=\"14\" HEIGHT=\"14\"></TD><TD ALIGN=\"LEFT\">" +
             std::to_string(classes.count() - shown.size()) +
             " other classes: " + std::to_string(rest) + " nodes</TD></TR>";
  if (split != nullptr)
    table += "<TR><TD COLSPAN=\"2\" ALIGN=\"LEFT\">circles: core, boxes: forest</TD></TR>";
  if (!note.empty())
    table += "<TR><TD COLSPAN=\"2\" ALIGN=\"LEFT\">" + html(note) + "</TD></TR>";
  return table + "</TABLE>";
}

} // namespace

// The dot must come after the last slash, so the name "out.svg/graph" has no format, while
// "plots/graph.SVG" gives "svg". Only ASCII letters are lowered, whatever the locale.
std::string pictureFormatForPath(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return {};
  std::string extension(path.substr(dot + 1));
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return extension == "svg" || extension == "png" || extension == "pdf" || extension == "html"
             ? extension
             : "";
}

// Lays the pieces out one by one in a single session. The result keeps the order of the pieces and
// of their nodes; a piece of fewer than two nodes stays at the origin without calling Graphviz.
std::vector<std::vector<std::pair<double, double>>> layOutPieces(const std::vector<Piece>& pieces) {
  std::vector<std::vector<std::pair<double, double>>> places(pieces.size());
  Session session;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    const Piece& piece = pieces[p];
    places[p].assign(piece.nodes, {0.0, 0.0});
    if (piece.nodes < 2)
      continue;
    // The attributes below are declared anew for each piece, because they belonged to the graph
    // that this call closes.
    session.restart();
    session.graphAttribute("overlap", "false");
    session.graphAttribute("pack", "true");
    session.nodeAttribute("shape", "circle");
    session.nodeAttribute("width", "0.12");
    session.nodeAttribute("height", "0.12");
    session.nodeAttribute("fixedsize", "true");
    session.nodeAttribute("label", "");
    std::vector<Agnode_t*> nodes(piece.nodes);
    for (std::size_t i = 0; i < piece.nodes; ++i)
      nodes[i] = session.addNode("p" + std::to_string(i));
    for (const auto& [a, b] : piece.edges)
      session.addEdge(nodes[a], nodes[b]);
    session.layOut("neato");
    // Read before the next restart(), which frees the layout these coordinates belong to.
    for (std::size_t i = 0; i < piece.nodes; ++i)
      places[p][i] = {ND_coord(nodes[i]).x, ND_coord(nodes[i]).y};
  }
  return places;
}

std::string drawResult(const io::GraphInput& input, const ValueClasses& classes,
                       const CoreSplit* split, const std::string& algorithm,
                       const DrawOptions& options) {
  const std::vector<std::size_t> rank = rankBySize(classes);
  const std::size_t n = input.labels.size();
  // Exactly maxNodes nodes are still drawn one by one; one more switches to one node per class.
  const bool quotient = n > options.maxNodes;
  // The layout's time grows faster than the nodes: about a minute for
  // 50,000 on one core. Said before it starts, so that a wait is expected.
  constexpr std::size_t SLOW_NODES = 20000;
  if (!quotient && n > SLOW_NODES && options.notice)
    options.notice("laying out " + std::to_string(n) +
                   " nodes one by one takes minutes (about one for 50,000); a --max-nodes "
                   "below " +
                   std::to_string(n) + " draws one node per class");

  Session session;
  session.graphAttribute("overlap", "false");
  session.graphAttribute("outputorder", "edgesfirst");
  session.graphAttribute("pad", "0.2");
  // With a split, boxes are the default and styleAsClass turns the core into circles, so forest
  // nodes need no setting of their own. Without a split everything is a circle.
  Agsym_t* shape = session.nodeAttribute("shape", split != nullptr ? "box" : "circle");
  Agsym_t* fill = session.nodeAttribute("fillcolor", GREY);
  Agsym_t* font = session.nodeAttribute("fontcolor", "#000000");
  Agsym_t* pen = session.nodeAttribute("penwidth", "1");
  Agsym_t* label = session.nodeAttribute("label", "\\N");
  Agsym_t* id = session.nodeAttribute("id", "");
  Agsym_t* width = session.nodeAttribute("width", "0.3");
  Agsym_t* height = session.nodeAttribute("height", "0.3");
  Agsym_t* fixed = session.nodeAttribute("fixedsize", "false");
  session.nodeAttribute("style", "filled");
  session.nodeAttribute("fontname", "Helvetica");
  session.nodeAttribute("fontsize", "10");
  session.edgeAttribute("color", "#777777");

  // Used by both ways of drawing, so colour and shape mean the same in each and agree with the
  // legend, which takes its colours by the same rank.
  const auto styleAsClass = [&](Agnode_t* node, std::size_t c) {
    const char* colour = colourOfRank(rank[c]);
    session.set(node, fill, colour);
    if (darkColour(colour))
      session.set(node, font, "#FFFFFF");
    if (classInCore(classes, split, c)) {
      session.set(node, shape, "circle");
      session.set(node, pen, "2.5");
    }
  };

  std::string note;
  std::size_t drawn = 0;
  if (!quotient) {
    std::vector<Agnode_t*> nodes(n);
    const bool labelled = n <= LABELLED_NODES;
    for (std::size_t i = 0; i < n; ++i) {
      // Named by index, not by label: two nodes with the same label would otherwise become a
      // single node in Graphviz.
      nodes[i] = session.addNode("v" + std::to_string(i));
      session.set(nodes[i], id, "v" + std::to_string(i));
      session.set(nodes[i], label, labelled ? plainLabel(input.labels[i], i) : "");
      if (!labelled) {
        session.set(nodes[i], width, "0.12");
        session.set(nodes[i], height, "0.12");
        session.set(nodes[i], fixed, "true");
      }
      styleAsClass(nodes[i], classes.classOf[i]);
    }
    // The ids of the graph's nodes serve directly as positions in `nodes`, so they have to run
    // from 0 in the order of input.labels.
    for (const edge e : input.graph->edges()) {
      const auto& [a, b] = input.graph->ends(e);
      session.addEdge(nodes[a.id], nodes[b.id]);
    }
    drawn = n;
  } else {
    // The largest classes keep a node of their own; the rest share one.
    const std::size_t own = std::min(classes.count(), options.maxNodes);
    const bool merged = own < classes.count();
    std::vector<std::uint32_t> target(classes.count());
    // Starts at 1, so the division in `sized` never has a zero below it.
    std::uint64_t largest = 1;
    std::uint64_t othersSize = 0;
    for (std::size_t c = 0; c < classes.count(); ++c) {
      // Position in `nodes` for each class: its rank, or `own`, the slot behind the last rank, for
      // those merged.
      target[c] = static_cast<std::uint32_t>(rank[c] < own ? rank[c] : own);
      largest = std::max(largest, classes.size[c]);
      if (rank[c] >= own)
        othersSize += classes.size[c];
    }
    std::vector<Agnode_t*> nodes(own + (merged ? 1 : 0));
    // The square root makes the area, not the side, follow the size. The largest class is 2 inches
    // wide, one a quarter its size 0.25 + 1.75 * 0.5 = 1.125. "others" is measured against the
    // same class and can come out wider than 2.
    const auto sized = [&](Agnode_t* node, std::uint64_t size) {
      const double inches =
          0.25 + 1.75 * std::sqrt(static_cast<double>(size) / static_cast<double>(largest));
      const std::string side = std::to_string(inches);
      session.set(node, width, side);
      session.set(node, height, side);
      session.set(node, fixed, "true");
    };
    for (std::size_t c = 0; c < classes.count(); ++c) {
      if (rank[c] >= own)
        continue;
      Agnode_t* node = session.addNode("c" + std::to_string(c));
      nodes[rank[c]] = node;
      session.set(node, id, "c" + std::to_string(c));
      session.set(node, label, number(classes.value[c]));
      sized(node, classes.size[c]);
      styleAsClass(node, c);
    }
    // styleAsClass is not called here: the merged classes have no common value or side, so the
    // node keeps the default grey and shape.
    if (merged) {
      Agnode_t* node = session.addNode("others");
      nodes[own] = node;
      session.set(node, id, "others");
      session.set(node, label, "others");
      sized(node, othersSize);
    }
    std::vector<std::uint64_t> touching;
    for (const edge e : input.graph->edges()) {
      const auto& [a, b] = input.graph->ends(e);
      // Edges within one drawn node are dropped. The smaller end goes first, so both directions
      // give the same pair, packed into one number for sorting: ends 5 and 2 become 2 * 2^32 + 5 =
      // 8589934597.
      std::uint64_t x = target[classes.classOf[a.id]];
      std::uint64_t y = target[classes.classOf[b.id]];
      if (x == y)
        continue;
      if (x > y)
        std::swap(x, y);
      touching.push_back(x << 32 | y);
    }
    std::sort(touching.begin(), touching.end());
    touching.erase(std::unique(touching.begin(), touching.end()), touching.end());
    // The upper half is the smaller end, the lower half the larger. After the duplicates are
    // removed, two drawn nodes share at most one edge, however many ran between their classes.
    for (const std::uint64_t pair : touching)
      session.addEdge(nodes[pair >> 32], nodes[pair & 0xFFFFFFFFu]);
    drawn = nodes.size();
    note = std::to_string(n) + " nodes drawn as one node per class; area grows with size";
    if (options.notice)
      options.notice(std::to_string(n) + " nodes are more than the " +
                     std::to_string(options.maxNodes) + " drawn node by node (--max-nodes): " +
                     "drawing one node per class instead (" + std::to_string(drawn) + " nodes)");
  }

  // The legend is a node without edges, placed by the layout like the rest. takePlaces()
  // recognises it by this name, which differs from the "v", "c" and "others" names used above.
  Agnode_t* key = session.addNode("legend");
  session.set(key, id, "legend");
  session.set(key, shape, "plain");
  session.set(key, fill, "#FFFFFF");
  session.set(key, pen, "0");
  session.setHtmlLabel(key, legend(algorithm, classes, rank, split, note));
  // `drawn` leaves the legend out, so 500 nodes and their legend still go to neato.
  return session.render(drawn <= NEATO_NODES ? "neato" : "sfdp", options.format, options);
}

} // namespace ymr
