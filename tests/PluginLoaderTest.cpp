// The plug-in loader and registry: libraries that cannot be opened (an
// undefined symbol, the core library of another major release), that register
// nothing, that register a name already taken, that were built for another
// framework release or whose registration throws; the registration macro and
// the export list of the plug-in helper; unsafe folders and libraries,
// dependency checks, and measures run through the graph, including ones that
// fail or throw; the command listing broken plug-ins and loading a library
// named on its own.
#include <yelmora/ConnectedComponent.h>
#include <yelmora/DoubleProperty.h>
#include <yelmora/Graph.h>
#include <yelmora/Plugin.h>
#include <yelmora/PluginLister.h>
#include <yelmora/PluginLoader.h>
#include <yelmora/PluginProgress.h>

#include <yelmora/Version.h>

#include "support/CommandRunner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The tests append "/lib..." to this and compare whole report lines, so the macro must give the
// folder without a trailing slash, in the same spelling that the loader echoes back.
const std::string TEST_DIR = LOADER_TEST_PLUGIN_DIR;

// Ends each line with a newline, the last one too, so {"a", "b"} becomes "a\nb\n" and an empty
// list becomes an empty text. Comparing two joined lists also compares their order.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  return text;
}

// The report line of a library in which no factory even tried to register.
std::string noFactoryLine(const std::string& file) {
  // Kept in one place because the direct load, the folder load and the command tests compare this
  // sentence in full. A change of wording in the loader has to be repeated here, and in the
  // shortened form in the list of broken plug-ins further down.
  return file + ": registers no plug-in: it defines no factory object; add "
                "YELMORA_PLUGIN(YourMeasureClass) (<yelmora/PluginSDK.h>) to one of its source "
                "files";
}

// Two files go into the folder but one report is expected: a name ending in .so is tried and
// reported even if its content is no library, while ignored.txt leaves no report at all.
TEST(PluginLoaderTest, FileThatIsNotALibrary) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("yelmora-loader-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "libnotalibrary.so").string();
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the loader looks at it.
  std::ofstream(file) << "plain text, no ELF header\n";
  std::ofstream((folder / "ignored.txt").string()) << "not a .so file\n";

  const std::vector<ymr::PluginLoadReport> reports =
      ymr::PluginLoader::loadPlugins(folder.string());
  // Cleaning up comes before the checks because a failing ASSERT returns from the test at once and
  // would leave the folder behind. The reports hold the text the checks need, so the files may be
  // gone by then.
  std::filesystem::remove_all(folder);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].file, file);
  EXPECT_FALSE(reports[0].loaded);
  ASSERT_EQ(reports[0].errors.size(), 1u);
  EXPECT_THAT(reports[0].errors[0], HasSubstr(file + ": cannot be opened: "));
  // dlerror()'s reason follows.
  EXPECT_THAT(reports[0].errors[0], HasSubstr("libnotalibrary.so"));
}

// A folder that cannot be read still yields one report that carries the error, so a caller looping
// over the reports sees the failure. An empty result would look like a folder without plug-ins.
TEST(PluginLoaderTest, MissingFolderAndMissingFile) {
  const auto folderReports = ymr::PluginLoader::loadPlugins("/nonexistent/yelmora/plugins");
  ASSERT_EQ(folderReports.size(), 1u);
  EXPECT_FALSE(folderReports[0].loaded);
  EXPECT_THAT(joined(folderReports[0].errors), HasSubstr("cannot read plug-in folder"));

  const auto fileReport = ymr::PluginLoader::loadPluginLibrary("/nonexistent/libnothing.so");
  EXPECT_FALSE(fileReport.loaded);
  EXPECT_THAT(joined(fileReport.errors), HasSubstr("/nonexistent/libnothing.so: cannot be opened"));
}

// The missing symbol has to surface when the library is opened, not at the first call of the
// function that uses it, so the check is on the load report alone.
TEST(PluginLoaderTest, LibraryWithUnresolvedSymbol) {
  const std::string file = TEST_DIR + "/libloader-test-UnresolvedSymbol.so";
  const ymr::PluginLoadReport report = ymr::PluginLoader::loadPluginLibrary(file);
  EXPECT_FALSE(report.loaded);
  EXPECT_THAT(joined(report.errors), HasSubstr("yelmoraTestSymbolThatNothingDefines"));

  // A C++ name is shown as it reads in the source, not mangled.
  const std::string cxx = TEST_DIR + "/libloader-test-UnresolvedCxxSymbol.so";
  const ymr::PluginLoadReport cxxReport = ymr::PluginLoader::loadPluginLibrary(cxx);
  EXPECT_FALSE(cxxReport.loaded);
  ASSERT_EQ(cxxReport.errors.size(), 1u);
  // The path appears twice on purpose: the first is the loader's own prefix, the second opens the
  // dynamic linker's message, in which the symbol name has been demangled.
  EXPECT_EQ(cxxReport.errors[0], cxx + ": cannot be opened: " + cxx +
                                     ": undefined symbol: yelmoraTest::helperThatNothingDefines("
                                     "ymr::Graph const&)");
}

// The linker's plain complaint about a missing libyelmora-core.so.9 would not tell an author what
// to do, so the expected line names both releases and the remedy. YELMORA_VERSION is spliced in by
// literal concatenation and therefore has to be a string literal.
TEST(PluginLoaderTest, LibraryLinkedAgainstAnotherMajorCoreLibrary) {
  const std::string file = TEST_DIR + "/libloader-test-LinkedToOtherMajor.so";
  const ymr::PluginLoadReport report = ymr::PluginLoader::loadPluginLibrary(file);
  EXPECT_FALSE(report.loaded);
  EXPECT_THAT(report.errors,
              ElementsAre(file + ": cannot be opened: built for framework release 9 (it is "
                                 "linked against libyelmora-core.so.9), but this is framework "
                                 "release " YELMORA_VERSION " (another major release); rebuild "
                                 "it against release " YELMORA_VERSION));
}

// The library opens without trouble, yet counts as not loaded, because loaded depends on something
// having been registered. ElementsAre also rules out a second error line.
TEST(PluginLoaderTest, LibraryThatRegistersNothing) {
  const std::string file = TEST_DIR + "/libloader-test-NoRegistration.so";
  const ymr::PluginLoadReport report = ymr::PluginLoader::loadPluginLibrary(file);
  EXPECT_FALSE(report.loaded);
  EXPECT_TRUE(report.registered.empty());
  EXPECT_THAT(report.errors, ElementsAre(noFactoryLine(file)));
}

TEST(PluginLoaderTest, FrameworkReleaseIsCheckedAtRegistration) {
  // The release numbers below are written out and only make sense around 4.8. Moving the framework
  // to another release stops the build here, as a reminder to choose new ones in this test and in
  // ReleaseRange.cpp together.
  static_assert(YELMORA_VERSION_MAJOR == 4 && YELMORA_VERSION_MINOR == 8,
                "the releases of ReleaseRange.cpp are chosen around 4.8");
  const std::string file = TEST_DIR + "/libloader-test-ReleaseRange.so";
  const ymr::PluginLoadReport report = ymr::PluginLoader::loadPluginLibrary(file);
  EXPECT_TRUE(report.loaded);
  // This major release at this or an older minor release is accepted.
  EXPECT_THAT(report.registered, ElementsAre("Built For 4.0", "Built For 4.8", "Built For 4.8.0"));
  // The third field is how the running framework looks from the plug-in: for "4.9" the major
  // number agrees and 8 is below 9, so 4.8 is "an older minor release". "4.10" shows that the
  // parts are compared as numbers, since as text it would sort before "4.8" and be accepted. An
  // empty release is refused as another major one.
  const struct {
    const char* release;
    const char* which;
  } refused[] = {
      {"4.9", "an older minor release"}, {"4.10", "an older minor release"},
      {"3.8", "another major release"},  {"5.0", "another major release"},
      {"", "another major release"},
  };
  // The expected lines are built in table order and compared as one text, so the table has to list
  // the refused plug-ins in the order in which the library registers them.
  std::vector<std::string> expected;
  for (const auto& r : refused)
    expected.push_back(file + ": plug-in \"Built For " + std::string(r.release) + "\" of " + file +
                       " refused: built for framework release \"" + r.release +
                       "\", but this is framework release 4.8 (" + r.which +
                       "); rebuild it against release 4.8");
  EXPECT_EQ(joined(report.errors), joined(expected));
  // A refusal must leave no trace in the registry, even though other plug-ins of the same library
  // were accepted.
  EXPECT_FALSE(ymr::PluginLister::pluginExists("Built For 4.9"));

  // A library whose only plug-in is refused registers nothing; the refusal
  // is its reason, without the hint for a missing factory.
  const std::string wrong = TEST_DIR + "/libloader-test-WrongRelease.so";
  const ymr::PluginLoadReport wrongReport = ymr::PluginLoader::loadPluginLibrary(wrong);
  EXPECT_FALSE(wrongReport.loaded);
  EXPECT_THAT(wrongReport.errors,
              ElementsAre(wrong + ": plug-in \"Built For 9.3\" of " + wrong +
                              " refused: built for framework release \"9.3\", but this is "
                              "framework release 4.8 (another major release); rebuild it "
                              "against release 4.8",
                          wrong + ": registers no plug-in"));
}

// The names of the symbols `file` defines for others (its dynamic symbol
// table), demangled; a failure to read it is an empty set and a test failure.
std::set<std::string> exportedSymbols(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses around the first iterator keep this a variable; without them the line
  // would declare a function. A file that cannot be opened gives an empty image, which the size
  // check below reports.
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  Elf64_Ehdr header;
  if (image.size() < sizeof header) {
    ADD_FAILURE() << file << " is no ELF file";
    return names;
  }
  std::memcpy(&header, image.data(), sizeof header);
  // Entries are copied out with memcpy because an offset into the string need not be aligned for
  // the structure. The step between entries is the size recorded in the header.
  auto section = [&image, &header](std::size_t index) {
    Elf64_Shdr entry;
    std::memcpy(&entry, image.data() + header.e_shoff + index * header.e_shentsize, sizeof entry);
    return entry;
  };
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr symbols = section(i);
    if (symbols.sh_type != SHT_DYNSYM)
      continue;
    // For a symbol table, sh_link holds the section index of the string table that its name
    // offsets refer to.
    const Elf64_Shdr strings = section(symbols.sh_link);
    // The bound asks for room for a whole entry, so a remainder shorter than one symbol is not
    // read.
    for (std::size_t at = 0; at + sizeof(Elf64_Sym) <= symbols.sh_size; at += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, image.data() + symbols.sh_offset + at, sizeof symbol);
      // Undefined symbols are what the library takes from others, and local ones cannot be seen
      // from outside. Weak ones must count, because inline functions and template instances from
      // headers are emitted weak, and those are what an export list has to hide.
      const unsigned char binding = ELF64_ST_BIND(symbol.st_info);
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK))
        continue;
      // The name starts at an offset into the string table and ends at its zero byte, where this
      // constructor stops.
      const std::string name = image.data() + strings.sh_offset + symbol.st_name;
      // AddressSanitizer's one-definition-rule markers shadow the exported
      // objects; they belong to the instrumentation, not to the library.
      if (name.rfind("__odr_asan", 0) == 0)
        continue;
      int status = 0;
      // A variable at global scope has no mangled name, so demangling
      // MacroMeasureFactoryInitializer fails and the raw name is kept, while the one inside a
      // namespace comes back as macrotest::... The buffer comes from malloc, hence free(), which
      // also accepts the null pointer returned on failure.
      char* plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
      names.insert(status == 0 ? std::string(plain) : name);
      std::free(plain);
    }
  }
  return names;
}

// The steps build on each other: the first load fills the registry, the reload and the copy must
// leave it alone, and the run at the end uses the factory that came from the first load.
TEST(PluginLoaderTest, MacroMadeFactoryRegistersOncePerLoadAndIsAllThatIsExported) {
  const std::string file = MACRO_MEASURE_PLUGIN;
  EXPECT_EQ(std::filesystem::path(file).filename().string(),
            "libloader-test-MacroMeasure-4.8.0.so");
  // The helper's export list leaves the factory objects, at global and at
  // namespace scope, and nothing else: no weak standard-library copies.
  EXPECT_EQ(exportedSymbols(file),
            (std::set<std::string>{"MacroMeasureFactoryInitializer",
                                   "macrotest::NamespacedMeasureFactoryInitializer"}));

  const ymr::PluginLoadReport report = ymr::PluginLoader::loadPluginLibrary(file);
  // Must be fatal: the lines below dereference pluginInformation(), which gives null for a name
  // that is not registered.
  ASSERT_TRUE(report.loaded) << joined(report.errors);
  EXPECT_TRUE(report.errors.empty()) << joined(report.errors);
  EXPECT_THAT(report.registered, ElementsAre("Macro Measure", "Namespaced Macro Measure"));
  // Each factory was asked once, for the information object; a second
  // registration would have made another object, or been refused.
  EXPECT_EQ(ymr::PluginLister::pluginInformation("Macro Measure")->info(), "1");
  EXPECT_EQ(ymr::PluginLister::pluginInformation("Namespaced Macro Measure")->info(), "1");
  EXPECT_EQ(ymr::PluginLister::pluginInformation("Macro Measure")->yelmoraRelease(),
            YELMORA_VERSION);

  // Opening it again registers nothing more; a copy at another path is a
  // library of its own, whose factories find their names taken.
  EXPECT_THAT(ymr::PluginLoader::loadPluginLibrary(file).errors,
              ElementsAre(file + ": already loaded; not opened again"));
  // mkdtemp() overwrites the X characters in place, so the string has to be writable and
  // afterwards holds the real path. A true copy is needed because the dynamic linker recognises
  // the same file under another path, such as a link, and would not run its initializers again.
  std::string pattern = (std::filesystem::temp_directory_path() / "yelmora-macro-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string copy = pattern + "/libcopy.so";
  std::filesystem::copy_file(file, copy);
  const ymr::PluginLoadReport copyReport = ymr::PluginLoader::loadPluginLibrary(copy);
  std::filesystem::remove_all(pattern);
  EXPECT_FALSE(copyReport.loaded);
  // Both factories did try to register, so the closing line comes without the hint to add
  // YELMORA_PLUGIN. The refusals follow the order of registration.
  EXPECT_THAT(copyReport.errors,
              ElementsAre(copy + ": plug-in \"Macro Measure\" of " + copy +
                              " refused: that name is already registered by " + file,
                          copy + ": plug-in \"Namespaced Macro Measure\" of " + copy +
                              " refused: that name is already registered by " + file,
                          copy + ": registers no plug-in"));
  // The refused copy must neither take over the name nor change which library is recorded for it.
  EXPECT_EQ(ymr::PluginLister::pluginLibrary("Macro Measure"), file);
  EXPECT_EQ(ymr::PluginLister::pluginInformation("Macro Measure")->info(), "1");

  // The factory builds a new measure for every request, from the context.
  std::unique_ptr<ymr::Graph> graph(ymr::newGraph());
  std::vector<ymr::node> nodes;
  graph->addNodes(3, &nodes);
  graph->addEdge(nodes[0], nodes[1]);
  graph->addEdge(nodes[1], nodes[1]);
  // Declared after the graph it is built on, so it is destroyed before it.
  ymr::DoubleProperty result(graph.get());
  std::string message;
  ASSERT_TRUE(graph->applyPropertyAlgorithm("Macro Measure", &result, message)) << message;
  // The values match a degree in which a loop counts twice: node 0 has the one edge and gets 1,
  // node 1 has that edge plus both ends of its loop and gets 3, and node 2 has no edge and gets 0.
  EXPECT_EQ(result.getNodeValue(nodes[0]), 1);
  EXPECT_EQ(result.getNodeValue(nodes[1]), 3);
  EXPECT_EQ(result.getNodeValue(nodes[2]), 0);
  // One object was made for the information at registration and one for the run above, which gives
  // 2. The check for "1" before the run shows that the reload and the copy built none from this
  // factory.
  EXPECT_EQ(ymr::PluginLister::pluginInformation("Macro Measure")->info(), "2");
}

// The registry belongs to the process, and checkDependencies() takes no library to limit it to.
// The exact list at the end therefore holds only as long as no other plug-in loaded in the same
// process has an unmet dependency. The first expected line also shows that a higher release, 1.0,
// does not satisfy a request for 0.9.
TEST(PluginLoaderTest, DuplicateNameIsRefusedNamingBothLibraries) {
  // Read before the load, so that the last lookup can show that the attempt did not change it.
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
  // A null object fails here as well, since dynamic_cast of a null pointer gives null. The
  // unique_ptr deletes the object that the registry handed out.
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

// Two registrations throw, one a std::exception with a text and one something else. Both lines
// being present shows that the first exception did not keep the second factory from running. A
// failed attempt still counts as one, so the last line has no hint about a missing factory.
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
  // mkdtemp() creates the folder with mode 0700, so each test starts from a folder that passes the
  // checks and then loosens one thing at a time.
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "yelmora-unsafe-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    library = folder + "/libcopy.so";
    // Working on a copy lets the tests change mode and owner without touching the built library
    // that other tests load.
    std::filesystem::copy_file(TEST_DIR + "/libloader-test-NoRegistration.so", library);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // What loading the folder said about each file, or about the folder.
  std::string load(bool allowUnsafe) {
    // Puts the subject of each report before its errors. For a refused library that is the
    // library's path; for a refused folder it is the folder itself, as in "FOLDER -> FOLDER:
    // refused: ...", and the libraries inside get no report.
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
  EXPECT_EQ(load(false), library + " -> " + noFactoryLine(library) + "\n");

  // The expected text also fixes that a refused folder gives a single line, with its mode printed
  // in octal.
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  EXPECT_EQ(load(false), folder + " -> " + folder +
                             ": refused: the plug-in folder is writable by every user (mode "
                             "0777), so anyone could put a library in it\n");
  // Sticky does not help the folder itself: anyone may still add a library.
  ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
  EXPECT_THAT(load(false), HasSubstr("refused: the plug-in folder is writable by every user"));
  // With allowUnsafe the same folder is read as usual, so the answer is again the one for a
  // library that registers nothing.
  EXPECT_EQ(load(true), library + " -> " + noFactoryLine(library) + "\n");

  // The folder has to be put right first, because its own refusal would come before any look at
  // the library. In 0666 the last digit includes the write bit for everyone, which alone causes
  // this refusal.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(library.c_str(), 0666), 0);
  EXPECT_EQ(load(false), library + " -> " + library +
                             ": refused: the library is writable by every user (mode 0666), so "
                             "anyone could change it\n");
  EXPECT_EQ(load(true), library + " -> " + noFactoryLine(library) + "\n");
  // Group-writable is the owner's choice.
  ASSERT_EQ(::chmod(library.c_str(), 0775), 0);
  // An empty reason means accepted. 0775 gives write access to the group, but its last digit, 5,
  // is only read and execute for everyone else.
  EXPECT_EQ(ymr::PluginLoader::unsafeReason(library), "");
}

TEST_F(UnsafePluginsTest, OwnedByAnotherUserIsRefused) {
  // Only a privileged process may change the owner of a file to another user, so the test cannot
  // be set up otherwise and is skipped rather than failed.
  if (::geteuid() != 0)
    GTEST_SKIP() << "giving a file away needs root";
  // chown() takes the bare number, so no account with this id has to exist. The same number is
  // expected in the message below.
  const uid_t nobody = 65534;
  ASSERT_EQ(::chown(library.c_str(), nobody, nobody), 0);
  EXPECT_THAT(load(false), HasSubstr(library + ": refused: the library is owned by "));
  EXPECT_THAT(ymr::PluginLoader::unsafeReason(library),
              HasSubstr("(uid 65534), who is neither root nor the user running this"));
  EXPECT_EQ(load(true), library + " -> " + noFactoryLine(library) + "\n");

  // Giving the library back to root, who is also the user running this test, leaves the folder as
  // the one thing with a foreign owner.
  ASSERT_EQ(::chown(library.c_str(), 0, 0), 0);
  ASSERT_EQ(::chown(folder.c_str(), nobody, nobody), 0);
  EXPECT_THAT(load(false), HasSubstr(folder + ": refused: the plug-in folder is owned by "));
}

// The callbacks receive the path of the library and must come in pairs around the opening. They
// hold a reference to the list, so it has to outlive each load that uses these options.
TEST_F(UnsafePluginsTest, OpeningIsAnnouncedBeforeAndAfter) {
  std::vector<std::string> calls;
  ymr::PluginLoadOptions options;
  options.beforeOpen = [&calls](const std::string& file) { calls.push_back("before " + file); };
  options.afterOpen = [&calls](const std::string& file) { calls.push_back("after " + file); };
  ymr::PluginLoader::loadPlugins(folder, options);
  EXPECT_THAT(calls, ElementsAre("before " + library, "after " + library));
  // A refused library is never opened.
  calls.clear();
  // The refusal comes before the first callback, so not even an announcement is made for this
  // library.
  ASSERT_EQ(::chmod(library.c_str(), 0666), 0);
  ymr::PluginLoader::loadPlugins(folder, options);
  EXPECT_TRUE(calls.empty());
}

// Every folder from / down to the plug-in folder or library is checked, not
// just the last one, and the file checked is the file loaded. The folder
// `shared` stands for one that others can write; `plugins` inside it, owned by
// root, is safe on its own.
class UnsafePathTest : public UnsafePluginsTest {
protected:
  void SetUp() override {
    UnsafePluginsTest::SetUp();
    shared = folder + "/shared";
    plugins = shared + "/plugins";
    std::filesystem::create_directories(plugins);
    ASSERT_EQ(::chmod(shared.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(plugins.c_str(), 0755), 0);
    inner = plugins + "/libinner.so";
    std::filesystem::copy_file(TEST_DIR + "/libloader-test-NoRegistration.so", inner);
  }

  // What loading `path` (a folder, or else a library) said, one line per
  // report error.
  static std::string loadPath(const std::string& path) {
    if (std::filesystem::is_directory(path)) {
      std::string text;
      for (const ymr::PluginLoadReport& report : ymr::PluginLoader::loadPlugins(path))
        text += joined(report.errors);
      return text;
    }
    return joined(ymr::PluginLoader::loadPluginLibrary(path).errors);
  }

  std::string shared;
  std::string plugins;
  std::string inner;
};

TEST_F(UnsafePathTest, EveryFolderAboveIsCheckedAndSymbolicLinksOnlyWhereBothEndsPass) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "folders of other owners and groups need root";
  const uid_t nobody = 65534;
  const std::string refusedAbove = ": refused: the folder " + shared + " on its path is ";
  ASSERT_EQ(::symlink(inner.c_str(), (folder + "/liblink.so").c_str()), 0);
  ASSERT_EQ(::symlink(plugins.c_str(), (folder + "/linked-plugins").c_str()), 0);
  struct Case {
    const char* what;
    mode_t mode;
    gid_t group;
    uid_t owner;
    std::string path;
    std::string expected; // a part of the report; empty: it loads
  };
  const std::vector<Case> cases = {
      {"safe folders load", 0755, 0, 0, plugins, ""},
      {"a writable folder above the plug-in folder", 0777, 0, 0, plugins,
       plugins + refusedAbove +
           "writable by every user (mode 0777), so anyone could replace "
           "what lies below it"},
      {"a writable folder above a library", 0777, 0, 0, inner, inner + refusedAbove},
      {"a link to a safe library, inside a writable folder", 0777, 0, 0, shared + "/link.so",
       refusedAbove},
      {"a plug-in folder reached by a link into a writable folder", 0777, 0, 0,
       folder + "/linked-plugins", folder + "/linked-plugins" + refusedAbove},
      {"a library reached by a link into a writable folder", 0777, 0, 0, folder + "/liblink.so",
       refusedAbove},
      {"sticky, as /tmp: nobody can swap what others own", 01777, 0, 0, plugins, ""},
      {"group-writable, the group being root's alone", 0775, 0, 0, plugins, ""},
      {"group-writable by a group that is not the owner's alone", 0775, nobody, 0, plugins,
       refusedAbove + "writable by the group "},
      {"owned by another user", 0755, 0, nobody, plugins, refusedAbove + "owned by "},
      {"links into safe folders are followed", 0755, 0, 0, folder + "/liblink.so", ""},
  };
  ASSERT_EQ(::symlink(inner.c_str(), (shared + "/link.so").c_str()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::chown(shared.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.mode), 0);
    const std::string said = loadPath(c.path);
    if (c.expected.empty()) {
      EXPECT_THAT(said, HasSubstr("registers no plug-in"));
    } else {
      EXPECT_THAT(said, HasSubstr(c.expected));
      EXPECT_THAT(ymr::PluginLoader::unsafeReason(c.path), HasSubstr("on its path is"));
    }
  }

  // A link in a sticky folder is anyone's to make: followed only when it is
  // root's or the user's.
  ASSERT_EQ(::chown(shared.c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(::lchown((shared + "/link.so").c_str(), nobody, nobody), 0);
  EXPECT_THAT(loadPath(shared + "/link.so"), HasSubstr(": refused: the symbolic link " + shared +
                                                       "/link.so is owned by nobody (uid 65534)"));

  // The library itself: group-writable by others' group.
  ASSERT_EQ(::chmod(shared.c_str(), 0755), 0);
  ASSERT_EQ(::chown(inner.c_str(), 0, nobody), 0);
  ASSERT_EQ(::chmod(inner.c_str(), 0664), 0);
  EXPECT_THAT(loadPath(inner), HasSubstr(inner + ": refused: the library is writable by the "
                                                 "group nogroup (gid 65534) (mode 0664)"));
}

TEST_F(UnsafePathTest, TheFileCheckedIsTheFileLoaded) {
  // Swapped for another library between the check and the opening: the one
  // checked is still what runs (a library that registers nothing, where the
  // other would fail for a symbol nothing defines).
  ymr::PluginLoadOptions options;
  options.beforeOpen = [this](const std::string&) {
    ASSERT_EQ(::rename(inner.c_str(), (plugins + "/checked.so.old").c_str()), 0);
    std::filesystem::copy_file(TEST_DIR + "/libloader-test-UnresolvedSymbol.so", inner);
  };
  const ymr::PluginLoadReport report = ymr::PluginLoader::loadPluginLibrary(inner, options);
  EXPECT_THAT(report.errors, ElementsAre(noFactoryLine(inner)));

  // dlopen()'s own reasons name the library, not the descriptor it was
  // opened by.
  const ymr::PluginLoadReport swapped = ymr::PluginLoader::loadPluginLibrary(inner);
  ASSERT_EQ(swapped.errors.size(), 1u);
  EXPECT_THAT(swapped.errors[0], HasSubstr(inner + ": cannot be opened: " + inner + ": "));
  EXPECT_THAT(swapped.errors[0], Not(HasSubstr("/proc/self/fd")));
}

TEST(PluginLoaderTest, AlreadyLoadedIsTheSameFileByAnyName) {
  const std::string file = MACRO_MEASURE_PLUGIN;
  ASSERT_TRUE(ymr::PluginLoader::loadPluginLibrary(file).loaded);
  std::string pattern = (std::filesystem::temp_directory_path() / "yelmora-same-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string link = pattern + "/libsame.so";
  std::filesystem::create_symlink(file, link);
  const ymr::PluginLoadReport report = ymr::PluginLoader::loadPluginLibrary(link);
  std::filesystem::remove_all(pattern);
  EXPECT_THAT(report.errors, ElementsAre(link + ": already loaded; not opened again"));
}

TEST(PluginLoaderTest, InitialiserThatThrowsEndsTheProcessNamingTheLibrary) {
  // No exception crosses dlopen(); the process ends there, but with the
  // library and its message named and a failure status, not an abort.
  const std::string file = TEST_DIR + "/libloader-test-ThrowingInitialiser.so";
  EXPECT_EXIT(ymr::PluginLoader::loadPluginLibrary(file), ::testing::ExitedWithCode(1),
              ": error: " + file +
                  ": its static initialisation threw: the test library's initialiser fails on "
                  "purpose; the process cannot go on");
}

// Asking for an unknown name is an ordinary question: the answers are false, a null pointer or an
// empty list, never an exception.
TEST(PluginLoaderTest, RegistryLookups) {
  EXPECT_TRUE(ymr::PluginLister::pluginExists("Connected Component"));
  EXPECT_FALSE(ymr::PluginLister::pluginExists("No Such Plug-in"));
  EXPECT_EQ(ymr::PluginLister::getPluginObject("No Such Plug-in", nullptr), nullptr);
  EXPECT_EQ(ymr::PluginLister::pluginInformation("No Such Plug-in"), nullptr);
  EXPECT_TRUE(ymr::PluginLister::getPluginDependencies("No Such Plug-in").empty());
  const auto names = ymr::PluginLister::availablePlugins();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // A sorted list may still hold equal neighbours, so the count is what rules out a name listed
  // twice.
  EXPECT_EQ(std::count(names.begin(), names.end(), "Connected Component"), 1);
}

TEST(PluginLoaderTest, DefaultFolderHoldsTheBuiltPlugin) {
  const std::filesystem::path expected =
      std::filesystem::path(CONNECTED_TREE_COMPONENT_PLUGIN).parent_path();
  // equivalent() asks the file system whether both paths lead to the same folder, so a symbolic
  // link or another spelling of the path does not fail the test.
  EXPECT_TRUE(std::filesystem::equivalent(ymr::PluginLoader::defaultPluginFolder(), expected));
}

// Applying property algorithms through the graph.
class ApplyTest : public ::testing::Test {
protected:
  ApplyTest() : graph(ymr::newGraph()) {
    // The new nodes are stored in order of creation, and the tests address them, and the edges
    // added below, by that position. Changing the order here changes the expected values.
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
  // Each component gets the next number when its first node is reached: 0, 1 and 2 share 0, node 3
  // is alone with 1, 4 and 5 share 2 whatever the direction of their two edges, and node 6 with
  // its loop gets 3.
  EXPECT_EQ(values, (std::vector<double>{0, 0, 0, 1, 2, 2, 3}));

  // On a sub-graph with scattered ids and its own node order: numbers follow
  // the sub-graph's order, and nodes outside it keep their values.
  ymr::Graph* part = graph->addSubGraph();
  // The order of insertion matters: node 6 comes first and gets 0, then 2 opens component 1, which
  // node 1 joins through the shared edge, and 4 gets 2.
  for (unsigned int i : {6u, 2u, 1u, 4u})
    part->addNode(nodes[i]);
  // Position 1 is the edge from node 1 to node 2, the second one added by the fixture. Both of its
  // ends are already in the sub-graph.
  part->addEdge(graph->edges()[1]);
  ymr::DoubleProperty partResult(graph.get());
  // No component has a negative number, so a remaining -1 marks a node that was not written: 0, 3
  // and 5, which are outside the sub-graph. The property itself belongs to the whole graph.
  partResult.setAllNodeValue(-1);
  ASSERT_TRUE(part->applyPropertyAlgorithm("Connected Component", &partResult, message)) << message;
  values.clear();
  for (ymr::node n : nodes)
    values.push_back(partResult.getNodeValue(n));
  EXPECT_EQ(values, (std::vector<double>{-1, 1, 1, -1, 2, -1, 0}));
}

TEST_F(ApplyTest, MeasuresThatFailOrThrowGiveFalseAndAMessage) {
  const std::string file = TEST_DIR + "/libloader-test-FaultyMeasures.so";
  // Static, so the library is loaded once per process. If the test is repeated, a second load
  // would only answer that the library is already loaded, and the assertion below would fail.
  static const ymr::PluginLoadReport report = ymr::PluginLoader::loadPluginLibrary(file);
  ASSERT_TRUE(report.loaded) << joined(report.errors);
  ymr::DoubleProperty result(graph.get());
  std::string message;

  // A run that fails leaves its reason with the progress reporter.
  ymr::SimplePluginProgress progress;
  EXPECT_FALSE(graph->applyPropertyAlgorithm("Failing Measure", &result, message, &progress));
  EXPECT_EQ(message, "the test measure fails on purpose");
  // Cleared so that the next check cannot pass or fail on the text of the previous call. Without a
  // progress reporter the reason has nowhere to travel, and a false result comes with an empty
  // message.
  message.clear();
  EXPECT_FALSE(graph->applyPropertyAlgorithm("Failing Measure", &result, message));
  EXPECT_EQ(message, "");

  // Whatever a plug-in throws stays in the host.
  EXPECT_FALSE(graph->applyPropertyAlgorithm("Throwing Measure", &result, message, &progress));
  EXPECT_EQ(message, "\"Throwing Measure\" failed: an exception that is not a std::exception");
}

TEST_F(ApplyTest, BadRequestsFailWithAMessage) {
  ymr::DoubleProperty result(graph.get());
  // The component numbers for this graph run from 0 to 3, so 5 cannot come from a run and shows
  // afterwards that nothing was written.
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

#ifdef YELMORA_EXE
// The command as an author runs it on a plug-in of their own.
class PluginCommandTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "yelmora-plugin-command-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // `yelmora ARGS`, with YELMORA_DEBUG_PLUGINS unset unless `debug`.
  ymr::test::CommandOutcome run(const std::vector<std::string>& args, bool debug = false) {
    // Both variables are removed so that the settings of whoever runs the tests can neither add
    // plug-in folders nor extra output lines. For `debug` one of them is set again, which has to
    // win over its removal.
    ymr::test::CommandSetup how;
    how.unset = {"YELMORA_PLUGIN_PATH", "YELMORA_DEBUG_PLUGINS"};
    if (debug)
      how.environment = {"YELMORA_DEBUG_PLUGINS=1"};
    ymr::test::CommandRun command(YELMORA_EXE, args, dir, how);
    return command.finish();
  }

  // The lines of `text` that start with `prefix`.
  static std::vector<std::string> linesStartingWith(const std::string& text,
                                                    const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0)
        lines.push_back(line);
    return lines;
  }

  std::filesystem::path dir;
};

// Each library is copied under a new name, so a report has to name the file it really opened
// rather than the name the library was built with. The copies also keep the folder free of
// libraries that load.
TEST_F(PluginCommandTest, BrokenPluginsInAFolderOfTheirOwnEachNameTheirReason) {
  const std::filesystem::path folder = dir / "plugins";
  std::filesystem::create_directory(folder);
  // A reason is a part of the expected line, long enough to tell the cases apart. It is a
  // std::string because the last one contains a path known only at run time. The summary at the
  // end of the test counts these entries, so adding one changes the 5 there.
  const struct {
    const char* library;
    const char* copy;
    std::string reason;
  } cases[] = {
      {"libloader-test-WrongRelease.so", "libwrong-release.so",
       "refused: built for framework release \"9.3\", but this is framework release 4.8 "
       "(another major release); rebuild it against release 4.8"},
      {"libloader-test-LinkedToOtherMajor.so", "libother-major.so",
       "cannot be opened: built for framework release 9 (it is linked against "
       "libyelmora-core.so.9), but this is framework release 4.8 (another major release)"},
      {"libloader-test-NoRegistration.so", "libno-registration.so",
       "registers no plug-in: it defines no factory object; add YELMORA_PLUGIN("},
      {"libloader-test-UnresolvedCxxSymbol.so", "libunresolved.so",
       "undefined symbol: yelmoraTest::helperThatNothingDefines(ymr::Graph const&)"},
      {"libloader-test-NameClash.so", "libname-clash.so",
       "plug-in \"Connected Component\" of " + (folder / "libname-clash.so").string() +
           " refused: that name is already registered by "},
  };
  for (const auto& c : cases)
    std::filesystem::copy_file(TEST_DIR + "/" + c.library, folder / c.copy);

  const ymr::test::CommandOutcome listing = run({"plugins", "--plugin-path", folder.string()});
  // Nothing in the named folder loads, which makes the command fail and leaves standard output
  // empty. One good library among broken ones is enough for status 0, as the last test shows.
  EXPECT_EQ(listing.status, 1);
  EXPECT_EQ(listing.out, "");
  EXPECT_EQ(listing.err.rfind("Failed to load:\n", 0), 0u) << listing.err;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copy);
    const std::string file = (folder / c.copy).string();
    // A library can have several lines, for example a refusal followed by "registers no plug-in",
    // so it is enough that one of them holds the reason.
    const std::vector<std::string> lines = linesStartingWith(listing.err, "  " + file + ": ");
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&c](const std::string& line) {
      return line.find(c.reason) != std::string::npos;
    })) << listing.err;
  }
  const std::string folderError = "yelmora: error: plug-in folder " + folder.string() +
                                  " holds no plug-in that loads (5 libraries failed)\n";
  // Guards the subtraction below: the sizes are unsigned, and a shorter output would wrap around
  // to a huge start position and make substr() throw.
  ASSERT_GE(listing.err.size(), folderError.size());
  EXPECT_EQ(listing.err.substr(listing.err.size() - folderError.size()), folderError);
}

TEST_F(PluginCommandTest, LibraryNamedOnItsOwnIsLoadedAndListedWithItsFrameworkRelease) {
  const std::string plugin = MACRO_MEASURE_PLUGIN;
  // The option takes a single library as well as a folder.
  const ymr::test::CommandOutcome listing = run({"plugins", "--plugin-path", plugin});
  ASSERT_EQ(listing.status, 0) << listing.err;
  EXPECT_THAT(listing.out,
              HasSubstr("  Macro Measure\n    group: Test, category: Measure, "
                        "release: 1.0, framework: " YELMORA_VERSION ", real-valued\n    library: " +
                        plugin + "\n"));
  EXPECT_THAT(listing.out, HasSubstr("  " + plugin + "\n"));

  // Any file name will do, and the measure runs from it.
  const std::filesystem::path renamed = dir / "degree.plugin";
  // A folder scan would skip this name because it does not end in .so, but a file that is named
  // directly is opened whatever it is called.
  std::filesystem::copy_file(plugin, renamed);
  std::ofstream(dir / "graph.txt") << "a b\nb c\nc c\n";
  const ymr::test::CommandOutcome measured =
      run({"run", "Macro Measure", (dir / "graph.txt").string(), "--plugin-path", renamed});
  ASSERT_EQ(measured.status, 0) << measured.err;
  // The edges are a-b, b-c and c-c. Node a has one end, b has two, and c has one from b plus two
  // from its loop, which gives 3.
  EXPECT_EQ(measured.out, "node\tvalue\na\t1\nb\t2\nc\t3\n");

  // A named library that does not load is an error after its reasons.
  const std::string broken = TEST_DIR + "/libloader-test-NoRegistration.so";
  const ymr::test::CommandOutcome failed = run({"plugins", "--plugin-path", broken});
  EXPECT_EQ(failed.status, 1);
  // Compared as a whole, so the reason must come first, the error last, and nothing else may be
  // written to standard error.
  EXPECT_EQ(failed.err, "Failed to load:\n  " + noFactoryLine(broken) +
                            "\nyelmora: error: plug-in library " + broken + " does not load\n");
}

// The folder holds one library that loads, one that registers nothing and one file that is no
// library, which covers the three outcomes a verbose run can tell about here.
TEST_F(PluginCommandTest, VerboseNamesEveryFileAndWhatBecameOfIt) {
  const std::filesystem::path folder = dir / "plugins";
  std::filesystem::create_directory(folder);
  const std::string good = (folder / "libdegree.so").string();
  const std::string none = (folder / "libnone.so").string();
  const std::string notes = (folder / "notes.txt").string();
  std::filesystem::copy_file(MACRO_MEASURE_PLUGIN, good);
  std::filesystem::copy_file(TEST_DIR + "/libloader-test-NoRegistration.so", none);
  std::ofstream(notes) << "not a library\n";
  // The order is part of the check: the skipped file is told first although its name sorts last,
  // and each library has its result before the next one is announced.
  const std::vector<std::string> expected = {
      "yelmora: skipped " + notes + ": not a regular file named *.so",
      "yelmora: loading plug-in library " + good,
      "yelmora: plug-in library " + good +
          ": registered \"Macro Measure\", \"Namespaced Macro Measure\"",
      "yelmora: loading plug-in library " + none,
      "yelmora: plug-in library " + none + ": not loaded",
  };
  // The option and the environment variable are tried separately, each with the other left out,
  // and must give the same lines.
  for (bool fromEnvironment : {false, true}) {
    SCOPED_TRACE(fromEnvironment ? "YELMORA_DEBUG_PLUGINS=1" : "--verbose");
    std::vector<std::string> args = {"plugins", "--plugin-path", folder.string()};
    if (!fromEnvironment)
      args.push_back("--verbose");
    const ymr::test::CommandOutcome outcome = run(args, fromEnvironment);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::vector<std::string> told;
    // Keeps only lines that mention this folder, so that messages about plug-ins found elsewhere
    // do not disturb the comparison.
    for (const std::string& line : linesStartingWith(outcome.err, "yelmora: "))
      if (line.find(folder.string()) != std::string::npos)
        told.push_back(line);
    EXPECT_EQ(told, expected) << outcome.err;
  }
}
#endif

} // namespace
