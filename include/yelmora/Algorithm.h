// Algorithm: the base of every plug-in that processes a graph, and the
// algorithm-category names.
//
// The category names are string constants with internal linkage, so every
// library holds its own copy. They must be built in one fixed order in every
// translation unit, whichever of the algorithm headers it includes first: this
// header defines the first one and then includes the headers of the others in
// their order; each of those includes this header before its own guard, so
// entering through any of them comes back here first.
#ifndef YELMORA_ALGORITHM_H
#define YELMORA_ALGORITHM_H

#include <yelmora/AlgorithmContext.h>
#include <yelmora/Plugin.h>

#include <string>

namespace ymr {

class Graph;
class DataSet;
class PluginProgress;

static const std::string ALGORITHM_CATEGORY = "Algorithm";

/// A plug-in that runs on one graph.
///
/// The fields come from the AlgorithmContext the object was built from; a null
/// context, or one of another kind, leaves them null. None is owned: they
/// belong to whoever applies the algorithm.
///
/// Protocol: the caller runs check() once and run() only if check() accepted.
class Algorithm : public Plugin {
public:
  explicit Algorithm(const PluginContext* context) {
    if (const auto* algorithmContext = dynamic_cast<const AlgorithmContext*>(context)) {
      graph = algorithmContext->graph;
      pluginProgress = algorithmContext->pluginProgress;
      dataSet = algorithmContext->dataSet;
    }
  }
  ~Algorithm() override = default;

  std::string icon() const override { return ":/yelmora/gui/icons/32/plugin_algorithm.png"; }
  std::string category() const override { return ALGORITHM_CATEGORY; }

  /// Whether the algorithm can run on `graph`; when it cannot, says why in
  /// `errorMessage`. Accepts everything unless overridden, leaving the
  /// message as it was.
  virtual bool check(std::string& errorMessage) {
    (void)errorMessage;
    return true;
  }
  /// Does the work; false when it failed.
  virtual bool run() = 0;

  Graph* graph = nullptr;
  PluginProgress* pluginProgress = nullptr;
  DataSet* dataSet = nullptr;
};

} // namespace ymr

#include <yelmora/ExportModule.h>
#include <yelmora/ImportModule.h>
#include <yelmora/PropertyAlgorithm.h>

#endif // YELMORA_ALGORITHM_H
