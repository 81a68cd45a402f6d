// AlgorithmContext: the construction context of algorithms.
#ifndef YELMORA_ALGORITHMCONTEXT_H
#define YELMORA_ALGORITHMCONTEXT_H

#include <yelmora/PluginContext.h>

namespace ymr {

class Graph;
class DataSet;
class PluginProgress;

/// The graph to process, the parameter set and the progress reporter of one
/// algorithm object. None is owned; each may be null. Property algorithms
/// find their result property under the name "result" in the data set.
class AlgorithmContext : public PluginContext {
public:
  explicit AlgorithmContext(Graph* graph = nullptr, DataSet* dataSet = nullptr,
                            PluginProgress* pluginProgress = nullptr)
      : graph(graph), dataSet(dataSet), pluginProgress(pluginProgress) {}
  ~AlgorithmContext() override;

  Graph* graph;
  DataSet* dataSet;
  PluginProgress* pluginProgress;
};

} // namespace ymr

#endif // YELMORA_ALGORITHMCONTEXT_H
