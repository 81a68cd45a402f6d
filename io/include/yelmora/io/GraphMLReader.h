// GraphMLReader: builds a graph from a GraphML document.
#ifndef YELMORA_IO_GRAPHMLREADER_H
#define YELMORA_IO_GRAPHMLREADER_H

#include <yelmora/io/GraphInput.h>
#include <yelmora/io/InputBuffer.h>

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>

namespace ymr::io {

/// Reads the one <graph> of a GraphML document: its <node> elements in
/// document order, labelled by their `id`, and its <edge> elements by their
/// `source` and `target`, which may name nodes declared later. Directions
/// (`edgedefault`, per-edge `directed`) are recorded but do not change the
/// graph; <data>, <key>, <desc> and <port> are ignored.
///
/// Refused with InputError "FILE:LINE:COLUMN: ...": malformed XML, a root
/// other than <graphml>, no or several <graph> elements, a nested <graph>
/// (inside a node or edge), a <hyperedge>, a node without `id`, a duplicate
/// node id, an edge without `source`/`target` or naming an undeclared node,
/// more than `options.maxElements` nodes or edges.
///
/// The document is parsed into memory (about twice the file size); labels
/// point into it and the result keeps it alive.
GraphInput readGraphML(std::shared_ptr<const InputBuffer> input, const ReadOptions& options = {});

/// The 1-based line and column of byte `offset` of `text`.
std::pair<std::size_t, std::size_t> lineAndColumn(std::string_view text, std::size_t offset);

} // namespace ymr::io

#endif // YELMORA_IO_GRAPHMLREADER_H
