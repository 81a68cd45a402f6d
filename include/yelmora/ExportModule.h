// ExportModule: the base of plug-ins that write a graph out, and their
// category name.
//
// Algorithm.h comes first, outside the guard, so that the category names are
// built in their fixed order (see Algorithm.h).
#include <yelmora/Algorithm.h>

#ifndef YELMORA_EXPORTMODULE_H
#define YELMORA_EXPORTMODULE_H

#include <ostream>
#include <string>

namespace ymr {

static const std::string EXPORT_CATEGORY = "Export";

/// A plug-in that writes a graph to a stream. The fields come from an
/// AlgorithmContext as for Algorithm; none is owned.
class ExportModule : public Plugin {
public:
  explicit ExportModule(const PluginContext* context) {
    if (const auto* algorithmContext = dynamic_cast<const AlgorithmContext*>(context)) {
      graph = algorithmContext->graph;
      pluginProgress = algorithmContext->pluginProgress;
      dataSet = algorithmContext->dataSet;
    }
  }
  ~ExportModule() override = default;

  std::string icon() const override { return ":/yelmora/gui/icons/32/plugin_export.png"; }
  std::string category() const override { return EXPORT_CATEGORY; }
  /// Writes `graph` to `output`; false when it could not be written.
  virtual bool exportGraph(std::ostream& output) = 0;

  Graph* graph = nullptr;
  PluginProgress* pluginProgress = nullptr;
  DataSet* dataSet = nullptr;
};

} // namespace ymr

#endif // YELMORA_EXPORTMODULE_H
