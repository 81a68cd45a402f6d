// Drawing: a picture of a result, laid out and rendered by Graphviz.
#ifndef YELMORA_TOOLS_DRAWING_H
#define YELMORA_TOOLS_DRAWING_H

#include <yelmora/run/CoreSplit.h>
#include <yelmora/run/ValueClasses.h>

#include <yelmora/io/GraphInput.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ymr {

/// Graphviz could not lay out or render the picture; the message is its own.
class DrawingError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// Where Graphviz put the nodes of a picture: points, y growing upwards.
struct DrawnLayout {
  struct Place {
    /// The node's name: "vI" for node I of the graph, "cK" for class K,
    /// "others" for the merged small classes.
    std::string name;
    double x = 0;
    double y = 0;
    /// Its width in points.
    double width = 0;
  };
  /// The drawn nodes in the order drawn, without the legend.
  std::vector<Place> nodes;
  /// Each edge as two indices into `nodes`.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
};

/// How a picture is drawn.
struct DrawOptions {
  /// "svg", "png" or "pdf".
  std::string format = "svg";
  /// Past this many nodes the quotient is drawn: one node per class.
  std::size_t maxNodes = 5000;
  /// Told each step ("laying out (neato)", "rendering svg"); may be empty.
  std::function<void(const std::string&)> phase;
  /// Told, once, when the quotient is drawn instead of the graph; may be empty.
  std::function<void(const std::string&)> notice;
  /// When set, the picture is laid out but not rendered: the places go here
  /// and drawResult returns "".
  DrawnLayout* layout = nullptr;
};

/// The classes ranked by size, largest first, ties by first node: rank[c].
std::vector<std::size_t> rankBySize(const run::ValueClasses& classes);

/// The colour of the class of rank `rank`: one of Okabe-Ito's eight for the
/// eight largest, grey for the others.
const char* colourOfRank(std::size_t rank);

/// A small graph laid out on its own: `nodes` nodes joined by `edges`.
struct Piece {
  std::size_t nodes = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
};

/// Lays each piece out with neato, its connected parts packed side by side,
/// all in one Graphviz context: per piece, the x, y of each node in points.
/// Throws DrawingError when Graphviz fails.
std::vector<std::vector<std::pair<double, double>>> layOutPieces(const std::vector<Piece>& pieces);

/// "svg", "png", "pdf" or "html" by the extension of `path` (any case), else "".
std::string pictureFormatForPath(std::string_view path);

/// The bytes of a picture of `input` with each node coloured by its class
/// among `classes`: Okabe-Ito's eight colours for the eight largest classes,
/// grey for the others, with a legend node (SVG id "legend") that names them.
/// With `split`, core nodes are bold circles and forest nodes boxes. Each
/// node of the graph has the SVG id "vI", I its index. With more nodes than
/// `options.maxNodes` the quotient is drawn instead: node "cK" for class K,
/// its area growing with the class's size, an edge where two classes touch;
/// past maxNodes classes the smallest are merged into one grey node "others".
/// neato lays out up to 500 nodes, sfdp more. Throws DrawingError with
/// Graphviz's reason when it fails. Cost: the layout's, O(n^2) per neato
/// iteration.
std::string drawResult(const io::GraphInput& input, const run::ValueClasses& classes,
                       const run::CoreSplit* split, const std::string& algorithm,
                       const DrawOptions& options);

} // namespace ymr

#endif // YELMORA_TOOLS_DRAWING_H
