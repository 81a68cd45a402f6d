// GmlRoundTrip: the check, shared by the fuzz targets of the readers, that
// a graph written by the GML writer and read back by the GML reader is the
// same graph (labels in the same order, edges in the same order, the same
// direction), and the run of the targets whose formats GML holds.
#ifndef YELMORA_FUZZ_GMLROUNDTRIP_H
#define YELMORA_FUZZ_GMLROUNDTRIP_H

#include "ReaderCheck.h"

#include <yelmora/io/GraphInput.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace yelmora_fuzz {

/// Writes `input` as GML and reads it back. A label the writer refuses (not
/// UTF-8) ends the check, and so does an empty label, which the reader
/// replaces with the node's id.
inline void checkGmlRoundTrip(const char* reader, const ymr::io::GraphInput& input) {
  for (const std::string_view label : input.labels)
    if (label.empty())
      return;
  std::vector<double> values(input.labels.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = i % 3 == 0 ? static_cast<double>(i) / 3 : 1e-7 * static_cast<double>(i);
  const std::optional<Rewritten> rewritten = rewrite(reader, "gml", "GML", input, values);
  if (!rewritten)
    return;
  const ymr::io::GraphInput& back = rewritten->back;
  if (back.labels != input.labels)
    fail(reader, "labels differ after the GML round trip\n" + rewritten->text);
  if (edgeEnds(*back.graph) != edgeEnds(*input.graph))
    fail(reader, "edges differ after the GML round trip\n" + rewritten->text);
  if (back.directed != input.directed)
    fail(reader, "the direction differs after the GML round trip");
}

/// The whole run of the target of a reader whose format declares its sizes
/// and holds what GML holds: the bytes read with a limit of 1000 elements
/// (a declared size cannot make a run slow; every fifth size meets a limit of
/// 3) and, for every seventh size, the ids as labels; an accepted graph
/// through the GraphML and the GML round trips and every other writer.
inline void fuzzReaderKeptByGml(const char* reader, ymr::io::ReadFunction read,
                                const std::uint8_t* data, std::size_t size) {
  ymr::io::ReadOptions options = limitedOptions(size, 1000);
  if (size % 7 == 0)
    options.labelAttribute = "id";
  const std::optional<ymr::io::GraphInput> input = readFuzzed(reader, read, data, size, options);
  if (!input)
    return;
  checkGraphMLRoundTrip(reader, *input);
  checkGmlRoundTrip(reader, *input);
  exerciseWriters(*input);
}

} // namespace yelmora_fuzz

#endif // YELMORA_FUZZ_GMLROUNDTRIP_H
