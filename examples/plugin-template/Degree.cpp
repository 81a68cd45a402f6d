// The "Degree" measure: gives each node the number of edge ends it has (a loop
// counts twice). A starting point for a measure plug-in of your own.
#include <yelmora/PluginSDK.h>

#include <string>
#include <vector>

class Degree : public ymr::DoubleAlgorithm {
public:
  // The framework builds one object with a null context to read the
  // metadata below, and one per run with the graph, the result property and
  // the progress reporter.
  explicit Degree(const ymr::PluginContext* context) : ymr::DoubleAlgorithm(context) {}

  std::string name() const override { return "Degree"; }
  std::string group() const override { return "Graph"; }
  std::string author() const override { return "A plug-in author"; }
  std::string date() const override { return "01/01/2027"; }
  std::string info() const override { return "The number of edge ends of each node."; }
  std::string release() const override { return "1.0"; }
  // The framework release this plug-in is built for, checked when it loads.
  std::string yelmoraRelease() const override { return YELMORA_VERSION; }

  bool check(std::string& errorMessage) override {
    if (graph == nullptr || result == nullptr) {
      errorMessage = "Degree needs a graph and a result property";
      return false;
    }
    return true;
  }

  bool run() override {
    const std::vector<ymr::node>& nodes = graph->nodes();
    const int count = static_cast<int>(nodes.size());
    for (int i = 0; i < count; ++i) {
      // Now and then: report progress, and end when asked to.
      if (pluginProgress != nullptr && i % 4096 == 0 &&
          pluginProgress->progress(i, count) != ymr::YMR_CONTINUE)
        return pluginProgress->state() == ymr::YMR_STOP;
      result->setNodeValue(nodes[i], graph->degreeOf(nodes[i]));
    }
    return true;
  }
};

// The factory class DegreeFactory and its one exported instance
// DegreeFactoryInitializer, which registers the measure when the library is
// loaded.
YELMORA_PLUGIN(Degree);
