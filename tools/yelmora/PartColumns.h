// PartColumns: the result with each node's side of the core/forest split and
// the size of its class.
#ifndef YELMORA_TOOLS_PARTCOLUMNS_H
#define YELMORA_TOOLS_PARTCOLUMNS_H

#include <yelmora/run/CoreSplit.h>
#include <yelmora/run/ValueClasses.h>

#include <yelmora/io/Formats.h>
#include <yelmora/io/GraphInput.h>
#include <yelmora/io/OutputSink.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace ymr {

/// Whether `format` can hold the two extra columns: tsv, csv and json as
/// columns and fields, graphml and gexf as node attributes; not gml.
bool canWritePartColumns(const io::OutputFormat& format);

/// Writes the result as io::writeResult() does, with "part" ("core" or
/// "forest") and "class_size" (the number of nodes with that node's value)
/// added to every node: TSV "node<TAB>value<TAB>part<TAB>class_size", CSV the
/// same with commas, JSON two more fields per node, GraphML and GEXF two more
/// node attributes (string and long). `split` and `classes` are indexed by
/// node id. `format` must be one canWritePartColumns() accepts; errors are
/// those of the format's writer (OutputError).
void writeResultWithParts(io::OutputSink& sink, const io::OutputFormat& format,
                          io::GraphInput& input, const std::vector<double>& values,
                          const std::string& algorithm, const run::CoreSplit& split,
                          const run::ValueClasses& classes,
                          const std::function<void(std::size_t, std::size_t)>& progress,
                          io::ValueStyle style);

} // namespace ymr

#endif // YELMORA_TOOLS_PARTCOLUMNS_H
