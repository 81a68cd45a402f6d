// DoubleAlgorithm: the base of real-valued measures.
#ifndef YELMORA_DOUBLEALGORITHM_H
#define YELMORA_DOUBLEALGORITHM_H

#include <yelmora/TemplateAlgorithm.h>

#include <string>

namespace ymr {

class DoubleProperty;

/// A measure: one real value per node (and edge) of `graph`, written into
/// `result`.
///
/// The constructor takes `graph`, `pluginProgress` and `dataSet` from an
/// AlgorithmContext and `result` from the data set's "result" entry (a
/// DoubleProperty*, or a PropertyInterface* that is one); whatever is absent
/// stays null, as all of them do for a null context.
class DoubleAlgorithm : public TemplateAlgorithm<DoubleProperty> {
public:
  explicit DoubleAlgorithm(const PluginContext* context);
  ~DoubleAlgorithm() override;

  std::string category() const override { return DOUBLE_ALGORITHM_CATEGORY; }
};

} // namespace ymr

#endif // YELMORA_DOUBLEALGORITHM_H
