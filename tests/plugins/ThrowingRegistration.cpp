// A library whose registrations throw: one factory throws a standard
// exception instead of creating its information object, the other creates
// one whose name() throws something that is no std::exception. It registers
// nothing, and opening it must not end the process.
#include "TestMeasure.h"

#include <stdexcept>
#include <string>

namespace {

const char NAME[] = "Never Registered";
const char ONE[] = "1.0";
const char CONNECTED[] = "Connected Component";

class ThrowingFactory : public ymr::FactoryInterface {
public:
  ThrowingFactory() { ymr::PluginLister::registerPlugin(this); }
  ymr::Plugin* createPluginObject(ymr::PluginContext*) override {
    throw std::runtime_error("no information object today");
  }
};

class NamelessMeasure : public TestMeasure<NAME, ONE, CONNECTED, ONE> {
public:
  using TestMeasure::TestMeasure;
  std::string name() const override { throw 42; }
};

ThrowingFactory throwingFactory;
TestMeasureFactory<NamelessMeasure> namelessFactory;

} // namespace
