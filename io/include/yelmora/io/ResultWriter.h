// ResultWriter: writes one value per node in any of the output formats.
#ifndef YELMORA_IO_RESULTWRITER_H
#define YELMORA_IO_RESULTWRITER_H

#include <yelmora/io/Formats.h>
#include <yelmora/io/GraphInput.h>
#include <yelmora/io/OutputSink.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ymr::io {

/// Writes `values[i]` for the node with id i of `input`, in node order, in
/// `format` (see its writer). VALUE is written in `style`. A label that the
/// format cannot hold is refused with OutputError before anything is written.
/// The bytes go to `sink` in chunks of about 1 MiB; with several bulk
/// threads (ymr::setBulkThreads) and at least 2^17 nodes (or edges, in the
/// graph formats), in pieces of 2^16 records formatted over those threads.
/// The bytes are the same for every thread count, and `sink` and `progress`
/// are called on the calling thread only. `progress`, when set, is called now
/// and then with the nodes written and the total.
void writeResult(OutputSink& sink, const OutputFormat& format, const GraphInput& input,
                 const std::vector<double>& values, const std::string& algorithm,
                 const std::function<void(std::size_t, std::size_t)>& progress = {},
                 ValueStyle style = ValueStyle::EXACT);

/// tsv: "node<TAB>value" then one "LABEL<TAB>VALUE" line per node; a label
/// holding a tab, CR or LF cannot be written and is refused.
void writeTsv(OutputSink& sink, const GraphInput& input, const std::vector<double>& values,
              const WriteOptions& options);
/// csv: the same with commas; a label holding a comma, a quote, CR or LF is
/// quoted as RFC 4180 says (quotes doubled). Lines end with LF.
void writeCsv(OutputSink& sink, const GraphInput& input, const std::vector<double>& values,
              const WriteOptions& options);
/// json: {"algorithm": NAME, "values": [{"node": LABEL, "value": V}, ...]}
/// with V a number, or null for NaN and the infinities; labels must be UTF-8.
void writeJson(OutputSink& sink, const GraphInput& input, const std::vector<double>& values,
               const WriteOptions& options);
/// graphml: the graph (nodes by their ids, edges in creation order, the
/// input's edge directions) with the values as the node attribute named
/// after the algorithm, of type double (NaN, INF, -INF as XML Schema spells
/// them); labels must be UTF-8 without characters XML forbids.
void writeGraphML(OutputSink& sink, const GraphInput& input, const std::vector<double>& values,
                  const WriteOptions& options);
/// gexf: the graph as Gephi opens it, the values as a node attribute.
void writeGexf(OutputSink& sink, const GraphInput& input, const std::vector<double>& values,
               const WriteOptions& options);
/// gml: the graph as networkx, igraph and graph-tool read it, the values as
/// a node key.
void writeGml(OutputSink& sink, const GraphInput& input, const std::vector<double>& values,
              const WriteOptions& options);

/// Whether `text` is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

} // namespace ymr::io

#endif // YELMORA_IO_RESULTWRITER_H
