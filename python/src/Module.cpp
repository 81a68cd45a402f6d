// yelmora._native: the extension behind the yelmora package. The package's
// Python front end picks the route for each kind of graph; the work of every
// route is here.
#include "EdgeSources.h"
#include "MeasureRun.h"
#include "ModuleErrors.h"
#include "PluginSession.h"

#include <yelmora/Plugin.h>
#include <yelmora/PluginLister.h>
#include <yelmora/io/Formats.h>
#include <yelmora/io/InputBuffer.h>
#include <yelmora/io/MappedInputGuard.h>
#include <yelmora/io/MessageText.h>
#include <yelmora/io/OptionNames.h>
#include <yelmora/run/CoreSplit.h>
#include <yelmora/run/MeasureValues.h>
#include <yelmora/run/Summary.h>
#include <yelmora/run/ValueClasses.h>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace {

using namespace ymr;
using namespace ymr::python;

void warn(const std::vector<std::string>& warnings) {
  for (const std::string& text : warnings)
    if (PyErr_WarnEx(PyExc_RuntimeWarning, io::safeLine(text).c_str(), 2) != 0)
      throw py::error_already_set();
}

// The registry for the rest of a call, taken without the GIL (see
// PluginSession), with the plug-ins loaded and the load failures warned of.
std::unique_ptr<PluginSession> openSession(const std::vector<std::string>& pluginPath) {
  std::unique_ptr<PluginSession> session;
  {
    const py::gil_scoped_release released;
    session = std::make_unique<PluginSession>();
  }
  const PluginSession::Loaded loaded = session->load(pluginPath);
  warn(loaded.warnings);
  if (!loaded.error.empty())
    throw BadInput(loaded.error);
  return session;
}

// The messages of the readers and of the plug-in search name the module's
// own arguments: input_format= for the command's --input-format, and nothing
// for the options the module has no counterpart of.
std::string optionName(std::string_view option, std::string_view value) {
  if (option != "--input-format")
    return std::string();
  return value.empty() ? std::string("input_format=")
                       : "input_format=\"" + std::string(value) + "\"";
}

// The format `name` names, or the one found from the content and the
// extension when it is None, as the command finds it.
const io::InputFormat& formatOf(const std::optional<std::string>& name,
                                const io::InputBuffer& input, const std::string& path) {
  if (!name)
    return io::detectInputFormat(input, path);
  if (const io::InputFormat* format = io::findInputFormat(*name))
    return *format;
  throw BadInput("input_format=" + io::quotedText(*name) +
                 " names no format; formats: " + io::inputFormatNames());
}

// What read() gives, with a mapped file cut short while it was read made an
// input error naming the file (whatever the zeros it then read made the
// reader say), where it would otherwise end the interpreter with SIGBUS.
template <typename Read>
auto guardedRead(Read&& read) {
  const io::MappedInputGuard guard;
  try {
    auto result = read();
    guard.throwIfChanged();
    return result;
  } catch (...) {
    guard.throwIfChanged();
    throw;
  }
}

// Describes the array without copying it or holding a reference: the result is valid as long as
// the caller keeps `column` alive.
IndexColumn columnOf(const py::array& column) {
  const py::dtype type = column.dtype();
  // Kinds other than signed and unsigned integers are refused rather than converted, so a float
  // column raises an error instead of losing its fractions, and a boolean one is not read as 0 and
  // 1.
  if (column.ndim() != 1 || (type.kind() != 'i' && type.kind() != 'u'))
    throw BadInput("edge ends must be one-dimensional integer arrays");
  IndexColumn result;
  result.data = static_cast<const char*>(column.data());
  // NumPy counts strides in bytes, as IndexColumn does. Column 0 of a C-ordered n x 2 int64 array
  // has stride 16 and item size 8; the same column reversed has stride -16.
  result.stride = column.strides(0);
  result.count = static_cast<std::size_t>(column.shape(0));
  result.itemSize = static_cast<std::size_t>(column.itemsize());
  result.isSigned = type.kind() == 'i';
  return result;
}

py::array_t<double> runColumns(const std::string& query, const py::array& sources,
                               const py::array& targets, std::optional<std::uint64_t> nodes,
                               const std::vector<std::string>& pluginPath,
                               const py::object& progress, const std::string& source) {
  // The session stays open until the function returns, so the registry is held while the measure
  // runs. Resolving the name first makes an unknown measure fail before any edge is read.
  const auto session = openSession(pluginPath);
  const std::string name = session->resolve(query);
  // Declared outside the blocks that release the GIL, so that its Python references are dropped
  // with the GIL held, also when an exception leaves one of those blocks.
  PhaseReporter reporter(progress);
  const IndexColumn from = columnOf(sources);
  const IndexColumn to = columnOf(targets);
  // The arrays are read in place without the GIL: the references held by
  // this call keep them alive, and NumPy refuses to resize a referenced array.
  NumberedGraph graph;
  {
    const py::gil_scoped_release released;
    reporter.report("reading", 0, from.count);
    graph = numberedEdges(from, to, nodes);
    reporter.report("reading", from.count, from.count);
    reporter.checkpoint();
  }
  // The result can be sized only now: without `nodes` the count comes from the largest number
  // read. With ends 0, 4 and 2 it is 5. Allocating it needs the GIL, so it stands between the two
  // released blocks.
  py::array_t<double> values(static_cast<py::ssize_t>(graph.nodes));
  // The plain pointer is taken while the GIL is held; the measure then writes through it without
  // touching a Python object.
  double* const out = values.mutable_data();
  {
    const py::gil_scoped_release released;
    runMeasure(name, std::move(graph), out, reporter, source);
  }
  return values;
}

py::dict runNetworkx(const std::string& query, const py::object& graph, bool directed,
                     bool multigraph, const std::vector<std::string>& pluginPath,
                     const py::object& progress) {
  const auto session = openSession(pluginPath);
  const std::string name = session->resolve(query);
  PhaseReporter reporter(progress);
  // The total is 0 because the size is not known before the walk. The GIL stays held through the
  // reading phase, since the walk handles Python objects; the reporter's own acquire simply nests.
  reporter.report("reading", 0, 0);
  NetworkxGraph input = networkxEdges(graph, directed, multigraph);
  // Read before input.graph is moved away below. input.nodes is a separate member and stays intact
  // for the keys of the result.
  const std::size_t nodes = input.graph.nodes;
  reporter.report("reading", nodes, nodes);
  reporter.checkpoint();
  std::vector<double> values(nodes);
  {
    const py::gil_scoped_release released;
    runMeasure(name, std::move(input.graph), values.data(), reporter, "the networkx graph");
  }
  // The result's keys are the graph's own node objects, in node order, in a
  // table made for all of them at once rather than grown step by step.
#if PY_VERSION_HEX < 0x030D0000
  auto result =
      py::reinterpret_steal<py::dict>(_PyDict_NewPresized(static_cast<Py_ssize_t>(nodes)));
  // A null result means the allocation failed with a Python exception set, which is passed on.
  if (!result)
    throw py::error_already_set();
#else
  // From Python 3.13 on, the dictionary starts empty and grows as it is filled.
  py::dict result;
#endif
  // A borrowed pointer: input.nodes owns the list and outlives the loop.
  PyObject* const order = input.nodes.ptr();
  for (std::size_t i = 0; i < nodes; ++i) {
    // PyDict_SetItem() takes references of its own, so `value` can drop its one at the end of each
    // round. The call hashes the node and may compare it with others, which can run Python code
    // and raise; hence the check.
    const py::object value = py::reinterpret_steal<py::object>(PyFloat_FromDouble(values[i]));
    if (!value || PyDict_SetItem(result.ptr(), PyList_GET_ITEM(order, static_cast<Py_ssize_t>(i)),
                                 value.ptr()) != 0)
      throw py::error_already_set();
  }
  return result;
}

// The values of `graph` as a list by node number.
py::list valueList(const std::string& name, NumberedGraph&& graph, PhaseReporter& reporter) {
  // Sized before `graph` is moved into runMeasure(), which writes one double for each node.
  std::vector<double> values(graph.nodes);
  {
    const py::gil_scoped_release released;
    runMeasure(name, std::move(graph), values.data(), reporter, "the igraph graph");
  }
  // The list is created at full length with empty slots, and nothing may read it before the loop
  // has filled them. PyList_SET_ITEM() takes over the new float's reference, so there is none to
  // release here.
  py::list result(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    PyList_SET_ITEM(result.ptr(), static_cast<Py_ssize_t>(i), PyFloat_FromDouble(values[i]));
  return result;
}

py::list runPairs(const std::string& query, const py::object& pairs, std::uint64_t nodes,
                  const std::vector<std::string>& pluginPath, const py::object& progress) {
  const auto session = openSession(pluginPath);
  const std::string name = session->resolve(query);
  PhaseReporter reporter(progress);
  reporter.report("reading", 0, 0);
  // Reads Python objects, so the GIL is kept. The number of pairs is reported afterwards, when it
  // is known.
  NumberedGraph graph = pairEdges(pairs, nodes);
  reporter.report("reading", graph.ends.size(), graph.ends.size());
  reporter.checkpoint();
  return valueList(name, std::move(graph), reporter);
}

// None when the graph's record is not laid out as expected: the caller then
// takes the edge list.
py::object runIgraph(const std::string& query, const py::object& capsule, std::uint64_t nodes,
                     std::uint64_t edges, const std::vector<std::string>& pluginPath,
                     const py::object& progress) {
  const auto session = openSession(pluginPath);
  const std::string name = session->resolve(query);
  PhaseReporter reporter(progress);
  reporter.report("reading", 0, edges);
  std::optional<NumberedGraph> graph = igraphEdges(capsule, nodes, edges);
  // Returning here also closes the session; a following run_pairs call opens its own.
  if (!graph)
    return py::none();
  reporter.report("reading", edges, edges);
  reporter.checkpoint();
  return valueList(name, std::move(*graph), reporter);
}

// A label as Python text; bytes that are not UTF-8 (an edge list may hold
// any) survive as surrogates, so that every label maps back to its bytes.
py::object labelText(std::string_view label) {
  // The error handler maps an undecodable byte to U+DC00 plus its value: a lone 0xE9 becomes
  // U+DCE9, and encoding with the same handler gives 0xE9 back. The call returns a new reference,
  // which the object below takes over.
  PyObject* text =
      PyUnicode_DecodeUTF8(label.data(), static_cast<Py_ssize_t>(label.size()), "surrogateescape");
  if (text == nullptr)
    throw py::error_already_set();
  return py::reinterpret_steal<py::object>(text);
}

py::tuple runFile(const std::string& query, const std::string& path,
                  const std::optional<std::string>& inputFormat,
                  const std::vector<std::string>& pluginPath, const py::object& progress) {
  const auto session = openSession(pluginPath);
  const std::string name = session->resolve(query);
  PhaseReporter reporter(progress);
  std::vector<std::string> warnings;
  std::optional<io::GraphInput> graph;
  {
    const py::gil_scoped_release released;
    io::InputOptions inputOptions;
    inputOptions.progress = [&reporter](std::size_t done, std::size_t total) {
      reporter.report("reading", done, total);
    };
    graph = guardedRead([&] {
      auto input =
          std::make_shared<const io::InputBuffer>(io::InputBuffer::open(path, inputOptions));
      reporter.checkpoint();
      io::ReadOptions readOptions;
      // The reader counts bytes until the whole input is read, then builds
      // the graph without counting: "building" has no total until it is done.
      readOptions.progress = [&reporter](std::size_t done, std::size_t total) {
        reporter.report("reading", done, total);
        if (done == total)
          reporter.report("building", 0, 0);
      };
      readOptions.warning = [&warnings](const std::string& text) { warnings.push_back(text); };
      return formatOf(inputFormat, *input, path).read(input, readOptions);
    });
    const std::size_t edges = graph->graph->numberOfEdges();
    reporter.report("building", edges, edges);
    reporter.checkpoint();
  }
  warn(warnings);
  py::array_t<double> values(static_cast<py::ssize_t>(graph->labels.size()));
  double* const out = values.mutable_data();
  {
    const py::gil_scoped_release released;
    runMeasure(name, *graph->graph, out, reporter, path);
  }
  py::list labels(graph->labels.size());
  for (std::size_t i = 0; i < graph->labels.size(); ++i)
    PyList_SET_ITEM(labels.ptr(), static_cast<Py_ssize_t>(i),
                    labelText(graph->labels[i]).release().ptr());
  {
    const py::gil_scoped_release released;
    graph.reset();
  }
  return py::make_tuple(std::move(labels), std::move(values));
}

// Builds an array of shape (edges, 2) in C order, so writing the ends one after another fills it
// row by row: the edges 0-1 and 0-2 are written as 0, 1, 0, 2 and read as [[0, 1], [0, 2]].
// Without edges the shape is (0, 2), so taking a column still works.
py::array_t<std::uint32_t> endsArray(const EdgeEnds& ends) {
  py::array_t<std::uint32_t> array({static_cast<py::ssize_t>(ends.size()), py::ssize_t{2}});
  std::uint32_t* out = array.mutable_data();
  for (const auto& [source, target] : ends) {
    *out++ = source.id;
    *out++ = target.id;
  }
  return array;
}

py::tuple networkxEdgeArray(const py::object& graph, bool directed, bool multigraph) {
  NetworkxGraph input = networkxEdges(graph, directed, multigraph);
  return py::make_tuple(std::move(input.nodes), endsArray(input.graph.ends));
}

py::array_t<std::uint32_t> pairEdgeArray(const py::object& pairs, std::uint64_t nodes) {
  // The temporary graph lives until the full expression ends, so the reference to its ends is
  // valid throughout endsArray().
  return endsArray(pairEdges(pairs, nodes).ends);
}

// The number of nodes and the edges of a file, for its summary.
py::tuple fileEdges(const std::string& path, const std::optional<std::string>& inputFormat) {
  std::optional<io::GraphInput> graph;
  EdgeEnds ends;
  {
    const py::gil_scoped_release released;
    graph = guardedRead([&] {
      auto input = std::make_shared<const io::InputBuffer>(io::InputBuffer::open(path));
      return formatOf(inputFormat, *input, path).read(input, io::ReadOptions());
    });
    const Graph& g = *graph->graph;
    ends.reserve(g.edges().size());
    for (const edge e : g.edges())
      ends.push_back(g.ends(e));
  }
  const std::size_t nodes = graph->labels.size();
  {
    const py::gil_scoped_release released;
    graph.reset();
  }
  return py::make_tuple(nodes, endsArray(ends));
}

py::list listPlugins(const std::vector<std::string>& pluginPath) {
  const auto session = openSession(pluginPath);
  py::list plugins;
  for (const std::string& name : PluginLister::availablePlugins()) {
    const Plugin* information = PluginLister::pluginInformation(name);
    if (information == nullptr)
      continue;
    py::list dependencies;
    for (const Dependency& dependency : PluginLister::getPluginDependencies(name))
      dependencies.append(py::dict(py::arg("name") = dependency.pluginName,
                                   py::arg("release") = dependency.pluginRelease,
                                   py::arg("satisfied") = PluginLister::dependencyMet(dependency)));
    plugins.append(py::dict(py::arg("name") = name, py::arg("group") = information->group(),
                            py::arg("category") = information->category(),
                            py::arg("release") = information->release(),
                            py::arg("framework") = information->yelmoraRelease(),
                            py::arg("real_valued") = PluginLister::isRealValuedMeasure(name),
                            py::arg("library") = PluginLister::pluginLibrary(name),
                            py::arg("dependencies") = std::move(dependencies)));
  }
  return plugins;
}

py::tuple summaryTexts(const std::string& query, const py::array& sources, const py::array& targets,
                       std::uint64_t nodes,
                       const py::array_t<double, py::array::c_style | py::array::forcecast>& values,
                       const std::vector<std::string>& pluginPath) {
  const auto session = openSession(pluginPath);
  const std::string name = session->resolve(query);
  if (values.ndim() != 1 || static_cast<std::uint64_t>(values.shape(0)) != nodes)
    throw BadInput("the graph has " + std::to_string(nodes) + " nodes but " +
                   std::to_string(values.ndim() == 1 ? values.shape(0) : values.size()) +
                   " values were given");
  const IndexColumn from = columnOf(sources);
  const IndexColumn to = columnOf(targets);
  std::string json;
  std::string table;
  {
    const py::gil_scoped_release released;
    NumberedGraph graph = numberedEdges(from, to, nodes);
    const std::uint64_t edges = graph.ends.size();
    const run::ValueClasses classes =
        run::groupByValue(std::vector<double>(values.data(), values.data() + nodes));
    // The values do not say which nodes are in the core (see run::splitCore),
    // so the graph is peeled again.
    std::optional<run::CoreSplit> split;
    if (run::splitsIntoCoreAndForest(name))
      split = run::splitCore(*buildGraph(std::move(graph)));
    const run::Summary summary = run::summarize(name, edges, classes, split ? &*split : nullptr);
    json = run::summaryJson(summary);
    table = run::summaryTable(summary);
  }
  return py::make_tuple(json, table);
}

} // namespace

PYBIND11_MODULE(_native, module) {
  module.doc() = "The compiled half of the yelmora package; use the package's functions.";
  module.attr("__version__") = YELMORA_PYTHON_VERSION;
  io::setOptionNaming(optionName);

  // Messages as the command shows them: file names and plug-in texts with
  // bytes that are not UTF-8 (which Python could not decode) escaped.
  // pybind11's translator type takes the pointer by value.
  // NOLINTNEXTLINE(performance-unnecessary-value-param)
  py::register_exception_translator([](std::exception_ptr raised) {
    try {
      if (raised)
        std::rethrow_exception(raised);
    } catch (const io::InputError& error) {
      PyErr_SetString(PyExc_ValueError, io::safeLine(error.what()).c_str());
    } catch (const BadInput& error) {
      PyErr_SetString(PyExc_ValueError, io::safeLine(error.what()).c_str());
    } catch (const MeasureNotFound& error) {
      PyErr_SetString(PyExc_LookupError, io::safeLine(error.what()).c_str());
    } catch (const run::MeasureFailure& error) {
      PyErr_SetString(PyExc_RuntimeError, io::safeLine(error.what()).c_str());
    }
  });

  module.def(
      "resolve",
      [](const std::string& query, const std::vector<std::string>& pluginPath) {
        return openSession(pluginPath)->resolve(query);
      },
      py::arg("algorithm"), py::arg("plugin_path"));
  module.def("run_columns", &runColumns, py::arg("algorithm"), py::arg("sources"),
             py::arg("targets"), py::arg("n"), py::arg("plugin_path"), py::arg("progress"),
             py::arg("source"));
  module.def("run_networkx", &runNetworkx, py::arg("algorithm"), py::arg("graph"),
             py::arg("directed"), py::arg("multigraph"), py::arg("plugin_path"),
             py::arg("progress"));
  module.def("run_pairs", &runPairs, py::arg("algorithm"), py::arg("pairs"), py::arg("n"),
             py::arg("plugin_path"), py::arg("progress"));
  module.def("run_igraph", &runIgraph, py::arg("algorithm"), py::arg("capsule"), py::arg("n"),
             py::arg("m"), py::arg("plugin_path"), py::arg("progress"));
  module.def("run_file", &runFile, py::arg("algorithm"), py::arg("path"), py::arg("input_format"),
             py::arg("plugin_path"), py::arg("progress"));
  module.def("networkx_edges", &networkxEdgeArray, py::arg("graph"), py::arg("directed"),
             py::arg("multigraph"));
  module.def("pair_edges", &pairEdgeArray, py::arg("pairs"), py::arg("n"));
  module.def("file_edges", &fileEdges, py::arg("path"), py::arg("input_format"));
  module.def("input_formats", [] {
    std::vector<std::string> names;
    for (const io::InputFormat& format : io::inputFormats())
      names.emplace_back(format.name);
    return names;
  });
  module.def("plugins", &listPlugins, py::arg("plugin_path"));
  module.def("summary", &summaryTexts, py::arg("algorithm"), py::arg("sources"), py::arg("targets"),
             py::arg("n"), py::arg("values"), py::arg("plugin_path"));
}
