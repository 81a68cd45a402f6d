// The front ends' shared library: measure names resolved with their one set
// of messages, the plug-in folders searched, a measure applied and its values
// collected, and the readers' hints in each front end's own option names.
#include "plugins/TestMeasure.h"

#include <yelmora/Graph.h>
#include <yelmora/PluginLister.h>
#include <yelmora/PropertyAlgorithm.h>
#include <yelmora/io/EdgeListReader.h>
#include <yelmora/io/Formats.h>
#include <yelmora/io/GraphInput.h>
#include <yelmora/io/InputBuffer.h>
#include <yelmora/io/OptionNames.h>
#include <yelmora/run/MeasureName.h>
#include <yelmora/run/MeasureValues.h>
#include <yelmora/run/PluginSearch.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace ymr;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

const char NEEDS_ELSEWHERE[] = "Needs Elsewhere";
const char ELSEWHERE[] = "Elsewhere";
const char ONE[] = "1.0";
TestMeasureFactory<TestMeasure<NEEDS_ELSEWHERE, ONE, ELSEWHERE, ONE>> needsElsewhereFactory;

// A plug-in of another category than real-valued measures.
class Marker : public PropertyAlgorithm {
public:
  using PropertyAlgorithm::PropertyAlgorithm;
  std::string category() const override { return BOOLEAN_ALGORITHM_CATEGORY; }
  std::string name() const override { return "Marker"; }
  std::string group() const override { return "Test"; }
  std::string author() const override { return "Yelmora measures developers"; }
  std::string date() const override { return ""; }
  std::string info() const override { return ""; }
  std::string release() const override { return "1.0"; }
  std::string yelmoraRelease() const override { return "4.8"; }
  bool run() override { return true; }
};

// A measure that fails with a reason.
class Refusing : public DoubleAlgorithm {
public:
  using DoubleAlgorithm::DoubleAlgorithm;
  std::string name() const override { return "Refusing Measure"; }
  std::string group() const override { return "Test"; }
  std::string author() const override { return "Yelmora measures developers"; }
  std::string date() const override { return ""; }
  std::string info() const override { return ""; }
  std::string release() const override { return "1.0"; }
  std::string yelmoraRelease() const override { return "4.8"; }
  bool check(std::string& errorMessage) override {
    errorMessage = "it never runs";
    return false;
  }
  bool run() override { return true; }
};

TestMeasureFactory<Marker> markerFactory;
TestMeasureFactory<Refusing> refusingFactory;

// A folder of its own below the system's temporary folder, removed after the
// test.
class TemporaryFolder {
public:
  TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "run-test-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// The real-valued measures of this test: the core library's, the plug-in's
// (loaded from the build tree's plug-in folder) and the test's own.
class Resolution : public ::testing::Test {
protected:
  void SetUp() override {
    const run::PluginSearch search = run::searchPlugins({CONNECTED_TREE_COMPONENT_PLUGIN});
    ASSERT_THAT(search.folderErrors, ::testing::IsEmpty());
    ASSERT_TRUE(PluginLister::pluginExists("Connected Tree Component"));
  }
};

const std::string AVAILABLE = "available: \"Connected Component\", \"Connected Tree Component\", "
                              "\"Needs Elsewhere\", \"Refusing Measure\"";

struct NameCase {
  const char* query;
  run::MeasureLookup lookup;
  std::string name;
  std::vector<std::string> candidates;
  std::string message;
};

TEST_F(Resolution, EachOutcomeHasItsNameCandidatesAndOneMessage) {
  using L = run::MeasureLookup;
  const NameCase cases[] = {
      {"Connected Tree Component", L::FOUND, "Connected Tree Component", {}, ""},
      {"connected tree component", L::FOUND, "Connected Tree Component", {}, ""},
      {"CONNECTED T", L::FOUND, "Connected Tree Component", {}, ""},
      {"ctc", L::FOUND, "Connected Tree Component", {}, ""},
      {"cc", L::FOUND, "Connected Component", {}, ""},
      {"connected",
       L::AMBIGUOUS,
       "",
       {"Connected Component", "Connected Tree Component"},
       "algorithm \"connected\" is ambiguous: it could be \"Connected Component\", \"Connected "
       "Tree Component\"; " +
           AVAILABLE},
      {"PageRank", L::UNKNOWN, "", {}, "unknown algorithm \"PageRank\"; " + AVAILABLE},
      // Nothing matches an empty query, not even every name's prefix.
      {"", L::UNKNOWN, "", {}, "unknown algorithm \"\"; " + AVAILABLE},
      // The user's text is shown escaped; a terminal never gets its codes.
      {"\x1b[2J", L::UNKNOWN, "", {}, "unknown algorithm \"\\x1b[2J\"; " + AVAILABLE},
      // Only an exact name of another category is refused as such; its
      // initials are not looked for among measures.
      {"Marker",
       L::OTHER_CATEGORY,
       "",
       {},
       "\"Marker\" is an algorithm of category \"Selection\", not a real-valued measure"},
      {"m", L::UNKNOWN, "", {}, "unknown algorithm \"m\"; " + AVAILABLE},
      {"needs",
       L::MISSING_DEPENDENCY,
       "Needs Elsewhere",
       {},
       "\"Needs Elsewhere\" needs \"Elsewhere\" release 1.0, which is not loaded"},
  };
  for (const NameCase& c : cases) {
    const run::MeasureName got = run::resolveMeasure(c.query);
    EXPECT_EQ(got.lookup, c.lookup) << c.query;
    EXPECT_EQ(got.found(), c.lookup == L::FOUND) << c.query;
    EXPECT_EQ(got.name, c.name) << c.query;
    EXPECT_EQ(got.candidates, c.candidates) << c.query;
    EXPECT_EQ(got.message, c.message) << c.query;
    EXPECT_THAT(got.available, ElementsAre("Connected Component", "Connected Tree Component",
                                           "Needs Elsewhere", "Refusing Measure"));
  }
}

TEST(MeasureValues, CollectsByNodeAndBuildsTheFailureText) {
  // 0 - 1   2
  std::unique_ptr<Graph> graph(newGraph());
  std::vector<node> nodes;
  graph->addNodes(3, &nodes);
  graph->addEdge(nodes[0], nodes[1]);
  std::vector<double> values(3, -1);
  std::vector<std::string> heard;
  run::MeasureSteps steps;
  steps.computed = [&](bool succeeded) { heard.push_back(succeeded ? "computed" : "failed"); };
  steps.collecting = [&](std::size_t done, std::size_t total) {
    heard.push_back(std::to_string(done) + "/" + std::to_string(total));
  };
  run::applyMeasure("Connected Component", *graph, values.data(), "the graph", steps);
  EXPECT_THAT(values, ElementsAre(0, 0, 1));
  EXPECT_THAT(heard, ElementsAre("computed", "0/3", "3/3"));

  heard.clear();
  try {
    run::applyMeasure("Refusing Measure", *graph, values.data(), "the graph", steps);
    ADD_FAILURE() << "a failed measure must throw";
  } catch (const run::MeasureFailure& failure) {
    EXPECT_STREQ(failure.what(), "\"Refusing Measure\" failed on the graph: it never runs");
  }
  // Told before the failure is thrown, so that a front end can throw its own.
  EXPECT_THAT(heard, ElementsAre("failed"));
  EXPECT_THAT(values, ElementsAre(0, 0, 1));

  // Into values of its own: one per id up to the largest, here of a
  // sub-graph that lacks node 1 (ids it lacks keep 0), with the same steps.
  heard.clear();
  Graph* part = graph->inducedSubGraph(std::vector<node>{nodes[2], nodes[0]});
  EXPECT_THAT(run::applyMeasure("Connected Component", *part, "the part", steps),
              ElementsAre(1, 0, 0));
  EXPECT_THAT(heard, ElementsAre("computed", "0/2", "2/2"));
  EXPECT_THROW(run::applyMeasure("Refusing Measure", *graph, "the graph"), run::MeasureFailure);
}

class Search : public ::testing::Test {
protected:
  void SetUp() override { ::unsetenv("YELMORA_PLUGIN_PATH"); }
  void TearDown() override { io::setOptionNaming(nullptr); }

  static std::vector<std::string> errorsOf(const std::vector<std::string>& folders,
                                           const run::PluginSearchOptions& options = {}) {
    return run::searchPlugins(folders, options).folderErrors;
  }

  TemporaryFolder temporary;
};

TEST_F(Search, FoldersComeInLoadOrderEachDirectoryOnce) {
  const fs::path a = temporary.path / "a";
  const fs::path b = temporary.path / "b";
  fs::create_directories(a);
  fs::create_directories(b);
  // Empty entries are skipped; the same directory by another spelling, and
  // the default folder named again, are dropped.
  const std::string path = a.string() + "::" + b.string() + ":";
  ::setenv("YELMORA_PLUGIN_PATH", path.c_str(), 1);
  const std::string builtIn = PluginLoader::defaultPluginFolder();
  std::vector<std::string> order;
  for (const run::PluginFolder& folder :
       run::pluginFolders({(a / ".").string(), "missing", builtIn, "missing"}))
    order.push_back(folder.path + (folder.explicitlyNamed ? " named" : ""));
  EXPECT_THAT(order,
              ElementsAre(builtIn, a.string() + " named", b.string() + " named", "missing named"));
}

TEST_F(Search, NamedFoldersThatGiveNothingAreErrors) {
  const fs::path empty = temporary.path / "empty";
  fs::create_directories(empty);
  const fs::path missing = temporary.path / "missing";
  EXPECT_THAT(
      errorsOf({empty.string(), missing.string()}),
      ElementsAre("plug-in folder " + empty.string() + " holds no plug-in",
                  "plug-in folder " + missing.string() + " does not exist or is not a directory"));
}

TEST_F(Search, ALibraryAlreadyLoadedCountsAsLoaded) {
  // The default folder holds the measure's library; naming it again is what
  // a user does who does not know that.
  ASSERT_THAT(errorsOf({}), ::testing::IsEmpty());
  ASSERT_TRUE(PluginLister::pluginExists("Connected Tree Component"));
  EXPECT_THAT(errorsOf({CONNECTED_TREE_COMPONENT_PLUGIN}), ::testing::IsEmpty());
  // Known by device and inode, as the loader knows it: a hard link is the
  // same library under another name.
  const fs::path link = temporary.path / "link.so";
  std::error_code linkFailure;
  fs::create_hard_link(CONNECTED_TREE_COMPONENT_PLUGIN, link, linkFailure);
  if (!linkFailure) {
    EXPECT_THAT(errorsOf({link.string()}), ::testing::IsEmpty());
  }
  const fs::path copy = temporary.path / "copy.so";
  fs::copy_file(CONNECTED_TREE_COMPONENT_PLUGIN, copy);
  // A copy is another file: its registration clashes, and that is an error.
  EXPECT_THAT(errorsOf({copy.string()}),
              ElementsAre("plug-in library " + copy.string() + " does not load"));
}

TEST_F(Search, FoldersSearchedBeforeAreSkippedButFailuresAreNot) {
  const fs::path empty = temporary.path / "empty";
  fs::create_directories(empty);
  std::set<std::string> searched;
  run::PluginSearchOptions options;
  options.searched = &searched;
  const run::PluginSearch first = run::searchPlugins({}, options);
  ASSERT_FALSE(first.reports.empty());
  EXPECT_EQ(searched.count(fs::canonical(PluginLoader::defaultPluginFolder()).string()), 1U);
  EXPECT_TRUE(run::searchPlugins({}, options).reports.empty());
  // A named folder that failed fails again, however often it is named.
  EXPECT_THAT(run::searchPlugins({empty.string()}, options).folderErrors, ::testing::SizeIs(1));
  EXPECT_THAT(run::searchPlugins({empty.string()}, options).folderErrors, ::testing::SizeIs(1));
}

TEST_F(Search, VerboseAndOpeningHooksHearEachLibrary) {
  // A copy of the measure's library, opened once the original is in: it
  // loads nothing, and the hooks hear of it all the same.
  ASSERT_THAT(errorsOf({}), ::testing::IsEmpty());
  const fs::path folder = temporary.path / "plugins";
  fs::create_directories(folder);
  const std::string copy = (folder / "copy.so").string();
  fs::copy_file(CONNECTED_TREE_COMPONENT_PLUGIN, copy);
  std::ofstream(folder / "notes.txt") << "not a library\n";
  std::vector<std::string> lines;
  std::vector<std::string> opened;
  run::PluginSearchOptions options;
  // The default folder's library is heard of too ("already loaded").
  options.verbose = [&lines, &folder](const std::string& line) {
    if (line.find(folder.string()) != std::string::npos)
      lines.push_back(line);
  };
  options.beforeOpen = [&opened](const std::string& file) { opened.push_back("+" + file); };
  options.afterOpen = [&opened](const std::string& file) { opened.push_back("-" + file); };
  run::searchPlugins({folder.string()}, options);
  EXPECT_THAT(opened, ElementsAre("+" + copy, "-" + copy));
  EXPECT_THAT(
      lines,
      ElementsAre("skipped " + (folder / "notes.txt").string() + ": not a regular file named *.so",
                  "loading plug-in library " + copy, "plug-in library " + copy + ": not loaded"));
}

TEST_F(Search, VerboseLinesEscapeControlCharacters) {
  ASSERT_THAT(errorsOf({}), ::testing::IsEmpty());
  const fs::path folder = temporary.path / "a\x1b[31mb\nc";
  fs::create_directories(folder);
  fs::copy_file(CONNECTED_TREE_COMPONENT_PLUGIN, folder / "copy.so");
  std::ofstream(folder / "notes\r.txt") << "not a library\n";
  std::vector<std::string> lines;
  run::PluginSearchOptions options;
  options.verbose = [&lines](const std::string& line) {
    if (line.find("a\\x1b[31mb\\x0ac") != std::string::npos)
      lines.push_back(line);
  };
  run::searchPlugins({folder.string()}, options);
  const std::string shown = (temporary.path / "a\\x1b[31mb\\x0ac").string();
  EXPECT_THAT(lines,
              ElementsAre("skipped " + shown + "/notes\\x0d.txt: not a regular file named *.so",
                          "loading plug-in library " + shown + "/copy.so",
                          "plug-in library " + shown + "/copy.so: not loaded"));
}

TEST_F(Search, AnUnsafeFolderNamesTheFrontEndsOwnOption) {
  const fs::path open = temporary.path / "open";
  fs::create_directories(open);
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  const std::vector<std::string> command = errorsOf({open.string()});
  ASSERT_THAT(command, ::testing::SizeIs(1));
  EXPECT_THAT(command[0], HasSubstr("; --allow-unsafe-plugin-folder loads it anyway"));
  // A front end without the option: the same refusal, without the hint.
  io::setOptionNaming([](std::string_view, std::string_view) { return std::string(); });
  const std::vector<std::string> other = errorsOf({open.string()});
  ASSERT_THAT(other, ::testing::SizeIs(1));
  EXPECT_EQ(command[0], other[0] + "; --allow-unsafe-plugin-folder loads it anyway");
}

// The readers' hints through a front end's naming: Python's input_format=,
// and a program with no format option at all.
TEST(OptionNaming, ReadersHintOnlyAtOptionsTheProgramHas) {
  const auto refusal = [](const std::string& text) {
    try {
      io::readEdgeList(
          std::make_shared<const io::InputBuffer>(io::InputBuffer::fromString(text, "g.txt")));
    } catch (const io::InputError& error) {
      return std::string(error.what());
    }
    return std::string("accepted");
  };
  const std::string line = "g.txt:1: this line is not an edge list's (a DOT edge: \"a -> b\")";
  EXPECT_EQ(refusal("a -> b\n"),
            line + "; if the file is in another format, name it with --input-format, e.g. "
                   "--input-format dot");
  EXPECT_THAT(refusal(",x,y,z\n0,1,2,3\n"), HasSubstr("; use --columns A,B or --no-header"));

  io::setOptionNaming([](std::string_view option, std::string_view value) {
    return option == "--input-format" ? "input_format=" + std::string(value) : std::string();
  });
  EXPECT_EQ(refusal("a -> b\n"),
            line + "; if the file is in another format, name it with input_format=, e.g. "
                   "input_format=dot");
  EXPECT_THAT(refusal(",x,y,z\n0,1,2,3\n"), Not(HasSubstr("--")));

  io::setOptionNaming([](std::string_view option, std::string_view value) {
    return option == "--columns" ? "-c " + std::string(value) : std::string();
  });
  EXPECT_EQ(refusal("a -> b\n"), line);
  EXPECT_THAT(refusal(",x,y,z\n0,1,2,3\n"), HasSubstr(" (source/target, from/to"));
  EXPECT_THAT(refusal(",x,y,z\n0,1,2,3\n"), ::testing::EndsWith("; use -c A,B"));
  io::setOptionNaming(nullptr);
  EXPECT_THAT(refusal(",x,y,z\n0,1,2,3\n"), HasSubstr("; use --columns A,B or --no-header"));
}

// The format detection's hints too: a square matrix could be either format.
TEST(OptionNaming, DetectionHintsOnlyAtOptionsTheProgramHas) {
  const auto refusal = [] {
    const io::InputBuffer input = io::InputBuffer::fromString("0 1 1\n1 0 1\n1 1 0\n", "m.txt");
    try {
      io::detectInputFormat(input, "m.txt");
    } catch (const io::InputError& error) {
      return std::string(error.what());
    }
    return std::string("accepted");
  };
  const std::string line = "m.txt: looks like an adjacency matrix (n rows of n numbers), which "
                           "could also be an edge list with data columns";
  EXPECT_EQ(refusal(), line + "; name it with --input-format adjmatrix or --input-format edgelist");
  io::setOptionNaming([](std::string_view option, std::string_view value) {
    return option == "--input-format" ? "input_format=" + std::string(value) : std::string();
  });
  EXPECT_EQ(refusal(), line + "; name it with input_format=adjmatrix or input_format=edgelist");
  io::setOptionNaming([](std::string_view, std::string_view) { return std::string(); });
  EXPECT_EQ(refusal(), line);
  io::setOptionNaming(nullptr);
}

} // namespace
