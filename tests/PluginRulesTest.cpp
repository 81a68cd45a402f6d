// The registry's rules that the command and the Python module ask for rather
// than decide themselves: when a dependency is met and which plug-ins are
// real-valued measures.
#include <yelmora/DoubleProperty.h>
#include <yelmora/FactoryInterface.h>
#include <yelmora/Graph.h>
#include <yelmora/PluginLister.h>
#include <yelmora/PropertyAlgorithm.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// An integer measure shares the category text "Measure" with the real-valued
// ones but is no DoubleAlgorithm, so it must not be taken for one.
class IntegerStyleMeasure : public ymr::PropertyAlgorithm {
public:
  using ymr::PropertyAlgorithm::PropertyAlgorithm;
  std::string category() const override { return ymr::INTEGER_ALGORITHM_CATEGORY; }
  std::string name() const override { return "Integer Style Measure"; }
  std::string group() const override { return "Test"; }
  std::string author() const override { return "Yelmora measures developers"; }
  std::string date() const override { return ""; }
  std::string info() const override { return ""; }
  std::string release() const override { return "2.3"; }
  std::string yelmoraRelease() const override { return "4.8"; }
  bool run() override { return true; }
};

class IntegerStyleFactory : public ymr::FactoryInterface {
public:
  IntegerStyleFactory() { ymr::PluginLister::registerPlugin(this); }
  ymr::Plugin* createPluginObject(ymr::PluginContext* context) override {
    return new IntegerStyleMeasure(context);
  }
};

const IntegerStyleFactory integerStyleFactory;

TEST(PluginRulesTest, RealValuedIsDecidedByTheClassNotTheCategoryText) {
  ASSERT_EQ(ymr::PluginLister::pluginInformation("Integer Style Measure")->category(),
            ymr::DOUBLE_ALGORITHM_CATEGORY);
  EXPECT_FALSE(ymr::PluginLister::isRealValuedMeasure("Integer Style Measure"));
  EXPECT_TRUE(ymr::PluginLister::isRealValuedMeasure("Connected Component"));
  EXPECT_FALSE(ymr::PluginLister::isRealValuedMeasure("No Such Plug-in"));

  // The graph follows the same rule: it hands no real-valued result to a
  // measure that is not a real-valued one.
  std::unique_ptr<ymr::Graph> graph(ymr::newGraph());
  graph->addNode();
  ymr::DoubleProperty result(graph.get());
  std::string message;
  EXPECT_FALSE(graph->applyPropertyAlgorithm("Integer Style Measure", &result, message));
  EXPECT_THAT(message, testing::HasSubstr("not a property algorithm category"));
  message.clear();
  EXPECT_TRUE(graph->applyPropertyAlgorithm("Connected Component", &result, message)) << message;
}

TEST(PluginRulesTest, DependencyIsMetByTheSameMajorAndMinorRelease) {
  struct Case {
    const char* plugin;
    const char* release;
    bool met;
  };
  // "Integer Style Measure" is at release 2.3.
  const Case cases[] = {
      {"Integer Style Measure", "2.3", true},  {"Integer Style Measure", "2.3.9", true},
      {"Integer Style Measure", "2.2", false}, {"Integer Style Measure", "2.4", false},
      {"Integer Style Measure", "3.3", false}, {"Integer Style Measure", "1.3", false},
      {"No Such Plug-in", "2.3", false},
  };
  for (const Case& c : cases) {
    ymr::Dependency dependency{c.plugin, c.release};
    EXPECT_EQ(ymr::PluginLister::dependencyMet(dependency), c.met)
        << c.plugin << " release " << c.release;
  }
}

} // namespace
