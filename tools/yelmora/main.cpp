// yelmora: lists the measure plug-ins and applies one to a graph file.
//
// Exit status: 0 on success, 1 when the job fails (unreadable or malformed
// input, unknown algorithm, unwritable output, ...), 2 on bad usage, 128 + N
// when ended by signal N.
#include "FatalSignal.h"
#include "PluginDiscovery.h"
#include "TerminalProgress.h"
#include <yelmora/io/AtomicOutputFile.h>
#include <yelmora/io/CompressedSink.h>
#include <yelmora/io/EdgeListReader.h>
#include <yelmora/io/Formats.h>
#include <yelmora/io/GraphMLReader.h>
#include <yelmora/io/MessageText.h>
#include <yelmora/io/ResultWriter.h>

#include <yelmora/DoubleAlgorithm.h>
#include <yelmora/DoubleProperty.h>
#include <yelmora/Plugin.h>
#include <yelmora/PluginLister.h>

#include <CLI/CLI.hpp>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace ymr;
using namespace ymr::io;

constexpr int EXIT_JOB_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// A failure of the job; main prints it as the one error line.
struct Failure {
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
  TerminalProgress::printLine("yelmora: warning: " + message);
}

std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

bool dependencyMet(const Dependency& dependency) {
  const Plugin* information = PluginLister::pluginInformation(dependency.pluginName);
  return information != nullptr &&
         releaseMajor(information->release()) == releaseMajor(dependency.pluginRelease) &&
         releaseMinor(information->release()) == releaseMinor(dependency.pluginRelease);
}

bool isRealValuedMeasure(const std::string& name) {
  const Plugin* information = PluginLister::pluginInformation(name);
  return dynamic_cast<const DoubleAlgorithm*>(information) != nullptr;
}

PluginDiscovery loadPlugins(const std::vector<std::string>& extraFolders, bool quiet,
                            const PluginDiscoveryOptions& pluginOptions) {
  PluginDiscovery discovery = discoverPlugins(extraFolders, pluginOptions);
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
std::string loadFailures(const PluginDiscovery& discovery) {
  std::string text;
  for (const PluginLoadReport& report : discovery.reports)
    for (const std::string& error : report.errors)
      text += "  " + error + "\n";
  return text.empty() ? text : "Failed to load:\n" + text;
}

int listPlugins(const std::vector<std::string>& extraFolders,
                const PluginDiscoveryOptions& pluginOptions) {
  const PluginDiscovery discovery = discoverPlugins(extraFolders, pluginOptions);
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
            (isRealValuedMeasure(name) ? ", real-valued" : "") + "\n";
    const std::string library = PluginLister::pluginLibrary(name);
    if (!library.empty())
      text += "    library: " + library + "\n";
    for (const Dependency& dependency : PluginLister::getPluginDependencies(name))
      text += "    needs: " + dependency.pluginName + " " + dependency.pluginRelease +
              (dependencyMet(dependency) ? " (satisfied)" : " (MISSING)") + "\n";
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
};

void notice(const std::string& message) {
  TerminalProgress::printLine("yelmora: notice: " + message);
}

// Throws CLI's own error so that a bad --columns is a usage error.
std::vector<std::string> parseColumns(const std::string& text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos || comma == 0 ||
      comma + 1 == text.size())
    throw CLI::ValidationError("--columns", "needs two columns, A,B, by name or 1-based number");
  return {text.substr(0, comma), text.substr(comma + 1)};
}

int runAlgorithm(const RunOptions& options, const PluginDiscoveryOptions& pluginOptions) {
  loadPlugins(options.pluginFolders, options.quiet, pluginOptions);

  // Everything that can be refused cheaply is checked before the input is read.
  if (!PluginLister::pluginExists(options.algorithm)) {
    std::string available;
    for (const std::string& name : PluginLister::availablePlugins())
      if (isRealValuedMeasure(name))
        available += (available.empty() ? "" : ", ") + quoted(name);
    throw Failure{"unknown algorithm " + quoted(options.algorithm) +
                  "; available: " + (available.empty() ? "none" : available)};
  }
  if (!isRealValuedMeasure(options.algorithm))
    throw Failure{quoted(options.algorithm) + " is an algorithm of category " +
                  quoted(PluginLister::pluginInformation(options.algorithm)->category()) +
                  ", not a real-valued measure"};
  for (const Dependency& dependency : PluginLister::getPluginDependencies(options.algorithm))
    if (!dependencyMet(dependency))
      throw Failure{quoted(options.algorithm) + " needs " + quoted(dependency.pluginName) +
                    " release " + dependency.pluginRelease + ", which is not loaded"};

  const io::OutputFormat* outputFormat = !options.outputFormat.empty()
                                             ? findOutputFormat(options.outputFormat)
                                             : outputFormatForPath(options.outputPath);

  TerminalProgress progress(!options.quiet && ::isatty(STDERR_FILENO) == 1);
  AtomicOutputFile output(options.outputPath);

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
  GraphInput graph = inputFormat.read(input, readOptions);
  input.reset();

  progress.phase("computing " + options.algorithm);
  currentWork = "computing " + quoted(options.algorithm) + " on " + options.graphPath;
  std::vector<double> values;
  {
    DoubleProperty result(graph.graph.get());
    std::string message;
    const FatalSignalActivity running("running measure " + quoted(options.algorithm) + " on " +
                                      options.graphPath);
    if (!graph.graph->applyPropertyAlgorithm(options.algorithm, &result, message, &progress))
      throw Failure{quoted(options.algorithm) + " failed on " + options.graphPath +
                    (message.empty() ? std::string() : ": " + message)};
    values.resize(graph.labels.size());
    for (const node n : graph.graph->nodes())
      values[n.id] = result.getNodeValue(n);
  }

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
  writeResult(
      compressed ? static_cast<OutputSink&>(*compressed) : output, *outputFormat, graph, values,
      options.algorithm,
      [&progress](std::size_t done, std::size_t total) { progress.update(done, total); },
      options.textForm ? ValueStyle::TEXT_FORM : ValueStyle::EXACT);
  if (compressed)
    compressed->finish();
  output.commit();
  progress.finish();
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  AtomicOutputFile::installSignalHandlers();
  installFatalSignalHandlers();

  CLI::App app{"Applies the measure plug-ins of Yelmora to graph files.", "yelmora"};
  app.set_version_flag("--version", "yelmora " YELMORA_VERSION);
  app.require_subcommand(1);
  app.footer("Exit status: 0 success, 1 failure, 2 bad usage.");

  std::vector<std::string> folders;
  const std::string folderHelp = "Also load the plug-ins of DIR, or the plug-in library FILE "
                                 "(after the default folder and YELMORA_PLUGIN_PATH)";

  CLI::App* plugins = app.add_subcommand("plugins", "List the plug-ins that load, with their "
                                                    "dependencies and the libraries that failed");
  plugins->add_option("--plugin-path", folders, folderHelp)->type_name("DIR|FILE");
  PluginDiscoveryOptions pluginOptions;
  const std::string unsafeHelp = "Load plug-in folders and libraries that others could have "
                                 "changed (writable by every user, or owned by another user "
                                 "than you or root); refused otherwise";
  const std::string verboseHelp = "Name each plug-in library on standard error before it is "
                                  "opened and what became of it (also YELMORA_DEBUG_PLUGINS=1)";
  plugins->add_flag("--allow-unsafe-plugin-folder", pluginOptions.allowUnsafeFolders, unsafeHelp);
  plugins->add_flag("--verbose", pluginOptions.verbose, verboseHelp);

  RunOptions run;
  CLI::App* runCommand = app.add_subcommand(
      "run", "Apply the real-valued measure ALGORITHM to GRAPH and write one value per node");
  runCommand
      ->add_option("ALGORITHM", run.algorithm, "Measure name, e.g. \"Connected Tree Component\"")
      ->required();
  runCommand->add_option("GRAPH", run.graphPath, "Graph file, or - for standard input")->required();
  runCommand
      ->add_option("-o,--output", run.outputPath,
                   "Output file (default: standard output); replaced only when complete")
      ->type_name("OUT");
  std::vector<std::string> inputNames;
  for (const InputFormat& format : inputFormats())
    inputNames.emplace_back(format.name);
  std::vector<std::string> outputNames;
  for (const io::OutputFormat& format : outputFormats())
    outputNames.emplace_back(format.name);
  runCommand
      ->add_option("--input-format", run.inputFormat,
                   "One of " + inputFormatNames() +
                       " (default: found from the content, then the extension; plain text is "
                       "an edge list)")
      ->check(CLI::IsMember(inputNames));
  runCommand
      ->add_option("--output-format", run.outputFormat,
                   "One of " + outputFormatNames() +
                       " (default: by the output's extension, else tsv)")
      ->check(CLI::IsMember(outputNames));
  runCommand
      ->add_option("--label-attribute", run.labelAttribute,
                   "Node attribute written as the label (default: the format's label or name "
                   "attribute where present; id keeps the ids)")
      ->type_name("NAME");
  runCommand
      ->add_option("--columns", run.columns,
                   "Tables: the two columns that hold an edge's ends, by name or 1-based number")
      ->type_name("A,B");
  CLI::Option* headerFlag =
      runCommand->add_flag("--header", run.header, "Tables: the first row names the columns");
  runCommand
      ->add_flag("--no-header", run.noHeader, "Tables: the first row is an edge, never a header")
      ->excludes(headerFlag);
  runCommand->add_flag("-q,--quiet", run.quiet, "No progress display and no warnings");
  runCommand->add_flag("--text-form", run.textForm,
                       "Write values in the property's text form (6 significant digits) even "
                       "where that rounds a whole number from a million on");
  runCommand->add_option("--plugin-path", run.pluginFolders, folderHelp)->type_name("DIR|FILE");
  runCommand->add_flag("--allow-unsafe-plugin-folder", pluginOptions.allowUnsafeFolders,
                       unsafeHelp);
  runCommand->add_flag("--verbose", pluginOptions.verbose, verboseHelp);
  runCommand
      ->add_option("--max-input-size", run.maxInputSize,
                   "Refuse standard input, pipes, devices and decompressed input longer than "
                   "SIZE bytes (K, M, G suffixes: powers of 1024; default: a quarter of the "
                   "memory available)")
      ->transform(CLI::AsSizeValue(false))
      ->check(CLI::PositiveNumber)
      ->type_name("SIZE");

  // An unknown word where a command belongs is named, rather than reported
  // as a missing command.
  if (argc > 1 && argv[1][0] != '-' && std::string(argv[1]) != "plugins" &&
      std::string(argv[1]) != "run") {
    std::cerr << "yelmora: error: unknown command \"" << shownText(argv[1])
              << "\"; commands: plugins, run (see yelmora --help)\n";
    return EXIT_USAGE;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& done) {
    const int status = app.exit(done);
    return standardOutputWritten() ? status : EXIT_JOB_FAILED;
  } catch (const CLI::ParseError& error) {
    std::cerr << "yelmora: error: " << error.what() << " (see yelmora --help)\n";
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
    if (!problem.empty()) {
      std::cerr << "yelmora: error: " << problem << " (see yelmora --help)\n";
      return EXIT_USAGE;
    }
  }

  try {
    if (plugins->parsed())
      return listPlugins(folders, pluginOptions);
    return runAlgorithm(run, pluginOptions);
  } catch (const Failure& failure) {
    std::cerr << "yelmora: error: " << failure.message << '\n';
  } catch (const InputError& error) {
    std::cerr << "yelmora: error: " << error.what() << '\n';
  } catch (const OutputError& error) {
    std::cerr << "yelmora: error: " << error.what() << '\n';
  } catch (const std::bad_alloc&) {
    std::cerr << "yelmora: error: out of memory" << (currentWork.empty() ? "" : " while ")
              << currentWork << '\n';
  } catch (const std::exception& error) {
    std::cerr << "yelmora: error: " << error.what()
              << (currentWork.empty() ? "" : " (while " + currentWork + ")") << '\n';
  } catch (...) {
    std::cerr << "yelmora: error: unexpected failure"
              << (currentWork.empty() ? "" : " while " + currentWork) << '\n';
  }
  return EXIT_JOB_FAILED;
}
