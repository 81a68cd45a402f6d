// End-to-end tests of the yelmora command: the built executable is run on the
// example graphs and on bad inputs, and its output, messages, exit status and
// files are checked.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef YELMORA_EXE

namespace fs = std::filesystem;

namespace {

const std::string ALGORITHM = "Connected Tree Component";

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

struct Outcome {
  int status = -1; // exit code, or 128 + signal
  std::string out;
  std::string err;
};

struct Spawn {
  std::string input = "/dev/null";
  std::string output;                   // empty: a file of the fixture
  std::vector<std::string> environment; // NAME=VALUE added
  rlim_t fileSizeLimit = RLIM_INFINITY;
};

class YelmoraCommand : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "yelmora-command-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  pid_t start(const std::vector<std::string>& args, const Spawn& how = {}) {
    const std::string outPath = how.output.empty() ? (dir / "stdout").string() : how.output;
    const std::string errPath = (dir / "stderr").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int in = ::open(how.input.c_str(), O_RDONLY);
      const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0)
        ::_exit(99);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      if (how.fileSizeLimit != RLIM_INFINITY) {
        struct rlimit limit = {how.fileSizeLimit, how.fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      for (const std::string& variable : how.environment)
        ::putenv(const_cast<char*>(variable.c_str()));
      std::vector<char*> argv;
      std::string exe = YELMORA_EXE;
      argv.push_back(exe.data());
      std::vector<std::string> copies(args);
      for (std::string& arg : copies)
        argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(exe.c_str(), argv.data());
      ::_exit(98);
    }
    return pid;
  }

  Outcome finish(pid_t pid, const Spawn& how = {}) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Outcome outcome;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (how.output.empty())
      outcome.out = readFile(dir / "stdout");
    outcome.err = readFile(dir / "stderr");
    return outcome;
  }

  Outcome run(const std::vector<std::string>& args, const Spawn& how = {}) {
    return finish(start(args, how), how);
  }

  // A readable diff for a failed golden comparison.
  std::string diff(const std::string& expected, const std::string& actual) {
    writeFile(dir / "expected", expected);
    writeFile(dir / "actual", actual);
    const std::string command =
        "diff -u '" + (dir / "expected").string() + "' '" + (dir / "actual").string() + "'";
    std::string text;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      std::size_t got;
      while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, got);
      ::pclose(pipe);
    }
    return text;
  }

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
  if (err.rfind("yelmora: error: ", 0) != 0 || err.empty() || err.back() != '\n' ||
      err.find('\n') != err.size() - 1)
    return ::testing::AssertionFailure() << "not one error line: [" << err << "]";
  if (err.find(part) == std::string::npos)
    return ::testing::AssertionFailure() << "[" << err << "] lacks [" << part << "]";
  return ::testing::AssertionSuccess();
}

TEST_F(YelmoraCommand, ExamplesGiveTheirExpectedValues) {
  int examples = 0;
  for (const auto& entry : fs::directory_iterator(EXAMPLES_DIR)) {
    const std::string name = entry.path().filename().string();
    const std::string suffix = ".expected.tsv";
    if (name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string stem = name.substr(0, name.size() - suffix.size());
    fs::path graph;
    for (const auto& candidate : fs::directory_iterator(EXAMPLES_DIR))
      if (candidate.path().stem() == stem && candidate.path().filename() != name)
        graph = candidate.path();
    ASSERT_FALSE(graph.empty()) << "no graph for " << name;
    ++examples;
    const Outcome outcome = run({"run", ALGORITHM, graph.string()});
    EXPECT_EQ(outcome.status, 0) << graph << ": " << outcome.err;
    EXPECT_EQ(outcome.err, "") << graph;
    const std::string expected = readFile(entry.path());
    EXPECT_EQ(outcome.out, expected) << graph << "\n" << diff(expected, outcome.out);
  }
  EXPECT_GE(examples, 1) << "no example found in " << EXAMPLES_DIR;
}

TEST_F(YelmoraCommand, StandardInputToAnOutputFile) {
  const fs::path example = fs::path(EXAMPLES_DIR) / "two-cycles.txt";
  Spawn how;
  how.input = example.string();
  const std::string out = (dir / "values.tsv").string();
  const Outcome outcome = run({"run", ALGORITHM, "-", "-o", out, "--quiet"}, how);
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
    const Outcome outcome = run({"run", ALGORITHM, graph, "--output-format", c.format});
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
  const Outcome refused = run({"run", ALGORITHM, (dir / "in.graphml").string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(isErrorLine(refused.err, "tsv cannot hold"));
  EXPECT_EQ(refused.out, "");

  for (const fs::path& source :
       {fs::path(EXAMPLES_DIR) / "two-cycles.txt",
        fs::path(EXAMPLES_DIR) / "loops-and-parallel.csv", dir / "in.graphml"}) {
    const std::string written = (dir / "out.graphml").string();
    ASSERT_EQ(run({"run", ALGORITHM, source.string(), "-o", written}).status, 0) << source;
    EXPECT_NE(readFile(written).find("attr.name=\"Connected Tree Component\" attr.type=\"double\""),
              std::string::npos);
    const Outcome original = run({"run", ALGORITHM, source.string(), "--output-format", "csv"});
    const Outcome again = run({"run", ALGORITHM, written, "--output-format", "csv"});
    EXPECT_EQ(original.status, 0);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, original.out) << source << "\n" << diff(original.out, again.out);
  }
}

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
            "<graphml><graph>\n<node id='a'>\n <graph/></node></graph></graphml>");
  writeFile(dir / "hyper.graphml",
            "<graphml><graph><node id='a'/>\n<hyperedge/></graph></graphml>");
  writeFile(dir / "notgraphml.graphml", "<html/>");
  writeFile(dir / "g.txt", "a b\n");
  const std::string g = (dir / "g.txt").string();

  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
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
    const Outcome outcome = run(c.args);
    EXPECT_EQ(outcome.status, 1) << c.message << ": " << outcome.err;
    EXPECT_TRUE(isErrorLine(outcome.err, c.message));
    EXPECT_EQ(outcome.out, "") << c.message;
  }

  Spawn environment;
  environment.environment = {"YELMORA_PLUGIN_PATH=" + (dir / "no-plugins").string()};
  const Outcome fromEnvironment = run({"run", ALGORITHM, g}, environment);
  EXPECT_EQ(fromEnvironment.status, 1);
  EXPECT_TRUE(isErrorLine(fromEnvironment.err, "no-plugins holds no plug-in"));
}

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
  };
  for (const auto& args : cases) {
    const Outcome outcome = run(args);
    EXPECT_EQ(outcome.status, 2) << ::testing::PrintToString(args) << outcome.err;
    EXPECT_TRUE(isErrorLine(outcome.err, "--help")) << ::testing::PrintToString(args);
  }
  // An unknown word where the command belongs is named.
  const Outcome bogus = run({"bogus"});
  EXPECT_EQ(bogus.status, 2);
  EXPECT_TRUE(isErrorLine(bogus.err, "unknown command \"bogus\"")) << bogus.err;
}

TEST_F(YelmoraCommand, OutputNamesThatAreNotPlainFiles) {
  const std::string graph = (fs::path(EXAMPLES_DIR) / "two-cycles.txt").string();
  const std::string expected = readFile(fs::path(EXAMPLES_DIR) / "two-cycles.expected.tsv");
  // A link to this process's standard output, as /dev/stdout is: the result
  // goes to the descriptor, and the link stays.
  const fs::path link = dir / "stdout-link";
  fs::create_symlink("/proc/self/fd/1", link);
  Outcome outcome = run({"run", ALGORITHM, graph, "-q", "-o", link.string()});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, expected);
  EXPECT_TRUE(fs::is_symlink(link));

  // .txt and no extension mean tsv.
  for (const char* name : {"result.txt", "result"}) {
    outcome = run({"run", ALGORITHM, graph, "-q", "-o", (dir / name).string()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(readFile(dir / name), expected) << name;
  }
}

TEST_F(YelmoraCommand, HelpToAFullDeviceIsAnError) {
  Spawn full;
  full.output = "/dev/full";
  for (const char* flag : {"--help", "--version"}) {
    const Outcome outcome = run({flag}, full);
    EXPECT_EQ(outcome.status, 1) << flag;
    EXPECT_TRUE(isErrorLine(outcome.err, "<stdout>: write failed")) << outcome.err;
  }
}

TEST_F(YelmoraCommand, HelpAndVersion) {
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
    const Outcome outcome = run(c.args);
    EXPECT_EQ(outcome.status, 0) << c.part;
    EXPECT_NE(outcome.out.find(c.part), std::string::npos) << outcome.out;
  }
}

TEST_F(YelmoraCommand, PluginsAreListedWithDependenciesAndFailures) {
  const Outcome outcome = run({"plugins"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("  Connected Tree Component\n"
                             "    group: Component, category: Measure, release: 1.0"),
            std::string::npos)
      << outcome.out;
  EXPECT_NE(outcome.out.find("needs: Connected Component 1.0 (satisfied)"), std::string::npos);
  EXPECT_EQ(outcome.out.find("Failed to load"), std::string::npos);

  // A folder with one good plug-in and one file that is no library.
  fs::create_directory(dir / "mixed");
  for (const auto& entry : fs::directory_iterator(TEST_PLUGIN_DIR))
    fs::copy(entry.path(), dir / "mixed" / entry.path().filename());
  writeFile(dir / "mixed" / "libnot-a-library.so", "text");
  const Outcome mixed = run({"plugins", "--plugin-path", (dir / "mixed").string()});
  ASSERT_EQ(mixed.status, 0) << mixed.err;
  EXPECT_NE(mixed.out.find("  Test Selection\n    group: Test, category: Selection"),
            std::string::npos)
      << mixed.out;
  const std::size_t failed = mixed.out.find("Failed to load:\n");
  ASSERT_NE(failed, std::string::npos) << mixed.out;
  EXPECT_NE(mixed.out.find("libnot-a-library.so", failed), std::string::npos);

  // In a run, the failure is a warning that --quiet silences.
  const std::string g = (fs::path(EXAMPLES_DIR) / "forest.txt").string();
  const Outcome warned = run({"run", ALGORITHM, g, "--plugin-path", (dir / "mixed").string()});
  EXPECT_EQ(warned.status, 0);
  EXPECT_NE(warned.err.find("yelmora: warning: "), std::string::npos);
  const Outcome quiet =
      run({"run", ALGORITHM, g, "--quiet", "--plugin-path", (dir / "mixed").string()});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

// Past a million components the property's text form rounds component
// numbers (1000000 and 1000004 both print as 1e+06); the default output keeps
// them apart.
TEST_F(YelmoraCommand, ComponentNumbersPastAMillionStayDistinct) {
  std::string text;
  for (int i = 0; i < 1000002; ++i)
    text += std::to_string(i) + "\n"; // isolated nodes: component i + 1 each
  writeFile(dir / "isolated.txt", text);
  const std::string graph = (dir / "isolated.txt").string();
  const Outcome exact = run({"run", ALGORITHM, graph});
  ASSERT_EQ(exact.status, 0) << exact.err;
  EXPECT_NE(exact.out.find("\n999999\t1000000\n1000000\t1000001\n"), std::string::npos);
  EXPECT_EQ(exact.out.substr(exact.out.size() - 16), "1000001\t1000002\n");
  const Outcome textForm = run({"run", ALGORITHM, graph, "--text-form"});
  ASSERT_EQ(textForm.status, 0) << textForm.err;
  EXPECT_NE(textForm.out.find("\n999999\t1e+06\n1000000\t1e+06\n"), std::string::npos);
}

// Enough nodes for an output of several kilobytes.
std::string bigEdgeList() {
  std::string text;
  for (int i = 0; i < 5000; ++i)
    text += std::to_string(i) + " " + std::to_string(i + 1) + "\n";
  return text;
}

TEST_F(YelmoraCommand, FailedWriteLeavesTheExistingFileAlone) {
  writeFile(dir / "big.txt", bigEdgeList());
  const fs::path out = dir / "result.tsv";
  writeFile(out, "previous result\n");
  Spawn limited;
  limited.fileSizeLimit = 4096; // far below the output's size
  const Outcome outcome =
      run({"run", ALGORITHM, (dir / "big.txt").string(), "-o", out.string()}, limited);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(isErrorLine(outcome.err, "result.tsv: write failed: File too large"));
  EXPECT_EQ(readFile(out), "previous result\n");
  for (const fs::path& name : filesIn(dir))
    EXPECT_EQ(name.string().find(".result.tsv."), std::string::npos) << "left behind: " << name;

  // A parse error does not touch it either.
  writeFile(dir / "bad.graphml", "<graphml>");
  const Outcome bad = run({"run", ALGORITHM, (dir / "bad.graphml").string(), "-o", out.string()});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(readFile(out), "previous result\n");
  EXPECT_EQ(filesIn(dir).size(), 5u); // big.txt, bad.graphml, result.tsv, stdout, stderr
}

TEST_F(YelmoraCommand, FullStandardOutputIsAnError) {
  Spawn full;
  full.output = "/dev/full";
  const Outcome outcome =
      run({"run", ALGORITHM, (fs::path(EXAMPLES_DIR) / "two-cycles.txt").string()}, full);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(isErrorLine(outcome.err, "<stdout>: write failed: No space left on device"));
}

TEST_F(YelmoraCommand, TerminationRemovesTheTemporaryFile) {
  // The runner opens its output before it reads; reading a FIFO that nobody
  // writes keeps it waiting with the temporary file in place.
  const fs::path fifo = dir / "input.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path out = dir / "result.tsv";
  writeFile(out, "previous result\n");
  const pid_t pid = start({"run", ALGORITHM, fifo.string(), "-o", out.string()});
  bool tempSeen = false;
  for (int i = 0; i < 500 && !tempSeen; ++i) {
    for (const fs::path& name : filesIn(dir))
      tempSeen = tempSeen || name.string().rfind(".result.tsv.", 0) == 0;
    if (!tempSeen)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(tempSeen);
  ::kill(pid, SIGTERM);
  const Outcome outcome = finish(pid);
  EXPECT_EQ(outcome.status, 128 + SIGTERM);
  EXPECT_EQ(readFile(out), "previous result\n");
  for (const fs::path& name : filesIn(dir))
    EXPECT_NE(name.string().rfind(".result.tsv.", 0), 0u) << "left behind: " << name;
}

} // namespace

#else
TEST(YelmoraCommand, NeedsTheRunner) {
  GTEST_SKIP() << "built without the yelmora runner";
}
#endif
