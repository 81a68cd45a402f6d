// MeasureRun: one measure applied to one graph on behalf of Python, phase by
// phase, with the GIL released and Ctrl-C honoured between the phases.
#ifndef YELMORA_PYTHON_MEASURERUN_H
#define YELMORA_PYTHON_MEASURERUN_H

#include "EdgeSources.h"

#include <yelmora/Graph.h>

#include <pybind11/pybind11.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace ymr::python {

/// Tells a Python callable `progress(phase, done, total)` how a call goes, and
/// is where a call learns that Ctrl-C was pressed.
///
/// The phases are "reading" (bytes of a file), "building" (edges), "computing"
/// (the measure's own steps; one call that is waited for) and "collecting"
/// (nodes). Constructed and destroyed with the GIL held; report() and
/// checkpoint() are called with it released and take it themselves. Not
/// thread-safe: one reporter serves one call.
class PhaseReporter {
public:
  /// `callable` may be None: then nothing is reported, and checkpoint() still
  /// honours Ctrl-C.
  explicit PhaseReporter(pybind11::object callable);
  PhaseReporter(const PhaseReporter&) = delete;
  PhaseReporter& operator=(const PhaseReporter&) = delete;
  ~PhaseReporter();

  /// Calls the callable, unless an earlier call raised: that exception is
  /// kept for checkpoint() and the callable is not called again.
  void report(const char* phase, std::size_t done, std::size_t total);
  /// Whether the callable raised.
  bool failed() const { return failure.has_value(); }
  /// Between two phases: rethrows what the callable raised, else raises
  /// KeyboardInterrupt (as pybind11::error_already_set) when Ctrl-C came
  /// meanwhile, or whatever another signal handler raises.
  void checkpoint();

private:
  pybind11::object callable;
  std::optional<pybind11::error_already_set> failure;
};

/// Builds the graph of `input` on a fresh root and applies the real-valued
/// measure `name` (as PluginSession::resolve() gives it) to it, writing the
/// value of node i to values[i] (`input.nodes` doubles, owned by the caller).
/// Runs with the GIL released. The input's edge list is released once the
/// graph holds it, the graph before returning. Throws run::MeasureFailure
/// "\"NAME\" failed on SOURCE: why" when the measure fails, and what
/// `reporter.checkpoint()` throws after building and after computing.
void runMeasure(const std::string& name, NumberedGraph&& input, double* values,
                PhaseReporter& reporter, const std::string& source);

/// The same on a graph already built (a file's), whose node i has id i.
void runMeasure(const std::string& name, Graph& graph, double* values, PhaseReporter& reporter,
                const std::string& source);

/// The graph of `input` on a fresh root, its edge list released. Runs with or
/// without the GIL.
std::unique_ptr<Graph> buildGraph(NumberedGraph&& input);

} // namespace ymr::python

#endif // YELMORA_PYTHON_MEASURERUN_H
