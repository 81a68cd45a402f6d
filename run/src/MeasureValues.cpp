// A measure's run into a property of doubles, and its values copied out by
// node.
#include <yelmora/run/MeasureValues.h>

#include <yelmora/DoubleProperty.h>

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
  if (steps.collecting)
    steps.collecting(0, nodes.size());
  for (const node n : nodes)
    values[n.id] = result.getNodeValue(n);
  if (steps.collecting)
    steps.collecting(nodes.size(), nodes.size());
}

} // namespace ymr::run
