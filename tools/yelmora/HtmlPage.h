// HtmlPage: a result as one interactive page, laid out by Graphviz and drawn
// in the browser by the bundled viewer script.
#ifndef YELMORA_TOOLS_HTMLPAGE_H
#define YELMORA_TOOLS_HTMLPAGE_H

#include "Drawing.h"

#include <yelmora/io/GraphInput.h>
#include <yelmora/run/CoreSplit.h>
#include <yelmora/run/ValueClasses.h>

#include <string>

namespace ymr {

/// The bytes of a self-contained HTML page of `input`: the layout that
/// drawResult computes (the same nodes, colours and quotient past
/// `options.maxNodes`), the labels and values as JSON in the page, and the
/// viewer script of viewer/dist, which draws it with WebGL and loads nothing
/// else (the page's content security policy forbids every request). In the
/// quotient, each class of up to PIECE_NODES nodes, largest first while the
/// total stays within maxNodes, also carries a layout of its own nodes, so
/// that the page can open it. Throws DrawingError when Graphviz fails.
std::string htmlPage(const io::GraphInput& input, const run::ValueClasses& classes,
                     const run::CoreSplit* split, const std::string& algorithm,
                     const DrawOptions& options);

/// The largest class whose own nodes the quotient page can show.
constexpr std::size_t PIECE_NODES = 500;

} // namespace ymr

#endif // YELMORA_TOOLS_HTMLPAGE_H
