// yelmora: lists the measure plug-ins, applies one to a graph file and draws
// the result.
//
// Exit status: 0 on success, 1 when the job fails (unreadable or malformed
// input, unknown or ambiguous algorithm, a failed measure, unwritable
// output, ...), 2 on bad usage (what the command line alone shows to be
// wrong: unknown command or option, a bad option value, an output name of no
// known format, options that contradict each other or the measure), 128 + N
// when ended by signal N.
#include "CommandLine.h"
#include "Drawing.h"
#include "FatalSignal.h"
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

#include <yelmora/Graph.h>
#include <yelmora/Plugin.h>
#include <yelmora/PluginLister.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ymr::cli {

namespace {

using namespace ymr::io;
using namespace ymr::run;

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

// What reading the graph and applying the measure gave.
struct Computed {
  std::string algorithm;
  GraphInput graph;
  std::vector<double> values;
};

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
// each phase. Labels that are numbers stay numbers, 4 bytes a node while the
// measure runs: spelled by the caller for a writer that reads texts.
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
  // Spelled below, once the measure ran.
  readOptions.numericLabels = true;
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
  const FatalSignalActivity running("running measure " + quoted(algorithm) + " on " +
                                    options.graphPath);
  const ExitDuringWork exiting("measure " + quoted(algorithm) +
                               " ended the process during its run");
  MeasureSteps steps;
  steps.progress = &progress;
  computed.values = applyMeasure(algorithm, *computed.graph.graph, options.graphPath, steps);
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
  if (options.part || !outputFormat->writesNumbers)
    computed.graph.labels.spell();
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
  Computed computed = compute(algorithm, options, progress);
  computed.graph.labels.spell();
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

// Runs the command the line names; the one error line of a failure goes to
// standard error.
int dispatch(const CommandLine& line) {
  setBulkThreads(line.run.threads);
  try {
    if (line.listsPlugins())
      return line.namesOnly.empty() ? listPlugins(line.folders, line.pluginFlags)
                                    : listNames(line.namesOnly, line.folders, line.pluginFlags);
    if (line.draws())
      return drawPicture(line.run, line.pluginFlags);
    return runAlgorithm(line.run, line.pluginFlags);
  } catch (const UsageFailure& failure) {
    std::cerr << "yelmora: error: " << safeLine(failure.message) << " (see " << line.helpCommand()
              << ")\n";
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

// What the process needs before anything else runs.
void prepareProcess() {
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
}

} // namespace ymr::cli

int main(int argc, char** argv) {
  ymr::cli::prepareProcess();
  ymr::cli::CommandLine line;
  if (const std::optional<int> status = line.parse(argc, argv))
    return *status;
  return ymr::cli::dispatch(line);
}
