// A plug-in whose algorithm is not a real-valued measure ("Selection"
// category), so that the runner's refusal of such algorithms can be tested.
#include <yelmora/FactoryInterface.h>
#include <yelmora/PluginLister.h>
#include <yelmora/PropertyAlgorithm.h>

#include <string>

namespace {

class TestSelection : public ymr::PropertyAlgorithm {
public:
  explicit TestSelection(const ymr::PluginContext* context) : ymr::PropertyAlgorithm(context) {}
  std::string category() const override { return ymr::BOOLEAN_ALGORITHM_CATEGORY; }
  std::string name() const override { return "Test Selection"; }
  std::string group() const override { return "Test"; }
  std::string author() const override { return "Yelmora measures developers"; }
  std::string date() const override { return "01/01/2026"; }
  std::string info() const override { return "Selects nothing."; }
  std::string release() const override { return "1.0"; }
  // Written out by hand, so it must follow the framework: a plug-in registers only under the same
  // major release and no older minor, so 4.8 would be refused by 5.0.
  std::string yelmoraRelease() const override { return "4.8"; }
  // Succeeds without storing a result, so a failed run cannot originate here.
  bool run() override { return true; }
};

class TestSelectionFactory : public ymr::FactoryInterface {
public:
  // In the constructor body, virtual calls on `this` already reach createPluginObject() below, so
  // registration can create an object immediately.
  TestSelectionFactory() { ymr::PluginLister::registerPlugin(this); }
  // The factory keeps no pointer to the new object; deleting it is up to the caller.
  ymr::Plugin* createPluginObject(ymr::PluginContext* context) override {
    return new TestSelection(context);
  }
};

// Constructing this static while the library is opened does the registering, and its static
// lifetime keeps the registered pointer valid afterwards.
TestSelectionFactory factory;

} // namespace
