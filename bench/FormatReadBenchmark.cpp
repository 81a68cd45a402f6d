// Throughput of the readers, in bytes per second, on one graph of about a
// million edges rendered in memory in each format as the tools write it.
// Each format is one row of the table below: a name for findInputFormat and
// a function that renders the graph.
#include "GraphGenerators.h"

#include <yelmora/io/Formats.h>

#include <benchmark/benchmark.h>

#include <charconv>
#include <memory>
#include <string>

namespace {

// 690,000 nodes of the mixed graph have about a million edges.
constexpr unsigned int NODES = 690000;

const generators::EdgeListGraph& testGraph() {
  static const generators::EdgeListGraph graph = generators::mixedGraph(NODES);
  return graph;
}

void appendNumber(std::string& text, std::uint64_t value) {
  char number[24];
  text.append(number, std::to_chars(number, number + sizeof number, value).ptr);
}

// "u v" lines, as networkx write_edgelist(data=False) writes them.
std::string edgeList(const generators::EdgeListGraph& g) {
  std::string text;
  for (const auto& [s, t] : g.edges) {
    appendNumber(text, s);
    text += ' ';
    appendNumber(text, t);
    text += '\n';
  }
  return text;
}

// As networkx write_gml writes a graph with integer nodes.
std::string gml(const generators::EdgeListGraph& g) {
  std::string text = "graph [\n  multigraph 1\n";
  for (unsigned int i = 0; i < g.nodeCount; ++i) {
    text += "  node [\n    id ";
    appendNumber(text, i);
    text += "\n    label \"";
    appendNumber(text, i);
    text += "\"\n  ]\n";
  }
  for (const auto& [s, t] : g.edges) {
    text += "  edge [\n    source ";
    appendNumber(text, s);
    text += "\n    target ";
    appendNumber(text, t);
    text += "\n  ]\n";
  }
  return text + "]\n";
}

// As igraph write_pajek writes it with vertex labels.
std::string pajek(const generators::EdgeListGraph& g) {
  std::string text = "*Vertices ";
  appendNumber(text, g.nodeCount);
  text += '\n';
  for (unsigned int i = 0; i < g.nodeCount; ++i) {
    appendNumber(text, i + 1);
    text += " \"";
    appendNumber(text, i);
    text += "\"\n";
  }
  text += "*Edges\n";
  for (const auto& [s, t] : g.edges) {
    appendNumber(text, s + 1);
    text += ' ';
    appendNumber(text, t + 1);
    text += '\n';
  }
  return text;
}

// As scipy.io.mmwrite writes a pattern matrix.
std::string matrixMarket(const generators::EdgeListGraph& g) {
  std::string text = "%%MatrixMarket matrix coordinate pattern general\n%\n";
  appendNumber(text, g.nodeCount);
  text += ' ';
  appendNumber(text, g.nodeCount);
  text += ' ';
  appendNumber(text, g.edges.size());
  text += '\n';
  for (const auto& [s, t] : g.edges) {
    appendNumber(text, s + 1);
    text += ' ';
    appendNumber(text, t + 1);
    text += '\n';
  }
  return text;
}

struct Rendering {
  const char* format;
  std::string (*render)(const generators::EdgeListGraph&);
};

const Rendering RENDERINGS[] = {
    {"edgelist", edgeList},
    {"gml", gml},
    {"pajek", pajek},
    {"mtx", matrixMarket},
};

void readRendering(benchmark::State& state, const Rendering& rendering) {
  const std::string text = rendering.render(testGraph());
  const ymr::io::InputFormat* format = ymr::io::findInputFormat(rendering.format);
  if (format == nullptr) {
    state.SkipWithError("no such input format");
    return;
  }
  for (auto _ : state) {
    auto input =
        std::make_shared<const ymr::io::InputBuffer>(ymr::io::InputBuffer::fromString(text));
    ymr::io::GraphInput graph = format->read(input, ymr::io::ReadOptions());
    benchmark::DoNotOptimize(graph.labels.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["edges"] = static_cast<double>(testGraph().edges.size());
}

const bool registered = [] {
  for (const Rendering& rendering : RENDERINGS)
    benchmark::RegisterBenchmark((std::string("BM_Read/") + rendering.format).c_str(),
                                 readRendering, rendering)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

} // namespace
