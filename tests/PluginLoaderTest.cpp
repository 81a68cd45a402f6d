// The plug-in loader and registry: libraries that cannot be opened, that
// register nothing, that register a name already taken or whose registration
// throws, unsafe folders and libraries, dependency checks, and measures run
// through the graph, including ones that fail or throw.
#include <yelmora/ConnectedComponent.h>
#include <yelmora/DoubleProperty.h>
#include <yelmora/Graph.h>
#include <yelmora/Plugin.h>
#include <yelmora/PluginLister.h>
#include <yelmora/PluginLoader.h>
#include <yelmora/PluginProgress.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

const std::string TEST_DIR = LOADER_TEST_PLUGIN_DIR;

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  return text;
}

TEST(PluginLoaderTest, FileThatIsNotALibrary) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("yelmora-loader-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "libnotalibrary.so").string();
  std::ofstream(file) << "plain text, no ELF header\n";
  std::ofstream((folder / "ignored.txt").string()) << "not a .so file\n";

  const std::vector<ymr::PluginLoadReport> reports =
      ymr::PluginLoader::loadPlugins(folder.string());
  std::filesystem::remove_all(folder);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].file, file);
  EXPECT_FALSE(reports[0].loaded);
  ASSERT_EQ(reports[0].errors.size(), 1u);
  EXPECT_THAT(reports[0].errors[0], HasSubstr(file + ": cannot be opened: "));
  // dlerror()'s reason follows.
  EXPECT_THAT(reports[0].errors[0], HasSubstr("libnotalibrary.so"));
}

TEST(PluginLoaderTest, MissingFolderAndMissingFile) {
  const auto folderReports = ymr::PluginLoader::loadPlugins("/nonexistent/yelmora/plugins");
  ASSERT_EQ(folderReports.size(), 1u);
  EXPECT_FALSE(folderReports[0].loaded);
  EXPECT_THAT(joined(folderReports[0].errors), HasSubstr("cannot read plug-in folder"));

  const auto fileReport = ymr::PluginLoader::loadPluginLibrary("/nonexistent/libnothing.so");
  EXPECT_FALSE(fileReport.loaded);
  EXPECT_THAT(joined(fileReport.errors), HasSubstr("/nonexistent/libnothing.so: cannot be opened"));
}

TEST(PluginLoaderTest, LibraryWithUnresolvedSymbol) {
  const std::string file = TEST_DIR + "/libloader-test-UnresolvedSymbol.so";
  const ymr::PluginLoadReport report = ymr::PluginLoader::loadPluginLibrary(file);
  EXPECT_FALSE(report.loaded);
  EXPECT_THAT(joined(report.errors), HasSubstr("yelmoraTestSymbolThatNothingDefines"));
}

TEST(PluginLoaderTest, LibraryThatRegistersNothing) {
  const std::string file = TEST_DIR + "/libloader-test-NoRegistration.so";
  const ymr::PluginLoadReport report = ymr::PluginLoader::loadPluginLibrary(file);
  EXPECT_FALSE(report.loaded);
  EXPECT_TRUE(report.registered.empty());
  EXPECT_THAT(report.errors, ElementsAre(file + ": registers no plug-in"));
}

TEST(PluginLoaderTest, DuplicateNameIsRefusedNamingBothLibraries) {
  const std::string coreLibrary = ymr::PluginLister::pluginLibrary("Connected Component");
  EXPECT_THAT(coreLibrary, HasSubstr("libyelmora-core.so"));
  const std::string file = TEST_DIR + "/libloader-test-DuplicateName.so";
  const ymr::PluginLoadReport report = ymr::PluginLoader::loadPluginLibrary(file);
  // The library keeps its other plug-in, so it stays loaded.
  EXPECT_TRUE(report.loaded);
  EXPECT_THAT(report.registered, ElementsAre("Needs Missing", "Needs Nowhere"));
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_EQ(report.errors[0], file + ": plug-in \"Connected Component\" of " + file +
                                  " refused: that name is already registered by " + coreLibrary);
  // The built-in measure is still the one filed under that name.
  std::unique_ptr<ymr::Plugin> object(
      ymr::PluginLister::getPluginObject("Connected Component", nullptr));
  EXPECT_NE(dynamic_cast<ymr::ConnectedComponent*>(object.get()), nullptr);
  EXPECT_EQ(ymr::PluginLister::pluginLibrary("Connected Component"), coreLibrary);

  // One line per unmet dependency: a plug-in that is not there, and a release
  // that does not match.
  EXPECT_THAT(ymr::PluginLister::checkDependencies(),
              ElementsAre("plug-in \"Needs Missing\" needs \"Connected Component\" release 0.9, "
                          "but release 1.0 is registered",
                          "plug-in \"Needs Nowhere\" needs \"Nowhere To Be Found\" release 1.0, "
                          "which is not registered"));
}

TEST(PluginLoaderTest, RegistrationThatThrowsIsARefusalNamingTheLibrary) {
  const std::string file = TEST_DIR + "/libloader-test-ThrowingRegistration.so";
  const ymr::PluginLoadReport report = ymr::PluginLoader::loadPluginLibrary(file);
  EXPECT_FALSE(report.loaded);
  EXPECT_TRUE(report.registered.empty());
  EXPECT_THAT(report.errors, ElementsAre(file + ": plug-in registration from " + file +
                                             " failed: no information object today",
                                         file + ": plug-in registration from " + file +
                                             " failed: an exception that is not a std::exception",
                                         file + ": registers no plug-in"));
  EXPECT_FALSE(ymr::PluginLister::pluginExists("Never Registered"));
}

// A folder of its own below the temporary folder (sticky and writable by
// everyone, which must not matter), holding a copy of a test library.
class UnsafePluginsTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "yelmora-unsafe-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    library = folder + "/libcopy.so";
    std::filesystem::copy_file(TEST_DIR + "/libloader-test-NoRegistration.so", library);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // What loading the folder said about each file, or about the folder.
  std::string load(bool allowUnsafe) {
    ymr::PluginLoadOptions options;
    options.allowUnsafe = allowUnsafe;
    std::string text;
    for (const ymr::PluginLoadReport& report : ymr::PluginLoader::loadPlugins(folder, options))
      text += report.file + " -> " + joined(report.errors);
    return text;
  }

  std::string folder;
  std::string library;
};

TEST_F(UnsafePluginsTest, WritableByEveryoneIsRefusedUnlessAllowed) {
  // A safe folder: the library is opened (and registers nothing).
  EXPECT_EQ(load(false), library + " -> " + library + ": registers no plug-in\n");

  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  EXPECT_EQ(load(false), folder + " -> " + folder +
                             ": refused: the plug-in folder is writable by every user (mode "
                             "0777), so anyone could put a library in it\n");
  // Sticky does not help the folder itself: anyone may still add a library.
  ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
  EXPECT_THAT(load(false), HasSubstr("refused: the plug-in folder is writable by every user"));
  EXPECT_EQ(load(true), library + " -> " + library + ": registers no plug-in\n");

  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(library.c_str(), 0666), 0);
  EXPECT_EQ(load(false), library + " -> " + library +
                             ": refused: the library is writable by every user (mode 0666), so "
                             "anyone could change it\n");
  EXPECT_EQ(load(true), library + " -> " + library + ": registers no plug-in\n");
  // Group-writable is the owner's choice.
  ASSERT_EQ(::chmod(library.c_str(), 0775), 0);
  EXPECT_EQ(ymr::PluginLoader::unsafeReason(library), "");
}

TEST_F(UnsafePluginsTest, OwnedByAnotherUserIsRefused) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "giving a file away needs root";
  const uid_t nobody = 65534;
  ASSERT_EQ(::chown(library.c_str(), nobody, nobody), 0);
  EXPECT_THAT(load(false), HasSubstr(library + ": refused: the library is owned by "));
  EXPECT_THAT(ymr::PluginLoader::unsafeReason(library),
              HasSubstr("(uid 65534), who is neither root nor the user running this"));
  EXPECT_EQ(load(true), library + " -> " + library + ": registers no plug-in\n");

  ASSERT_EQ(::chown(library.c_str(), 0, 0), 0);
  ASSERT_EQ(::chown(folder.c_str(), nobody, nobody), 0);
  EXPECT_THAT(load(false), HasSubstr(folder + ": refused: the plug-in folder is owned by "));
}

TEST_F(UnsafePluginsTest, OpeningIsAnnouncedBeforeAndAfter) {
  std::vector<std::string> calls;
  ymr::PluginLoadOptions options;
  options.beforeOpen = [&calls](const std::string& file) { calls.push_back("before " + file); };
  options.afterOpen = [&calls](const std::string& file) { calls.push_back("after " + file); };
  ymr::PluginLoader::loadPlugins(folder, options);
  EXPECT_THAT(calls, ElementsAre("before " + library, "after " + library));
  // A refused library is never opened.
  calls.clear();
  ASSERT_EQ(::chmod(library.c_str(), 0666), 0);
  ymr::PluginLoader::loadPlugins(folder, options);
  EXPECT_TRUE(calls.empty());
}

TEST(PluginLoaderTest, RegistryLookups) {
  EXPECT_TRUE(ymr::PluginLister::pluginExists("Connected Component"));
  EXPECT_FALSE(ymr::PluginLister::pluginExists("No Such Plug-in"));
  EXPECT_EQ(ymr::PluginLister::getPluginObject("No Such Plug-in", nullptr), nullptr);
  EXPECT_EQ(ymr::PluginLister::pluginInformation("No Such Plug-in"), nullptr);
  EXPECT_TRUE(ymr::PluginLister::getPluginDependencies("No Such Plug-in").empty());
  const auto names = ymr::PluginLister::availablePlugins();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::count(names.begin(), names.end(), "Connected Component"), 1);
}

TEST(PluginLoaderTest, DefaultFolderHoldsTheBuiltPlugin) {
  const std::filesystem::path expected =
      std::filesystem::path(CONNECTED_TREE_COMPONENT_PLUGIN).parent_path();
  EXPECT_TRUE(std::filesystem::equivalent(ymr::PluginLoader::defaultPluginFolder(), expected));
}

// Applying property algorithms through the graph.
class ApplyTest : public ::testing::Test {
protected:
  ApplyTest() : graph(ymr::newGraph()) {
    graph->addNodes(7, &nodes);
    // 0-1-2  3  4=5 (via two edges)  6-6 loop
    graph->addEdge(nodes[1], nodes[0]);
    graph->addEdge(nodes[1], nodes[2]);
    graph->addEdge(nodes[4], nodes[5]);
    graph->addEdge(nodes[5], nodes[4]);
    graph->addEdge(nodes[6], nodes[6]);
  }
  std::unique_ptr<ymr::Graph> graph;
  std::vector<ymr::node> nodes;
};

TEST_F(ApplyTest, ConnectedComponentNumbersInNodeOrder) {
  ymr::DoubleProperty result(graph.get());
  std::string message;
  ASSERT_TRUE(graph->applyPropertyAlgorithm("Connected Component", &result, message)) << message;
  std::vector<double> values;
  for (ymr::node n : nodes)
    values.push_back(result.getNodeValue(n));
  EXPECT_EQ(values, (std::vector<double>{0, 0, 0, 1, 2, 2, 3}));

  // On a sub-graph with scattered ids and its own node order: numbers follow
  // the sub-graph's order, and nodes outside it keep their values.
  ymr::Graph* part = graph->addSubGraph();
  for (unsigned int i : {6u, 2u, 1u, 4u})
    part->addNode(nodes[i]);
  part->addEdge(graph->edges()[1]);
  ymr::DoubleProperty partResult(graph.get());
  partResult.setAllNodeValue(-1);
  ASSERT_TRUE(part->applyPropertyAlgorithm("Connected Component", &partResult, message)) << message;
  values.clear();
  for (ymr::node n : nodes)
    values.push_back(partResult.getNodeValue(n));
  EXPECT_EQ(values, (std::vector<double>{-1, 1, 1, -1, 2, -1, 0}));
}

TEST_F(ApplyTest, MeasuresThatFailOrThrowGiveFalseAndAMessage) {
  const std::string file = TEST_DIR + "/libloader-test-FaultyMeasures.so";
  static const ymr::PluginLoadReport report = ymr::PluginLoader::loadPluginLibrary(file);
  ASSERT_TRUE(report.loaded) << joined(report.errors);
  ymr::DoubleProperty result(graph.get());
  std::string message;

  // A run that fails leaves its reason with the progress reporter.
  ymr::SimplePluginProgress progress;
  EXPECT_FALSE(graph->applyPropertyAlgorithm("Failing Measure", &result, message, &progress));
  EXPECT_EQ(message, "the test measure fails on purpose");
  message.clear();
  EXPECT_FALSE(graph->applyPropertyAlgorithm("Failing Measure", &result, message));
  EXPECT_EQ(message, "");

  // Whatever a plug-in throws stays in the host.
  EXPECT_FALSE(graph->applyPropertyAlgorithm("Throwing Measure", &result, message, &progress));
  EXPECT_EQ(message, "\"Throwing Measure\" failed: an exception that is not a std::exception");
}

TEST_F(ApplyTest, BadRequestsFailWithAMessage) {
  ymr::DoubleProperty result(graph.get());
  result.setAllNodeValue(5);
  std::string message;
  EXPECT_FALSE(graph->applyPropertyAlgorithm("No Such Measure", &result, message));
  EXPECT_EQ(message, "no algorithm named \"No Such Measure\" is registered");
  EXPECT_FALSE(graph->applyPropertyAlgorithm("Connected Component", nullptr, message));
  EXPECT_THAT(message, HasSubstr("needs a result property"));
  // Nothing was written by the failed calls.
  for (ymr::node n : nodes)
    EXPECT_EQ(result.getNodeValue(n), 5);
}

} // namespace
