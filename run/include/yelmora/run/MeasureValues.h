// MeasureValues: a named measure applied to a graph, its values collected by
// node, and the one text for a measure that fails.
#ifndef YELMORA_RUN_MEASUREVALUES_H
#define YELMORA_RUN_MEASUREVALUES_H

#include <yelmora/Graph.h>

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ymr {
class PluginProgress;
} // namespace ymr

namespace ymr::run {

/// A measure that ran and failed; what() is "\"NAME\" failed on SOURCE" and,
/// when the measure said why, ": why".
class MeasureFailure : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// What a front end hears while a measure runs; every member may be empty.
struct MeasureSteps {
  /// The measure's own progress.
  PluginProgress* progress = nullptr;
  /// Called once the measure returned, `succeeded` or not, before a failure
  /// is thrown: a front end may throw its own exception instead (a pending
  /// interruption that cancelled the run).
  std::function<void(bool succeeded)> computed;
  /// Called with 0 of the nodes before the values are collected and with all
  /// of them after.
  std::function<void(std::size_t done, std::size_t total)> collecting;
};

/// Applies the real-valued measure `name` (as resolveMeasure() found it) to
/// `graph` and writes the value of node n to values[n.id], so `values` holds
/// one double per node id up to the largest (one per node for a graph built
/// by a reader, whose node i has id i). `source` names the graph in the
/// failure text. Throws MeasureFailure when the measure fails; O(nodes) on
/// top of the measure.
void applyMeasure(const std::string& name, Graph& graph, double* values, const std::string& source,
                  const MeasureSteps& steps = {});

/// The same into values of its own, one per node id up to the largest,
/// made once the measure returned: while it runs, which is when a run holds
/// the most memory, they take none.
std::vector<double> applyMeasure(const std::string& name, Graph& graph, const std::string& source,
                                 const MeasureSteps& steps = {});

} // namespace ymr::run

#endif // YELMORA_RUN_MEASUREVALUES_H
