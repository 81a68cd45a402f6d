// GmlRoundTrip: the check, shared by the fuzz targets of the readers, that
// a graph written by the GML writer and read back by the GML reader is the
// same graph: labels in the same order, edges in the same order, the same
// direction.
#ifndef YELMORA_FUZZ_GMLROUNDTRIP_H
#define YELMORA_FUZZ_GMLROUNDTRIP_H

#include "ReaderCheck.h"

#include <yelmora/io/Formats.h>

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
  ymr::io::StringSink sink;
  try {
    ymr::io::writeResult(sink, *ymr::io::findOutputFormat("gml"), input, values, "Fuzz");
  } catch (const ymr::io::OutputError&) {
    return;
  }
  ymr::io::GraphInput back;
  try {
    back = ymr::io::findInputFormat("gml")->read(
        std::make_shared<const ymr::io::InputBuffer>(
            ymr::io::InputBuffer::fromString(sink.text, "rewritten")),
        ymr::io::ReadOptions());
  } catch (const ymr::io::InputError& e) {
    fail(reader, std::string("the GML written for an accepted graph is refused: ") + e.what() +
                     "\n" + sink.text);
  }
  checkShape("GML reader (re-read)", back);
  if (back.labels != input.labels)
    fail(reader, "labels differ after the GML round trip\n" + sink.text);
  if (edgeEnds(*back.graph) != edgeEnds(*input.graph))
    fail(reader, "edges differ after the GML round trip\n" + sink.text);
  if (back.directed != input.directed)
    fail(reader, "the direction differs after the GML round trip");
}

} // namespace yelmora_fuzz

#endif // YELMORA_FUZZ_GMLROUNDTRIP_H
