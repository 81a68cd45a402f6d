// End-to-end tests of the yelmora command: the built executable is run on the
// example graphs and on bad inputs, and its output, messages, exit status and
// files are checked.
#include "PythonScript.h"
#include "support/CommandRunner.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef YELMORA_EXE

namespace fs = std::filesystem;

namespace {

// The name holds spaces, yet it travels as one argument of the vector, so no quoting is needed.
// Expected JSON, GraphML and message texts below spell the same name out as literals, so a renamed
// measure must be changed there too.
const std::string ALGORITHM = "Connected Tree Component";

using ymr::test::readFile;
using ymr::test::writeFile;

using ymr::test::CommandOutcome;
using ymr::test::CommandRun;
using ymr::test::CommandSetup;

// GoogleTest builds a new fixture object for each test, so each one starts in an empty folder of
// its own, and the tests that count files can rely on exact numbers. Within a test the folder is
// shared by its runs, its inputs and its results.
class YelmoraCommand : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place with characters that make the name unique, so
    // it needs a writable buffer, which data() of a non-const string gives.
    std::string pattern = (fs::temp_directory_path() / "yelmora-command-XXXXXX").string();
    // A fatal failure here returns from SetUp, and GoogleTest then skips the test body but still
    // calls TearDown. The folder's path is stored only once the folder exists, so TearDown never
    // gets the unfilled pattern.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  // Subfolders made by a test go too. Symbolic links are removed as links and not followed, which
  // matters for the link to a descriptor under /proc that one test creates.
  void TearDown() override { fs::remove_all(dir); }

  // The logs (stdout.txt, stderr.txt) share the fixture's folder with the
  // files a test makes there.
  CommandOutcome run(const std::vector<std::string>& args, const CommandSetup& how = {}) {
    // Starting and waiting are two steps of CommandRun. Here they follow each other directly; a
    // test that must act while the command is still running, such as sending it a signal, builds a
    // CommandRun itself and calls finish() later.
    CommandRun command(YELMORA_EXE, args, dir, how);
    return command.finish();
  }

  // A readable diff for a failed golden comparison.
  std::string diff(const std::string& expected, const std::string& actual) {
    // Two more files appear in the fixture's folder with each call. The callers place the call
    // after << of an assertion, which GoogleTest evaluates just when the assertion fails, so a
    // passing comparison neither writes these files nor starts a process.
    writeFile(dir / "expected", expected);
    writeFile(dir / "actual", actual);
    // The shell splits the command line at spaces, so the quotes keep a temporary path that holds
    // a space together as one word.
    const std::string command =
        "diff -u '" + (dir / "expected").string() + "' '" + (dir / "actual").string() + "'";
    std::string text;
    // If the shell cannot be started, the text stays empty and the assertion that asked for it is
    // still reported, only without a diff. The exit status from pclose is ignored because diff
    // exits with 1 whenever the files differ.
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      std::size_t got;
      while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, got);
      ::pclose(pipe);
    }
    return text;
  }

  // Gives bare names, not paths, and does not go into subfolders. The order is whatever the
  // directory iterator yields, so callers count the names or search them. The logs of the runs
  // made so far are among them.
  std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
      files.push_back(entry.path().filename());
    return files;
  }

  fs::path dir;
};

// The message is one line "yelmora: error: ..." holding `part`.
::testing::AssertionResult isErrorLine(const std::string& err, const std::string& part) {
  // rfind with position 0 can match at the start alone, so it is a prefix test. The first newline
  // must also be the last character: "yelmora: error: x\n" has 18 characters and its first newline
  // at index 17, so it passes, while a second line would put the first newline before the end.
  if (err.rfind("yelmora: error: ", 0) != 0 || err.empty() || err.back() != '\n' ||
      err.find('\n') != err.size() - 1)
    return ::testing::AssertionFailure() << "not one error line: [" << err << "]";
  // Any place in the line will do, so callers can leave out the temporary folder's path, which
  // differs from run to run, and give just the end of a file name and the reason.
  if (err.find(part) == std::string::npos)
    return ::testing::AssertionFailure() << "[" << err << "] lacks [" << part << "]";
  return ::testing::AssertionSuccess();
}

// The pairs are found by name in the examples folder, so adding a graph and its expected file
// there extends the test without a change here.
TEST_F(YelmoraCommand, ExamplesGiveTheirExpectedValues) {
  int examples = 0;
  for (const auto& entry : fs::directory_iterator(EXAMPLES_DIR)) {
    const std::string name = entry.path().filename().string();
    const std::string suffix = ".expected.tsv";
    // The length check comes first because the subtraction after it would wrap around for a name
    // shorter than the suffix. A file called just ".expected.tsv" is skipped as well, since it
    // would leave an empty stem.
    if (name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    // The suffix has 13 characters, so "two-cycles.expected.tsv" with its 23 gives the 10
    // characters "two-cycles".
    const std::string stem = name.substr(0, name.size() - suffix.size());
    fs::path graph;
    // stem() drops the last extension alone: "two-cycles.txt" becomes "two-cycles" and matches,
    // whereas the expected file itself becomes "two-cycles.expected" and does not. If two graphs
    // shared a stem, the one listed last would be run, so stems have to be unique.
    for (const auto& candidate : fs::directory_iterator(EXAMPLES_DIR))
      if (candidate.path().stem() == stem && candidate.path().filename() != name)
        graph = candidate.path();
    ASSERT_FALSE(graph.empty()) << "no graph for " << name;
    ++examples;
    const CommandOutcome outcome = run({"run", ALGORITHM, graph.string()});
    EXPECT_EQ(outcome.status, 0) << graph << ": " << outcome.err;
    // No --quiet is given, so this also checks that progress text stays out of standard error when
    // the run is given no terminal.
    EXPECT_EQ(outcome.err, "") << graph;
    const std::string expected = readFile(entry.path());
    EXPECT_EQ(outcome.out, expected) << graph << "\n" << diff(expected, outcome.out);
  }
  // Without this check an empty examples folder would let the test pass with no comparison made.
  EXPECT_GE(examples, 1) << "no example found in " << EXAMPLES_DIR;
}

TEST_F(YelmoraCommand, StandardInputToAnOutputFile) {
  const fs::path example = fs::path(EXAMPLES_DIR) / "two-cycles.txt";
  CommandSetup how;
  how.input = example.string();
  const std::string out = (dir / "values.tsv").string();
  // The "-" in the place of the graph makes the command read standard input, which the setup above
  // connects to the example file.
  const CommandOutcome outcome = run({"run", ALGORITHM, "-", "-o", out, "--quiet"}, how);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(readFile(out), readFile(fs::path(EXAMPLES_DIR) / "two-cycles.expected.tsv"));
  // Only the result is left in the folder: no temporary file.
  EXPECT_EQ(filesIn(dir).size(), 3u); // values.tsv, stdout, stderr
}

// GraphML ids may hold anything; each format writes them as it must.
//
//   "a,b" -- "say "hi"" -- "<&>"      (a path: all stripped, one tree)
//      \______________/
//   (plus the edge a,b -- <&> closing a triangle: all core, value 0)
//   "ü" alone: the forest, value 1
TEST_F(YelmoraCommand, LabelsAreQuotedAsEachFormatNeeds) {
  // The ids are written with XML entities, so the reader has to decode them before the writers see
  // them: &quot; becomes a plain quote and &lt;&amp;&gt; becomes <&>. The last id is the two UTF-8
  // bytes of one letter, which each format must pass on unchanged.
  writeFile(dir / "odd.graphml",
            "<graphml><graph edgedefault='undirected'>"
            "<node id='a,b'/><node id='say &quot;hi&quot;'/><node id='&lt;&amp;&gt;'/>"
            "<node id='\xC3\xBC'/>"
            "<edge source='a,b' target='say &quot;hi&quot;'/>"
            "<edge source='say &quot;hi&quot;' target='&lt;&amp;&gt;'/>"
            "<edge source='&lt;&amp;&gt;' target='a,b'/>"
            "</graph></graphml>");
  const std::string graph = (dir / "odd.graphml").string();
  struct Case {
    const char* format;
    const char* expected;
  };
  // Rows follow the order in which the nodes are declared. tsv writes the quote and the comma as
  // they are, csv encloses such a field in quotes and doubles the inner ones, and json puts a
  // backslash before them. <&> needs no treatment in any of the three.
  const Case cases[] = {
      {"tsv", "node\tvalue\na,b\t0\nsay \"hi\"\t0\n<&>\t0\n\xC3\xBC\t1\n"},
      {"csv", "node,value\n\"a,b\",0\n\"say \"\"hi\"\"\",0\n<&>,0\n\xC3\xBC,1\n"},
      {"json", "{\"algorithm\": \"Connected Tree Component\", \"values\": [\n"
               "  {\"node\": \"a,b\", \"value\": 0},\n"
               "  {\"node\": \"say \\\"hi\\\"\", \"value\": 0},\n"
               "  {\"node\": \"<&>\", \"value\": 0},\n"
               "  {\"node\": \"\xC3\xBC\", \"value\": 1}\n]}\n"},
  };
  for (const Case& c : cases) {
    const CommandOutcome outcome = run({"run", ALGORITHM, graph, "--output-format", c.format});
    EXPECT_EQ(outcome.status, 0) << c.format << ": " << outcome.err;
    EXPECT_EQ(outcome.out, c.expected) << c.format << "\n" << diff(c.expected, outcome.out);
  }
}

TEST_F(YelmoraCommand, GraphMLOutputReadsBackWithTheSameValues) {
  // A tab in an id: tsv cannot hold it, csv and graphml can.
  writeFile(dir / "in.graphml", "<graphml><graph edgedefault='directed'>"
                                "<node id='t&#9;ab'/><node id='x'/><node id='y'/><node id='z'/>"
                                "<edge source='t&#9;ab' target='x'/><edge source='x' target='y'/>"
                                "<edge source='y' target='t&#9;ab'/><edge source='z' target='y'/>"
                                "</graph></graphml>");
  // With neither -o nor a format the output is tsv, where a tab inside a label would read as a
  // column break. The empty standard output checked below means that the refusal comes before the
  // header or any row has been sent, although x, y and z could have been written.
  const CommandOutcome refused = run({"run", ALGORITHM, (dir / "in.graphml").string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(isErrorLine(refused.err, "tsv cannot hold"));
  EXPECT_EQ(refused.out, "");

  // The file with the tab is included, which is why both sides are compared as csv. The same
  // out.graphml is written again for each source, so a later round also covers replacing an
  // existing file.
  for (const fs::path& source :
       {fs::path(EXAMPLES_DIR) / "two-cycles.txt",
        fs::path(EXAMPLES_DIR) / "loops-and-parallel.csv", dir / "in.graphml"}) {
    const std::string written = (dir / "out.graphml").string();
    ASSERT_EQ(run({"run", ALGORITHM, source.string(), "-o", written}).status, 0) << source;
    EXPECT_NE(readFile(written).find("attr.name=\"Connected Tree Component\" attr.type=\"double\""),
              std::string::npos);
    const CommandOutcome original =
        run({"run", ALGORITHM, source.string(), "--output-format", "csv"});
    // The whole text is compared, so the GraphML file has to preserve the labels and the order of
    // the nodes as well as the structure that the values are computed from.
    const CommandOutcome again = run({"run", ALGORITHM, written, "--output-format", "csv"});
    EXPECT_EQ(original.status, 0);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, original.out) << source << "\n" << diff(original.out, again.out);
  }
}

// Failures met while doing the work exit with 1, in contrast to mistakes in the arguments, which
// exit with 2. In each case standard output must stay empty, so that a script reading it never
// takes a partial result for a whole one.
TEST_F(YelmoraCommand, BadInputsGiveOneErrorLine) {
  fs::create_directory(dir / "folder");
  fs::create_directory(dir / "no-plugins");
  writeFile(dir / "empty.so", "");
  writeFile(dir / "broken.graphml",
            "<graphml>\n  <graph>\n    <node id='a'>\n  </graph>\n</graphml>\n");
  writeFile(
      dir / "undeclared.graphml",
      "<graphml><graph>\n<node id='a'/>\n   <edge source='a' target='b'/>\n</graph></graphml>");
  writeFile(dir / "duplicate.graphml",
            "<graphml><graph>\n<node id='a'/>\n<node id='b'/>\n  <node id='a'/></graph></graphml>");
  writeFile(dir / "nested.graphml",
            "<graphml><graph>\n<node id='a'/><edge source='a' target='a'>\n <graph/></edge>"
            "</graph></graphml>");
  writeFile(dir / "hyper.graphml",
            "<graphml><graph><node id='a'/>\n<hyperedge/></graph></graphml>");
  writeFile(dir / "notgraphml.graphml", "<html/>");
  // A valid graph, so that in the cases using it the failure comes from the other arguments and
  // not from the input.
  writeFile(dir / "g.txt", "a b\n");
  const std::string g = (dir / "g.txt").string();

  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Each message is a part of the line, checked by isErrorLine. /dev/full is a Linux device that
  // accepts being opened and fails each write with "No space left on device", so that case reaches
  // the write error without filling a disk.
  const Case cases[] = {
      {{"run", ALGORITHM, (dir / "missing.txt").string()},
       "missing.txt: No such file or directory"},
      {{"run", ALGORITHM, (dir / "folder").string()}, "folder: is a directory"},
      // The missing end tag of <node> shows where </graph> closes it.
      {{"run", ALGORITHM, (dir / "broken.graphml").string()}, "broken.graphml:4:"},
      {{"run", ALGORITHM, (dir / "broken.graphml").string()}, "malformed GraphML"},
      {{"run", ALGORITHM, (dir / "undeclared.graphml").string()},
       "undeclared.graphml:3:4: <edge> target \"b\" is not a declared node"},
      {{"run", ALGORITHM, (dir / "duplicate.graphml").string()},
       "duplicate.graphml:4:3: duplicate node id \"a\""},
      {{"run", ALGORITHM, (dir / "nested.graphml").string()},
       "nested.graphml:3:2: nested graphs are not supported"},
      {{"run", ALGORITHM, (dir / "hyper.graphml").string()},
       "hyper.graphml:2:1: hyperedges are not supported"},
      {{"run", ALGORITHM, (dir / "notgraphml.graphml").string()},
       "looks like an HTML page, which is not a graph format"},
      {{"run", ALGORITHM, g, "--input-format", "graphml"},
       "g.txt:1:1: malformed GraphML: syntax error"},
      {{"run", "No Such Measure", g},
       "unknown algorithm \"No Such Measure\"; available: \"Connected Component\", \"Connected "
       "Tree Component\""},
      {{"run", "Test Selection", g, "--plugin-path", TEST_PLUGIN_DIR},
       "\"Test Selection\" is an algorithm of category \"Selection\", not a real-valued measure"},
      {{"run", ALGORITHM, g, "--plugin-path", (dir / "no-plugins").string()},
       "no-plugins holds no plug-in"},
      {{"run", ALGORITHM, g, "--plugin-path", (dir / "nowhere").string()},
       "nowhere does not exist"},
      {{"run", ALGORITHM, g, "-o", (dir / "nowhere" / "out.tsv").string()},
       "cannot create a file in"},
      {{"run", ALGORITHM, g, "-o", (dir / "folder").string()}, "folder: is a directory"},
      {{"run", ALGORITHM, g, "-o", "/dev/full"}, "No space left on device"},
      {{"plugins", "--plugin-path", (dir / "no-plugins").string()}, "holds no plug-in"},
  };
  for (const Case& c : cases) {
    const CommandOutcome outcome = run(c.args);
    EXPECT_EQ(outcome.status, 1) << c.message << ": " << outcome.err;
    EXPECT_TRUE(isErrorLine(outcome.err, c.message));
    EXPECT_EQ(outcome.out, "") << c.message;
  }

  CommandSetup environment;
  // Names the empty folder through the environment instead of --plugin-path. The expected message
  // is the same, which shows that the variable is read and that its folder is checked as strictly
  // as the option's.
  environment.environment = {"YELMORA_PLUGIN_PATH=" + (dir / "no-plugins").string()};
  const CommandOutcome fromEnvironment = run({"run", ALGORITHM, g}, environment);
  EXPECT_EQ(fromEnvironment.status, 1);
  EXPECT_TRUE(isErrorLine(fromEnvironment.err, "no-plugins holds no plug-in"));
}

// Nothing here creates g.txt. A status of 2 instead of the 1 of a failed run therefore shows that
// the arguments were judged before the input was opened.
TEST_F(YelmoraCommand, UsageErrorsExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"run"},
      {"run", ALGORITHM},
      {"run", ALGORITHM, "g.txt", "--output-format", "xml"},
      {"run", ALGORITHM, "g.txt", "--input-format", "parquet"},
      {"run", ALGORITHM, "g.txt", "--no-such-option"},
      {"run", ALGORITHM, "g.txt", "extra"},
      // Refused before the (missing) input is read: no output could be written.
      {"run", ALGORITHM, "g.txt", "-o", ""},
      {"run", ALGORITHM, "g.txt", "-o", "out.parquet"},
      {"run", ALGORITHM, "g.txt", "-o", "out.parquet.gz"},
      {"run", ALGORITHM, "g.txt", "--threads", "0"},
      {"run", ALGORITHM, "g.txt", "--threads", "many"},
  };
  for (const auto& args : cases) {
    const CommandOutcome outcome = run(args);
    EXPECT_EQ(outcome.status, 2) << ::testing::PrintToString(args) << outcome.err;
    // The error line must mention --help whatever the mistake was, including the case with no
    // arguments at all.
    EXPECT_TRUE(isErrorLine(outcome.err, "--help")) << ::testing::PrintToString(args);
  }
  // An unknown word where the command belongs is named.
  const CommandOutcome bogus = run({"bogus"});
  EXPECT_EQ(bogus.status, 2);
  EXPECT_TRUE(isErrorLine(bogus.err, "unknown command \"bogus\"")) << bogus.err;
}

TEST_F(YelmoraCommand, OutputNamesThatAreNotPlainFiles) {
  const std::string graph = (fs::path(EXAMPLES_DIR) / "two-cycles.txt").string();
  const std::string expected = readFile(fs::path(EXAMPLES_DIR) / "two-cycles.expected.tsv");
  // A link to this process's standard output, as /dev/stdout is: the result
  // goes to the descriptor, and the link stays.
  const fs::path link = dir / "stdout-link";
  // /proc/self stands for whichever process follows the link. The command that opens it thus
  // reaches its own standard output, which the fixture collects, and not that of the test program.
  fs::create_symlink("/proc/self/fd/1", link);
  CommandOutcome outcome = run({"run", ALGORITHM, graph, "-q", "-o", link.string()});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, expected);
  // Renaming a finished temporary file over the link would replace the link by a plain file, so
  // the command has to treat such a target differently from an ordinary output name.
  EXPECT_TRUE(fs::is_symlink(link));

  // .txt and no extension mean tsv.
  for (const char* name : {"result.txt", "result"}) {
    outcome = run({"run", ALGORITHM, graph, "-q", "-o", (dir / name).string()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(readFile(dir / name), expected) << name;
  }
}

// Printing help involves no graph and no plug-in option, yet a text that could not be delivered
// must not end with status 0. Both flags are tried because each prints a text of its own.
TEST_F(YelmoraCommand, HelpToAFullDeviceIsAnError) {
  CommandSetup full;
  full.output = "/dev/full";
  for (const char* flag : {"--help", "--version"}) {
    const CommandOutcome outcome = run({flag}, full);
    EXPECT_EQ(outcome.status, 1) << flag;
    EXPECT_TRUE(isErrorLine(outcome.err, "<stdout>: write failed")) << outcome.err;
  }
}

TEST_F(YelmoraCommand, HelpAndVersion) {
  // Each part is a fragment that has to appear somewhere in the text, so the wording around it may
  // change freely. The version is a literal and has to be raised together with the program's.
  const struct {
    std::vector<std::string> args;
    const char* part;
  } cases[] = {
      {{"--help"}, "run"},
      {{"run", "--help"}, "--output-format"},
      {{"plugins", "--help"}, "--plugin-path"},
      {{"--version"}, "yelmora 4.8"},
  };
  for (const auto& c : cases) {
    const CommandOutcome outcome = run(c.args);
    EXPECT_EQ(outcome.status, 0) << c.part;
    EXPECT_NE(outcome.out.find(c.part), std::string::npos) << outcome.out;
  }
}

// `yelmora help [COMMAND]` is the command's --help; the texts show options
// as they are typed; a usage error points to the help of the command being
// read.
TEST_F(YelmoraCommand, HelpCommandAndWhereUsageErrorsPoint) {
  // The empty string stands for no command, comparing "help" with "--help". For "run" the two
  // argument lists become {"help", "run"} and {"run", "--help"}: the name goes after the word help
  // but before the flag, hence the insertion at the front. "help" is itself in the list, so help
  // about help is covered.
  for (const char* command : {"", "plugins", "run", "draw", "help"}) {
    std::vector<std::string> asked = {"help"}, flag = {"--help"};
    if (*command != '\0') {
      asked.push_back(command);
      flag.insert(flag.begin(), command);
    }
    const CommandOutcome viaHelp = run(asked), viaFlag = run(flag);
    EXPECT_EQ(viaHelp.status, 0) << command << viaHelp.err;
    EXPECT_EQ(viaHelp.out, viaFlag.out) << command;
    // The option library's notations (a flag's own value, its checks' names)
    // stay out.
    for (const char* notation : {"{", ":POSITIVE", "TEXT:", "kb(=1024b)"})
      EXPECT_EQ(viaHelp.out.find(notation), std::string::npos) << notation << viaHelp.out;
  }
  // The spaces around the option are part of the search, so it matches the indented entry in the
  // option list and not a mention within a sentence.
  EXPECT_NE(run({"run", "--help"}).out.find("  --summary[=json] "), std::string::npos);
  EXPECT_EQ(run({"help", "bogus"}).status, 2);

  const std::string graph = (fs::path(EXAMPLES_DIR) / "two-cycles.txt").string();
  const struct {
    std::vector<std::string> args;
    const char* help;
  } cases[] = {
      {{"run", ALGORITHM, graph, "--no-such-option"}, "yelmora run --help"},
      {{"run", ALGORITHM}, "yelmora run --help"},
      {{"run", ALGORITHM, graph, "-o", "out.parquet"}, "yelmora run --help"},
      {{"draw", ALGORITHM, graph, "-o", "out.gif"}, "yelmora draw --help"},
      {{"plugins", "--bogus"}, "yelmora plugins --help"},
      {{"--bogus"}, "yelmora --help"},
      {{}, "yelmora --help"},
  };
  // The message must end with the pointer, for example " (see yelmora run --help)\n". The size is
  // checked first because for a shorter message the subtraction would wrap around and compare
  // would throw. The cases before the command is known point to the general help.
  for (const auto& c : cases) {
    const CommandOutcome outcome = run(c.args);
    EXPECT_EQ(outcome.status, 2) << ::testing::PrintToString(c.args);
    const std::string ending = std::string(" (see ") + c.help + ")\n";
    EXPECT_TRUE(outcome.err.size() >= ending.size() &&
                outcome.err.compare(outcome.err.size() - ending.size(), ending.size(), ending) == 0)
        << ::testing::PrintToString(c.args) << ": " << outcome.err;
  }
}

// A plug-in that cannot be loaded is reported but does not stop the command: both the listing and
// a run still end with status 0 when the folder has a broken library beside a good one.
TEST_F(YelmoraCommand, PluginsAreListedWithDependenciesAndFailures) {
  const CommandOutcome outcome = run({"plugins"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("  Connected Tree Component\n"
                             "    group: Component, category: Measure, release: 1.0"),
            std::string::npos)
      << outcome.out;
  EXPECT_NE(outcome.out.find("needs: Connected Component 1.0 (satisfied)"), std::string::npos);
  EXPECT_EQ(outcome.out.find("Failed to load"), std::string::npos);

  // A folder with one good plug-in and one file that is no library.
  fs::create_directory(dir / "mixed");
  // The good plug-in is copied so that the broken file can be put beside it without touching the
  // folder that other tests use.
  for (const auto& entry : fs::directory_iterator(TEST_PLUGIN_DIR))
    fs::copy(entry.path(), dir / "mixed" / entry.path().filename());
  // The .so name makes the command try the file as a library, and its plain text makes the loading
  // fail.
  writeFile(dir / "mixed" / "libnot-a-library.so", "text");
  const CommandOutcome mixed = run({"plugins", "--plugin-path", (dir / "mixed").string()});
  ASSERT_EQ(mixed.status, 0) << mixed.err;
  EXPECT_NE(mixed.out.find("  Test Selection\n    group: Test, category: Selection"),
            std::string::npos)
      << mixed.out;
  // The search for the file name begins at the heading, so a mention higher up in the listing
  // would not count.
  const std::size_t failed = mixed.out.find("Failed to load:\n");
  ASSERT_NE(failed, std::string::npos) << mixed.out;
  EXPECT_NE(mixed.out.find("libnot-a-library.so", failed), std::string::npos);

  // In a run, the failure is a warning that --quiet silences.
  const std::string g = (fs::path(EXAMPLES_DIR) / "forest.txt").string();
  const CommandOutcome warned =
      run({"run", ALGORITHM, g, "--plugin-path", (dir / "mixed").string()});
  EXPECT_EQ(warned.status, 0);
  EXPECT_NE(warned.err.find("yelmora: warning: "), std::string::npos);
  const CommandOutcome quiet =
      run({"run", ALGORITHM, g, "--quiet", "--plugin-path", (dir / "mixed").string()});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

// Past a million components the property's text form rounds component
// numbers (1000000 and 1000004 both print as 1e+06); the default output keeps
// them apart.
TEST_F(YelmoraCommand, ComponentNumbersPastAMillionStayDistinct) {
  // The labels run from 0 to 1000001, and a line with a single label declares a node without an
  // edge. With no cycle there is no core, so each node is a tree of its own and the last component
  // number is 1000002.
  std::string text;
  for (int i = 0; i < 1000002; ++i)
    text += std::to_string(i) + "\n"; // isolated nodes: component i + 1 each
  writeFile(dir / "isolated.txt", text);
  const std::string graph = (dir / "isolated.txt").string();
  const CommandOutcome exact = run({"run", ALGORITHM, graph});
  ASSERT_EQ(exact.status, 0) << exact.err;
  // The leading newline ties the match to the start of a line; without it, 999999 could match the
  // end of a longer label.
  EXPECT_NE(exact.out.find("\n999999\t1000000\n1000000\t1000001\n"), std::string::npos);
  // The last line is 7 digits, a tab, 7 digits and a newline, which makes the 16 characters
  // compared here.
  EXPECT_EQ(exact.out.substr(exact.out.size() - 16), "1000001\t1000002\n");
  const CommandOutcome textForm = run({"run", ALGORITHM, graph, "--text-form"});
  ASSERT_EQ(textForm.status, 0) << textForm.err;
  // Six significant digits cannot tell 1000000 from 1000001, so two neighbouring nodes that the
  // default output separates show the same value here.
  EXPECT_NE(textForm.out.find("\n999999\t1e+06\n1000000\t1e+06\n"), std::string::npos);
}

// A graph large enough for the library to cut its bulk work into parts: a
// random core with loops and parallel edges, and trees and paths hanging
// from it, the labels first seen in a shuffled order; the output must be
// the same byte for byte whatever the thread count.
TEST_F(YelmoraCommand, TheOutputIsTheSameForEveryThreadCount) {
  // The fixed seed makes the generator's numbers repeatable. How std::shuffle uses them is left to
  // the standard library, so the graph may differ between platforms; that does no harm, as the
  // outputs compared all come from the one file written here.
  std::mt19937 rng(11);
  constexpr unsigned int NODES = 120000;
  constexpr unsigned int CORE = 30000;
  // Multiplying by 7 and adding 3 gives distinct labels with gaps, from 3 to 839996, so a label
  // can never be mistaken for a node's index from 0 to 119999 without the range showing it.
  std::vector<unsigned int> label(NODES);
  for (unsigned int i = 0; i < NODES; ++i)
    label[i] = i * 7 + 3;
  std::shuffle(label.begin(), label.end(), rng);
  std::string text;
  // Twice as many edges as core nodes, 60000 for 30000. About one in 50 is made a loop on purpose,
  // and drawing both ends at random makes parallel edges possible. The two ends are drawn in
  // separate statements, which fixes the order in which the generator is used.
  for (unsigned int i = 0; i < 2 * CORE; ++i) {
    const unsigned int a = rng() % CORE;
    const unsigned int b = rng() % 50 == 0 ? a : rng() % CORE;
    text += std::to_string(label[a]) + " " + std::to_string(label[b]) + "\n";
  }
  // Each further node gets one edge to a node with a smaller index, so these 90000 edges close no
  // cycle and only grow trees on what is already there.
  for (unsigned int i = CORE; i < NODES; ++i)
    text += std::to_string(label[i]) + " " + std::to_string(label[rng() % i]) + "\n";
  writeFile(dir / "large.txt", text);
  const std::string graph = (dir / "large.txt").string();
  const CommandOutcome one = run({"run", ALGORITHM, graph, "--part", "--threads", "1"});
  ASSERT_EQ(one.status, 0) << one.err;
  for (const char* threads : {"2", "7"}) {
    const CommandOutcome many = run({"run", ALGORITHM, graph, "--part", "--threads", threads});
    ASSERT_EQ(many.status, 0) << many.err;
    // Comparing inside EXPECT_TRUE keeps GoogleTest from printing both outputs of 120000 rows on a
    // failure; the diff shows just the lines that changed.
    EXPECT_TRUE(many.out == one.out) << threads << " threads\n" << diff(one.out, many.out);
  }
}

// Enough nodes for an output of several kilobytes.
std::string bigEdgeList() {
  // A path through the 5001 nodes 0 to 5000. Even the shortest row, such as a one-digit label, a
  // tab, a one-digit value and a newline, takes 4 bytes, so the result is over 20000 bytes, well
  // past the limit set in the test that uses it.
  std::string text;
  for (int i = 0; i < 5000; ++i)
    text += std::to_string(i) + " " + std::to_string(i + 1) + "\n";
  return text;
}

TEST_F(YelmoraCommand, FailedWriteLeavesTheExistingFileAlone) {
  writeFile(dir / "big.txt", bigEdgeList());
  const fs::path out = dir / "result.tsv";
  writeFile(out, "previous result\n");
  CommandSetup limited;
  // On POSIX systems, going past the file size limit raises SIGXFSZ, which ends a process by
  // default; the write returns "File too large" only if the signal is ignored or handled. The
  // status of 1 below thus shows that the command lived to report the error.
  limited.fileSizeLimit = 4096; // far below the output's size
  const CommandOutcome outcome =
      run({"run", ALGORITHM, (dir / "big.txt").string(), "-o", out.string()}, limited);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(isErrorLine(outcome.err, "result.tsv: write failed: File too large"));
  // The earlier result survives because the new one is collected in a temporary file named
  // ".result.tsv." plus a suffix in the same folder. The loop below checks that this file is gone
  // as well after the failure.
  EXPECT_EQ(readFile(out), "previous result\n");
  for (const fs::path& name : filesIn(dir))
    EXPECT_EQ(name.string().find(".result.tsv."), std::string::npos) << "left behind: " << name;

  // A parse error does not touch it either.
  writeFile(dir / "bad.graphml", "<graphml>");
  const CommandOutcome bad =
      run({"run", ALGORITHM, (dir / "bad.graphml").string(), "-o", out.string()});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(readFile(out), "previous result\n");
  EXPECT_EQ(filesIn(dir).size(), 5u); // big.txt, bad.graphml, result.tsv, stdout, stderr
}

// Here the values themselves cannot be delivered, with no output file involved. The message names
// the stream as <stdout> in the place where a file name would stand.
TEST_F(YelmoraCommand, FullStandardOutputIsAnError) {
  CommandSetup full;
  full.output = "/dev/full";
  const CommandOutcome outcome =
      run({"run", ALGORITHM, (fs::path(EXAMPLES_DIR) / "two-cycles.txt").string()}, full);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(isErrorLine(outcome.err, "<stdout>: write failed: No space left on device"));
}

TEST_F(YelmoraCommand, TerminationRemovesTheTemporaryFile) {
  // The runner makes its temporary output before it opens its input. Its
  // input is a FIFO: once this test's open for writing returns, the command
  // has opened the other end, so the temporary file is there, and the command
  // waits for bytes that never come until it is terminated.
  const fs::path fifo = dir / "input.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path out = dir / "result.tsv";
  writeFile(out, "previous result\n");
  // Built directly and not through run(), which would wait for an end that comes only after the
  // signal sent below.
  CommandRun command(YELMORA_EXE, {"run", ALGORITHM, fifo.string(), "-o", out.string()}, dir);
  const int writer = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0) << std::strerror(errno);
  bool tempSeen = false;
  // Temporary names are recognised by their start. Seeing one now gives the check after the signal
  // its meaning: it proves that there was a file to remove.
  for (const fs::path& name : filesIn(dir))
    tempSeen = tempSeen || name.string().rfind(".result.tsv.", 0) == 0;
  EXPECT_TRUE(tempSeen);
  ::kill(command.processId(), SIGTERM);
  // The command must have ended before the writing end is closed. Closing it earlier would give
  // the command an end of input, and it could then finish normally and replace the result instead
  // of being terminated.
  const CommandOutcome outcome = command.finish();
  ::close(writer);
  // A death by signal is reported as 128 plus its number, so SIGTERM, which is 15, gives 143.
  EXPECT_EQ(outcome.status, 128 + SIGTERM);
  EXPECT_EQ(readFile(out), "previous result\n");
  for (const fs::path& name : filesIn(dir))
    EXPECT_NE(name.string().rfind(".result.tsv.", 0), 0u) << "left behind: " << name;
}

// Every example graph with its expected values beside it.
std::vector<fs::path> exampleGraphs() {
  std::vector<fs::path> graphs;
  for (const auto& entry : fs::directory_iterator(EXAMPLES_DIR)) {
    const std::string name = entry.path().filename().string();
    // Chosen by name: anything with ".expected." is left out, and so is a name without a dot,
    // which has no extension to tell its format. Any other regular file in the folder counts as a
    // graph, so notes kept there should have no dot in their name.
    if (name.find(".expected.") == std::string::npos && name.find('.') != std::string::npos &&
        entry.is_regular_file())
      graphs.push_back(entry.path());
  }
  return graphs;
}

// Splits at each separator and knows nothing of quotes, so it suits csv only while no label holds
// a comma. The text after the last separator is always added, which keeps an empty last field:
// "a\t" gives "a" and "". A newline at the end of the text adds no extra row.
std::vector<std::vector<std::string>> rows(const std::string& text, char separator) {
  std::vector<std::vector<std::string>> table;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t at; (at = line.find(separator, start)) != std::string::npos; start = at + 1)
      fields.push_back(line.substr(start, at - start));
    fields.push_back(line.substr(start));
    table.push_back(fields);
  }
  return table;
}

// --part: the first two columns are the plain result; the part agrees with
// the values (core components are numbered before any tree) and the class
// size is the number of nodes with that value.
TEST_F(YelmoraCommand, PartColumnsAgreeWithTheValues) {
  const std::vector<fs::path> graphs = exampleGraphs();
  // Guards against passing on an empty or nearly empty folder, since the loop below checks nothing
  // if no graph is found.
  ASSERT_GE(graphs.size(), 4u);
  for (const fs::path& graph : graphs) {
    for (const char separator : {'\t', ','}) {
      const std::string format = separator == '\t' ? "tsv" : "csv";
      const CommandOutcome plain = run({"run", "ctc", graph.string(), "--output-format", format});
      const CommandOutcome parted =
          run({"run", ALGORITHM, graph.string(), "--part", "--output-format", format});
      ASSERT_EQ(parted.status, 0) << graph << ": " << parted.err;
      const auto expected = rows(plain.out, separator);
      const auto got = rows(parted.out, separator);
      ASSERT_EQ(got.size(), expected.size()) << graph;
      EXPECT_EQ(got[0], (std::vector<std::string>{"node", "value", "part", "class_size"}));
      // Keyed by the value as printed and not as a number, so rows are counted together exactly
      // when their text agrees.
      std::map<std::string, int> sizes;
      // The starting values let a graph with one part alone pass the comparison after the loop:
      // with no core, coreMax stays -1, below any tree number, and with no forest, forestMin stays
      // 1e300, above any core number.
      double coreMax = -1, forestMin = 1e300;
      for (std::size_t i = 1; i < got.size(); ++i) {
        ASSERT_EQ(got[i].size(), 4u) << graph << " line " << i;
        EXPECT_EQ(std::vector<std::string>(got[i].begin(), got[i].begin() + 2), expected[i]);
        ++sizes[got[i][1]];
        const double value = std::stod(got[i][1]);
        ASSERT_TRUE(got[i][2] == "core" || got[i][2] == "forest") << got[i][2];
        if (got[i][2] == "core")
          coreMax = std::max(coreMax, value);
        else
          forestMin = std::min(forestMin, value);
      }
      EXPECT_LT(coreMax, forestMin) << graph;
      // A second pass is needed because a class size is known only after the last row has been
      // counted. Index 0 is the header in both passes.
      for (std::size_t i = 1; i < got.size(); ++i)
        EXPECT_EQ(got[i][3], std::to_string(sizes[got[i][1]])) << graph << " " << got[i][0];
    }
  }
}

TEST_F(YelmoraCommand, PartColumnsInJsonAndGraphMLAsOtherToolsReadThem) {
  if (!python::available())
    GTEST_SKIP() << "no " << python::INTERPRETER;
  const std::string graph = (fs::path(EXAMPLES_DIR) / "triangle-with-tail.graphml").string();
  const std::string json = (dir / "out.json").string();
  const std::string graphml = (dir / "out.graphml").string();
  const std::string gexf = (dir / "out.gexf").string();
  // The extension of each name selects the format, so one loop covers three writers with the same
  // graph.
  for (const std::string& out : {json, graphml, gexf})
    ASSERT_EQ(run({"run", ALGORITHM, graph, "--part", "-o", out}).status, 0) << out;
  python::ScratchFolder scratch;
  // The script is a raw string broken up to insert the paths. At each break the quote before the
  // closing parenthesis belongs to Python, so every path lands inside a Python string. The
  // triangle A, B, C is the core with 3 nodes, and the other five nodes form trees of 2 and 3.
  // int() makes the class size comparable whichever number type the reader returns.
  const int status = python::run(scratch, R"(
import json, sys
try:
    import networkx as nx
except ImportError:
    sys.exit(77)
expected = {"A": ("core", 3), "B": ("core", 3), "C": ("core", 3), "D": ("forest", 2),
            "E": ("forest", 3), "F": ("forest", 3), "G": ("forest", 2), "H": ("forest", 3)}
values = json.load(open(")" + json + R"("))["values"]
assert {v["node"]: (v["part"], v["class_size"]) for v in values} == expected, values
for g in (nx.read_graphml(")" + graphml + R"("), nx.read_gexf(")" +
                                              gexf + R"(")):
    got = {n: (d["part"], int(d["class_size"])) for n, d in g.nodes(data=True)}
    assert got == expected, got
# The input's own data stays.
assert nx.read_graphml(")" + graphml +
                                              R"(").nodes["A"]["note"] == "first"
)");
  // The script ends with its own exit code when networkx cannot be imported. That counts as a
  // skipped test, while a failed assert gives another nonzero status and fails below with Python's
  // message.
  if (status == python::MISSING)
    GTEST_SKIP() << "networkx is not installed";
  ASSERT_EQ(status, 0) << python::readFile(scratch.file("stderr"));
}

TEST_F(YelmoraCommand, PartAndSummaryRefusalsAreUsageErrors) {
  const std::string graph = (fs::path(EXAMPLES_DIR) / "two-cycles.txt").string();
  const std::string out = (dir / "values.tsv").string();
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Most of these are combinations and not single bad options. With --summary=json and no -o,
  // values and summary would both go to standard output, and naming one file for both would let
  // one overwrite the other. --part also depends on the measure: "Connected Component" has no core
  // and forest to tell apart.
  const Case cases[] = {
      {{"run", ALGORITHM, graph, "--part", "--output-format", "gml"}, "--part"},
      {{"run", "Connected Component", graph, "--part"}, "does not"},
      {{"run", ALGORITHM, graph, "--summary=json"}, "--summary-file"},
      {{"run", ALGORITHM, graph, "--summary=xml", "-o", out}, "--summary"},
      {{"run", ALGORITHM, graph, "-o", out, "--summary-file", out}, "--summary-file"},
      {{"run", ALGORITHM, graph, "--summary-file", "-"}, "--summary-file"},
      {{"draw", ALGORITHM, graph, "-o", (dir / "picture.gif").string()}, ".svg, .png or .pdf"},
      {{"draw", ALGORITHM, graph}, "--output"},
  };
  for (const Case& c : cases) {
    const CommandOutcome outcome = run(c.args);
    EXPECT_EQ(outcome.status, 2) << c.args.back() << ": " << outcome.err;
    EXPECT_TRUE(isErrorLine(outcome.err, c.message)) << c.args.back();
    EXPECT_EQ(outcome.out, "");
  }
  // Two of the cases name this file as their output, so its absence shows that they were refused
  // before anything was created.
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(YelmoraCommand, SummaryGoesWhereItIsAsked) {
  const std::string graph = (fs::path(EXAMPLES_DIR) / "two-cycles.txt").string();
  const std::string out = (dir / "values.tsv").string();
  const std::string expected = readFile(fs::path(EXAMPLES_DIR) / "two-cycles.expected.tsv");

  // The table on standard error, the values untouched.
  CommandOutcome outcome = run({"run", ALGORITHM, graph, "-o", out, "--summary"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(readFile(out), expected);
  EXPECT_EQ(outcome.out, "");
  // Aligned: every value starts in one column, past the longest name.
  const std::string pad(std::string("largest classes").size() + 2, ' ');
  // "largest classes" has 15 characters, so with two spaces the values start after 17. "core" is
  // therefore followed by 13 spaces and "forest" by 11. The two counts, 8 and 9, add up to the
  // graph's 17 nodes.
  EXPECT_NE(outcome.err.find("\ncore" + pad.substr(4) + "8 nodes in 1 component, largest 8\n"),
            std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find("\nforest" + pad.substr(6) + "9 nodes in 5 trees, largest 3\n"),
            std::string::npos)
      << outcome.err;

  // JSON on standard output, or in a file of its own.
  outcome = run({"run", "ctc", graph, "-o", out, "--summary=json"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(readFile(out), expected);
  // rfind with position 0 demands that the JSON begins the output, so nothing may be printed
  // before it. The 6 classes are the single core component plus the 5 trees of the table above.
  EXPECT_EQ(outcome.out.rfind("{\"algorithm\": \"Connected Tree Component\", \"nodes\": 17, "
                              "\"edges\": 17, \"classes\": 6,",
                              0),
            0u)
      << outcome.out;
  const std::string json = (dir / "summary.json").string();
  // No -o this time, so the values take standard output and the summary has its own file.
  outcome = run({"run", ALGORITHM, graph, "--summary-file", json});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, expected);
  EXPECT_NE(readFile(json).find("\"forest\": {\"nodes\": 9, \"trees\": 5, \"largest\": 3"),
            std::string::npos)
      << readFile(json);
  // A measure that does not split the graph has no core or forest to give.
  outcome = run({"run", "Connected Component", graph, "--summary-file", json});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(readFile(json).find("\"core\""), std::string::npos);
  EXPECT_NE(readFile(json).find("\"classes\": 2,"), std::string::npos) << readFile(json);
}

TEST_F(YelmoraCommand, MeasureNamesByCasePrefixAndInitials) {
  const std::string graph = (fs::path(EXAMPLES_DIR) / "forest.txt").string();
  const std::string expected = readFile(fs::path(EXAMPLES_DIR) / "forest.expected.tsv");
  // Each spelling leads to one measure: the full name in any case, a beginning that no other name
  // shares, or the first letters of its words. "Connected T" is long enough because the T already
  // rules out "Connected Component".
  for (const char* name :
       {"Connected Tree Component", "connected TREE component", "Connected T", "ctc", "CTC"}) {
    const CommandOutcome outcome = run({"run", name, graph});
    EXPECT_EQ(outcome.status, 0) << name << ": " << outcome.err;
    EXPECT_EQ(outcome.out, expected) << name;
  }
  // Both names begin with this word, so the command must list the candidates and not pick one.
  // Like an unknown name, this exits with 1 and not with the 2 of a usage error.
  const CommandOutcome ambiguous = run({"run", "connected", graph});
  EXPECT_EQ(ambiguous.status, 1);
  EXPECT_TRUE(isErrorLine(ambiguous.err, "\"connected\" is ambiguous: it could be \"Connected "
                                         "Component\", \"Connected Tree Component\"; available:"));
  const CommandOutcome unknown = run({"run", "xyz", graph});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_TRUE(isErrorLine(unknown.err, "unknown algorithm \"xyz\"; available: \"Connected "
                                       "Component\", \"Connected Tree Component\""));

  // What shell completion offers.
  CommandOutcome names = run({"plugins", "--names"});
  EXPECT_EQ(names.status, 0);
  EXPECT_EQ(names.out, "Connected Component\nConnected Tree Component\n");
  names = run({"plugins", "--names=output-formats"});
  EXPECT_EQ(names.out, "tsv\ncsv\njson\ngraphml\ngexf\ngml\n");
  names = run({"plugins", "--names=input-formats"});
  // With a newline put before the output and one on each side of the name, a match is a whole
  // line, the first included. A short name such as "dot" cannot be satisfied by part of a longer
  // one.
  for (const char* format : {"edgelist", "graphml", "dot", "gt"})
    EXPECT_NE(("\n" + names.out).find(std::string("\n") + format + "\n"), std::string::npos)
        << format << " not in\n"
        << names.out;
  // The option serves shell completion and is kept out of both help texts, although it works.
  EXPECT_EQ(run({"--help"}).out.find("--names"), std::string::npos);
  EXPECT_EQ(run({"plugins", "--help"}).out.find("--names"), std::string::npos);
}

// draw: an SVG that parses, one node shape per graph node, one fill colour
// per value class, circles for the core and boxes for the forest.
TEST_F(YelmoraCommand, DrawingsHaveANodePerNodeAndAColourPerClass) {
  if (!python::available())
    GTEST_SKIP() << "no " << python::INTERPRETER;
  const std::vector<fs::path> graphs = exampleGraphs();
  for (const fs::path& graph : graphs) {
    const std::string svg = (dir / "picture.svg").string();
    const CommandOutcome drawn = run({"draw", ALGORITHM, graph.string(), "-o", svg});
    ASSERT_EQ(drawn.status, 0) << graph << ": " << drawn.err;
    EXPECT_EQ(drawn.err, "");
    // The expected numbers come from a --part run on the same graph, so the drawing is checked
    // against the command's own table and new examples need no counts written here.
    const CommandOutcome parted = run({"run", ALGORITHM, graph.string(), "--part"});
    std::size_t nodes = 0, core = 0;
    std::set<std::string> classes;
    for (const auto& row : rows(parted.out, '\t'))
      if (row[0] != "node") {
        ++nodes;
        core += row[2] == "core" ? 1 : 0;
        classes.insert(row[1]);
      }
    python::ScratchFolder scratch;
    // The script prints four numbers: node shapes, different fill colours, ellipses and legends.
    // For two-cycles.txt, with 17 nodes, 6 classes and 8 core nodes, the line has to be "17 6 8
    // 1". Only groups whose id starts with "v" are counted, so other groups of class "node" do not
    // add to the total.
    ASSERT_EQ(python::run(scratch, R"(
import xml.etree.ElementTree as ET
ns = "{http://www.w3.org/2000/svg}"
root = ET.parse(")" + svg + R"(").getroot()
nodes = [g for g in root.iter(ns + "g") if g.get("class") == "node" and g.get("id").startswith("v")]
shapes = [next(c for c in g if c.tag in (ns + "ellipse", ns + "polygon")) for g in nodes]
print(len(nodes), len({s.get("fill") for s in shapes}),
      sum(1 for s in shapes if s.tag == ns + "ellipse"),
      sum(1 for g in root.iter(ns + "g") if g.get("id") == "legend"))
)"),
              0)
        << python::readFile(scratch.file("stderr"));
    EXPECT_EQ(python::readFile(scratch.file("stdout")), std::to_string(nodes) + " " +
                                                            std::to_string(classes.size()) + " " +
                                                            std::to_string(core) + " 1\n")
        << graph;
  }
}

TEST_F(YelmoraCommand, DrawingsPastTheNodeLimitShowOneNodePerClass) {
  const std::string graph = (fs::path(EXAMPLES_DIR) / "two-cycles.txt").string();
  const std::string svg = (dir / "quotient.svg").string();
  // The limit is one below the graph's 17 nodes, the closest value that makes the command draw
  // classes in place of nodes. It still succeeds and says so in a notice.
  const CommandOutcome drawn = run({"draw", "ctc", graph, "-o", svg, "--max-nodes", "16"});
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_NE(drawn.err.find("yelmora: notice: 17 nodes are more than the 16"), std::string::npos)
      << drawn.err;
  const std::string picture = readFile(svg);
  std::size_t classNodes = 0;
  // Counts groups whose id starts with "c", one per class: 1 core component and 5 trees make 6.
  // Moving on by one character after a match keeps the search from finding the same place again.
  for (std::size_t at = 0; (at = picture.find("<g id=\"c", at)) != std::string::npos; ++at)
    ++classNodes;
  EXPECT_EQ(classNodes, 6u);
  EXPECT_EQ(picture.find("<g id=\"v"), std::string::npos);

  // The format follows the extension; an existing file is replaced whole.
  for (const char* name : {"p.png", "p.PDF"}) {
    const std::string out = (dir / name).string();
    // Puts something in the way first, so the check of the leading bytes fails if the old text is
    // kept at the front.
    writeFile(out, "old");
    ASSERT_EQ(run({"draw", "ctc", graph, "-o", out}).status, 0) << name;
    const std::string bytes = readFile(out);
    // PNG files begin with the byte 0x89 and the letters PNG, and PDF files with %PDF, so four
    // bytes are enough to tell that the extension chose the format, in capitals too.
    EXPECT_EQ(bytes.substr(0, 4), std::string(name) == "p.png" ? "\x89PNG" : "%PDF") << name;
  }
  EXPECT_EQ(filesIn(dir).size(), 5u); // quotient.svg, p.png, p.PDF, stdout, stderr
}

} // namespace

#else
// Keeps the suite visible in a build where YELMORA_EXE is not defined: it reports one skipped test
// instead of silently having none.
TEST(YelmoraCommand, NeedsTheRunner) {
  GTEST_SKIP() << "built without the yelmora runner";
}
#endif
