// The phases of a measure run, and their reports into Python.
#include "MeasureRun.h"

#include <yelmora/PluginProgress.h>
#include <yelmora/run/MeasureValues.h>

#include <utility>

namespace py = pybind11;

namespace ymr::python {

namespace {

// The measure's progress, passed on; a callable that raised cancels the run,
// so that an exception it raised (KeyboardInterrupt among them) ends it soon.
class ComputingProgress : public SimplePluginProgress {
public:
  explicit ComputingProgress(PhaseReporter& reporter) : reporter(reporter) {}

  ProgressState progress(int step, int maxStep) override {
    SimplePluginProgress::progress(step, maxStep);
    // A negative int cast straight to size_t would turn into a huge count, so step -1 is reported
    // as 0.
    reporter.report("computing", static_cast<std::size_t>(step < 0 ? 0 : step),
                    static_cast<std::size_t>(maxStep < 0 ? 0 : maxStep));
    if (reporter.failed())
      cancel();
    // Read after cancel(), so that a raise in this very step already shows in the state handed
    // back.
    return state();
  }

private:
  PhaseReporter& reporter;
};

} // namespace

// None is stored as a null handle, which report() can test without the GIL.
PhaseReporter::PhaseReporter(py::object callable)
    : callable(callable.is_none() ? py::object() : std::move(callable)) {}

PhaseReporter::~PhaseReporter() = default;

void PhaseReporter::report(const char* phase, std::size_t done, std::size_t total) {
  // Neither test touches Python, so a run without a callable never waits for the GIL here.
  if (!callable || failure)
    return;
  const py::gil_scoped_acquire gil;
  try {
    callable(phase, done, total);
  } catch (py::error_already_set& raised) {
    // Kept instead of thrown, because report() also runs inside the measure's own progress calls.
    failure = std::move(raised);
  }
}

void PhaseReporter::checkpoint() {
  const py::gil_scoped_acquire gil;
  if (failure) {
    py::error_already_set raised = std::move(*failure);
    // Moving out of an optional leaves it engaged; without the reset, failed() would stay true.
    failure.reset();
    throw raised;
  }
  if (PyErr_CheckSignals() != 0)
    throw py::error_already_set();
}

std::unique_ptr<Graph> buildGraph(NumberedGraph&& input) {
  std::unique_ptr<Graph> graph(newGraph());
  graph->addNodes(static_cast<unsigned int>(input.nodes));
  // The ends refer to nodes by id, so the nodes have to exist first.
  graph->addEdges(input.ends);
  // Swapping with a temporary frees the list's storage, where clear() would keep its capacity.
  EdgeEnds().swap(input.ends);
  return graph;
}

void runMeasure(const std::string& name, NumberedGraph&& input, double* values,
                PhaseReporter& reporter, const std::string& source) {
  // Counted now, because buildGraph() empties the list.
  const std::size_t edges = input.ends.size();
  reporter.report("building", 0, edges);
  std::unique_ptr<Graph> graph = buildGraph(std::move(input));
  reporter.report("building", edges, edges);
  reporter.checkpoint();
  runMeasure(name, *graph, values, reporter, source);
}

void runMeasure(const std::string& name, Graph& graph, double* values, PhaseReporter& reporter,
                const std::string& source) {
  reporter.report("computing", 0, 0);
  ComputingProgress progress(reporter);
  run::MeasureSteps steps;
  steps.progress = &progress;
  // A run cancelled by the callable ends with the callable's exception.
  steps.computed = [&reporter](bool succeeded) {
    // If the callable raises at step 3 of 10, progress() cancels, the final 1 of 1 is skipped, and
    // checkpoint() rethrows.
    if (succeeded)
      reporter.report("computing", 1, 1);
    reporter.checkpoint();
  };
  steps.collecting = [&reporter](std::size_t done, std::size_t total) {
    reporter.report("collecting", done, total);
  };
  run::applyMeasure(name, graph, values, source, steps);
}

} // namespace ymr::python
