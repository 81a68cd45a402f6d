// Graph::applyPropertyAlgorithm: running a registered property algorithm on a
// graph.
#include <yelmora/Graph.h>

#include <yelmora/AlgorithmContext.h>
#include <yelmora/DataSet.h>
#include <yelmora/DoubleProperty.h>
#include <yelmora/PluginLister.h>
#include <yelmora/PluginProgress.h>
#include <yelmora/PropertyAlgorithm.h>

#include <exception>
#include <memory>
#include <string>

namespace ymr {

namespace {

// Sets the message of an algorithm that threw; false. When even that text
// cannot be allocated, a short one that fits the string's own buffer stands
// in, so that running out of memory still gives a failure, not a throw.
bool failed(std::string& errorMessage, const std::string& algorithm, const char* reason) noexcept {
  try {
    errorMessage = "\"" + algorithm + "\" failed: " + reason;
  } catch (...) {
    errorMessage.clear();
    try {
      errorMessage = "out of memory";
    } catch (...) {
    }
  }
  return false;
}

} // namespace

bool Graph::applyPropertyAlgorithm(const std::string& algorithm, PropertyInterface* result,
                                   std::string& errorMessage, PluginProgress* progress,
                                   DataSet* parameters) {
  const Plugin* information = PluginLister::pluginInformation(algorithm);
  if (information == nullptr) {
    errorMessage = "no algorithm named \"" + algorithm + "\" is registered";
    return false;
  }
  if (result == nullptr) {
    errorMessage = "\"" + algorithm + "\" needs a result property, got none";
    return false;
  }

  // Everything from here on may throw: allocations, and the plug-in's own code.
  try {
    DataSet dataSet = parameters != nullptr ? *parameters : DataSet();
    const std::string category = information->category();
    // By the class, not the category text, which integer measures share.
    if (PluginLister::isRealValuedMeasure(algorithm)) {
      auto* doubleResult = dynamic_cast<DoubleProperty*>(result);
      if (doubleResult == nullptr) {
        errorMessage = "\"" + algorithm +
                       "\" is a real-valued measure and needs a DoubleProperty as result, got a "
                       "property of type \"" +
                       result->getTypename() + "\"";
        return false;
      }
      dataSet.set<DoubleProperty*>("result", doubleResult);
    } else if (category == PROPERTY_ALGORITHM_CATEGORY) {
      dataSet.set<PropertyInterface*>("result", result);
    } else {
      // The other property categories have no property type in this library.
      errorMessage = "\"" + algorithm + "\" is of category \"" + category +
                     "\", which is not a property algorithm category of this library";
      return false;
    }

    AlgorithmContext context(this, &dataSet, progress);
    std::unique_ptr<Plugin> plugin(PluginLister::getPluginObject(algorithm, &context));
    auto* propertyAlgorithm = dynamic_cast<PropertyAlgorithm*>(plugin.get());
    if (propertyAlgorithm == nullptr) {
      errorMessage = "\"" + algorithm + "\" did not create a property algorithm";
      return false;
    }
    if (!propertyAlgorithm->check(errorMessage))
      return false;
    if (propertyAlgorithm->run())
      return true;
    // An algorithm that fails leaves its reason with the progress reporter.
    if (errorMessage.empty() && progress != nullptr)
      errorMessage = progress->getError();
    return false;
  } catch (const std::exception& failure) {
    return failed(errorMessage, algorithm, failure.what());
  } catch (...) {
    // The plug-in is foreign code: whatever it throws must not end the host.
    return failed(errorMessage, algorithm, "an exception that is not a std::exception");
  }
}

} // namespace ymr
