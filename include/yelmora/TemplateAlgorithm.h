// TemplateAlgorithm: a property algorithm with its typed result property.
#ifndef YELMORA_TEMPLATEALGORITHM_H
#define YELMORA_TEMPLATEALGORITHM_H

#include <yelmora/PropertyAlgorithm.h>

namespace ymr {

/// A property algorithm whose outcome goes into `result`, a property of type
/// Property of the algorithm's graph. `result` is not owned; it starts null
/// and is set by the derived class that knows where the framework put it.
template <class Property>
class TemplateAlgorithm : public PropertyAlgorithm {
public:
  explicit TemplateAlgorithm(const PluginContext* context) : PropertyAlgorithm(context) {}
  ~TemplateAlgorithm() override = default;

  Property* result = nullptr;
};

} // namespace ymr

#endif // YELMORA_TEMPLATEALGORITHM_H
