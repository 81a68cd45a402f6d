// FormatFunctions: the readers and content tests of the formats that have
// no header of their own; the format table names them. Adding a format is
// one source file with its functions, their declarations here, and one row
// in Formats.cpp.
#ifndef YELMORA_IO_SRC_FORMATFUNCTIONS_H
#define YELMORA_IO_SRC_FORMATFUNCTIONS_H

#include <yelmora/io/Formats.h>

namespace ymr::io::detail {

bool looksLikeGraphML(std::string_view head);

bool looksLikeGexf(std::string_view head);
GraphInput readGexf(std::shared_ptr<const InputBuffer> input, const ReadOptions& options);

bool looksLikeGml(std::string_view head);
GraphInput readGml(std::shared_ptr<const InputBuffer> input, const ReadOptions& options);

bool looksLikePajek(std::string_view head);
GraphInput readPajek(std::shared_ptr<const InputBuffer> input, const ReadOptions& options);

bool looksLikeMatrixMarket(std::string_view head);
GraphInput readMatrixMarket(std::shared_ptr<const InputBuffer> input, const ReadOptions& options);

bool looksLikeDot(std::string_view head);
GraphInput readDot(std::shared_ptr<const InputBuffer> input, const ReadOptions& options);

bool looksLikeLgl(std::string_view head);
GraphInput readLgl(std::shared_ptr<const InputBuffer> input, const ReadOptions& options);

bool looksLikeAdjacencyList(std::string_view head);
GraphInput readAdjacencyList(std::shared_ptr<const InputBuffer> input, const ReadOptions& options);

bool looksLikeGraphTool(std::string_view head);
GraphInput readGraphTool(std::shared_ptr<const InputBuffer> input, const ReadOptions& options);

bool looksLikeMultilineAdjacencyList(std::string_view head);
GraphInput readMultilineAdjacencyList(std::shared_ptr<const InputBuffer> input,
                                      const ReadOptions& options);

bool looksLikeGraph6(std::string_view head);
GraphInput readGraph6(std::shared_ptr<const InputBuffer> input, const ReadOptions& options);

bool looksLikeDimacs(std::string_view head);
GraphInput readDimacs(std::shared_ptr<const InputBuffer> input, const ReadOptions& options);

bool looksLikeLeda(std::string_view head);
GraphInput readLeda(std::shared_ptr<const InputBuffer> input, const ReadOptions& options);

bool looksLikeTgf(std::string_view head);
GraphInput readTgf(std::shared_ptr<const InputBuffer> input, const ReadOptions& options);

bool looksLikeMetis(std::string_view head);
GraphInput readMetis(std::shared_ptr<const InputBuffer> input, const ReadOptions& options);

bool looksLikeSif(std::string_view head);
GraphInput readSif(std::shared_ptr<const InputBuffer> input, const ReadOptions& options);

bool looksLikeLabelledMatrix(std::string_view head);
GraphInput readAdjacencyMatrix(std::shared_ptr<const InputBuffer> input,
                               const ReadOptions& options);

bool looksLikeJsonGraph(std::string_view head);
GraphInput readJsonGraph(std::shared_ptr<const InputBuffer> input, const ReadOptions& options);

/// What `head` (a text no reader claims) is when it is one of the texts
/// that are not graphs but look like tables; empty otherwise. `whole`: the
/// head is the whole input.
std::string describeTextKind(std::string_view head, bool whole);
/// What `head` is when it is an archive, a spreadsheet or a pickle, else "".
std::string describeArchive(std::string_view head);
/// Whether `bytes` hold n rows of n numbers (n >= 3) and nothing else: an
/// adjacency matrix, or an edge list with data columns.
bool looksLikeSquareMatrix(std::string_view bytes);

/// The root element's local name when `head` starts (after a declaration,
/// comments, a doctype) with an XML element, else empty. UTF-16 text is
/// looked at through its ASCII characters.
std::string xmlRootName(std::string_view head);

} // namespace ymr::io::detail

#endif // YELMORA_IO_SRC_FORMATFUNCTIONS_H
