// The option set-up of yelmora's commands, and the usage checks that need
// nothing but the command line.
#include "CommandLine.h"

#include "Drawing.h"
#include "FileIdentity.h"
#include "HelpFormatter.h"
#include "PartColumns.h"

#include <yelmora/io/AtomicOutputFile.h>
#include <yelmora/io/Formats.h>
#include <yelmora/io/MessageText.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <unistd.h>

namespace ymr::cli {

namespace {

using namespace ymr::io;

// Shared by plugins, run and draw, so that an option they have in common reads the same in the
// help of each.
const std::string FOLDER_HELP = "Also load the plug-ins of DIR, or the plug-in library FILE "
                                "(after the default folder and YELMORA_PLUGIN_PATH)";
const std::string UNSAFE_HELP = "Load plug-in folders and libraries that others could have "
                                "changed (writable by every user, or owned by another user "
                                "than you or root); refused otherwise";
const std::string VERBOSE_HELP = "Name each plug-in library on standard error before it is "
                                 "opened and what became of it (also YELMORA_DEBUG_PLUGINS=1)";

} // namespace

// Compares the descriptor that the path stands for, not its text, so every spelling that
// descriptorNamed resolves to standard output counts, not one fixed word.
bool namesStandardOutput(const std::string& path) {
  return io::AtomicOutputFile::descriptorNamed(path) == STDOUT_FILENO;
}

bool standardOutputWritten() {
  // Cleared first, so that the message below cannot quote an error left over from earlier work.
  // When the stream had already failed before this call, errno may stay 0 and the message ends
  // without a reason.
  errno = 0;
  std::cout.flush();
  // cout goes first, because what it still holds may only move into stdio's buffer, which fflush
  // then hands to the system. ferror adds the writes that failed earlier: its flag is sticky,
  // while a last fflush with nothing left to write would succeed.
  if (std::cout && std::fflush(stdout) == 0 && std::ferror(stdout) == 0)
    return true;
  std::cerr << "yelmora: error: <stdout>: write failed"
            << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << '\n';
  return false;
}

CommandLine::CommandLine() {
  // Before the commands, which take the formatter from the app.
  app.formatter(std::make_shared<HelpFormatter>());
  app.set_version_flag("--version", "yelmora " YELMORA_COMMAND_VERSION);
  // Exactly one command. The upper limit matters as much as the lower one: in "yelmora help run"
  // the word run is no longer taken for a second command, so it reaches help's COMMAND argument.
  app.require_subcommand(1);
  app.footer("Exit status: 0 success; 1 when the job fails (the input cannot be read, the "
             "algorithm is unknown, ambiguous or fails, the output cannot be written); 2 on "
             "bad usage (unknown command or option, a bad option value, an output name of no "
             "known format, options that contradict each other or the measure); 128 + N when "
             "ended by signal N.");
  addPluginsCommand();
  // run and draw store into the same RunOptions. That works because a command line holds one
  // command only; the fields that belong to the other command keep their defaults, and the checks
  // rely on this.
  runCommand = app.add_subcommand(
      "run", "Apply the real-valued measure ALGORITHM to GRAPH and write one value per node");
  draw = app.add_subcommand(
      "draw", "Apply ALGORITHM to GRAPH and draw the graph, each node coloured by its value");
  addGraphOptions(runCommand);
  addRunCommand();
  addDrawCommand();
  addGraphOptions(draw);
  help = app.add_subcommand("help", "Print the help of COMMAND, or this help");
  // IsMember limits the topic to real commands, which parse() needs before it looks the subcommand
  // up by name. The empty description keeps the list of names from appearing a second time beside
  // the option's own text.
  help->add_option("COMMAND", helpTopic, "plugins, run, draw or help")
      ->check(CLI::IsMember({"plugins", "run", "draw", "help"}).description(""));
}

void CommandLine::addPluginsCommand() {
  plugins = app.add_subcommand("plugins", "List the plug-ins that load, with their "
                                          "dependencies and the libraries that failed");
  plugins->add_option("--plugin-path", folders, FOLDER_HELP)->type_name("DIR|FILE");
  plugins->add_flag("--allow-unsafe-plugin-folder", pluginFlags.allowUnsafeFolders, UNSAFE_HELP);
  plugins->add_flag("--verbose", pluginFlags.verbose, VERBOSE_HELP);
  // For shell completion, so not in the help: one name per line.
  plugins->add_flag("--names{measures}", namesOnly, "")
      ->check(CLI::IsMember({"measures", "input-formats", "output-formats"}))
      ->group("");
}

// What run and draw both take: the measure, the graph and how to read it, the
// plug-ins.
void CommandLine::addGraphOptions(CLI::App* command) {
  // Both the check and the help text are built from the library's formats, so the names accepted
  // here follow that list without a second copy to maintain.
  std::vector<std::string> inputNames;
  for (const InputFormat& format : inputFormats())
    inputNames.emplace_back(format.name);
  command
      ->add_option("ALGORITHM", run.algorithm,
                   "Measure name, e.g. \"Connected Tree Component\"; any case, a unique "
                   "prefix or the initials (ctc) do")
      ->required();
  // Positional like ALGORITHM and added after it: the first free word is the measure, the second
  // the graph.
  command->add_option("GRAPH", run.graphPath, "Graph file, or - for standard input")->required();
  command
      ->add_option("--input-format", run.inputFormat,
                   "One of " + inputFormatNames() +
                       " (default: found from the content, then the extension; plain text is "
                       "an edge list)")
      ->check(CLI::IsMember(inputNames).description(""))
      ->type_name("F");
  command
      ->add_option("--label-attribute", run.labelAttribute,
                   "Node attribute written as the label (default: the format's label or name "
                   "attribute where present; id keeps the ids)")
      ->type_name("NAME");
  command
      ->add_option("--columns", run.columns,
                   "Tables: the two columns that hold an edge's ends, by name or 1-based number")
      ->type_name("A,B");
  // Two fields give three states: header, no header, and neither flag given, where both stay
  // false. The exclusion makes giving both a usage error, so the fields are never true together.
  CLI::Option* headerFlag =
      command->add_flag("--header", run.header, "Tables: the first row names the columns");
  command->add_flag("--no-header", run.noHeader, "Tables: the first row is an edge, never a header")
      ->excludes(headerFlag);
  command->add_flag("-q,--quiet", run.quiet, "No progress display and no warnings");
  command->add_option("--plugin-path", run.pluginFolders, FOLDER_HELP)->type_name("DIR|FILE");
  // Bound to the same two fields as the flags of the plugins command, so the code that loads
  // plug-ins reads one PluginFlags whichever command was given.
  command->add_flag("--allow-unsafe-plugin-folder", pluginFlags.allowUnsafeFolders, UNSAFE_HELP);
  command->add_flag("--verbose", pluginFlags.verbose, VERBOSE_HELP);
  // The transform runs before the check: "64K" first becomes 65536, and PositiveNumber then sees a
  // plain number. As 0 is refused, a maxInputSize of 0 can only mean that the option was not
  // given.
  command
      ->add_option("--max-input-size", run.maxInputSize,
                   "Refuse standard input, pipes, devices and decompressed input longer than "
                   "SIZE bytes (K, M, G suffixes: powers of 1024; default: a quarter of the "
                   "memory available)")
      ->transform(CLI::AsSizeValue(false))
      ->check(CLI::PositiveNumber)
      ->type_name("SIZE");
  // A typed 0 is refused, which leaves the 0 in RunOptions free to mean the machine's cores.
  command
      ->add_option("--threads", run.threads,
                   "Threads for reading an edge list, building the graph, numbering its "
                   "components and formatting the output (default: the machine's cores); the "
                   "output is the same for every N")
      ->check(CLI::PositiveNumber)
      ->type_name("N");
}

void CommandLine::addRunCommand() {
  std::vector<std::string> outputNames;
  for (const io::OutputFormat& format : outputFormats())
    outputNames.emplace_back(format.name);
  // Not required, unlike draw's --output: outputPath starts as "-", so leaving the option out
  // means standard output. An empty name can still be typed, and runProblem() refuses it.
  runCommand
      ->add_option("-o,--output", run.outputPath,
                   "Output file (default: standard output); replaced only when complete")
      ->type_name("OUT");
  runCommand
      ->add_option("--output-format", run.outputFormat,
                   "One of " + outputFormatNames() +
                       " (default: by the output's extension, else tsv)")
      ->check(CLI::IsMember(outputNames).description(""))
      ->type_name("F");
  runCommand->add_flag("--text-form", run.textForm,
                       "Write values in the property's text form (6 significant digits) even "
                       "where that rounds a whole number from a million on");
  runCommand->add_flag("--part", run.part,
                       "Add each node's part (core or forest) and the size of its class: "
                       "columns part and class_size, or node attributes in graphml and gexf "
                       "(not gml); only for a measure that splits the graph, such as "
                       "\"Connected Tree Component\"");
  // A flag with a default value: a bare --summary stores "table", and --summary=json stores
  // "json". Since a flag takes its value only after the equals sign, a separate word behind it is
  // read as a positional argument.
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
}

void CommandLine::addDrawCommand() {
  draw->add_option("-o,--output", run.outputPath,
                   "Picture file, .svg, .png or .pdf, or an interactive page, .html; "
                   "replaced only when complete")
      ->type_name("OUT")
      ->required();
  // At least 1, so that a drawing by classes has room for the largest class as a node of its own.
  draw->add_option("--max-nodes", run.maxNodes,
                   "Past N nodes, draw one node per class, its area growing with the class "
                   "(default: 5000; laying out tens of thousands of nodes one by one takes "
                   "minutes)")
      ->check(CLI::PositiveNumber)
      ->type_name("N");
}

// Works in stages, each of which can settle the exit status: the first word, CLI11's own parsing,
// the help command, then usageProblem() on the filled-in options. Only a command line that passes
// them all gives nothing back and lets the job start.
std::optional<int> CommandLine::parse(int argc, char** argv) {
  // An unknown word where a command belongs is named, rather than reported
  // as a missing command.
  if (argc > 1 && argv[1][0] != '-' && std::string(argv[1]) != "plugins" &&
      std::string(argv[1]) != "run" && std::string(argv[1]) != "draw" &&
      std::string(argv[1]) != "help") {
    // An empty first argument ends here too: its first character is the terminating zero, not a
    // dash, and it matches no command.
    std::cerr << "yelmora: error: unknown command \"" << shownText(argv[1])
              << "\"; commands: plugins, run, draw, help (see yelmora --help)\n";
    return EXIT_USAGE;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& done) {
    // Success derives from ParseError, so its handler has to stand before the general one. exit
    // prints the help or version text and returns 0; if that text cannot be flushed, the status
    // becomes 1 instead.
    const int status = app.exit(done);
    return standardOutputWritten() ? status : EXIT_JOB_FAILED;
  } catch (const CLI::ParseError& error) {
    // Reported by hand rather than through app.exit, which would return CLI11's own error codes
    // instead of the documented 2.
    std::cerr << "yelmora: error: " << safeLine(error.what()) << " (see " << helpCommand() << ")\n";
    return EXIT_USAGE;
  }
  if (help->parsed()) {
    // As COMMAND --help prints it (the app's own help would be help's).
    const CLI::App* topic = helpTopic.empty() ? &app : app.get_subcommand(helpTopic);
    // The name is passed in full, such as "yelmora run", so the usage line shows what the user has
    // to type. An empty topic selects the help of the whole program.
    std::cout << app.get_formatter()->make_help(
        topic, helpTopic.empty() ? "yelmora" : "yelmora " + helpTopic, CLI::AppFormatMode::Normal);
    return standardOutputWritten() ? 0 : EXIT_JOB_FAILED;
  }
  if (const std::string problem = usageProblem(); !problem.empty()) {
    std::cerr << "yelmora: error: " << safeLine(problem) << " (see " << helpCommand() << ")\n";
    return EXIT_USAGE;
  }
  return std::nullopt;
}

// parsed() is already set when a command starts to be read, so it also holds after one of its
// options has thrown. With help, or when no command was reached, the general help is named.
std::string CommandLine::helpCommand() const {
  // The command whose options were being read: its own help lists them.
  for (const CLI::App* command : {plugins, runCommand, draw})
    if (command->parsed())
      return "yelmora " + command->get_name() + " --help";
  return "yelmora --help";
}

// The plugins command has nothing to check here. For run and draw the result is the text of the
// first problem found, without the program's name, which parse() adds.
std::string CommandLine::usageProblem() const {
  if (!runCommand->parsed() && !draw->parsed())
    return std::string();
  // run's own checks come first, so an empty or contradictory output is explained before any file
  // is compared. For draw this returns an empty string at once.
  if (std::string problem = runProblem(); !problem.empty())
    return problem;
  // A result written over the input would replace the graph it came from.
  for (const std::string* output : {&run.outputPath, &run.summaryFile})
    if (!output->empty() && !namesStandardOutput(*output) &&
        sameFile(run.graphPath, STDIN_FILENO, *output, STDOUT_FILENO))
      return std::string(output == &run.outputPath ? "--output " : "--summary-file ") +
             shownText(*output) + " is the input file " + shownText(run.graphPath) +
             ", which writing there would replace";
  // This also refuses draw's "" and "-", as neither has an extension: a picture always needs a
  // file name. The comparison above skips both.
  if (draw->parsed() && pictureFormatForPath(run.outputPath).empty())
    return "--output " + shownText(run.outputPath) +
           ": a picture is written as .svg, .png or .pdf, a page as .html";
  return std::string();
}

// The order of the checks is part of the logic: later ones use an output name that is not empty
// and a format that is known to exist.
std::string CommandLine::runProblem() const {
  if (!runCommand->parsed())
    return std::string();
  // Refused before anything is read: a job that could never be written.
  if (run.outputPath.empty())
    return "--output needs a file name, or - for standard output";
  // A given --output-format settles the format whatever the file is called; the extension counts
  // only without one.
  if (run.outputFormat.empty() && outputFormatForPath(run.outputPath) == nullptr)
    return "--output " + run.outputPath + ": the extension names no output format (" +
           outputFormatNames() + "; .txt or none means tsv); use --output-format";
  // Neither pointer can be null here: without --output-format the check above has found a format
  // for the path, and a given name has passed the IsMember check of addRunCommand().
  if (run.part &&
      !canWritePartColumns(run.outputFormat.empty() ? *outputFormatForPath(run.outputPath)
                                                    : *findOutputFormat(run.outputFormat)))
    return "--part: the part columns need tsv, csv, json, graphml or gexf output";
  // Values and JSON summary cannot share standard output: neither could be
  // read from the mix.
  if (run.summary == "json" && namesStandardOutput(run.outputPath))
    return "--summary=json writes to standard output, where the values go: give -o FILE, "
           "or use --summary-file FILE";
  // By device and inode: "./out.json" or a link to the output is the output.
  if (!run.summaryFile.empty() &&
      (sameFile(run.summaryFile, STDOUT_FILENO, run.outputPath, STDOUT_FILENO) ||
       (namesStandardOutput(run.summaryFile) &&
        (namesStandardOutput(run.outputPath) || run.summary == "json"))))
    return "--summary-file " + run.summaryFile + ": the values or the summary already go there";
  // Reached, for example, by --summary=json with -o out.tsv: the values go to the file and
  // standard output carries the JSON alone.
  return std::string();
}

} // namespace ymr::cli
