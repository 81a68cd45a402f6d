// Construction of real-valued measures from their context.
#include <yelmora/DoubleAlgorithm.h>

#include <yelmora/DataSet.h>
#include <yelmora/DoubleProperty.h>

namespace ymr {

DoubleAlgorithm::DoubleAlgorithm(const PluginContext* context)
    : TemplateAlgorithm<DoubleProperty>(context) {
  if (dataSet == nullptr)
    return;
  DoubleProperty* property = nullptr;
  if (dataSet->get<DoubleProperty*>("result", property)) {
    result = property;
    return;
  }
  PropertyInterface* anyProperty = nullptr;
  if (dataSet->get<PropertyInterface*>("result", anyProperty))
    result = dynamic_cast<DoubleProperty*>(anyProperty);
}

// Out of line so that the vtable and type information exist once, in the core
// library, whichever plug-in derives from this class.
DoubleAlgorithm::~DoubleAlgorithm() = default;

} // namespace ymr
