// Formats: the table of graph formats read and result formats written, and
// the detection of an input's format from its content and its name.
#ifndef YELMORA_IO_FORMATS_H
#define YELMORA_IO_FORMATS_H

#include <yelmora/io/GraphInput.h>
#include <yelmora/io/InputBuffer.h>
#include <yelmora/io/OutputSink.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ymr::io {

/// Reads a whole input into a graph; throws InputError "FILE:LINE[:COL]: ..."
/// on anything it cannot read.
using ReadFunction = GraphInput (*)(std::shared_ptr<const InputBuffer> input,
                                    const ReadOptions& options);
/// Whether `head` (the first few KiB of an input, decompressed, without a
/// byte-order mark) is this format's; a claim by content, so it must not
/// match the other formats' texts.
using DetectFunction = bool (*)(std::string_view head);

/// One graph format the command reads.
struct InputFormat {
  std::string_view name;                    ///< as --input-format takes it, "graphml"
  std::string_view title;                   ///< for help, "GraphML"
  std::vector<std::string_view> extensions; ///< lower case, without the dot
  std::string_view writtenBy;               ///< the tools that write it, for help and the README
  DetectFunction detect;                    ///< null: known by name or extension only
  ReadFunction read;
  /// The reader takes UTF-16 text and CR line ends (as a line reader that
  /// converts them first); detection then claims such text for it too.
  bool readsConvertedText = false;
};

/// How values are written: EXACT gives whole numbers all their digits
/// (formatExactValue), TEXT_FORM is the property's text form verbatim
/// (formatValue: 6 significant digits, so component numbers from a million
/// on can print alike).
enum class ValueStyle { EXACT, TEXT_FORM };

/// What a writer needs besides the graph and the values.
struct WriteOptions {
  /// The measure's name, written where the format has room for it.
  std::string algorithm;
  ValueStyle style = ValueStyle::EXACT;
  /// Called now and then with the nodes written and the total; may be empty.
  std::function<void(std::size_t done, std::size_t total)> progress;
};

/// Writes `values[i]` for the node with id i of `input`, in node order. A
/// label the format cannot hold is refused with OutputError before anything
/// is written.
using WriteFunction = void (*)(OutputSink& sink, const GraphInput& input,
                               const std::vector<double>& values, const WriteOptions& options);

/// One result format the command writes.
struct OutputFormat {
  std::string_view name;
  std::string_view title;
  std::vector<std::string_view> extensions;
  WriteFunction write;
  /// Whether `write` also takes labels held as numbers (LabelList::spell()
  /// is needed before the others).
  bool writesNumbers = false;
};

/// Every input format, in the order detection tries them.
const std::vector<InputFormat>& inputFormats();
/// Every output format; the first, tsv, is the default.
const std::vector<OutputFormat>& outputFormats();

/// The format called `name`, or null.
const InputFormat* findInputFormat(std::string_view name);
const OutputFormat* findOutputFormat(std::string_view name);

/// The names of the formats, joined by ", " (for help and messages).
std::string inputFormatNames();
std::string outputFormatNames();

/// The lower-case extension of `path` with any compression suffix (.gz,
/// .bz2, .xz, .zst) removed first: "a/b.TXT.gz" gives "txt"; "" when none.
std::string formatExtension(std::string_view path);
/// The compression suffix of `path` ("gz", "bz2", "xz", "zst") or "".
std::string compressionExtension(std::string_view path);

/// The output format for `path`: by its extension (after a compression
/// suffix), tsv when it has none or it is "txt". Null when the extension
/// names no output format.
const OutputFormat* outputFormatForPath(std::string_view path);

/// The format of `input`, found from its content first, then from the
/// extension of `path`; plain text that no format claims is an edge list,
/// whose reader then refuses rows that do not all have one length. A square
/// table of numbers is refused as either a matrix or an edge list.
/// Throws InputError "FILE: looks like X, which is not a graph format this
/// command reads (formats: ...)" for binary data and known non-graph files.
const InputFormat& detectInputFormat(const InputBuffer& input, std::string_view path);

/// What `head` looks like when no graph format claims it and it is not
/// text: "gzip data", "a PNG image", "binary data", ...; empty for text.
std::string describeNonGraph(std::string_view head);

} // namespace ymr::io

#endif // YELMORA_IO_FORMATS_H
