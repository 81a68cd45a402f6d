// Includes every framework header from the installed package and uses a few of
// them, so that a header or library missing from the install fails to build.
#include <yelmora/AbstractProperty.h>
#include <yelmora/Algorithm.h>
#include <yelmora/AlgorithmContext.h>
#include <yelmora/ConnectedComponent.h>
#include <yelmora/DataSet.h>
#include <yelmora/DoubleAlgorithm.h>
#include <yelmora/DoubleProperty.h>
#include <yelmora/ExportModule.h>
#include <yelmora/FactoryInterface.h>
#include <yelmora/Graph.h>
#include <yelmora/GraphElements.h>
#include <yelmora/ImportModule.h>
#include <yelmora/Iterator.h>
#include <yelmora/MutableContainer.h>
#include <yelmora/NumericProperty.h>
#include <yelmora/Observable.h>
#include <yelmora/Plugin.h>
#include <yelmora/PluginContext.h>
#include <yelmora/PluginLister.h>
#include <yelmora/PluginLoader.h>
#include <yelmora/PluginProgress.h>
#include <yelmora/PluginRegistration.h>
#include <yelmora/PluginSDK.h>
#include <yelmora/PropertyAlgorithm.h>
#include <yelmora/PropertyInterface.h>
#include <yelmora/PropertyTypes.h>
#include <yelmora/StableIterator.h>
#include <yelmora/StoredType.h>
#include <yelmora/Streams.h>
#include <yelmora/TemplateAlgorithm.h>
#include <yelmora/TypeInterface.h>
#include <yelmora/Version.h>
#include <yelmora/WithDependency.h>
#include <yelmora/WithParameter.h>
#include <yelmora/minmaxproperty.h>

#include <iostream>
#include <string>

// Checks the release macros against the package version, then builds a two-node graph, stores a
// value on one node and prints it back as text. A mismatch ends the run with exit code 1 before
// any graph is made; otherwise the code is 0. Calling into the graph and property classes makes
// the program link against the installed library as well as compile against its headers.
int main() {
  // The generated release header agrees with the package that was found.
  const std::string release = YELMORA_VERSION;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  // With release "4.8", package "4.8.0" passes because it starts with "4.8.", while "4.80.1" and a
  // bare "4.8" fail. The second half ties the release text to the two numeric macros.
  if (std::string(PACKAGE_VERSION).rfind(release + ".", 0) != 0 ||
      release !=
          std::to_string(YELMORA_VERSION_MAJOR) + "." + std::to_string(YELMORA_VERSION_MINOR)) {
    std::cerr << "consumer: YELMORA_VERSION " << release << " does not match the package "
              << PACKAGE_VERSION << "\n";
    return 1;
  }
  ymr::Graph* graph = ymr::newGraph();
  const ymr::node a = graph->addNode();
  const ymr::node b = graph->addNode();
  graph->addEdge(a, b);
  ymr::DoubleProperty values(graph);
  values.setNodeValue(b, 2.5);
  std::cout << "consumer: installed package works (" << graph->numberOfNodes() << " nodes, "
            << values.getNodeStringValue(b) << ")\n";
  delete graph;
  return 0;
}
