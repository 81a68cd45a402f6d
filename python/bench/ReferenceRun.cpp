// yelmora_reference: the framework's own time for the work yelmora.run does
// on an edge array, measured inside the Python process that runs the module,
// so that the benchmark's ratio compares like with like (same machine load,
// same plug-in library, same allocator state).
#include <yelmora/DoubleProperty.h>
#include <yelmora/Graph.h>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace {

// Seconds to build the graph of `nodes` nodes and the edges of `edges` (an
// (m, 2) array of int64) and apply `algorithm` to it. The edges are turned
// into node pairs before the clock starts: a C++ caller would have them so.
// The plug-ins must be loaded already (a first yelmora.run does it).
double
buildAndRun(const std::string& algorithm,
            const py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>& edges,
            unsigned int nodes) {
  if (edges.ndim() != 2 || edges.shape(1) != 2)
    throw std::invalid_argument("edges must have the shape (m, 2)");
  std::vector<std::pair<ymr::node, ymr::node>> ends(static_cast<std::size_t>(edges.shape(0)));
  const std::int64_t* data = edges.data();
  for (auto& [source, target] : ends) {
    source = ymr::node(static_cast<unsigned int>(*data++));
    target = ymr::node(static_cast<unsigned int>(*data++));
  }
  const py::gil_scoped_release released;
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<ymr::Graph> graph(ymr::newGraph());
  graph->addNodes(nodes);
  graph->addEdges(ends);
  ymr::DoubleProperty result(graph.get());
  std::string message;
  if (!graph->applyPropertyAlgorithm(algorithm, &result, message))
    throw std::runtime_error(message);
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(end - start).count();
}

} // namespace

PYBIND11_MODULE(yelmora_reference, module) {
  module.doc() = "The framework's time for building a graph and running a measure on it.";
  module.def("build_and_run", &buildAndRun, py::arg("algorithm"), py::arg("edges"), py::arg("n"));
}
