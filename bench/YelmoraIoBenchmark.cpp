// Throughput of the runner's readers and writers on the mixed test graph.
#include "GraphGenerators.h"

#include <yelmora/io/EdgeListReader.h>
#include <yelmora/io/ResultWriter.h>
#include <yelmora/io/ValueText.h>

#include <yelmora/Graph.h>
#include <yelmora/PropertyTypes.h>

#include <benchmark/benchmark.h>

#include <charconv>
#include <memory>
#include <random>
#include <string>

namespace {

// Builds the text in memory, one "u v" line per edge with no header, so the readers are timed
// without any file access. Only edges are written: a node without an edge leaves no trace in the
// text, which is why the writer benchmarks size their values by graph.labels and not by n.
std::string mixedEdgeList(unsigned int n) {
  const generators::EdgeListGraph graph = generators::mixedGraph(n);
  std::string text;
  char number[16];
  for (const auto& e : graph.edges) {
    // to_chars adds no terminating zero, so the returned end pointer bounds what is appended.
    text.append(number, std::to_chars(number, number + 16, e.first).ptr);
    text += ' ';
    text.append(number, std::to_chars(number, number + 16, e.second).ptr);
    text += '\n';
  }
  return text;
}

void BM_ReadEdgeList(benchmark::State& state) {
  // Made before the loop, so generating the graph and its text is not timed.
  const std::string text = mixedEdgeList(static_cast<unsigned int>(state.range(0)));
  for (auto _ : state) {
    // A fresh buffer for each pass: making it, and destroying the graph at the end of the pass,
    // both count in the measured time.
    auto input =
        std::make_shared<const ymr::io::InputBuffer>(ymr::io::InputBuffer::fromString(text));
    ymr::io::GraphInput graph = ymr::io::readEdgeList(input);
    benchmark::DoNotOptimize(graph.labels.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
// Range steps by powers of 8 and adds the upper bound, giving 4096, 32768, 262144 and 1048576
// nodes.
BENCHMARK(BM_ReadEdgeList)->Range(1 << 12, 1 << 20)->Unit(benchmark::kMillisecond);

// Text labels take the hash-table path instead of the dense array.
void BM_ReadEdgeListTextLabels(benchmark::State& state) {
  // Each digit becomes its own letter, so "10 27" turns into "ba ch". Distinct ids stay distinct
  // and the byte count is unchanged, which keeps the throughput directly comparable with
  // BM_ReadEdgeList.
  std::string text;
  for (const char c : mixedEdgeList(static_cast<unsigned int>(state.range(0)))) {
    if (c >= '0' && c <= '9')
      text += static_cast<char>('a' + (c - '0'));
    else
      text += c;
  }
  for (auto _ : state) {
    auto input =
        std::make_shared<const ymr::io::InputBuffer>(ymr::io::InputBuffer::fromString(text));
    ymr::io::GraphInput graph = ymr::io::readEdgeList(input);
    benchmark::DoNotOptimize(graph.labels.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadEdgeListTextLabels)->Range(1 << 12, 1 << 20)->Unit(benchmark::kMillisecond);

// A pandas to_csv() table: header row, index column, a weight column; read
// field by field instead of by the whitespace fast path.
void BM_ReadCsvTable(benchmark::State& state) {
  const generators::EdgeListGraph graph =
      generators::mixedGraph(static_cast<unsigned int>(state.range(0)));
  // The header starts with a comma because the index column has no name; the first edge (5, 9)
  // would give the row "0,5,9,1.0". Rows are longer than plain edge lines, so equal bytes per
  // second here means fewer edges per second.
  std::string text = ",source,target,weight\n";
  std::size_t row = 0;
  for (const auto& e : graph.edges)
    text += std::to_string(row++) + "," + std::to_string(e.first) + "," + std::to_string(e.second) +
            ",1.0\n";
  for (auto _ : state) {
    auto input =
        std::make_shared<const ymr::io::InputBuffer>(ymr::io::InputBuffer::fromString(text));
    ymr::io::GraphInput result = ymr::io::readEdgeList(input);
    benchmark::DoNotOptimize(result.labels.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadCsvTable)->Range(1 << 12, 1 << 20)->Unit(benchmark::kMillisecond);

// The fixed seed gives both formatting benchmarks the same whole numbers from 0 to 2000000. The
// length, 65536, must stay equal to the callers' index mask 0xFFFF plus one.
std::vector<double> someValues() {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> component(0, 2000000);
  std::vector<double> values(1 << 16);
  for (double& v : values)
    v = component(random);
  return values;
}

void BM_FormatValue(benchmark::State& state) {
  const std::vector<double> values = someValues();
  char text[ymr::io::VALUE_TEXT_CAPACITY];
  std::size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index without a division: 65535 is followed by 0.
    benchmark::DoNotOptimize(ymr::io::formatValue(values[i++ & 0xFFFF], text));
    // Makes the compiler assume memory is read here, so the characters stored in text are not
    // dropped as unused.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FormatValue);

// The property's own text form, one string stream per value: what the fast
// path replaces.
void BM_FormatValueWithStream(benchmark::State& state) {
  const std::vector<double> values = someValues();
  std::size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(ymr::DoubleType::toString(values[i++ & 0xFFFF]));
}
BENCHMARK(BM_FormatValueWithStream);

// Discards the output, touching only its address, so the writer benchmarks measure formatting and
// not a device.
class NullSink : public ymr::io::OutputSink {
public:
  void write(std::string_view bytes) override { benchmark::DoNotOptimize(bytes.data()); }
};

void BM_WriteTsv(benchmark::State& state) {
  const std::string text = mixedEdgeList(static_cast<unsigned int>(state.range(0)));
  auto input = std::make_shared<const ymr::io::InputBuffer>(ymr::io::InputBuffer::fromString(text));
  const ymr::io::GraphInput graph = ymr::io::readEdgeList(input);
  // One value per label, in the same order of indices; the remainder below keeps them whole
  // numbers of at most five digits.
  std::vector<double> values(graph.labels.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = static_cast<double>(i % 100000);
  NullSink sink;
  for (auto _ : state)
    ymr::io::writeResult(sink, *ymr::io::findOutputFormat("tsv"), graph, values,
                         "Connected Tree Component");
  // Items are nodes, so the reported rate is nodes written per second.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_WriteTsv)->Range(1 << 12, 1 << 20)->Unit(benchmark::kMillisecond);

// A result of range(0) nodes in the format range(2) names (0 tsv, 1 csv, 2
// json, 3 graphml) on range(1) bulk threads (0: all cores): the formatting
// and its hand-over, the sink keeping nothing.
void BM_WriteResult(benchmark::State& state) {
  static const char* const formats[] = {"tsv", "csv", "json", "graphml"};
  const std::string text = mixedEdgeList(static_cast<unsigned int>(state.range(0)));
  auto input = std::make_shared<const ymr::io::InputBuffer>(ymr::io::InputBuffer::fromString(text));
  const ymr::io::GraphInput graph = ymr::io::readEdgeList(input);
  std::vector<double> values(graph.labels.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = static_cast<double>(i % 100000);
  // Set only after the graph is read, so the argument governs the writing alone.
  ymr::setBulkThreads(static_cast<unsigned int>(state.range(1)));
  const ymr::io::OutputFormat& format =
      *ymr::io::findOutputFormat(formats[static_cast<std::size_t>(state.range(2))]);
  NullSink sink;
  for (auto _ : state)
    ymr::io::writeResult(sink, format, graph, values, "Connected Tree Component");
  // Restores the default, or a run with one thread would leave that setting to the benchmarks
  // after it.
  ymr::setBulkThreads(0);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
  state.SetLabel(formats[static_cast<std::size_t>(state.range(2))]);
}
// Twelve runs: tsv at three sizes, then the other three formats at 4194304 nodes only, each with
// one thread and with all cores.
BENCHMARK(BM_WriteResult)
    ->ArgsProduct({{1 << 12, 1 << 20, 1 << 22}, {1, 0}, {0}})
    ->ArgsProduct({{1 << 22}, {1, 0}, {1, 2, 3}})
    ->ArgNames({"nodes", "threads", "format"})
    ->Unit(benchmark::kMillisecond);

} // namespace
