// PropertyAlgorithm: the base of algorithms whose outcome is one property of
// the graph, and the category names of the property kinds.
//
// Algorithm.h comes first, outside the guard, so that the category names are
// built in their fixed order whichever header a translation unit includes
// first (see Algorithm.h).
#include <yelmora/Algorithm.h>

#ifndef YELMORA_PROPERTYALGORITHM_H
#define YELMORA_PROPERTYALGORITHM_H

#include <string>

namespace ymr {

static const std::string PROPERTY_ALGORITHM_CATEGORY = "Property";
static const std::string BOOLEAN_ALGORITHM_CATEGORY = "Selection";
static const std::string COLOR_ALGORITHM_CATEGORY = "Coloring";
static const std::string DOUBLE_ALGORITHM_CATEGORY = "Measure";
// Real and integer measures are offered together, under one name.
static const std::string INTEGER_ALGORITHM_CATEGORY = "Measure";
static const std::string LAYOUT_ALGORITHM_CATEGORY = "Layout";
static const std::string SIZE_ALGORITHM_CATEGORY = "Resizing";
static const std::string STRING_ALGORITHM_CATEGORY = "Labeling";

/// An algorithm that fills one property of its graph; the typed forms
/// (TemplateAlgorithm) carry the property.
class PropertyAlgorithm : public Algorithm {
public:
  explicit PropertyAlgorithm(const PluginContext* context) : Algorithm(context) {}
  ~PropertyAlgorithm() override = default;

  std::string category() const override { return PROPERTY_ALGORITHM_CATEGORY; }
};

} // namespace ymr

#endif // YELMORA_PROPERTYALGORITHM_H
