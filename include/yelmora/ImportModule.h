// ImportModule: the base of plug-ins that read a graph from outside, and
// their category name.
//
// Algorithm.h comes first, outside the guard, so that the category names are
// built in their fixed order (see Algorithm.h).
#include <yelmora/Algorithm.h>

#ifndef YELMORA_IMPORTMODULE_H
#define YELMORA_IMPORTMODULE_H

#include <string>

namespace ymr {

static const std::string IMPORT_CATEGORY = "Import";

/// A plug-in that fills `graph` from a source named in its data set. The
/// fields come from an AlgorithmContext as for Algorithm; none is owned.
class ImportModule : public Plugin {
public:
  explicit ImportModule(const PluginContext* context) {
    if (const auto* algorithmContext = dynamic_cast<const AlgorithmContext*>(context)) {
      graph = algorithmContext->graph;
      pluginProgress = algorithmContext->pluginProgress;
      dataSet = algorithmContext->dataSet;
    }
  }
  ~ImportModule() override = default;

  std::string icon() const override { return ":/yelmora/gui/icons/32/plugin_import.png"; }
  std::string category() const override { return IMPORT_CATEGORY; }
  /// Reads the source into `graph`; false when it could not be read.
  virtual bool importGraph() = 0;

  Graph* graph = nullptr;
  PluginProgress* pluginProgress = nullptr;
  DataSet* dataSet = nullptr;
};

} // namespace ymr

#endif // YELMORA_IMPORTMODULE_H
