// EdgeListLines: the row rules of an edge list, for readers that take a file
// in pieces (one byte range per process or thread). readEdgeList reads with
// the same code, so a range read here gives the rows it would give.
#ifndef YELMORA_IO_EDGELISTLINES_H
#define YELMORA_IO_EDGELISTLINES_H

#include <yelmora/io/GraphInput.h>
#include <yelmora/io/InputBuffer.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace ymr::io {

/// How the rows of an edge list are read, as its first row that is not blank
/// or a comment decides (see readEdgeList for the rules).
struct EdgeListShape {
  /// ',', ';' or '\t': every one ends a field, quotes as RFC 4180 has them;
  /// 0: fields are runs of anything but blanks, tabs and commas.
  char delimiter = 0;
  /// Fields of a blank-separated table may be quoted, as R writes them.
  bool quotes = false;
  /// Every row of two or more fields has this many; 0: any number (the
  /// first two fields are the ends, the rest ignored).
  std::size_t fields = 0;
  std::size_t first = 0;         ///< 0-based column of the first end
  std::size_t second = 1;        ///< 0-based column of the second end
  std::size_t rowsOffset = 0;    ///< where the rows begin: after a header, else the first row
  std::uint64_t linesBefore = 0; ///< lines before `rowsOffset`
};

/// The shape of the edge list `text` (without its byte-order mark), found by
/// reading up to its first row that is not blank or a comment and the rows
/// after it that decide an indented header. `name` is the input's name for
/// messages. Cost: the bytes up to that row, and for a tab-led first row up to
/// the next row. Throws InputError "NAME:LINE: ..." for what readEdgeList
/// refuses in that row; std::invalid_argument when `options.columns` holds
/// neither zero nor two entries.
EdgeListShape edgeListShape(std::string_view text, const std::string& name,
                            const ReadOptions& options);

/// Receives the rows of an edge list, one call each.
class EdgeListRowSink {
public:
  virtual ~EdgeListRowSink() = default;
  /// A row of line number `line`: an edge from `first` to `second`, or the
  /// node `first` alone when `second` is empty. The views point into the text
  /// or into the `unquoted` store given to readEdgeListRows.
  virtual void row(std::string_view first, std::string_view second, std::uint64_t line) = 0;
};

/// Reads the rows of `text` (the whole text, without its byte-order mark)
/// from byte `from` to byte `to`, both at line starts (or the end), as
/// readEdgeList reads them; `firstLine` is the number of the line at `from`.
/// Rows before `shape.rowsOffset` are skipped. Quoted labels holding "" are
/// kept in `unquoted`. Cost: one pass over the range, no allocation per row.
/// Throws InputError "NAME:LINE: ..." or "NAME:LINE:COL: ..." at the first
/// row readEdgeList refuses.
void readEdgeListRows(std::string_view text, std::size_t from, std::size_t to,
                      std::uint64_t firstLine, const EdgeListShape& shape, const std::string& name,
                      std::deque<std::string>& unquoted, EdgeListRowSink& sink);

} // namespace ymr::io

#endif // YELMORA_IO_EDGELISTLINES_H
