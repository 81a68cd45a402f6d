// Drawing: a picture of a result, laid out and rendered by Graphviz.
#ifndef YELMORA_TOOLS_DRAWING_H
#define YELMORA_TOOLS_DRAWING_H

#include "CoreSplit.h"
#include "ValueClasses.h"

#include <yelmora/io/GraphInput.h>

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ymr {

/// Graphviz could not lay out or render the picture; the message is its own.
class DrawingError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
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
};

/// "svg", "png" or "pdf" by the extension of `path` (any case), else "".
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
std::string drawResult(const io::GraphInput& input, const ValueClasses& classes,
                       const CoreSplit* split, const std::string& algorithm,
                       const DrawOptions& options);

} // namespace ymr

#endif // YELMORA_TOOLS_DRAWING_H
