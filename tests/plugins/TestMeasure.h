// A minimal measure for the loader tests; the including library names it,
// its release and its one dependency.
#ifndef YELMORA_TESTS_TESTMEASURE_H
#define YELMORA_TESTS_TESTMEASURE_H

#include <yelmora/DoubleAlgorithm.h>
#include <yelmora/FactoryInterface.h>
#include <yelmora/PluginLister.h>

// Supplies a measure whose run() succeeds without setting a value, and a factory that registers
// itself on construction, so one namespace-scope factory object registers the measure when its
// library is opened. The template arguments must be named character arrays with static storage,
// since a string literal cannot be one.
template <const char* NAME, const char* RELEASE, const char* NEEDS, const char* NEEDS_RELEASE>
class TestMeasure : public ymr::DoubleAlgorithm {
public:
  explicit TestMeasure(const ymr::PluginContext* context) : ymr::DoubleAlgorithm(context) {
    addDependency(NEEDS, NEEDS_RELEASE);
  }
  std::string name() const override { return NAME; }
  std::string group() const override { return "Test"; }
  std::string author() const override { return "Yelmora measures developers"; }
  std::string date() const override { return ""; }
  std::string info() const override { return ""; }
  std::string release() const override { return RELEASE; }
  std::string yelmoraRelease() const override { return "4.8"; }
  bool run() override { return true; }
};

template <class Measure>
class TestMeasureFactory : public ymr::FactoryInterface {
public:
  // Inside this constructor body virtual calls already reach this class, so createPluginObject()
  // can be used during registration.
  TestMeasureFactory() { ymr::PluginLister::registerPlugin(this); }
  ymr::Plugin* createPluginObject(ymr::PluginContext* context) override {
    return new Measure(context);
  }
};

#endif // YELMORA_TESTS_TESTMEASURE_H
