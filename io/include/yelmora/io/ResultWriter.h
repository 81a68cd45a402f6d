// ResultWriter: writes one value per node in tsv, csv, json or graphml.
#ifndef YELMORA_IO_RESULTWRITER_H
#define YELMORA_IO_RESULTWRITER_H

#include <yelmora/io/GraphInput.h>
#include <yelmora/io/OutputSink.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ymr::io {

enum class OutputFormat { TSV, CSV, JSON, GRAPHML };

/// How values are written: EXACT gives whole numbers all their digits
/// (formatExactValue), TEXT_FORM is the property's text form verbatim
/// (formatValue: 6 significant digits, so component numbers from a million
/// on can print alike).
enum class ValueStyle { EXACT, TEXT_FORM };

/// The format named `name` ("tsv", "csv", "json", "graphml"); false when unknown.
bool parseOutputFormat(std::string_view name, OutputFormat& format);

/// Writes `values[i]` for the node with id i of `input`, in node order:
///
/// - tsv: "node<TAB>value" then one "LABEL<TAB>VALUE" line per node; a label
///   holding a tab, CR or LF cannot be written and is refused.
/// - csv: the same with commas; a label holding a comma, a quote, CR or LF is
///   quoted as RFC 4180 says (quotes doubled). Lines end with LF.
/// - json: {"algorithm": NAME, "values": [{"node": LABEL, "value": V}, ...]}
///   with V a number, or null for NaN and the infinities; labels must be UTF-8.
/// - graphml: the graph (nodes, edges in creation order, the input's edge
///   direction) with the values as the node attribute `algorithm` of type
///   double (NaN, INF, -INF as XML Schema spells them); labels must be UTF-8
///   without control characters other than tab, CR and LF.
///
/// VALUE is written in `style`. A label that the format
/// cannot hold is refused with OutputError before anything is written. The
/// bytes go to `sink` in chunks of about 1 MiB. `progress`, when set, is
/// called now and then with the nodes written and the total.
void writeResult(OutputSink& sink, OutputFormat format, const GraphInput& input,
                 const std::vector<double>& values, const std::string& algorithm,
                 const std::function<void(std::size_t, std::size_t)>& progress = {},
                 ValueStyle style = ValueStyle::EXACT);

/// Whether `text` is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

} // namespace ymr::io

#endif // YELMORA_IO_RESULTWRITER_H
