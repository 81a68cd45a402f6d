// A measure's run into a property of doubles, and its values copied out by
// node.
#include <yelmora/run/MeasureValues.h>

#include <yelmora/DoubleProperty.h>

#include <algorithm>

namespace ymr::run {

void applyMeasure(const std::string& name, Graph& graph, double* values, const std::string& source,
                  const MeasureSteps& steps) {
  DoubleProperty result(&graph);
  std::string message;
  const bool succeeded = graph.applyPropertyAlgorithm(name, &result, message, steps.progress);
  if (steps.computed)
    steps.computed(succeeded);
  if (!succeeded)
    throw MeasureFailure("\"" + name + "\" failed on " + source +
                         (message.empty() ? std::string() : ": " + message));
  const std::vector<node>& nodes = graph.nodes();
  // In steps of a million nodes, so that a progress bar moves on large graphs.
  constexpr std::size_t STEP = std::size_t{1} << 20;
  if (steps.collecting)
    steps.collecting(0, nodes.size());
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

} // namespace ymr::run
