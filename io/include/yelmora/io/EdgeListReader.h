// EdgeListReader: builds a graph from an edge-list text.
#ifndef YELMORA_IO_EDGELISTREADER_H
#define YELMORA_IO_EDGELISTREADER_H

#include <yelmora/io/GraphInput.h>
#include <yelmora/io/InputBuffer.h>

#include <memory>

namespace ymr::io {

/// Reads an edge list: one edge per line, "u v", the two labels separated by
/// any run of blanks, tabs and commas. A line with one label declares a node
/// without edges; columns after the second (weights, times) are ignored; a
/// line whose first non-blank character is '#' or '%' is a comment; blank
/// lines are ignored; a CR before the line end is dropped. A label is any
/// text without those separators; nodes are made in order of first
/// appearance. Loops and repeated edges are kept (a multigraph).
///
/// Labels that are canonical decimal numbers (no sign, no leading zero) are
/// looked up in an array indexed by their value while the values stay dense,
/// other labels in a hash table of views into `input`; "7" and "07" are
/// different labels. The result keeps a copy of its labels and does not need
/// `input` any more.
///
/// Cost: one pass over the bytes, no allocation per line; 16 bytes per node
/// plus the label text, and while reading the lookup table and 8 bytes per
/// edge before the graph is built in two bulk calls.
///
/// Throws InputError "FILE:LINE: ..." when the graph would exceed
/// `options.maxElements` nodes or edges.
GraphInput readEdgeList(std::shared_ptr<const InputBuffer> input, const ReadOptions& options = {});

} // namespace ymr::io

#endif // YELMORA_IO_EDGELISTREADER_H
