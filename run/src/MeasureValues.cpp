// A measure's run into a property of doubles, and its values copied out by
// node.
#include <yelmora/run/MeasureValues.h>

#include <yelmora/BulkThreads.h>
#include <yelmora/DoubleProperty.h>

#include <algorithm>
#include <cstdint>

#include <sys/mman.h>

namespace ymr::run {

namespace {

// Runs the measure into `result`; throws MeasureFailure when it fails.
void runInto(const std::string& name, Graph& graph, DoubleProperty& result,
             const std::string& source, const MeasureSteps& steps) {
  std::string message;
  const bool succeeded = graph.applyPropertyAlgorithm(name, &result, message, steps.progress);
  if (steps.computed)
    steps.computed(succeeded);
  if (!succeeded)
    throw MeasureFailure("\"" + name + "\" failed on " + source +
                         (message.empty() ? std::string() : ": " + message));
}

// values[n.id] = the value of n, for every node n of `graph`.
void collect(const Graph& graph, const DoubleProperty& result, double* values,
             const MeasureSteps& steps) {
  const std::vector<node>& nodes = graph.nodes();
  if (steps.collecting)
    steps.collecting(0, nodes.size());
  // Over the bulk threads when there are many: the result is only read.
  if (const unsigned int parts = bulkParts(nodes.size()); parts > 1) {
    runParts(parts, [&](unsigned int part) {
      const auto [begin, end] = shareOf(part, parts, nodes.size());
      for (std::size_t i = begin; i < end; ++i)
        values[nodes[i].id] = result.getNodeValue(nodes[i]);
    });
    if (steps.collecting)
      steps.collecting(nodes.size(), nodes.size());
    return;
  }
  // In steps of a million nodes, so that a progress bar moves on large graphs.
  constexpr std::size_t STEP = std::size_t{1} << 20;
  for (std::size_t begin = 0; begin < nodes.size(); begin += STEP) {
    const std::size_t end = std::min(nodes.size(), begin + STEP);
    for (std::size_t i = begin; i < end; ++i)
      values[nodes[i].id] = result.getNodeValue(nodes[i]);
    if (steps.collecting && end < nodes.size())
      steps.collecting(end, nodes.size());
  }
  if (steps.collecting)
    steps.collecting(nodes.size(), nodes.size());
}

} // namespace

void applyMeasure(const std::string& name, Graph& graph, double* values, const std::string& source,
                  const MeasureSteps& steps) {
  DoubleProperty result(&graph);
  runInto(name, graph, result, source, steps);
  collect(graph, result, values, steps);
}

std::vector<double> applyMeasure(const std::string& name, Graph& graph, const std::string& source,
                                 const MeasureSteps& steps) {
  DoubleProperty result(&graph);
  runInto(name, graph, result, source, steps);
  std::size_t ids = 0;
  for (const node n : graph.nodes())
    ids = std::max<std::size_t>(ids, std::size_t{n.id} + 1);
  std::vector<double> values;
  values.reserve(ids);
#ifdef MADV_HUGEPAGE
  // Huge pages: their faults are few, where those of 4 KiB pages made by
  // one thread cost as much as the collecting.
  constexpr std::uintptr_t PAGE = 4096;
  const auto first = (reinterpret_cast<std::uintptr_t>(values.data()) + PAGE - 1) / PAGE * PAGE;
  const auto last = (reinterpret_cast<std::uintptr_t>(values.data() + ids)) / PAGE * PAGE;
  if (last > first)
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
  values.resize(ids);
  collect(graph, result, values.data(), steps);
  return values;
}

} // namespace ymr::run
