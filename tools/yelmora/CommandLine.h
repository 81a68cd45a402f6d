// CommandLine: the commands and options of yelmora, and the usage checks that
// the command line alone decides.
#ifndef YELMORA_TOOLS_COMMANDLINE_H
#define YELMORA_TOOLS_COMMANDLINE_H

#include <CLI/CLI.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ymr::cli {

constexpr int EXIT_JOB_FAILED = 1;
constexpr int EXIT_USAGE = 2;

/// How the plug-in folders are loaded: --allow-unsafe-plugin-folder and
/// --verbose.
struct PluginFlags {
  bool allowUnsafeFolders = false;
  bool verbose = false;
};

/// What run and draw were given.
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

/// The command line of yelmora: its three commands and their options, filled
/// in by parse(). Not copyable: the options point into it.
class CommandLine {
public:
  CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  /// Parses the arguments and checks what they alone can show wrong. Returns
  /// the status to exit with at once (0 after --help or --version, which are
  /// printed; EXIT_USAGE after bad usage, which is reported on standard
  /// error), or nothing when the command is to run.
  std::optional<int> parse(int argc, char** argv);

  /// The help to point a usage error to: that of the command being read
  /// ("yelmora run --help"), or the command's own.
  std::string helpCommand() const;
  bool listsPlugins() const { return plugins->parsed(); }
  bool draws() const { return draw->parsed(); }

  /// plugins: --plugin-path, and --names (completion's lists; empty for the
  /// listing).
  std::vector<std::string> folders;
  std::string namesOnly;
  /// run and draw.
  RunOptions run;
  PluginFlags pluginFlags;

private:
  void addPluginsCommand();
  void addGraphOptions(CLI::App* command);
  void addRunCommand();
  void addDrawCommand();
  /// What the options of run or draw contradict, or an output that is the
  /// input file; empty when nothing.
  std::string usageProblem() const;
  /// What the options of run alone contradict; empty when nothing.
  std::string runProblem() const;

  CLI::App app{"Applies the measure plug-ins of Yelmora to graph files.", "yelmora"};
  CLI::App* plugins = nullptr;
  CLI::App* runCommand = nullptr;
  CLI::App* draw = nullptr;
  /// help [COMMAND].
  CLI::App* help = nullptr;
  std::string helpTopic;
};

/// Whether `path` names standard output.
bool namesStandardOutput(const std::string& path);

/// Whether everything written to standard output through the C++ streams has
/// reached it (a full device fails only at the flush); says so on standard
/// error when not.
bool standardOutputWritten();

} // namespace ymr::cli

#endif // YELMORA_TOOLS_COMMANDLINE_H
