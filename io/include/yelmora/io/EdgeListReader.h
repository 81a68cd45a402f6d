// EdgeListReader: builds a graph from an edge-list text or a table of edges.
#ifndef YELMORA_IO_EDGELISTREADER_H
#define YELMORA_IO_EDGELISTREADER_H

#include <yelmora/io/GraphInput.h>
#include <yelmora/io/InputBuffer.h>

#include <memory>

namespace ymr::io {

/// Reads an edge list: one edge per row, "u v"; a row with one label declares
/// a node without edges; columns after the ends (weights, times) are ignored;
/// nodes are made in order of first appearance; loops and repeated edges are
/// kept (a multigraph). A leading UTF-8 byte-order mark is skipped, a CR
/// before a line end dropped; blank lines are ignored, and so is a line
/// whose first character other than blanks, tabs and commas is '#' or '%'
/// (a comment).
///
/// Fields. The first row that is not blank or a comment sets the layout:
/// - without a comma, fields are separated by runs of blanks, tabs and
///   commas, as edge lists have always been; no quoting;
/// - with a comma, the text is a comma-separated table: every comma ends a
///   field, so an empty field is a field (",a,b" has three), blanks around a
///   field are dropped, and a field may be quoted as RFC 4180 says ("a, b"
///   with its quotes removed, "" for a quote inside), except that a quoted
///   field must end on its line. An end that is empty is absent: a row with
///   one end declares that node, a row with none is ignored.
///
/// Header row. The first row names the columns when `options.header` is YES,
/// never when it is NO, and with AUTO when it is a header candidate: it holds
/// a known pair of names (source/target, from/to, src/dst, u/v, node1/node2;
/// ASCII case ignored; both names of one pair), the names given by
/// `options.columns`, or its first field is empty (the unnamed index column
/// that pandas and R write; in a tab-separated table, a first row that starts
/// with a tab where the next row does not). A first row of ordinary labels
/// ("a b") stays an edge. A header of plain numbers cannot be told from an
/// edge: that is what --header (HeaderRow::YES) is for. The ends of a table
/// with a header are the columns `options.columns` names, else the known
/// pair, else the two columns after an empty first one, else the first two
/// when the header has exactly two; a header that gives no pair is an error
/// that lists its names. `options.columns` holds two columns, each a name
/// (exact, then ASCII case ignored) or a positive whole number (a 1-based
/// position, counting an index column); without a header only positions
/// mean anything. `options.notice` hears which columns a header chose.
///
/// Lines that cannot be an edge list's are refused rather than read as
/// labels: an XML tag ("<graphml", "<?xml", "</a>"), a lone bracket or
/// brace opening or closing a GML or DOT block ("graph [", "}"), a DOT edge
/// ("a -> b"), a Pajek section ("*Vertices 5").
///
/// Labels that are canonical decimal numbers (no sign, no leading zero) are
/// looked up in an array indexed by their value while the values stay dense,
/// other labels in a hash table of views into `input`; "7" and "07" are
/// different labels. The result keeps a copy of its labels and does not need
/// `input` any more.
///
/// Cost: one pass over the bytes, no allocation per line (a quoted label
/// holding "" takes one); 16 bytes per node plus the label text, and while
/// reading the lookup table and 8 bytes per edge before the graph is built
/// in two bulk calls.
///
/// Threads: rows of at least `options.partBytes` per thread are read in
/// parts on ymr::bulkThreads() threads, each part cut at a line end, then
/// numbered together; the nodes, edges, their order and every message are
/// those of one pass, whatever the thread count. While reading, that takes
/// 8 bytes per row and 4 per node more, and a slot of 4 bytes for every
/// number that occurs as a label, up to an eighth of the input's size. An
/// input that breaks a rule or a limit is read again in one pass, so that
/// the message names its first place in the file. The labels are copied out
/// of the input, which is let go before the graph is built: a caller that
/// hands over its last reference (std::move) has a mapped file unmapped then,
/// so that the file and the graph are not held at once.
///
/// Throws InputError "FILE:LINE: ..." (or "FILE:LINE:COL: ...") for a line
/// that is not an edge list's, a quoted field left open or followed by text,
/// a header that names no pair of edge columns, a column that --columns
/// names but the header lacks, and when the graph would exceed
/// `options.maxElements` nodes or edges; std::invalid_argument when
/// `options.columns` holds neither zero nor two entries.
GraphInput readEdgeList(std::shared_ptr<const InputBuffer> input, const ReadOptions& options = {});

} // namespace ymr::io

#endif // YELMORA_IO_EDGELISTREADER_H
