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

/// Reads the one <graph> of a GraphML document in one streaming pass: its
/// <node> elements in document order, by their `id`, and its <edge> elements
/// by their `source` and `target`, which may name nodes declared later.
/// Elements count when they are in the GraphML namespace or in none;
/// anything else (yEd graphics, other namespaces) is skipped.
///
/// Kept: `edgedefault` (directed when absent) and per-edge `directed`; the
/// <key> declarations (id, for, attr.name, attr.type, <default>) and the text
/// of every <data> of the document, the graph and each node and edge, in
/// GraphInput::attributes (a <data> holding markup is dropped). Each node's
/// label is its value for the node key whose attr.name is `name`, else
/// `label`, else its id; `options.labelAttribute` names another key (by
/// attr.name, then id), "id" keeps the ids.
///
/// Refused with InputError "FILE:LINE:COLUMN: ...", the position in the
/// document's characters: malformed XML (as XmlParser refuses it: forbidden
/// characters, entity declarations, nesting past 10,000), a root other than
/// <graphml>, no or several <graph> elements, a nested <graph>, a
/// <hyperedge>, a node without `id`, a duplicate node id, a duplicate key id,
/// an edge without `source`/`target` or naming an undeclared node, more than
/// `options.maxElements` nodes or edges, an unknown `labelAttribute`.
///
/// Memory: the ids and values are copied into one arena the result owns
/// (the input can be dropped), plus 16 bytes per id and 24 per value kept,
/// and while reading up to 40 bytes per id for finding them; no heap string
/// per element.
GraphInput readGraphML(std::shared_ptr<const InputBuffer> input, const ReadOptions& options = {});

/// The 1-based line and column of byte `offset` of `text`; columns count
/// bytes.
std::pair<std::size_t, std::size_t> lineAndColumn(std::string_view text, std::size_t offset);

} // namespace ymr::io

#endif // YELMORA_IO_GRAPHMLREADER_H
