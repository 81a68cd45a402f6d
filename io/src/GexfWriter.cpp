// GEXF result. Not written yet: refuses every graph.
#include <yelmora/io/ResultWriter.h>

namespace ymr::io {

void writeGexf(OutputSink&, const GraphInput&, const std::vector<double>&, const WriteOptions&) {
  throw OutputError("GEXF output is not supported yet");
}

} // namespace ymr::io
