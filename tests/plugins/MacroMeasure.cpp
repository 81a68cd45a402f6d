// Two measures registered by the macro, one at global scope and one in a
// namespace, built by yelmora_add_plugin as an author's plug-in is. Each
// measure's info() is how many objects of it were made so far, so that a
// test can see how often the registry asked its factory.
#include <yelmora/PluginSDK.h>

#include <string>

namespace {

// Gives each node its degree; the derived measures name themselves.
class DegreeMeasure : public ymr::DoubleAlgorithm {
public:
  using ymr::DoubleAlgorithm::DoubleAlgorithm;
  std::string group() const override { return "Test"; }
  std::string author() const override { return "Yelmora measures developers"; }
  std::string date() const override { return ""; }
  std::string release() const override { return "1.0"; }
  std::string yelmoraRelease() const override { return YELMORA_VERSION; }
  bool run() override {
    for (ymr::node n : graph->nodes())
      result->setNodeValue(n, graph->degreeOf(n));
    return true;
  }
};

int macroMeasures = 0;
int namespacedMeasures = 0;

} // namespace

class MacroMeasure : public DegreeMeasure {
public:
  explicit MacroMeasure(const ymr::PluginContext* context) : DegreeMeasure(context) {
    ++macroMeasures;
  }
  std::string name() const override { return "Macro Measure"; }
  std::string info() const override { return std::to_string(macroMeasures); }
};

YELMORA_PLUGIN(MacroMeasure);
static_assert(sizeof(MacroMeasureFactory) == sizeof(void*),
              "the factory holds nothing but its virtual table pointer");

namespace macrotest {

class NamespacedMeasure : public DegreeMeasure {
public:
  explicit NamespacedMeasure(const ymr::PluginContext* context) : DegreeMeasure(context) {
    ++namespacedMeasures;
  }
  std::string name() const override { return "Namespaced Macro Measure"; }
  std::string info() const override { return std::to_string(namespacedMeasures); }
};

YELMORA_PLUGIN(NamespacedMeasure);

} // namespace macrotest
