// yelmora: lists the measure plug-ins, applies one to a graph file and draws
// the result.
//
// Exit status: 0 on success, 1 when the job fails (unreadable or malformed
// input, unknown or ambiguous algorithm, a failed measure, unwritable
// output, ...), 2 on bad usage (what the command line alone shows to be
// wrong: unknown command or option, a bad option value, an output name of no
// known format, options that contradict each other or the measure), 128 + N
// when ended by signal N.
#include "Drawing.h"
#include "FatalSignal.h"
#include "FileIdentity.h"
#include "HtmlPage.h"
#include "PartColumns.h"
#include "TerminalProgress.h"
#include <yelmora/io/AtomicOutputFile.h>
#include <yelmora/io/CompressedSink.h>
#include <yelmora/io/EdgeListReader.h>
#include <yelmora/io/Formats.h>
#include <yelmora/io/GraphMLReader.h>
#include <yelmora/io/MessageText.h>
#include <yelmora/io/ResultWriter.h>
#include <yelmora/run/CoreSplit.h>
#include <yelmora/run/MeasureName.h>
#include <yelmora/run/MeasureValues.h>
#include <yelmora/run/PluginSearch.h>
#include <yelmora/run/Summary.h>
#include <yelmora/run/ValueClasses.h>

#include <cstdlib>
#include <yelmora/Graph.h>
#include <yelmora/Plugin.h>
#include <yelmora/PluginLister.h>
#include <yelmora/PluginNames.h>

#include <CLI/CLI.hpp>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace ymr;
using namespace ymr::io;
using namespace ymr::run;

constexpr int EXIT_JOB_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// A failure of the job; main prints it as the one error line.
struct Failure {
  std::string message;
};

// Bad usage found once the plug-ins are known (--part with a measure that
// does not split the graph); main prints it and exits with 2.
struct UsageFailure {
  std::string message;
};

// What the command is doing, for a failure that carries no place of its own
// (out of memory): "reading FILE", "computing NAME on FILE", ...
std::string currentWork;

// Whether everything written to standard output through the C++ streams has
// reached it (a full device fails only at the flush).
bool standardOutputWritten() {
  errno = 0;
  std::cout.flush();
  if (std::cout && std::fflush(stdout) == 0 && std::ferror(stdout) == 0)
    return true;
  std::cerr << "yelmora: error: <stdout>: write failed"
            << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << '\n';
  return false;
}

bool standardOutputIsAFile() {
  struct stat info;
  return ::fstat(STDOUT_FILENO, &info) == 0 && S_ISREG(info.st_mode);
}

void warn(const std::string& message) {
  TerminalProgress::printLine("yelmora: warning: " + safeLine(message));
}

std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// How the plug-in folders are loaded: --allow-unsafe-plugin-folder and
// --verbose.
struct PluginFlags {
  bool allowUnsafeFolders = false;
  bool verbose = false;
};

// Verbose lines go out unbuffered, so that the line naming a library is out
// before the library's code runs; a fatal signal while a library is opened
// names it.
PluginSearch loadPluginFolders(const std::vector<std::string>& extraFolders,
                               const PluginFlags& flags) {
  PluginSearchOptions options;
  options.allowUnsafeFolders = flags.allowUnsafeFolders;
  const char* debug = std::getenv("YELMORA_DEBUG_PLUGINS");
  if (flags.verbose || (debug != nullptr && std::string(debug) == "1"))
    options.verbose = [](const std::string& line) {
      std::cerr << "yelmora: " << line << std::endl;
    };
  std::unique_ptr<FatalSignalActivity> activity;
  options.beforeOpen = [&activity](const std::string& file) {
    activity = std::make_unique<FatalSignalActivity>("loading plug-in library " + file);
  };
  options.afterOpen = [&activity](const std::string&) { activity.reset(); };
  return searchPlugins(extraFolders, options);
}

PluginSearch loadPlugins(const std::vector<std::string>& extraFolders, bool quiet,
                         const PluginFlags& pluginOptions) {
  PluginSearch discovery = loadPluginFolders(extraFolders, pluginOptions);
  // A folder error ends the run; the reasons of its libraries explain it, so
  // they are shown even when warnings are not.
  if (!quiet || !discovery.folderErrors.empty())
    for (const PluginLoadReport& report : discovery.reports)
      for (const std::string& error : report.errors)
        warn(error);
  if (!discovery.folderErrors.empty())
    throw Failure{discovery.folderErrors.front()};
  return discovery;
}

// The "Failed to load:" section of the listing; empty when nothing failed.
std::string loadFailures(const PluginSearch& discovery) {
  std::string text;
  for (const PluginLoadReport& report : discovery.reports)
    for (const std::string& error : report.errors)
      text += "  " + safeLine(error) + "\n";
  return text.empty() ? text : "Failed to load:\n" + text;
}

// One name per line for shell completion: the real-valued measures (no
// warnings, and whatever loaded even when a folder failed), or the input or
// output formats.
int listNames(const std::string& what, const std::vector<std::string>& extraFolders,
              const PluginFlags& pluginOptions) {
  std::string text;
  if (what == "input-formats") {
    for (const InputFormat& format : inputFormats())
      text += std::string(format.name) + "\n";
  } else if (what == "output-formats") {
    for (const io::OutputFormat& format : outputFormats())
      text += std::string(format.name) + "\n";
  } else {
    loadPluginFolders(extraFolders, pluginOptions);
    for (const std::string& name : realValuedMeasures())
      text += name + "\n";
  }
  AtomicOutputFile out("-");
  out.write(text);
  out.commit();
  return 0;
}

int listPlugins(const std::vector<std::string>& extraFolders, const PluginFlags& pluginOptions) {
  const PluginSearch discovery = loadPluginFolders(extraFolders, pluginOptions);
  if (!discovery.folderErrors.empty()) {
    // A failed listing writes nothing on standard output; the failures that
    // explain the folder error go before it.
    std::cerr << loadFailures(discovery);
    throw Failure{discovery.folderErrors.front()};
  }
  std::string text = "Plug-in folders:\n";
  for (const PluginFolder& folder : discovery.folders)
    text += "  " + folder.path + "\n";
  text += "Plug-ins:\n";
  for (const std::string& name : PluginLister::availablePlugins()) {
    const Plugin* information = PluginLister::pluginInformation(name);
    if (information == nullptr)
      continue;
    text += "  " + name + "\n";
    text += "    group: " + information->group() + ", category: " + information->category() +
            ", release: " + information->release() +
            ", framework: " + information->yelmoraRelease() +
            (PluginLister::isRealValuedMeasure(name) ? ", real-valued" : "") + "\n";
    const std::string library = PluginLister::pluginLibrary(name);
    if (!library.empty())
      text += "    library: " + library + "\n";
    for (const Dependency& dependency : PluginLister::getPluginDependencies(name))
      text += "    needs: " + dependency.pluginName + " " + dependency.pluginRelease +
              (PluginLister::dependencyMet(dependency) ? " (satisfied)" : " (MISSING)") + "\n";
  }
  text += loadFailures(discovery);
  AtomicOutputFile out("-");
  out.write(text);
  out.commit();
  return 0;
}

struct RunOptions {
  std::string algorithm;
  std::string graphPath;
  std::string outputPath = "-";
  std::string inputFormat;
  std::string outputFormat;
  bool quiet = false;
  bool textForm = false;
  std::vector<std::string> pluginFolders;
  std::string labelAttribute;
  std::string columns;
  bool header = false;
  bool noHeader = false;
  std::uint64_t maxInputSize = 0;
  /// --part: the core/forest columns.
  bool part = false;
  /// --summary: "", "table" or "json"; --summary-file: where JSON goes.
  std::string summary;
  std::string summaryFile;
  /// draw: past this many nodes, one node per class.
  std::size_t maxNodes = 5000;
  /// --threads: the library's bulk threads; 0 for the machine's cores.
  unsigned int threads = 0;
};

// What reading the graph and applying the measure gave.
struct Computed {
  std::string algorithm;
  GraphInput graph;
  std::vector<double> values;
};

bool namesStandardOutput(const std::string& path) {
  return path == "-" || path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1";
}

void notice(const std::string& message) {
  TerminalProgress::printLine("yelmora: notice: " + safeLine(message));
}

// Throws CLI's own error so that a bad --columns is a usage error.
std::vector<std::string> parseColumns(const std::string& text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos || comma == 0 ||
      comma + 1 == text.size())
    throw CLI::ValidationError("--columns", "needs two columns, A,B, by name or 1-based number");
  return {text.substr(0, comma), text.substr(comma + 1)};
}

// Loads the plug-ins and finds the measure: everything that can be refused
// cheaply, before the input is read.
std::string prepareMeasure(const RunOptions& options, const PluginFlags& pluginOptions) {
  loadPlugins(options.pluginFolders, options.quiet, pluginOptions);
  MeasureName measure = resolveMeasure(options.algorithm);
  if (!measure.found())
    throw Failure{measure.message};
  const std::string& algorithm = measure.name;
  if (options.part && !splitsIntoCoreAndForest(algorithm))
    throw UsageFailure{"--part needs a measure that splits the graph into core and forest; " +
                       quoted(algorithm) + " does not"};
  return std::move(measure.name);
}

// Reads the graph and applies the measure, with the status line showing
// each phase.
Computed compute(const std::string& algorithm, const RunOptions& options,
                 TerminalProgress& progress) {
  ReadOptions readOptions;
  readOptions.progress = [&progress](std::size_t done, std::size_t total) {
    if (done == total)
      progress.phase("building the graph");
    else
      progress.update(done, total);
  };
  if (!options.quiet) {
    readOptions.notice = notice;
    readOptions.warning = warn;
  }
  readOptions.labelAttribute = options.labelAttribute;
  readOptions.header = options.header     ? HeaderRow::YES
                       : options.noHeader ? HeaderRow::NO
                                          : HeaderRow::AUTO;
  if (!options.columns.empty())
    readOptions.columns = parseColumns(options.columns);

  currentWork =
      "reading " + (options.graphPath == "-" ? std::string("<stdin>") : options.graphPath);
  progress.phase(currentWork);
  InputOptions inputOptions;
  inputOptions.maxStreamBytes = options.maxInputSize;
  inputOptions.progress = [&progress](std::size_t done, std::size_t total) {
    progress.update(done, total);
  };
  auto input =
      std::make_shared<const InputBuffer>(InputBuffer::open(options.graphPath, inputOptions));
  const InputFormat& inputFormat = options.inputFormat.empty()
                                       ? detectInputFormat(*input, options.graphPath)
                                       : *findInputFormat(options.inputFormat);
  // Handed over: a reader may let the input go before it builds the graph.
  Computed computed{algorithm, inputFormat.read(std::move(input), readOptions), {}};

  progress.phase("computing " + algorithm);
  currentWork = "computing " + quoted(algorithm) + " on " + options.graphPath;
  computed.values.resize(computed.graph.labels.size());
  const FatalSignalActivity running("running measure " + quoted(algorithm) + " on " +
                                    options.graphPath);
  const ExitDuringWork exiting("measure " + quoted(algorithm) +
                               " ended the process during its run");
  MeasureSteps steps;
  steps.progress = &progress;
  applyMeasure(algorithm, *computed.graph.graph, computed.values.data(), options.graphPath, steps);
  return computed;
}

// The groups and the split that --part, --summary and draw need, each
// computed once and only when asked for.
struct Analysis {
  std::unique_ptr<ValueClasses> classes;
  std::unique_ptr<CoreSplit> split;
};

Analysis analyse(const Computed& computed, TerminalProgress& progress) {
  Analysis analysis;
  progress.phase("grouping the values");
  currentWork = "grouping the values of " + quoted(computed.algorithm);
  analysis.classes = std::make_unique<ValueClasses>(groupByValue(computed.values));
  // The measure's values do not say which nodes are in the core (see
  // splitCore), so the graph is peeled again.
  if (splitsIntoCoreAndForest(computed.algorithm)) {
    progress.phase("splitting core and forest");
    currentWork = "splitting core and forest";
    analysis.split = std::make_unique<CoreSplit>(splitCore(*computed.graph.graph));
  }
  return analysis;
}

void writeJsonFile(const std::string& path, const std::string& text) {
  currentWork = "writing " + (namesStandardOutput(path) ? std::string("<stdout>") : path);
  AtomicOutputFile out(path);
  out.write(text);
  out.commit();
}

int runAlgorithm(const RunOptions& options, const PluginFlags& pluginOptions) {
  const std::string algorithm = prepareMeasure(options, pluginOptions);
  const io::OutputFormat* outputFormat = !options.outputFormat.empty()
                                             ? findOutputFormat(options.outputFormat)
                                             : outputFormatForPath(options.outputPath);

  TerminalProgress progress(!options.quiet && ::isatty(STDERR_FILENO) == 1);
  AtomicOutputFile output(options.outputPath);
  Computed computed = compute(algorithm, options, progress);
  const bool wantSummary = !options.summary.empty() || !options.summaryFile.empty();
  Analysis analysis;
  if (options.part || wantSummary)
    analysis = analyse(computed, progress);

  // Standard output on a terminal, or through a pipe to a pager on it: the
  // status line goes before the first byte, and stays away.
  if (options.outputPath == "-" && !standardOutputIsAFile())
    progress.finish();
  progress.phase("writing");
  currentWork =
      "writing " + (options.outputPath == "-" ? std::string("<stdout>") : options.outputPath);
  // A name ending in .gz, .bz2, .xz or .zst is written compressed, and
  // committed only once the compressed stream is complete.
  std::unique_ptr<CompressedSink> compressed;
  if (const Compression compression = compressionOfName(options.outputPath);
      compression != Compression::NONE)
    compressed = std::make_unique<CompressedSink>(output, compression, options.outputPath);
  OutputSink& sink = compressed ? static_cast<OutputSink&>(*compressed) : output;
  const auto writing = [&progress](std::size_t done, std::size_t total) {
    progress.update(done, total);
  };
  const ValueStyle style = options.textForm ? ValueStyle::TEXT_FORM : ValueStyle::EXACT;
  if (options.part)
    writeResultWithParts(sink, *outputFormat, computed.graph, computed.values, algorithm,
                         *analysis.split, *analysis.classes, writing, style);
  else
    writeResult(sink, *outputFormat, computed.graph, computed.values, algorithm, writing, style);
  if (compressed)
    compressed->finish();
  output.commit();
  progress.finish();

  if (wantSummary) {
    const Summary summary = summarize(algorithm, computed.graph.graph->numberOfEdges(),
                                      *analysis.classes, analysis.split.get());
    if (options.summary == "table") {
      std::string table = summaryTable(summary);
      table.pop_back();
      TerminalProgress::printLine(table);
    } else if (options.summary == "json") {
      writeJsonFile("-", summaryJson(summary));
    }
    if (!options.summaryFile.empty())
      writeJsonFile(options.summaryFile, summaryJson(summary));
  }
  return 0;
}

int drawPicture(const RunOptions& options, const PluginFlags& pluginOptions) {
  const std::string algorithm = prepareMeasure(options, pluginOptions);
  TerminalProgress progress(!options.quiet && ::isatty(STDERR_FILENO) == 1);
  AtomicOutputFile output(options.outputPath);
  const Computed computed = compute(algorithm, options, progress);
  const Analysis analysis = analyse(computed, progress);

  DrawOptions drawOptions;
  drawOptions.format = pictureFormatForPath(options.outputPath);
  drawOptions.maxNodes = options.maxNodes;
  drawOptions.phase = [&progress](const std::string& name) { progress.phase(name); };
  if (!options.quiet)
    drawOptions.notice = notice;
  currentWork = "drawing " + options.outputPath;
  const std::string picture = drawOptions.format == "html"
                                  ? htmlPage(computed.graph, *analysis.classes,
                                             analysis.split.get(), algorithm, drawOptions)
                                  : drawResult(computed.graph, *analysis.classes,
                                               analysis.split.get(), algorithm, drawOptions);
  progress.phase("writing");
  currentWork = "writing " + options.outputPath;
  output.write(picture);
  output.commit();
  progress.finish();
  return 0;
}

} // namespace

int main(int argc, char** argv) {
#ifdef M_MMAP_THRESHOLD
  // Every block of 4 MB or more gets pages of its own, given back when it is
  // freed. By default the C library raises that bound to the size of the
  // largest block freed so far (up to 32 MB), after which the reading
  // threads' buffers and the graph's growing tables stay in the heaps of
  // the threads that freed them: 3 to 5 bytes per element of a graph of 10^7
  // nodes at the peak, for nothing. A fixed bound keeps the default's
  // behaviour for smaller blocks.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
  AtomicOutputFile::installSignalHandlers();
  installFatalSignalHandlers();

  CLI::App app{"Applies the measure plug-ins of Yelmora to graph files.", "yelmora"};
  app.set_version_flag("--version", "yelmora " YELMORA_COMMAND_VERSION);
  app.require_subcommand(1);
  app.footer("Exit status: 0 success; 1 when the job fails (the input cannot be read, the "
             "algorithm is unknown, ambiguous or fails, the output cannot be written); 2 on "
             "bad usage (unknown command or option, a bad option value, an output name of no "
             "known format, options that contradict each other or the measure); 128 + N when "
             "ended by signal N.");

  std::vector<std::string> folders;
  const std::string folderHelp = "Also load the plug-ins of DIR, or the plug-in library FILE "
                                 "(after the default folder and YELMORA_PLUGIN_PATH)";

  CLI::App* plugins = app.add_subcommand("plugins", "List the plug-ins that load, with their "
                                                    "dependencies and the libraries that failed");
  plugins->add_option("--plugin-path", folders, folderHelp)->type_name("DIR|FILE");
  PluginFlags pluginOptions;
  const std::string unsafeHelp = "Load plug-in folders and libraries that others could have "
                                 "changed (writable by every user, or owned by another user "
                                 "than you or root); refused otherwise";
  const std::string verboseHelp = "Name each plug-in library on standard error before it is "
                                  "opened and what became of it (also YELMORA_DEBUG_PLUGINS=1)";
  plugins->add_flag("--allow-unsafe-plugin-folder", pluginOptions.allowUnsafeFolders, unsafeHelp);
  plugins->add_flag("--verbose", pluginOptions.verbose, verboseHelp);
  // For shell completion, so not in the help: one name per line.
  std::string namesOnly;
  plugins->add_flag("--names{measures}", namesOnly, "")
      ->check(CLI::IsMember({"measures", "input-formats", "output-formats"}))
      ->group("");

  RunOptions run;
  CLI::App* runCommand = app.add_subcommand(
      "run", "Apply the real-valued measure ALGORITHM to GRAPH and write one value per node");
  CLI::App* drawCommand = app.add_subcommand(
      "draw", "Apply ALGORITHM to GRAPH and draw the graph, each node coloured by its value");
  std::vector<std::string> inputNames;
  for (const InputFormat& format : inputFormats())
    inputNames.emplace_back(format.name);
  std::vector<std::string> outputNames;
  for (const io::OutputFormat& format : outputFormats())
    outputNames.emplace_back(format.name);
  // What run and draw both take: the measure, the graph and how to read it,
  // the plug-ins.
  const auto addGraphOptions = [&](CLI::App* command) {
    command
        ->add_option("ALGORITHM", run.algorithm,
                     "Measure name, e.g. \"Connected Tree Component\"; any case, a unique "
                     "prefix or the initials (ctc) do")
        ->required();
    command->add_option("GRAPH", run.graphPath, "Graph file, or - for standard input")->required();
    command
        ->add_option("--input-format", run.inputFormat,
                     "One of " + inputFormatNames() +
                         " (default: found from the content, then the extension; plain text is "
                         "an edge list)")
        ->check(CLI::IsMember(inputNames));
    command
        ->add_option("--label-attribute", run.labelAttribute,
                     "Node attribute written as the label (default: the format's label or name "
                     "attribute where present; id keeps the ids)")
        ->type_name("NAME");
    command
        ->add_option("--columns", run.columns,
                     "Tables: the two columns that hold an edge's ends, by name or 1-based number")
        ->type_name("A,B");
    CLI::Option* headerFlag =
        command->add_flag("--header", run.header, "Tables: the first row names the columns");
    command
        ->add_flag("--no-header", run.noHeader, "Tables: the first row is an edge, never a header")
        ->excludes(headerFlag);
    command->add_flag("-q,--quiet", run.quiet, "No progress display and no warnings");
    command->add_option("--plugin-path", run.pluginFolders, folderHelp)->type_name("DIR|FILE");
    command->add_flag("--allow-unsafe-plugin-folder", pluginOptions.allowUnsafeFolders, unsafeHelp);
    command->add_flag("--verbose", pluginOptions.verbose, verboseHelp);
    command
        ->add_option("--max-input-size", run.maxInputSize,
                     "Refuse standard input, pipes, devices and decompressed input longer than "
                     "SIZE bytes (K, M, G suffixes: powers of 1024; default: a quarter of the "
                     "memory available)")
        ->transform(CLI::AsSizeValue(false))
        ->check(CLI::PositiveNumber)
        ->type_name("SIZE");
    command
        ->add_option("--threads", run.threads,
                     "Threads for reading an edge list, building the graph, numbering its "
                     "components and formatting the output (default: the machine's cores); the "
                     "output is the same for every N")
        ->check(CLI::PositiveNumber)
        ->type_name("N");
  };
  addGraphOptions(runCommand);
  runCommand
      ->add_option("-o,--output", run.outputPath,
                   "Output file (default: standard output); replaced only when complete")
      ->type_name("OUT");
  runCommand
      ->add_option("--output-format", run.outputFormat,
                   "One of " + outputFormatNames() +
                       " (default: by the output's extension, else tsv)")
      ->check(CLI::IsMember(outputNames));
  runCommand->add_flag("--text-form", run.textForm,
                       "Write values in the property's text form (6 significant digits) even "
                       "where that rounds a whole number from a million on");
  runCommand->add_flag("--part", run.part,
                       "Add each node's part (core or forest) and the size of its class: "
                       "columns part and class_size, or node attributes in graphml and gexf "
                       "(not gml); only for a measure that splits the graph, such as "
                       "\"Connected Tree Component\"");
  runCommand
      ->add_flag("--summary{table}", run.summary,
                 "After the values, a summary on standard error: nodes, edges, value classes "
                 "and the largest, class sizes in powers of two, the core and the forest; "
                 "--summary=json writes it as JSON on standard output, which needs -o FILE")
      ->check(CLI::IsMember({"table", "json"}).description(""))
      ->type_name("[=json]");
  runCommand
      ->add_option("--summary-file", run.summaryFile,
                   "Write the summary as JSON to FILE (replaced only when complete)")
      ->type_name("FILE");
  drawCommand
      ->add_option("-o,--output", run.outputPath,
                   "Picture file, .svg, .png or .pdf, or an interactive page, .html; "
                   "replaced only when complete")
      ->type_name("OUT")
      ->required();
  drawCommand
      ->add_option("--max-nodes", run.maxNodes,
                   "Past N nodes, draw one node per class, its area growing with the class "
                   "(default: 5000; laying out tens of thousands of nodes one by one takes "
                   "minutes)")
      ->check(CLI::PositiveNumber)
      ->type_name("N");
  addGraphOptions(drawCommand);

  // An unknown word where a command belongs is named, rather than reported
  // as a missing command.
  if (argc > 1 && argv[1][0] != '-' && std::string(argv[1]) != "plugins" &&
      std::string(argv[1]) != "run" && std::string(argv[1]) != "draw") {
    std::cerr << "yelmora: error: unknown command \"" << shownText(argv[1])
              << "\"; commands: plugins, run, draw (see yelmora --help)\n";
    return EXIT_USAGE;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& done) {
    const int status = app.exit(done);
    return standardOutputWritten() ? status : EXIT_JOB_FAILED;
  } catch (const CLI::ParseError& error) {
    std::cerr << "yelmora: error: " << safeLine(error.what()) << " (see yelmora --help)\n";
    return EXIT_USAGE;
  }
  if (runCommand->parsed()) {
    // Refused before anything is read: a job that could never be written.
    std::string problem;
    if (run.outputPath.empty())
      problem = "--output needs a file name, or - for standard output";
    else if (run.outputFormat.empty() && outputFormatForPath(run.outputPath) == nullptr)
      problem = "--output " + run.outputPath + ": the extension names no output format (" +
                outputFormatNames() + "; .txt or none means tsv); use --output-format";
    else if (run.part &&
             !canWritePartColumns(run.outputFormat.empty() ? *outputFormatForPath(run.outputPath)
                                                           : *findOutputFormat(run.outputFormat)))
      problem = "--part: the part columns need tsv, csv, json, graphml or gexf output";
    // Values and JSON summary cannot share standard output: neither could be
    // read from the mix.
    else if (run.summary == "json" && namesStandardOutput(run.outputPath))
      problem = "--summary=json writes to standard output, where the values go: give -o FILE, "
                "or use --summary-file FILE";
    else if (!run.summaryFile.empty() &&
             (sameFile(run.summaryFile, STDOUT_FILENO, run.outputPath, STDOUT_FILENO) ||
              (namesStandardOutput(run.summaryFile) &&
               (namesStandardOutput(run.outputPath) || run.summary == "json"))))
      problem =
          "--summary-file " + run.summaryFile + ": the values or the summary already go there";
    if (!problem.empty()) {
      std::cerr << "yelmora: error: " << safeLine(problem) << " (see yelmora --help)\n";
      return EXIT_USAGE;
    }
  }
  // A result written over the input would replace the graph it came from.
  for (const std::string* output : {&run.outputPath, &run.summaryFile})
    if ((runCommand->parsed() || drawCommand->parsed()) && !output->empty() &&
        !namesStandardOutput(*output) &&
        sameFile(run.graphPath, STDIN_FILENO, *output, STDOUT_FILENO)) {
      std::cerr << "yelmora: error: "
                << (output == &run.outputPath ? "--output " : "--summary-file ")
                << shownText(*output) << " is the input file " << shownText(run.graphPath)
                << ", which writing there would replace (see yelmora --help)\n";
      return EXIT_USAGE;
    }
  if (drawCommand->parsed() && pictureFormatForPath(run.outputPath).empty()) {
    std::cerr
        << "yelmora: error: --output " << shownText(run.outputPath)
        << ": a picture is written as .svg, .png or .pdf, a page as .html (see yelmora --help)\n";
    return EXIT_USAGE;
  }

  ymr::setBulkThreads(run.threads);
  try {
    if (plugins->parsed())
      return namesOnly.empty() ? listPlugins(folders, pluginOptions)
                               : listNames(namesOnly, folders, pluginOptions);
    if (drawCommand->parsed())
      return drawPicture(run, pluginOptions);
    return runAlgorithm(run, pluginOptions);
  } catch (const UsageFailure& failure) {
    std::cerr << "yelmora: error: " << safeLine(failure.message) << " (see yelmora --help)\n";
    return EXIT_USAGE;
  } catch (const Failure& failure) {
    std::cerr << "yelmora: error: " << safeLine(failure.message) << '\n';
  } catch (const MeasureFailure& failure) {
    std::cerr << "yelmora: error: " << safeLine(failure.what()) << '\n';
  } catch (const InputError& error) {
    std::cerr << "yelmora: error: " << safeLine(error.what()) << '\n';
  } catch (const OutputError& error) {
    std::cerr << "yelmora: error: " << safeLine(error.what()) << '\n';
  } catch (const std::bad_alloc&) {
    std::cerr << "yelmora: error: out of memory" << (currentWork.empty() ? "" : " while ")
              << safeLine(currentWork) << '\n';
  } catch (const std::exception& error) {
    std::cerr << "yelmora: error: "
              << safeLine(std::string(error.what()) +
                          (currentWork.empty() ? "" : " (while " + currentWork + ")"))
              << '\n';
  } catch (...) {
    std::cerr << "yelmora: error: unexpected failure"
              << safeLine(currentWork.empty() ? "" : " while " + currentWork) << '\n';
  }
  return EXIT_JOB_FAILED;
}
